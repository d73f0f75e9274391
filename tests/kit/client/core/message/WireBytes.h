// Test helpers for wire classes of the client core: hex text and bytes, and one-call encode and decode of
// an object through the process-wide object stream.
#pragma once

#include "net/io/msgpack/MessagePackDecoder.h"
#include "net/io/msgpack/MessagePackEncoder.h"
#include "net/object/MetaClass.h"
#include "net/object/MetaClassT.h"
#include "net/object/Object.h"
#include "net/serialization/Serialization.h"
#include "net/stream/MemoryStream.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace nolva::client::core::test
{

using Bytes = std::vector<std::uint8_t>;

// "d6 0f" -> {0xd6, 0x0f}; blanks are ignored.
inline Bytes FromHex(const std::string& hex)
{
    Bytes bytes;
    std::string digits;
    for (const char c : hex)
    {
        if (std::isxdigit(static_cast<unsigned char>(c)))
        {
            digits.push_back(c);
        }
        else if (c != ' ')
        {
            throw std::invalid_argument("not a hex digit in " + hex);
        }
    }
    if (digits.size() % 2 != 0)
    {
        throw std::invalid_argument("odd number of hex digits in " + hex);
    }
    for (std::size_t i = 0; i < digits.size(); i += 2)
    {
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// Lower-case bytes separated by one blank.
inline std::string ToHex(const Bytes& bytes)
{
    std::string text;
    char buffer[4];
    for (const std::uint8_t b : bytes)
    {
        std::snprintf(buffer, sizeof buffer, "%02x", b);
        text += (text.empty() ? "" : " ") + std::string(buffer);
    }
    return text;
}

inline std::string NormalHex(const std::string& hex) { return ToHex(FromHex(hex)); }

// A class id as its four big-endian bytes.
inline std::string IdHex(std::int32_t classId)
{
    const auto id = static_cast<std::uint32_t>(classId);
    return ToHex({static_cast<std::uint8_t>(id >> 24), static_cast<std::uint8_t>(id >> 16),
                  static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id)});
}

template <class T>
std::string IdHexOf()
{
    return IdHex(net::object::MetaClassT<T>::GetInstance()->GetClassId());
}

// Writes the object under its own class; throws when the writer fails, so a test cannot compare a
// half-written message by accident.
inline Bytes Encode(const net::object::Object* object)
{
    net::stream::MemoryStream stream(64);
    net::io::msgpack::MessagePackEncoder encoder;
    encoder.SetStream(&stream);
    if (!net::serialization::Serialize(encoder, object != nullptr ? object->GetMetaClass() : nullptr, object))
    {
        throw std::runtime_error("encoding failed");
    }
    return Bytes(stream.Data(), stream.Data() + stream.Size());
}

inline Bytes Encode(const std::shared_ptr<net::object::Object>& object) { return Encode(object.get()); }

struct Decoded
{
    bool ok = false;
    std::shared_ptr<net::object::Object> object;
    std::size_t remaining = 0;
};

// Reads one object of any class (or of the expected one).
inline Decoded Decode(const Bytes& bytes, const net::object::MetaClass* expected = nullptr)
{
    net::stream::MemoryStream stream(bytes.size() + 1);
    stream.Write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    net::io::msgpack::MessagePackDecoder decoder;
    decoder.SetStream(&stream);
    net::object::Object* object = nullptr;
    Decoded result;
    result.ok = net::serialization::Deserialize(
        decoder, expected != nullptr ? expected : net::object::MetaClassT<net::object::Object>::GetInstance(),
        object);
    result.object.reset(object);
    result.remaining = stream.Available();
    return result;
}

} // namespace nolva::client::core::test
