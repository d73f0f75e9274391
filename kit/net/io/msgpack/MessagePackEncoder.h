// The MessagePack writer: packs values and container headers with msgpack-c's packer straight into the
// stream, piece by piece. One encoder per message; it does not own its stream.
#pragma once

#include "net/io/Encoder.h"
#include "net/io/msgpack/StreamWriteAdapter.h"

#include <cstdint>
#include <string>

namespace nolva::net::stream
{
class Stream;
}

namespace nolva::net::io::msgpack
{

class MessagePackEncoder : public Encoder
{
public:
    MessagePackEncoder() = default;
    ~MessagePackEncoder() override = default;
    MessagePackEncoder(const MessagePackEncoder&) = delete;
    MessagePackEncoder& operator=(const MessagePackEncoder&) = delete;

    // Must be called before the first write; every write fails while there is no stream.
    void SetStream(stream::Stream* stream) { m_adapter.SetStream(stream); }
    stream::Stream* GetStream() const { return m_adapter.GetStream(); }

    bool WriteNil() override;
    bool WriteBool(bool value) override;
    bool WriteInt8(std::uint8_t value) override;
    bool WriteInt16(std::int16_t value) override;
    bool WriteInt32(std::int32_t value) override;
    bool WriteLong(std::int32_t value) override;
    bool WriteInt64(std::int64_t value) override;
    bool WriteFloat(float value) override;
    bool WriteDouble(double value) override;
    // Throws msgpack::container_size_overflow, before writing anything, for more than 2^32 - 1 bytes.
    bool WriteString(const std::string& value) override;
    bool WriteString(const char* data, std::uint32_t length) override;
    bool WriteBytes(const void* data, std::uint32_t length) override;
    // fixext 4: the low 8 bits of the tag as the ext type, then the class id big-endian.
    bool WriteObjectBegin(std::int32_t typeTag, std::int32_t classId) override;
    bool WriteObjectEnd() override { return true; }
    bool WritePropertyBegin(std::int32_t, const object::Property*) override { return true; }
    bool WritePropertyEnd(std::int32_t, const object::Property*) override { return true; }
    bool WriteArrayBegin(std::uint32_t size) override;
    bool WriteArrayElementBegin(std::int32_t) override { return true; }
    bool WriteArrayElementEnd(std::int32_t) override { return true; }
    bool WriteArrayEnd() override { return true; }
    bool WriteMapBegin(std::uint32_t size) override;
    bool WriteMapKeyBegin(std::int32_t) override { return true; }
    bool WriteMapKeyEnd(std::int32_t) override { return true; }
    bool WriteMapValueBegin(std::int32_t) override { return true; }
    bool WriteMapValueEnd(std::int32_t) override { return true; }
    bool WriteMapEnd() override { return true; }

private:
    StreamWriteAdapter m_adapter;
};

} // namespace nolva::net::io::msgpack
