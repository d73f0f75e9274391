// Where the engine value serializers may write MessagePack bytes straight into the stream: runs of numbers
// and short ASCII strings go out in one step instead of one interface call per item, with the same bytes.
#pragma once

#include "CoreMinimal.h"
#include "net/io/msgpack/MessagePackEncoder.h"

#include <typeinfo>

namespace nolva::net::serialization::serializer
{

// The memory stream of an encoder that is exactly the MessagePack encoder over one, else null: a subclass
// may have replaced any operation, and other streams take their bytes through the interface.
inline stream::MemoryStream* InPlaceMemory(io::Encoder& encoder)
{
    if (typeid(encoder) != typeid(io::msgpack::MessagePackEncoder))
    {
        return nullptr;
    }
    return static_cast<io::msgpack::MessagePackEncoder&>(encoder).GetMemoryStream();
}

// One float 32 or float 64, marker and big-endian bytes, at p; the bytes taken.
inline std::size_t PutNumber(char* p, float value) { return io::msgpack::detail::PutFloat(p, value); }
inline std::size_t PutNumber(char* p, double value) { return io::msgpack::detail::PutDouble(p, value); }

// Writes a short ASCII string without NUL (the common case) in place; false, with nothing written, for any
// other string, which then takes the conversion of WriteFString.
bool WriteShortAsciiInPlace(stream::MemoryStream& memory, const FString& value);

} // namespace nolva::net::serialization::serializer
