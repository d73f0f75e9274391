// The object read and write that the object-stream fuzz targets share: one object from raw bytes as the
// message channel reads a frame body (expecting any Object), and its bytes written back; and the whole of a
// body as one object, the kit's reading that the devserver's raw readers are held to.
#pragma once

#include "net/io/msgpack/MessagePackDecoder.h"
#include "net/io/msgpack/MessagePackEncoder.h"
#include "net/object/MetaClassT.h"
#include "net/serialization/Serialization.h"
#include "net/stream/MemoryStream.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace nolva::fuzz
{

inline net::object::Object* ReadObject(const std::uint8_t* data, std::size_t size, bool& ok)
{
    net::stream::MemoryStream stream(size);
    if (size != 0)
    {
        stream.Write(reinterpret_cast<const char*>(data), size);
    }
    net::io::msgpack::MessagePackDecoder decoder;
    decoder.SetStream(&stream);
    net::object::Object* object = nullptr;
    ok = net::serialization::Deserialize(decoder, net::object::MetaClassT<net::object::Object>::GetInstance(),
                                         object);
    return object;
}

// The whole body as one shared object, or null when it does not read or leaves bytes over.
inline std::shared_ptr<net::object::Object> DecodeWhole(std::span<const char> body)
{
    net::stream::MemoryStream stream(body.size() + 1);
    stream.Write(body.data(), body.size());
    net::io::msgpack::MessagePackDecoder decoder;
    decoder.SetStream(&stream);
    std::shared_ptr<net::object::Object> object;
    if (!net::serialization::DeserializeShared(
            decoder, net::object::MetaClassT<net::object::Object>::GetInstance(), object) ||
        decoder.Remaining() != 0)
    {
        return nullptr;
    }
    return object;
}

// False when the writer refuses the object.
inline bool WriteObject(const net::object::Object& object, std::vector<std::uint8_t>& bytes)
{
    net::stream::MemoryStream out(64);
    net::io::msgpack::MessagePackEncoder encoder;
    encoder.SetStream(&out);
    if (!net::serialization::Serialize(encoder, object.GetMetaClass(), &object))
    {
        return false;
    }
    bytes.resize(out.Available());
    out.Read(reinterpret_cast<char*>(bytes.data()), bytes.size());
    return true;
}

} // namespace nolva::fuzz
