// Finds where one value of the object stream ends in a MessagePack buffer without reading it into objects:
// plain values and kit classes by their MessagePack structure, engine value objects by their row of wire
// shapes (their header count names properties, not values). The replica service uses it to cut property
// values out of a raw body and pass them on unchanged.
#pragma once

#include "net/io/DecodeFailure.h"
#include "net/serialization/SerializationManager.h"

#include <cstddef>
#include <cstdint>

namespace nolva::devserver
{

struct ValueExtent
{
    bool ok = false;
    // One past the value's last byte; on failure, where reading stopped.
    std::size_t end = 0;
    // kUnknownClass: no kit class and no engine row; kWrongClass: a plain-type class, a tag this stream does
    // not carry, or another element class than the row's; kWrongType: a value of another kind than the
    // row's slot, or a byte no value starts with; kCount: a header count other than the row's property
    // count, or a count that the bytes left cannot hold; kTruncated; kDepth.
    net::io::DecodeFailure failure = net::io::DecodeFailure::kNone;
    // The class id the failure is about (kUnknownClass, kWrongClass, and kCount for an engine value's
    // property count), else 0.
    std::int32_t classId = 0;
    // Whether a row of the engine value table delimited the value or an object within it: the kit's reader
    // cannot read such a value, so only this extent says where it ends.
    bool shaped = false;
};

// Objects and containers nest at most as deep as the kit's object stream lets them (64); deeper fails.
inline constexpr int kMaxValueDepth = net::serialization::DefaultSerializationManager::kMaxDepth;

// The extent of the one value that starts at `offset` of the `size` bytes at `data`. Reads nothing at or
// past `size`, allocates nothing, and recurses at most kMaxValueDepth levels. Kit classes are looked up in
// the class registry (so the caller's thread must not be registering classes); engine value ids are found
// in the shape table first.
ValueExtent FindValueExtent(const std::uint8_t* data, std::size_t size, std::size_t offset);

} // namespace nolva::devserver
