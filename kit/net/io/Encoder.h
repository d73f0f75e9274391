// Typed value writer under all serialization; each call returns true when every byte reached the stream.
#pragma once

#include <cstdint>
#include <string>

namespace nolva::net::object
{
class Property;
}

namespace nolva::net::io
{

class Encoder
{
public:
    virtual ~Encoder() = default;
    virtual bool WriteNil() = 0;
    virtual bool WriteBool(bool value) = 0;
    // One byte for int8, uint8 and char alike.
    virtual bool WriteInt8(std::uint8_t value) = 0;
    virtual bool WriteInt16(std::int16_t value) = 0;
    virtual bool WriteInt32(std::int32_t value) = 0;
    // The system's long is 32 bits on the wire.
    virtual bool WriteLong(std::int32_t value) = 0;
    virtual bool WriteInt64(std::int64_t value) = 0;
    virtual bool WriteFloat(float value) = 0;
    virtual bool WriteDouble(double value) = 0;
    virtual bool WriteString(const std::string& value) = 0;
    virtual bool WriteString(const char* data, std::uint32_t length) = 0;
    virtual bool WriteBytes(const void* data, std::uint32_t length) = 0;
    virtual bool WriteObjectBegin(std::int32_t typeTag, std::int32_t classId) = 0;
    virtual bool WriteObjectEnd() = 0;
    virtual bool WritePropertyBegin(std::int32_t index, const object::Property* property) = 0;
    virtual bool WritePropertyEnd(std::int32_t index, const object::Property* property) = 0;
    virtual bool WriteArrayBegin(std::uint32_t size) = 0;
    virtual bool WriteArrayElementBegin(std::int32_t index) = 0;
    virtual bool WriteArrayElementEnd(std::int32_t index) = 0;
    virtual bool WriteArrayEnd() = 0;
    virtual bool WriteMapBegin(std::uint32_t size) = 0;
    virtual bool WriteMapKeyBegin(std::int32_t index) = 0;
    virtual bool WriteMapKeyEnd(std::int32_t index) = 0;
    virtual bool WriteMapValueBegin(std::int32_t index) = 0;
    virtual bool WriteMapValueEnd(std::int32_t index) = 0;
    virtual bool WriteMapEnd() = 0;
};

} // namespace nolva::net::io
