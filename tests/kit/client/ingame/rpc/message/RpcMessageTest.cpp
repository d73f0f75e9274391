// The remote procedure call message on the wire: its class id, property order and bytes both ways (two
// arguments, one nil; no arguments), every truncation, its registration by the in-game registration, and
// the context class that never travels.
#include "client/ingame/rpc/message/RpcMessage.h"

#include "client/ingame/network/RegisterIngameClasses.h"
#include "client/ingame/rpc/RpcContext.h"
#include "net/object/MetaClassRegistry.h"
#include "net/object/SuperFastHash.h"
#include "support/ClientWireBytes.h"

#include <gtest/gtest.h>

namespace nolva::client::ingame::rpc::message
{
namespace
{

using net::object::MetaClassT;
using namespace nolva::test;

const char* const kWireName = "kestrune.nolva.client.ingame.rpc.message.RpcMessage";

// Takes the arguments by value and moves them in, so a braced list can be passed straight through;
// a nullptr element stands for a nil argument.
std::shared_ptr<RpcMessage> Make(long long instanceId, std::int32_t hash, net::object::ObjectVector arguments)
{
    auto message = std::make_shared<RpcMessage>();
    message->m_instanceId = instanceId;
    message->m_procedureHash = hash;
    message->m_arguments.m_value = std::move(arguments);
    return message;
}

TEST(RpcMessageTest, ClassIsRegisteredUnderTheHashOfItsWireName)
{
    // Registering twice shows that a repeat does no harm: afterwards the class id still leads to
    // the one metaclass that GetInstance returns. The other tests register again themselves, so
    // each can run alone or in any order.
    network::RegisterIngameClasses();
    network::RegisterIngameClasses();
    const auto* metaClass = MetaClassT<RpcMessage>::GetInstance();
    EXPECT_EQ(metaClass->GetClassId(), net::object::SuperFastHash(kWireName));
    EXPECT_EQ(metaClass->GetName(), kWireName);
    EXPECT_EQ(metaClass->GetDisplayName(), "RpcMessage");
    EXPECT_EQ(net::object::MetaClassRegistry::GetInstance().FindByClassId(metaClass->GetClassId()),
              metaClass);
    // Only the names of the context class are checked; it is not looked up by class id, because no
    // message carries it.
    const auto* context = MetaClassT<RpcContext>::GetInstance();
    EXPECT_EQ(context->GetName(), "kestrune.nolva.client.ingame.rpc.RpcContext");
    EXPECT_EQ(context->GetDisplayName(), "RpcContext");
}

TEST(RpcMessageTest, GoldenBytesBothWaysAndEveryTruncation)
{
    network::RegisterIngameClasses();
    struct Case
    {
        const char* name;
        std::shared_ptr<RpcMessage> message;
        std::string bytes;
    };
    // The class id written out, then three values in name order; the arguments are the built-in vector (-17).
    const std::string head = "d6 0f 50 d2 de d3 93 d6 10 ff ff ff ef ";
    // The first case needs the wide forms: 1LL << 32 does not fit in 32 bits and takes eight bytes
    // after cf, while -2 is the single byte fe. In the second, 12 and 7 take one byte each, 0c and
    // 07, and the empty vector is just 90.
    const Case cases[] = {
        {"two arguments, one nil: arguments, instance id, hash",
         Make(1LL << 32, -2, {std::make_shared<net::object::StringObject>("a"), nullptr}),
         head + "92 d6 0d ff ff ff f1 a1 61 c0 cf 00 00 00 01 00 00 00 00 fe"},
        {"an empty payload", Make(12, 7, {}), head + "90 0c 07"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto read = ExpectBothWays(*c.message, c.bytes);
        ASSERT_NE(read, nullptr);
        // Encoding the object that was read, not the original, shows that reading lost nothing,
        // the nil argument included.
        EXPECT_EQ(ToHex(Encode(read)), NormalHex(c.bytes));
        ExpectEveryPrefixFails(FromHex(c.bytes));
    }
}

TEST(RpcMessageTest, HostileBytesFailToRead)
{
    network::RegisterIngameClasses();
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    // Unlike the head above, this one stops before the argument vector's own class id, so that a
    // case can put another class there.
    const std::string head = "d6 0f 50 d2 de d3 93 ";
    // Each case spoils one thing. The first announces 0x7fffffff elements with two bytes left. The
    // last is complete for its own count of two (92), so it has to fail on the number of values
    // and not for want of bytes.
    const Case cases[] = {
        {"an argument count far past the bytes", head + "d6 10 ff ff ff ef dd 7f ff ff ff 0c 07"},
        {"arguments that are no vector", head + "d6 0d ff ff ff f1 a1 61 0c 07"},
        {"an instance id as text", head + "d6 10 ff ff ff ef 90 a1 61 07"},
        {"too few values", "d6 0f 50 d2 de d3 92 d6 10 ff ff ff ef 90 0c"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Decode(FromHex(c.bytes)).ok);
    }
}

} // namespace
} // namespace nolva::client::ingame::rpc::message
