#include "devserver/wire/ReplicaWire.h"

#include "client/replica/message/ReplicaCreateMessage.h"
#include "client/replica/message/ReplicaCreateNotification.h"
#include "client/replica/message/ReplicaCreateResponse.h"
#include "client/replica/message/ReplicaSetMessage.h"
#include "client/replica/message/ReplicaSetNotification.h"
#include "client/replica/model/Replica.h"
#include "devserver/wire/ValueExtent.h"
#include "devserver/wire/WireCursor.h"
#include "net/io/msgpack/MessagePackDecoder.h"
#include "net/io/msgpack/MessagePackEncoder.h"
#include "net/object/MetaClassT.h"
#include "net/serialization/Serialization.h"
#include "net/serialization/TypeTag.h"
#include "net/stream/MemoryStream.h"

#include <limits>

namespace nolva::devserver::replica_wire
{

namespace
{

using net::object::MetaClass;
using net::object::MetaClassT;
namespace replica_message = client::replica::message;
using client::replica::model::Replica;

// Writes into one growable stream, so that kept bytes can go in between the encoder's own writes.
class Writer
{
public:
    Writer() : m_stream(256) { m_encoder.SetStream(&m_stream); }

    net::io::msgpack::MessagePackEncoder& Encoder() { return m_encoder; }
    void Raw(std::string_view bytes) { m_stream.Append(bytes.data(), bytes.size()); }
    // The header of a generic message with Replica as its one parameter class, and its value count.
    void GenericHeader(const MetaClass* messageClass, std::uint32_t count)
    {
        m_encoder.WriteObjectBegin(net::serialization::kTagGenericObject, messageClass->GetClassId());
        m_encoder.WriteArrayBegin(1);
        m_encoder.WriteInt32(MetaClassT<Replica>::GetInstance()->GetClassId());
        m_encoder.WriteArrayBegin(count);
    }
    void Properties(const EncodedProperties& properties)
    {
        m_encoder.WriteMapBegin(static_cast<std::uint32_t>(properties.size()));
        for (const auto& [key, value] : properties)
        {
            m_encoder.WriteInt32(key);
            Raw(value);
        }
    }
    void WriteReplica(const ReplicaRecord& replica)
    {
        // Wire order: objectType, ownerUid, primaryKey, properties, roomId.
        m_encoder.WriteObjectBegin(net::serialization::kTagObject,
                                   MetaClassT<Replica>::GetInstance()->GetClassId());
        m_encoder.WriteArrayBegin(5);
        m_encoder.WriteInt32(replica.objectType);
        const net::object::Object* owner = replica.owner.get();
        net::serialization::Serialize(m_encoder, owner != nullptr ? owner->GetMetaClass() : nullptr, owner);
        m_encoder.WriteInt64(replica.id);
        Properties(replica.properties);
        m_encoder.WriteInt64(replica.roomId);
    }
    std::string Take() const { return std::string(m_stream.Data(), m_stream.Size()); }

private:
    net::stream::MemoryStream m_stream;
    net::io::msgpack::MessagePackEncoder m_encoder;
};

template <class T>
std::shared_ptr<EncodedObject> Encoded(const Writer& writer)
{
    return std::make_shared<EncodedObject>(MetaClassT<T>::GetInstance(), writer.Take());
}

using Cursor = WireCursor;

// The numbered map as the kit reads it (nil as empty, a repeated key keeps its first value), each value
// cut out by its extent. False when a value cannot be cut or a key is no 32-bit integer: the rest of the
// body cannot be found then. `shaped` tells whether the engine value table cut any value.
bool ReadProperties(Cursor& cursor, client::replica::model::NumberedPropertyMap& properties,
                    std::size_t maxEntries, bool& shaped)
{
    shaped = false;
    if (cursor.Nil())
    {
        return true;
    }
    std::uint32_t count = 0;
    // A key and a value take a byte each at least.
    if (!cursor.Header(true, count) || count > (cursor.Size() - cursor.Position()) / 2 || count > maxEntries)
    {
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i)
    {
        std::int32_t key = 0;
        if (!cursor.Int32(key))
        {
            return false;
        }
        const std::size_t start = cursor.Position();
        const ValueExtent extent = FindValueExtent(cursor.Data(), cursor.Size(), start);
        if (!extent.ok)
        {
            return false;
        }
        shaped = shaped || extent.shaped;
        cursor.MoveTo(extent.end);
        properties.emplace(key, std::make_shared<EncodedObject>(
                                    nullptr, std::string(reinterpret_cast<const char*>(cursor.Data()) + start,
                                                         extent.end - start)));
    }
    return true;
}

template <class Request>
std::shared_ptr<Request> Made(std::int32_t requestId)
{
    auto request = std::make_shared<Request>(MetaClassT<Replica>::GetInstance());
    request->m_requestId = requestId;
    return request;
}

template <class Request>
std::shared_ptr<Request> Unreadable(std::shared_ptr<Request> request)
{
    request->m_properties.clear();
    request->m_properties.emplace(0, std::make_shared<EncodedObject>(nullptr, std::string()));
    return request;
}

} // namespace

std::shared_ptr<net::object::Object> ReadRawRequest(std::span<const char> body, std::size_t maxEntries)
{
    using replica_message::ReplicaCreateMessage;
    using replica_message::ReplicaSetMessage;
    Cursor cursor(body);
    std::int32_t tag = 0;
    std::int32_t classId = 0;
    if (!cursor.ObjectHeader(tag, classId) || tag != net::serialization::kTagGenericObject)
    {
        return nullptr;
    }
    const bool create = classId == MetaClassT<ReplicaCreateMessage>::GetInstance()->GetClassId();
    if (!create && classId != MetaClassT<ReplicaSetMessage>::GetInstance()->GetClassId())
    {
        return nullptr;
    }
    std::uint32_t parameters = 0;
    if (!cursor.Header(false, parameters) || parameters > cursor.Size() - cursor.Position())
    {
        return nullptr;
    }
    bool replicaParameter = parameters == 1;
    for (std::uint32_t i = 0; i < parameters; ++i)
    {
        std::int32_t parameter = 0;
        if (!cursor.NarrowInt32(parameter))
        {
            return nullptr;
        }
        replicaParameter = replicaParameter && parameter == MetaClassT<Replica>::GetInstance()->GetClassId();
    }
    // The head's numbers as the kit narrows them.
    std::uint32_t count = 0;
    std::int32_t requestId = 0;
    if (!cursor.Header(false, count) || count != (create ? 4U : 3U) || !cursor.NarrowInt32(requestId))
    {
        return nullptr;
    }
    std::int32_t objectType = 0;
    std::int64_t replicaId = 0;
    if (!(create ? cursor.NarrowInt32(objectType) : cursor.NarrowInt64(replicaId)))
    {
        return nullptr;
    }
    // The kit's reader takes any parameter list and goes on to the map: such a head is left to it, but
    // not with a map past the bound.
    if (!replicaParameter)
    {
        std::uint32_t entries = 0;
        if (cursor.Nil() || !cursor.Header(true, entries) || entries <= maxEntries)
        {
            return nullptr;
        }
        if (create)
        {
            return Unreadable(Made<ReplicaCreateMessage>(requestId));
        }
        return Unreadable(Made<ReplicaSetMessage>(requestId));
    }
    if (create)
    {
        // Wire order: request id, object type, properties, room id.
        auto request = Made<ReplicaCreateMessage>(requestId);
        request->m_objectType = objectType;
        bool shaped = false;
        if (!ReadProperties(cursor, request->m_properties, maxEntries, shaped))
        {
            return Unreadable(request);
        }
        // A value cut short can end where the table says by taking the bytes after it; with an engine value
        // in the map the kit's reader cannot have the body either, so a wrong tail is the map's: refused.
        std::int64_t roomId = 0;
        if (!cursor.NarrowInt64(roomId) || !cursor.AtEnd())
        {
            return shaped ? Unreadable(request) : nullptr;
        }
        request->m_roomId = roomId;
        return request;
    }
    // Wire order: request id, replica id, properties.
    auto request = Made<ReplicaSetMessage>(requestId);
    request->m_primaryKey = replicaId;
    bool shaped = false;
    if (!ReadProperties(cursor, request->m_properties, maxEntries, shaped))
    {
        return Unreadable(request);
    }
    return cursor.AtEnd() ? request : shaped ? Unreadable(request) : nullptr;
}

bool HasUnreadableValue(const client::replica::model::NumberedPropertyMap& properties)
{
    for (const auto& [key, value] : properties)
    {
        const auto* encoded = dynamic_cast<const EncodedObject*>(value.get());
        if (encoded != nullptr && encoded->GetBytes().empty())
        {
            return true;
        }
    }
    return false;
}

bool EncodeValue(const net::object::Object* value, std::string& bytes)
{
    if (const auto* encoded = dynamic_cast<const EncodedObject*>(value))
    {
        bytes = encoded->GetBytes();
        return !bytes.empty();
    }
    net::stream::MemoryStream stream(64);
    net::io::msgpack::MessagePackEncoder encoder;
    encoder.SetStream(&stream);
    if (!net::serialization::Serialize(encoder, value != nullptr ? value->GetMetaClass() : nullptr, value))
    {
        return false;
    }
    bytes.assign(stream.Data(), stream.Size());
    return true;
}

bool DecodeWhole(std::string_view bytes, std::shared_ptr<net::object::Object>& object)
{
    net::stream::MemoryStream stream(bytes.size());
    stream.Append(bytes.data(), bytes.size());
    net::io::msgpack::MessagePackDecoder decoder;
    decoder.SetStream(&stream);
    std::shared_ptr<net::object::Object> read;
    if (!net::serialization::DeserializeShared(decoder, nullptr, read) || stream.Remaining() != 0)
    {
        return false;
    }
    object = std::move(read);
    return true;
}

std::string ReplicaBytes(const ReplicaRecord& replica)
{
    Writer writer;
    writer.WriteReplica(replica);
    return writer.Take();
}

std::shared_ptr<EncodedObject> CreateResponse(std::int32_t requestId, const ReplicaRecord& replica)
{
    Writer writer;
    writer.GenericHeader(MetaClassT<replica_message::ReplicaCreateResponse>::GetInstance(), 2);
    writer.Encoder().WriteInt32(requestId);
    writer.WriteReplica(replica);
    return Encoded<replica_message::ReplicaCreateResponse>(writer);
}

std::shared_ptr<EncodedObject> CreateNotification(const ReplicaRecord& replica)
{
    Writer writer;
    writer.GenericHeader(MetaClassT<replica_message::ReplicaCreateNotification>::GetInstance(), 1);
    writer.WriteReplica(replica);
    return Encoded<replica_message::ReplicaCreateNotification>(writer);
}

std::shared_ptr<EncodedObject> SetNotification(std::int64_t replicaId, const EncodedProperties& changed)
{
    // Wire order: properties, replicaId.
    Writer writer;
    writer.GenericHeader(MetaClassT<replica_message::ReplicaSetNotification>::GetInstance(), 2);
    writer.Properties(changed);
    writer.Encoder().WriteInt64(replicaId);
    return Encoded<replica_message::ReplicaSetNotification>(writer);
}

} // namespace nolva::devserver::replica_wire
