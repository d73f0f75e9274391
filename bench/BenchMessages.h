// Messages of a chosen size for the transport benchmarks: the body length that Send writes for a message,
// and a byte-array message whose body is exactly that long, so every stack moves the same bytes.
#pragma once

#include "net/io/msgpack/MessagePackEncoder.h"
#include "net/object/WrapperObjectImpl.h"
#include "net/serialization/SerializationManager.h"
#include "net/stream/MemoryStream.h"

#include <cstddef>
#include <memory>

namespace nolva::bench
{

inline std::size_t EncodedSize(const std::shared_ptr<net::object::Object>& message)
{
    net::stream::MemoryStream stream(256);
    net::io::msgpack::MessagePackEncoder encoder;
    encoder.SetStream(&stream);
    net::serialization::SerializationManager::GetInstance()->WriteObject(encoder, message->GetMetaClass(),
                                                                         message.get());
    return stream.Size();
}

// The bin header grows with the length, so the first guess may be one byte short.
inline std::shared_ptr<net::object::ByteArrayObject> MessageWithBody(std::size_t bodySize)
{
    auto message = std::make_shared<net::object::ByteArrayObject>();
    message->m_value.assign(bodySize, 0x5A);
    const std::size_t overhead = EncodedSize(message) - bodySize;
    message->m_value.assign(bodySize - overhead, 0x5A);
    if (EncodedSize(message) != bodySize)
    {
        message->m_value.push_back(0x5A);
    }
    return message;
}

} // namespace nolva::bench
