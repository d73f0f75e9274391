/*
 * Splits a relay request into a decoded head and an untouched run of payload bytes, and writes
 * notifications by joining pieces that are already encoded. ReadRelayHead picks the relay kind by
 * class, reads the fields in wire order and lets IsPayloadStart judge what is left.
 * MakeHeadRequest goes the other way and builds a request object from a head. EncodePayload
 * supplies bytes in the form WriteRelayNotification copies in.
 */
#include "devserver/wire/RelayWire.h"

#include "client/room/message/RoomDirectRelayCulledMessage.h"
#include "client/room/message/RoomDirectRelayMessage.h"
#include "client/room/message/RoomDirectRelayNotification.h"
#include "client/room/message/RoomRelayCulledMessage.h"
#include "client/room/message/RoomRelayMessage.h"
#include "client/room/message/RoomRelayNotification.h"
#include "net/io/msgpack/MessagePackDecoder.h"
#include "net/io/msgpack/MessagePackEncoder.h"
#include "net/io/msgpack/ObjectHeaderParse.h"
#include "net/object/MetaClassT.h"
#include "net/serialization/SerializationManager.h"
#include "net/stream/MemoryStream.h"
#include "net/util/StreamPool.h"

#include <cstring>

namespace nolva::devserver
{

namespace
{

namespace room_message = client::room::message;
using net::object::MetaClass;
using net::object::MetaClassT;

constexpr std::int32_t kTagObject = 15;
// Values of a relay notification: m_fromUid, m_messageToRelay, m_roomId (the base adds none).
constexpr std::uint32_t kNotificationValues = 3;

// One row per relay request class: which optional fields it has and how many values its array
// header must announce.
struct RelayKind
{
    const MetaClass* requestClass;
    bool direct;
    bool culled;
    // The request id and the own fields.
    std::int32_t values;
};

// Compares class pointers, so only the exact four classes match, not classes derived from them.
// The values start at 3 (request id, payload, room id); m_to and the culling mode add one each,
// which gives 5 for the direct culled relay.
const RelayKind* FindKind(const MetaClass* metaClass)
{
    static const RelayKind kinds[] = {
        {MetaClassT<room_message::RoomRelayMessage>::GetInstance(), false, false, 3},
        {MetaClassT<room_message::RoomRelayCulledMessage>::GetInstance(), false, true, 4},
        {MetaClassT<room_message::RoomDirectRelayMessage>::GetInstance(), true, false, 4},
        {MetaClassT<room_message::RoomDirectRelayCulledMessage>::GetInstance(), true, true, 5},
    };
    for (const RelayKind& kind : kinds)
    {
        if (kind.requestClass == metaClass)
        {
            return &kind;
        }
    }
    return nullptr;
}

// The requires checks let one template serve all four classes: a field the class lacks is skipped
// at compile time, whatever the head holds for it.
template <class Request>
std::shared_ptr<Request> Fill(const RelayHead& head, std::shared_ptr<net::object::Object> payload)
{
    auto request = std::make_shared<Request>();
    request->m_requestId = head.requestId;
    request->m_messageToRelay = std::move(payload);
    request->m_roomId = head.roomId;
    if constexpr (requires { request->m_to; })
    {
        request->m_to = head.to;
    }
    if constexpr (requires { request->m_cullingMode; })
    {
        request->m_cullingMode = head.cullingMode;
    }
    return request;
}

} // namespace

// Looks only at the start and the length; the values behind an object header are not checked. A
// 6-byte header therefore needs a payload of at least 7 bytes.
bool IsPayloadStart(std::span<const char> payload)
{
    std::int32_t tag = 0;
    std::int32_t classId = 0;
    std::size_t header = 0;
    if (net::io::msgpack::detail::ParseAnyObjectHeader(reinterpret_cast<const unsigned char*>(payload.data()),
                                                       payload.size(), tag, classId, header) !=
        net::io::msgpack::detail::HeaderParse::kRead)
    {
        return false;
    }
    // Nil is a whole payload; an object's values (at least one byte) follow its header.
    return payload[0] == '\xc0' ? payload.size() == 1 : payload.size() > header;
}

// The result depends on how far reading got. Once the request id is read, every failure is
// kBadBody, and the head already holds the class and id needed for an answer.
RelayRead ReadRelayHead(std::span<const char> body, RelayHead& head)
{
    head = RelayHead{};
    net::util::PooledStream stream;
    stream->Append(body.data(), body.size());
    net::io::msgpack::MessagePackDecoder decoder;
    decoder.SetStream(&*stream);
    const MetaClass* metaClass = nullptr;
    std::int32_t tag = 0;
    const RelayKind* kind = nullptr;
    if (!decoder.ReadObjectBegin(metaClass, tag) || tag != kTagObject ||
        (kind = FindKind(metaClass)) == nullptr)
    {
        return RelayRead::kNotRelay;
    }
    std::int32_t count = 0;
    if (!decoder.ReadArrayBegin(count) || count < 1 || !decoder.ReadInt32(head.requestId))
    {
        return RelayRead::kUnreadable;
    }
    head.requestClass = kind->requestClass;
    head.direct = kind->direct;
    head.culled = kind->culled;
    // Checked only after the id is read, so that a wrong count can still be answered: a direct
    // culled relay announcing 4 values instead of 5 ends here.
    if (count != kind->values || !decoder.ReadInt64(head.roomId))
    {
        return RelayRead::kBadBody;
    }
    if (kind->direct)
    {
        std::shared_ptr<net::object::Object> to;
        if (!net::serialization::SerializationManager::GetInstance()->ReadSharedObject(
                decoder, MetaClassT<client::core::UID>::GetInstance(), to))
        {
            return RelayRead::kBadBody;
        }
        head.to = std::dynamic_pointer_cast<client::core::UID>(to);
        // Tells a nil m_to, which is accepted and leaves head.to empty, from an object that is not
        // a UID.
        if (to != nullptr && head.to == nullptr)
        {
            return RelayRead::kBadBody;
        }
    }
    if (kind->culled && !decoder.ReadInt32(head.cullingMode))
    {
        return RelayRead::kBadBody;
    }
    // Whatever the decoder has not consumed is the payload: with a body of 40 bytes and 25
    // remaining, it starts at 15. This must follow the last head field.
    head.payloadOffset = body.size() - decoder.Remaining();
    return IsPayloadStart(body.subspan(head.payloadOffset)) ? RelayRead::kRead : RelayRead::kBadBody;
}

std::shared_ptr<net::object::Object> MakeHeadRequest(const RelayHead& head,
                                                     std::shared_ptr<net::object::Object> payload)
{
    if (head.direct)
    {
        // The branches yield different pointer types, so one is converted to the base pointer to
        // give the conditional a common type. Only the chosen branch moves the payload.
        return head.culled ? std::shared_ptr<net::object::Object>(
                                 Fill<room_message::RoomDirectRelayCulledMessage>(head, std::move(payload)))
                           : Fill<room_message::RoomDirectRelayMessage>(head, std::move(payload));
    }
    return head.culled ? std::shared_ptr<net::object::Object>(
                             Fill<room_message::RoomRelayCulledMessage>(head, std::move(payload)))
                       : Fill<room_message::RoomRelayMessage>(head, std::move(payload));
}

// Replaces the contents of body. Neither fromUid nor payload may point into it, because the resize
// can move the buffer and the copies must not overlap. Here the payload sits before the room id,
// not last as in a request.
void WriteRelayNotification(bool direct, std::span<const char> fromUid, std::span<const char> payload,
                            std::int64_t roomId, std::vector<char>& body)
{
    const MetaClass* notificationClass =
        direct ? MetaClassT<room_message::RoomDirectRelayNotification>::GetInstance()
               : MetaClassT<room_message::RoomRelayNotification>::GetInstance();
    namespace mp = net::io::msgpack::detail;
    // Header (6) and count (1), the uid, the payload, the room id (9 at most).
    body.resize(7 + fromUid.size() + payload.size() + 9);
    // Taken after the resize to the largest possible size, since the writes below go through this
    // raw pointer. With a 20-byte uid and a 100-byte payload 136 bytes are reserved; a room id
    // that takes one byte leaves 128 after the final trim.
    char* p = body.data();
    std::size_t n = mp::PutObjectHeader(p, kTagObject, notificationClass->GetClassId());
    n += mp::PutArrayHeader(p + n, kNotificationValues);
    std::memcpy(p + n, fromUid.data(), fromUid.size());
    n += fromUid.size();
    std::memcpy(p + n, payload.data(), payload.size());
    n += payload.size();
    n += mp::PutInteger(p + n, roomId);
    body.resize(n);
}

bool EncodePayload(const net::object::Object* payload, std::vector<char>& bytes)
{
    // A null payload has no class of its own to ask, so the base class stands in for it.
    const MetaClass* metaClass =
        payload != nullptr ? payload->GetMetaClass() : MetaClassT<net::object::Object>::GetInstance();
    net::util::PooledStream stream;
    net::io::msgpack::MessagePackEncoder encoder;
    encoder.SetStream(&*stream);
    if (!net::serialization::SerializationManager::GetInstance()->WriteObject(encoder, metaClass, payload))
    {
        return false;
    }
    // Reached only on success: when encoding fails, bytes keeps its former contents.
    bytes.assign(stream->Data(), stream->Data() + stream->Size());
    return true;
}

} // namespace nolva::devserver
