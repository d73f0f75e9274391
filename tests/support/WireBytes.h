// Wire bytes for every test program: hex text and bytes, one-call encode and decode of an object through
// the process-wide object stream, and the two checks each wire class gets (its bytes both ways, and a
// clean failure for every cut-short body).
#pragma once

#include "net/object/MetaClass.h"
#include "net/object/MetaClassT.h"
#include "net/object/Object.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nolva::test
{

using Bytes = std::vector<std::uint8_t>;
using ObjectPtr = std::shared_ptr<net::object::Object>;

// "d6 0f 12" -> {0xd6, 0x0f, 0x12}; blanks are ignored, any other non-hex character throws.
Bytes FromHex(const std::string& hex);
// Lower-case bytes with the separator between them.
std::string ToHex(const Bytes& bytes, const char* separator = " ");
// The same text ToHex would give for FromHex(hex), so that literals of either case compare.
std::string NormalHex(const std::string& hex);
// A class id as its four big-endian bytes ("12 34 56 78").
std::string IdHex(std::int32_t classId);

template <class T>
std::string IdHexOf()
{
    return IdHex(net::object::MetaClassT<T>::GetInstance()->GetClassId());
}

// The bytes 00, 01, 02, ... (count of them).
Bytes Counting(std::size_t count);

// Writes one object under its own class (a nil when null); false when the writer fails, with what it wrote
// in the bytes.
bool Encode(const net::object::Object* object, Bytes& bytes);
// The same, throwing when the writer fails, so that a test cannot compare a half-written message by accident.
Bytes Encode(const net::object::Object* object);
inline Bytes Encode(const ObjectPtr& object) { return Encode(object.get()); }

struct Decoded
{
    bool ok = false;
    ObjectPtr object;
    // Bytes left unread in the stream.
    std::size_t remaining = 0;
};

// The body behind its 4-byte length, as a message channel sends it.
Bytes Framed(const Bytes& body);
inline Bytes FramedObject(const ObjectPtr& object) { return Framed(Encode(object)); }

// Reads one object expecting the given class (any object when null).
Decoded Decode(const Bytes& bytes, const net::object::MetaClass* expected = nullptr);

// Expects the object to write as the hex text and the text to read back, whole, as an object of the same
// class. Returns what was read for the test's own checks, or null when nothing usable was read.
ObjectPtr ExpectBothWays(const net::object::Object& written, const std::string& hex);
// Expects every shorter prefix of a body to fail to read, leaving no object.
void ExpectEveryPrefixFails(const Bytes& whole);

} // namespace nolva::test
