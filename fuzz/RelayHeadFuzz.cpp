// libFuzzer target of the devserver's relay head reader, with the match classes registered: whatever a
// body is, the reader stays within it; a head it reads leaves a payload that starts as a relayed object
// must; and a body the kit's own reader takes as a relay is read with the same head fields, so that the
// raw path never refuses a relay the decoding path would forward (but for a bare value as the payload).
#include "FuzzObjectRead.h"

#include "client/match/RegisterMatchClasses.h"
#include "client/room/message/RoomDirectRelayCulledMessage.h"
#include "client/room/message/RoomDirectRelayMessage.h"
#include "client/room/message/RoomRelayCulledMessage.h"
#include "client/room/message/RoomRelayMessage.h"
#include "devserver/wire/RelayWire.h"
#include "net/logging/LogManager.h"
#include "net/object/MetaClassT.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

namespace nolva::fuzz
{
namespace
{

namespace room_message = client::room::message;
using net::object::Object;

bool Setup()
{
    net::logging::LogManager::GetInstance().SetLevel(net::logging::kFatal + 1);
    client::match::RegisterMatchClasses();
    return true;
}

template <class Request>
void Agree(const Object& decoded, const devserver::RelayHead& head)
{
    const auto& request = static_cast<const Request&>(decoded);
    bool same = head.requestId == request.m_requestId && head.roomId == request.m_roomId;
    if constexpr (requires { request.m_cullingMode; })
    {
        same = same && head.cullingMode == request.m_cullingMode;
    }
    if constexpr (requires { request.m_to; })
    {
        same = same && (head.to == nullptr) == (request.m_to == nullptr) &&
               (head.to == nullptr || head.to->Compare(*request.m_to) == 0);
    }
    if (!same)
    {
        std::abort();
    }
}

void Check(std::span<const char> body)
{
    devserver::RelayHead head;
    const devserver::RelayRead read = devserver::ReadRelayHead(body, head);
    if (read == devserver::RelayRead::kRead)
    {
        if (head.payloadOffset >= body.size() ||
            !devserver::IsPayloadStart(body.subspan(head.payloadOffset)) ||
            devserver::MakeHeadRequest(head)->GetMetaClass() != head.requestClass)
        {
            std::abort();
        }
    }
    const std::shared_ptr<Object> decoded = DecodeWhole(body);
    if (decoded == nullptr)
    {
        return;
    }
    const net::object::MetaClass* metaClass = decoded->GetMetaClass();
    const bool relay =
        metaClass == net::object::MetaClassT<room_message::RoomRelayMessage>::GetInstance() ||
        metaClass == net::object::MetaClassT<room_message::RoomRelayCulledMessage>::GetInstance() ||
        metaClass == net::object::MetaClassT<room_message::RoomDirectRelayMessage>::GetInstance() ||
        metaClass == net::object::MetaClassT<room_message::RoomDirectRelayCulledMessage>::GetInstance();
    if (!relay)
    {
        return;
    }
    // The kit's reader takes a bare value (a string) where an object is due; the raw path holds to nil or
    // an object header, and answers such a body with 8.
    const bool bareValue = read == devserver::RelayRead::kBadBody && head.payloadOffset != 0 &&
                           !devserver::IsPayloadStart(body.subspan(head.payloadOffset));
    if (bareValue)
    {
        return;
    }
    if (read != devserver::RelayRead::kRead || head.requestClass != metaClass)
    {
        std::abort();
    }
    if (head.direct)
    {
        head.culled ? Agree<room_message::RoomDirectRelayCulledMessage>(*decoded, head)
                    : Agree<room_message::RoomDirectRelayMessage>(*decoded, head);
    }
    else
    {
        head.culled ? Agree<room_message::RoomRelayCulledMessage>(*decoded, head)
                    : Agree<room_message::RoomRelayMessage>(*decoded, head);
    }
}

} // namespace
} // namespace nolva::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool ready = nolva::fuzz::Setup();
    (void)ready;
    nolva::fuzz::Check(std::span<const char>(reinterpret_cast<const char*>(data), size));
    return 0;
}
