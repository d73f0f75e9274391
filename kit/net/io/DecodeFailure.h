// Why the last read of an object failed, as the decoder and the object reader know it: each failure point
// notes its reason on the reading thread, the first note of a read wins (the innermost cause), and the
// caller that started the read takes it to say why a received body was refused.
#pragma once

#include <cstdint>

namespace nolva::net::io
{

enum class DecodeFailure : std::uint8_t
{
    kNone,
    kTruncated,     // the bytes ended inside a value
    kCount,         // a count or length larger than the bytes left
    kDepth,         // nested deeper than the reader allows
    kUnknownClass,  // a class id nobody registered
    kWrongClass,    // a class other than the one expected there
    kWrongType,     // a value of another kind than the one expected there
    kTrailingBytes, // bytes after the one object of a body
};

// "truncated", "count", "depth", "unknown class", "wrong class", "wrong type", "trailing bytes"; "none".
const char* DecodeFailureText(DecodeFailure failure);

// Notes a reason unless one is noted already.
void NoteDecodeFailure(DecodeFailure failure);
// The noted reason (kNone when none), clearing it; also called before a read to start afresh.
DecodeFailure TakeDecodeFailure();

} // namespace nolva::net::io
