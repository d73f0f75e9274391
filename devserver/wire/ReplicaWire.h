// The replica service's side of the object stream: property values kept as the bytes they came in, and
// the answers and notifications that carry them written by hand around those bytes, so that values of
// classes this process does not know (engine values) go out exactly as they arrived.
#pragma once

#include "client/core/UID.h"
#include "client/replica/model/NumberedPropertyMap.h"
#include "devserver/wire/EncodedObject.h"
#include "net/object/Object.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace nolva::devserver::replica_wire
{

// Property id to the encoded value (c0 for a null value).
using EncodedProperties = std::map<int, std::string>;

struct ReplicaRecord
{
    std::int64_t id = 0;
    std::int64_t roomId = 0;
    std::int32_t objectType = 0;
    std::shared_ptr<client::core::UID> owner;
    EncodedProperties properties;
};

// The bytes of one value as the stream writes it: an EncodedObject's own bytes, anything else through the
// object writer (c0 for null). False when the writer fails or an EncodedObject is empty.
bool EncodeValue(const net::object::Object* value, std::string& bytes);
// The one object the bytes hold, read by the kit's reader; false when they do not decode or hold more.
bool DecodeWhole(std::string_view bytes, std::shared_ptr<net::object::Object>& object);

// The replica as its model class writes it.
std::string ReplicaBytes(const ReplicaRecord& replica);
// The answer to a create: the create response's values (request id, the replica as its model).
std::shared_ptr<EncodedObject> CreateResponse(std::int32_t requestId, const ReplicaRecord& replica);
std::shared_ptr<EncodedObject> CreateNotification(const ReplicaRecord& replica);
// The entries that changed, with their new values.
std::shared_ptr<EncodedObject> SetNotification(std::int64_t replicaId, const EncodedProperties& changed);

// A replica create or set request with Replica as its one parameter class, read from its frame body: the
// head as the kit reads it (its object header in any form the kit's decoder takes, its numbers narrowed as
// the kit narrows them), each property value kept as an EncodedObject of the bytes it came in. When a
// value's end cannot be found (a class neither the kit nor the engine table knows, or malformed bytes) the
// map holds one empty EncodedObject, which the service refuses with 6003. Null when the body is no such
// request or its head, count or end is not as the kit would read them: the channel's decode then has it;
// but when the map held an engine value (which that decode cannot read), a wrong end is marked too.
// A map of more than maxEntries entries is not read (a peer could make the server hold a value object per
// two bytes of a body): it is marked as unreadable, also behind a head of other parameter classes, which
// the kit's decode would read up to and through its map.
std::shared_ptr<net::object::Object> ReadRawRequest(std::span<const char> body, std::size_t maxEntries);

// Whether the map holds the mark of a value that could not be read.
bool HasUnreadableValue(const client::replica::model::NumberedPropertyMap& properties);

} // namespace nolva::devserver::replica_wire
