// Typed value reader under all serialization; a read of the wrong kind fails and leaves the value pending.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace nolva::net::object
{
class MetaClass;
}

namespace nolva::net::io
{

class Decoder
{
public:
    virtual ~Decoder() = default;
    virtual bool ReadNil() = 0;
    // Peeks at the type tag of the next value without consuming it.
    virtual bool GetNextType(std::int32_t& typeTag) = 0;
    virtual bool ReadBool(bool& value) = 0;
    virtual bool ReadInt8(std::uint8_t& value) = 0;
    virtual bool ReadInt16(std::int16_t& value) = 0;
    virtual bool ReadInt32(std::int32_t& value) = 0;
    virtual bool ReadLong(std::int32_t& value) = 0;
    virtual bool ReadInt64(std::int64_t& value) = 0;
    virtual bool ReadFloat(float& value) = 0;
    virtual bool ReadDouble(double& value) = 0;
    virtual bool ReadString(std::string& value) = 0;
    virtual bool ReadString(char* buffer, std::size_t size) = 0;
    virtual bool ReadBytesBegin(std::size_t& length) = 0;
    virtual bool ReadBytes(void* destination, std::size_t length) = 0;
    virtual bool ReadBytesEnd() = 0;
    virtual bool ReadObjectBegin(const object::MetaClass*& metaClass, std::int32_t& typeTag) = 0;
    virtual bool ReadObjectEnd() = 0;
    virtual bool ReadPropertyBegin(std::int32_t index, std::string& name) = 0;
    virtual bool ReadPropertyEnd(std::int32_t index, std::string& name) = 0;
    virtual bool ReadArrayBegin(std::int32_t& size) = 0;
    virtual bool ReadArrayElementBegin(std::int32_t index) = 0;
    virtual bool ReadArrayElementEnd(std::int32_t index) = 0;
    virtual bool ReadArrayEnd() = 0;
    virtual bool ReadMapBegin(std::int32_t& size) = 0;
    virtual bool ReadMapKeyBegin(std::int32_t index) = 0;
    virtual bool ReadMapKeyEnd(std::int32_t index) = 0;
    virtual bool ReadMapValueBegin(std::int32_t index) = 0;
    virtual bool ReadMapValueEnd(std::int32_t index) = 0;
    virtual bool ReadMapEnd() = 0;

    // Bytes left in the underlying stream: lets readers refuse counts and lengths that cannot fit
    // before they allocate anything.
    virtual std::size_t Remaining() = 0;
};

} // namespace nolva::net::io
