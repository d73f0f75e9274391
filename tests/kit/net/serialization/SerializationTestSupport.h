// Helpers of the object stream tests: hex bytes, one-call encode and decode through the process-wide
// manager, a structural dump of any object for comparisons, and scoped changes of process-wide state.
#pragma once

#include "net/object/MetaClass.h"
#include "net/object/PointerValueComparator.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nolva::net::io::msgpack
{
class MessagePackDecoder;
}

namespace nolva::net::serialization::test
{

using Bytes = std::vector<std::uint8_t>;

// "D6 0f 12" -> {0xd6, 0x0f, 0x12}; blanks are ignored.
Bytes FromHex(const std::string& hex);
// Upper-case bytes separated by one blank.
std::string ToHex(const Bytes& bytes);
// The same text ToHex would give for FromHex(hex).
std::string NormalHex(const std::string& hex);
// A class id as its four big-endian bytes ("12 34 56 78").
std::string IdHex(std::int32_t classId);

const object::MetaClass* ObjectClass();
const object::MetaClass* MetaClassClass();

// Writes one object with its own metaclass (a nil when null).
bool Encode(const object::Object* object, Bytes& bytes);
Bytes Encode(const object::Object* object);
inline Bytes Encode(const object::ObjectPtr& object) { return Encode(object.get()); }

struct Decoded
{
    bool ok = false;
    // Owns what was read; a metaclass read from the wire is the registered one and is not deleted.
    object::ObjectPtr object;
    // Bytes left unread in the stream.
    std::size_t remaining = 0;
    // The largest single heap allocation made while reading.
    std::size_t largestAllocation = 0;
};

// Reads one object expecting the given class (Object when null).
Decoded Decode(const Bytes& bytes, const object::MetaClass* expected = nullptr);
// The same through a decoder of the caller's (which stays unused afterwards).
Decoded Decode(const Bytes& bytes, io::msgpack::MessagePackDecoder& decoder,
               const object::MetaClass* expected = nullptr);
// Reads into an existing instance, which stays the caller's.
Decoded DecodeInto(const Bytes& bytes, object::Object& instance, const object::MetaClass* expected = nullptr);

// A shared pointer that does not own the object (for metaclasses, which the registry owns).
object::ObjectPtr Borrow(const object::Object* object);

// Class name and every property value, bases first, nested objects and containers recursively.
std::string Dump(const object::Object* object);
inline std::string Dump(const object::ObjectPtr& object) { return Dump(object.get()); }

enum class Converter
{
    kNone,
    kDefault,
};

// Sets the manager's converter for one scope; the manager's own default comes back afterwards.
class ScopedConverter
{
public:
    explicit ScopedConverter(Converter converter);
    ~ScopedConverter();
    ScopedConverter(const ScopedConverter&) = delete;
    ScopedConverter& operator=(const ScopedConverter&) = delete;
};

// The registry holds one class per id, and the protocol examples give two classes the id 0x12345678: the
// class that a test is about takes the id over, and the other one moves to a parking id meanwhile.
void ClaimClassId(object::MetaClass* metaClass, std::int32_t classId);

} // namespace nolva::net::serialization::test
