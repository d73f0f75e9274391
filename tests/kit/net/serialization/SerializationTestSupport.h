// Helpers of the object stream tests: the wire-byte helpers, decodes through the process-wide manager that
// also measure allocations, a structural dump of any object for comparisons, and scoped changes of
// process-wide state.
#pragma once

#include "net/object/MetaClass.h"
#include "net/object/PointerValueComparator.h"
#include "support/WireBytes.h"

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

using nolva::test::Bytes;
using nolva::test::Encode;
using nolva::test::FromHex;
using nolva::test::IdHex;
using nolva::test::NormalHex;
using nolva::test::ToHex;

const object::MetaClass* ObjectClass();
const object::MetaClass* MetaClassClass();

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
