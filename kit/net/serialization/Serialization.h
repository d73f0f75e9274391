// The entry points through which serializers and message channels reach the process-wide serialization
// manager.
#pragma once

#include <memory>
#include <string>

namespace nolva::net::io
{
class Encoder;
class Decoder;
} // namespace nolva::net::io

namespace nolva::net::object
{
class MetaClass;
class Object;
} // namespace nolva::net::object

namespace nolva::net::serialization
{

// Writes one object (a nil for a null object or metaclass).
bool Serialize(io::Encoder& encoder, const object::MetaClass* metaClass, const object::Object* object);
// Reads one object into the given instance, or into a new one when the pointer is null; the caller owns
// a created instance.
bool Deserialize(io::Decoder& decoder, const object::MetaClass* expected, object::Object*& object);
// Reads one object into a new shared instance (null for a nil), made in one allocation with its control
// block where the class allows; unchanged when the read fails.
bool DeserializeShared(io::Decoder& decoder, const object::MetaClass* expected,
                       std::shared_ptr<object::Object>& object);
// Strings pass through the manager's text converter, when one is set.
bool WriteString(io::Encoder& encoder, const std::string& text);
bool ReadString(io::Decoder& decoder, std::string& text);

} // namespace nolva::net::serialization
