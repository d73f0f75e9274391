// libFuzzer target of the devserver's reader of relayed remote procedure calls and of its permission check,
// with the in-game classes registered. The input is two bytes of parties and kind, then the relayed payload.
// The reader stays within the payload and takes a head only when the payload ends with it; a payload the
// kit's own reader takes as an RpcMessage is read with the same instance id and hash, or refused (the kit
// narrows a number written wider than its field, the server does not), so that the server never checks
// other fields than the receivers run; and the check answers only 0, 8, 6000 or 6002, as the kinds say
// whatever the parties are.
#include "FuzzObjectRead.h"

#include "client/core/UserUID.h"
#include "client/ingame/network/RegisterIngameClasses.h"
#include "client/ingame/rpc/message/RpcMessage.h"
#include "devserver/room/RpcRelayCheck.h"
#include "net/logging/LogManager.h"
#include "net/object/MetaClassT.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <span>
#include <vector>

namespace nolva::fuzz
{
namespace
{

using client::ingame::rpc::message::RpcMessage;
using net::object::Object;

// Bits of the first byte.
constexpr std::uint8_t kDirect = 1;
constexpr std::uint8_t kSenderOwnsRoom = 2;
constexpr std::uint8_t kTargetOwnsRoom = 4;
constexpr std::uint8_t kSenderOwnsObject = 8;
constexpr std::uint8_t kTargetOwnsObject = 16;
constexpr std::uint8_t kNoObjectOwner = 32;
constexpr std::uint8_t kNoKinds = 64;

bool Setup()
{
    net::logging::LogManager::GetInstance().SetLevel(net::logging::kFatal + 1);
    client::ingame::network::RegisterIngameClasses();
    return true;
}

void CheckReader(std::span<const char> payload, devserver::RpcRead read, const devserver::RpcHead& head)
{
    if (read == devserver::RpcRead::kRead)
    {
        // The hash is the payload's last value: one byte less cuts it, one byte more is not the end.
        devserver::RpcHead other;
        std::vector<char> longer(payload.begin(), payload.end());
        longer.push_back('\0');
        if (devserver::ReadRpcHead(payload.first(payload.size() - 1), other) == devserver::RpcRead::kRead ||
            devserver::ReadRpcHead(longer, other) == devserver::RpcRead::kRead)
        {
            std::abort();
        }
    }
    const std::shared_ptr<Object> decoded = DecodeWhole(payload);
    if (decoded == nullptr || decoded->GetMetaClass() != net::object::MetaClassT<RpcMessage>::GetInstance())
    {
        return;
    }
    const auto& message = static_cast<const RpcMessage&>(*decoded);
    if (read == devserver::RpcRead::kNotRpc ||
        (read == devserver::RpcRead::kRead &&
         (head.instanceId != message.m_instanceId || head.procedureHash != message.m_procedureHash)))
    {
        std::abort();
    }
}

void CheckRelay(std::uint8_t parties, std::int32_t kind, std::span<const char> payload,
                devserver::RpcRead read, const devserver::RpcHead& head)
{
    const auto sender = std::make_shared<client::core::UserUID>(std::vector<std::uint8_t>{1});
    const auto target = std::make_shared<client::core::UserUID>(std::vector<std::uint8_t>{2});
    const auto third = std::make_shared<client::core::UserUID>(std::vector<std::uint8_t>{3});
    const bool direct = (parties & kDirect) != 0;
    const auto owner = [&](std::uint8_t senderBit, std::uint8_t targetBit) -> const client::core::UID*
    {
        return (parties & senderBit) != 0   ? sender.get()
               : (parties & targetBit) != 0 ? target.get()
                                            : third.get();
    };
    const client::core::UID* objectOwner =
        (parties & kNoObjectOwner) != 0 ? nullptr : owner(kSenderOwnsObject, kTargetOwnsObject);
    const devserver::RpcRelayParties relay{*sender, direct ? target.get() : nullptr,
                                           owner(kSenderOwnsRoom, kTargetOwnsRoom),
                                           [&](std::int64_t) { return objectOwner; }};
    std::map<std::int32_t, std::int32_t> kinds;
    if ((parties & kNoKinds) == 0)
    {
        // The payload's own hash when it has one, and another beside it.
        kinds[read == devserver::RpcRead::kRead ? head.procedureHash : 0] = kind;
        kinds[head.procedureHash ^ 1] = 5;
    }
    const std::int32_t code = devserver::CheckRpcRelay(kinds, payload, relay);
    const bool listed = read == devserver::RpcRead::kRead && kinds.count(head.procedureHash) != 0;
    const std::int32_t heard = listed ? kinds.at(head.procedureHash) : 0;
    bool sound = code == 0 || code == 8 || code == 6000 || code == 6002;
    if (kinds.empty() || read == devserver::RpcRead::kNotRpc)
    {
        sound = sound && code == 0;
    }
    else if (read == devserver::RpcRead::kUnreadable)
    {
        sound = sound && code == 8;
    }
    else
    {
        // Anyone always passes; to an owner never goes to all; no kind never passes; the room owner's kinds
        // are refused with 6002, the others with 6000.
        const bool toOwner = heard == 1 || heard == 3;
        sound = sound && code != 8 && (heard != 0 || code == 0) && (!toOwner || direct || code != 0) &&
                ((heard >= 0 && heard <= 4) || code != 0) &&
                (code == 0 || code == (heard == 1 || heard == 2 ? 6002 : 6000));
    }
    if (!sound)
    {
        std::abort();
    }
}

} // namespace
} // namespace nolva::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool ready = nolva::fuzz::Setup();
    (void)ready;
    if (size < 2)
    {
        return 0;
    }
    const std::span<const char> payload(reinterpret_cast<const char*>(data) + 2, size - 2);
    nolva::devserver::RpcHead head;
    const nolva::devserver::RpcRead read = nolva::devserver::ReadRpcHead(payload, head);
    nolva::fuzz::CheckReader(payload, read, head);
    // Kinds -6 to 6: the five, none (5) and kinds of no meaning.
    const std::int32_t kind = static_cast<std::int8_t>(data[1]) % 7;
    nolva::fuzz::CheckRelay(data[0], kind, payload, read, head);
    return 0;
}
