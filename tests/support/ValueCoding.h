// One value through its value serializer, for the tables of value encodings: written through a growable
// stream (the coders' in-place path) or a plain one, read from a plain stream that may hand out few bytes
// per read.
#pragma once

#include "net/io/msgpack/MessagePackDecoder.h"
#include "net/io/msgpack/MessagePackEncoder.h"
#include "net/serialization/serializer/DynamicSerializer.h"
#include "net/stream/MemoryStream.h"
#include "support/TestStreams.h"
#include "support/WireBytes.h"

#include <cstddef>
#include <cstdint>

namespace nolva::test
{

// The bytes written; ok (when given) says whether the serializer succeeded.
template <class X>
Bytes WriteValue(const X& value, bool inPlace = true, bool* ok = nullptr)
{
    net::serialization::serializer::DynamicSerializerImpl<X> serializer;
    net::io::msgpack::MessagePackEncoder encoder;
    bool written = false;
    Bytes bytes;
    if (inPlace)
    {
        net::stream::MemoryStream stream(64);
        encoder.SetStream(&stream);
        written = serializer.Serialize(encoder, nullptr, &value);
        bytes.resize(stream.Available());
        stream.Read(reinterpret_cast<char*>(bytes.data()), bytes.size());
    }
    else
    {
        PlainStream stream;
        encoder.SetStream(&stream);
        written = serializer.Serialize(encoder, nullptr, &value);
        bytes = stream.Written();
    }
    if (ok != nullptr)
    {
        *ok = written;
    }
    return bytes;
}

// Reads into the target (null asks the serializer to make one, handed back through target).
template <class X>
bool ReadValue(const Bytes& bytes, void*& target, std::size_t chunk = SIZE_MAX)
{
    PlainStream stream(bytes, chunk);
    net::io::msgpack::MessagePackDecoder decoder;
    decoder.SetStream(&stream);
    return net::serialization::serializer::DynamicSerializerImpl<X>().Deserialize(decoder, nullptr, target);
}

} // namespace nolva::test
