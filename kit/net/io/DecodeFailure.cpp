/*
 * Keeps one failure reason per thread. NoteDecodeFailure fills the slot only while it is empty,
 * and the reason stays until TakeDecodeFailure empties it, so one left untaken would mask the
 * cause of the next failed read on that thread.
 */
#include "net/io/DecodeFailure.h"

namespace nolva::net::io
{

namespace
{

thread_local DecodeFailure t_failure = DecodeFailure::kNone;

} // namespace

const char* DecodeFailureText(DecodeFailure failure)
{
    switch (failure)
    {
    case DecodeFailure::kNone: return "none";
    case DecodeFailure::kTruncated: return "truncated";
    case DecodeFailure::kCount: return "count";
    case DecodeFailure::kDepth: return "depth";
    case DecodeFailure::kUnknownClass: return "unknown class";
    case DecodeFailure::kWrongClass: return "wrong class";
    case DecodeFailure::kWrongType: return "wrong type";
    case DecodeFailure::kTrailingBytes: return "trailing bytes";
    }
    // Reached only by a value outside the enumerators.
    return "none";
}

void NoteDecodeFailure(DecodeFailure failure)
{
    if (t_failure == DecodeFailure::kNone)
    {
        t_failure = failure;
    }
}

DecodeFailure TakeDecodeFailure()
{
    const DecodeFailure failure = t_failure;
    t_failure = DecodeFailure::kNone;
    return failure;
}

} // namespace nolva::net::io
