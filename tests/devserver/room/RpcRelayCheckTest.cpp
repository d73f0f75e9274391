// The devserver's check of relayed remote procedure calls: the head read from the payload bytes (every
// truncation, other classes, a wrong field count, trailing bytes), and the permission table of each kind
// for relays to one member and to all, with the codes of the refusals.
#include "devserver/room/RpcRelayCheck.h"

#include "client/core/UID.h"
#include "client/ingame/network/RegisterIngameClasses.h"
#include "client/ingame/rpc/message/RpcMessage.h"
#include "net/object/WrapperObjectImpl.h"
#include "support/HeaderForms.h"
#include "support/RoomTestSupport.h"
#include "support/WireBytes.h"

#include <gtest/gtest.h>

#include <string>

namespace nolva::devserver::test
{
namespace
{

using nolva::test::Bytes;
using nolva::test::Encode;
using nolva::test::FromHex;

std::span<const char> Span(const Bytes& bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

Bytes RpcBytes(std::int64_t instanceId, std::int32_t hash, net::object::ObjectVector arguments)
{
    client::ingame::network::RegisterIngameClasses();
    auto message = std::make_shared<client::ingame::rpc::message::RpcMessage>();
    message->m_instanceId = instanceId;
    message->m_procedureHash = hash;
    message->m_arguments.m_value = std::move(arguments);
    return Encode(message);
}

TEST(RpcRelayCheckTest, TheHeadIsReadPastTheArgumentsAndNothingPastThePayload)
{
    const Bytes whole = RpcBytes(1LL << 32, -2, {std::make_shared<net::object::StringObject>("a"), nullptr});
    RpcHead head;
    ASSERT_EQ(ReadRpcHead(Span(whole), head), RpcRead::kRead);
    EXPECT_EQ(head.instanceId, 1LL << 32);
    EXPECT_EQ(head.procedureHash, -2);
    const Bytes empty = RpcBytes(-1, 7, {});
    ASSERT_EQ(ReadRpcHead(Span(empty), head), RpcRead::kRead);
    EXPECT_EQ(head.instanceId, -1);
    EXPECT_EQ(head.procedureHash, 7);

    // A cut inside the class header is no RpcMessage; any later cut is one that cannot be read.
    for (std::size_t size = 0; size < whole.size(); ++size)
    {
        SCOPED_TRACE(size);
        RpcHead cut{5, 5};
        const Bytes prefix(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_EQ(ReadRpcHead(Span(prefix), cut), size < 6 ? RpcRead::kNotRpc : RpcRead::kUnreadable);
        EXPECT_EQ(cut.instanceId, 5);
    }

    struct Case
    {
        const char* what;
        Bytes bytes;
        RpcRead read;
    };
    Bytes trailing = whole;
    trailing.push_back(0x01);
    Bytes twoFields = whole;
    twoFields[6] = 0x92;
    Bytes hashTooWide = empty;
    hashTooWide.pop_back();
    for (std::uint8_t b : FromHex("cf 00 00 00 01 00 00 00 00"))
    {
        hashTooWide.push_back(b);
    }
    const Case cases[] = {
        {"another class", Encode(std::make_shared<net::object::StringObject>("rpc")), RpcRead::kNotRpc},
        {"a user id", Encode(client::room::test::User(1)), RpcRead::kNotRpc},
        {"nil", FromHex("c0"), RpcRead::kNotRpc},
        {"a byte after the hash", trailing, RpcRead::kUnreadable},
        {"two fields", twoFields, RpcRead::kUnreadable},
        {"a hash past 32 bits", hashTooWide, RpcRead::kUnreadable},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RpcHead read;
        EXPECT_EQ(ReadRpcHead(Span(c.bytes), read), c.read);
    }
}

constexpr std::int32_t kObject = 40;

TEST(RpcRelayCheckTest, EachKindAllowsWhatTheSendersValidatorAllows)
{
    const auto roomOwner = client::room::test::User(1);
    const auto objectOwner = client::room::test::User(2);
    const auto other = client::room::test::User(3);
    // Hash k has kind k; hash 9 is unlisted.
    const std::map<std::int32_t, std::int32_t> kinds = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}};
    struct Case
    {
        std::int32_t hash;
        const client::core::UID* sender;
        // Null: to all.
        const client::core::UID* target;
        std::int32_t code;
    };
    const client::core::UID* A = roomOwner.get();
    const client::core::UID* B = objectOwner.get();
    const client::core::UID* C = other.get();
    const Case cases[] = {
        {0, C, nullptr, 0},    {0, C, A, 0},          {9, C, B, 0},          {1, C, A, 0},
        {1, C, B, 6002},       {1, A, nullptr, 6002}, {2, A, C, 0},          {2, A, nullptr, 0},
        {2, C, B, 6002},       {2, C, nullptr, 6002}, {3, C, B, 0},          {3, A, C, 6000},
        {3, B, nullptr, 6000}, {4, B, C, 0},          {4, B, nullptr, 0},    {4, C, B, 6000},
        {4, A, nullptr, 6000}, {5, A, B, 6000},       {5, B, nullptr, 6000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("hash " + std::to_string(c.hash) + " case " + std::to_string(&c - cases));
        const Bytes payload = RpcBytes(kObject, c.hash, {nullptr});
        const RpcRelayParties parties{*c.sender, c.target, A,
                                      [&](std::int64_t id) { return id == kObject ? B : nullptr; }};
        EXPECT_EQ(CheckRpcRelay(kinds, Span(payload), parties), c.code);
    }

    // Another instance has no owner here: the object-owner kinds refuse it.
    const Bytes unknown = RpcBytes(kObject + 1, 4, {});
    EXPECT_EQ(CheckRpcRelay(
                  kinds, Span(unknown),
                  RpcRelayParties{*B, C, A, [&](std::int64_t id) { return id == kObject ? B : nullptr; }}),
              6000);
    // No table: nothing is read, so even bytes that are no object pass; with one, an unreadable call is 8.
    const Bytes cut(unknown.begin(), unknown.end() - 1);
    EXPECT_EQ(CheckRpcRelay({}, Span(cut), RpcRelayParties{*C, nullptr, A, nullptr}), 0);
    EXPECT_EQ(CheckRpcRelay(kinds, Span(cut), RpcRelayParties{*C, nullptr, A, nullptr}), 8);
    // A payload of another class passes the table.
    const Bytes text = Encode(std::make_shared<net::object::StringObject>("chat"));
    EXPECT_EQ(CheckRpcRelay(kinds, Span(text), RpcRelayParties{*C, nullptr, A, nullptr}), 0);
}

// A call reaches the check in whatever header form it is written, as the receivers' decoder reads it: an
// owner-only call in ext 8, 16 or 32 is refused as the fixext 4 one is, and a call of another kind or of
// the owner passes.
TEST(RpcRelayCheckTest, ACallIsCheckedInEveryHeaderForm)
{
    const auto roomOwner = client::room::test::User(1);
    const auto other = client::room::test::User(3);
    constexpr std::int32_t kFromOwner = 77;
    constexpr std::int32_t kUnlisted = 78;
    const std::map<std::int32_t, std::int32_t> kinds = {{kFromOwner, 2}};
    struct Case
    {
        const char* name;
        std::int32_t hash;
        const client::core::UID* sender;
        std::int32_t code;
    };
    const Case cases[] = {
        {"an owner-only call of another member", kFromOwner, other.get(), 6002},
        {"an owner-only call of the owner", kFromOwner, roomOwner.get(), 0},
        {"an unlisted call", kUnlisted, other.get(), 0},
    };
    for (nolva::test::HeaderForm form : nolva::test::kAllHeaderForms)
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(nolva::test::ToString(form)) + ": " + c.name);
            const Bytes payload = nolva::test::WithHeaderForm(
                RpcBytes(kObject, c.hash, {std::make_shared<net::object::StringObject>("a")}), form);
            const nolva::test::Decoded received = nolva::test::Decode(payload);
            const auto* call =
                dynamic_cast<const client::ingame::rpc::message::RpcMessage*>(received.object.get());
            ASSERT_NE(call, nullptr);
            EXPECT_EQ(call->m_procedureHash, c.hash);
            RpcHead head;
            ASSERT_EQ(ReadRpcHead(Span(payload), head), RpcRead::kRead);
            EXPECT_EQ(head.instanceId, kObject);
            EXPECT_EQ(head.procedureHash, c.hash);
            EXPECT_EQ(CheckRpcRelay(kinds, Span(payload),
                                    RpcRelayParties{*c.sender, nullptr, roomOwner.get(), nullptr}),
                      c.code);
        }
    }
}

} // namespace
} // namespace nolva::devserver::test
