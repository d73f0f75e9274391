// The MessagePack reader under all deserialization. A read of the wrong kind fails and leaves the value
// pending; counts and lengths are checked against the bytes left before anyone allocates for them.
// One decoder per message; it does not own its stream and is not used further after a failed read.
#pragma once

#include "net/io/Decoder.h"
#include "net/io/msgpack/MessagePackReader.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace nolva::net::stream
{
class Stream;
}

namespace nolva::net::io::msgpack
{

class MessagePackDecoder : public Decoder
{
public:
    MessagePackDecoder() = default;
    ~MessagePackDecoder() override = default;
    MessagePackDecoder(const MessagePackDecoder&) = delete;
    MessagePackDecoder& operator=(const MessagePackDecoder&) = delete;

    // Must be called before the first read; every read fails while there is no stream.
    void SetStream(stream::Stream* stream) { m_reader.SetStream(stream); }

    bool ReadNil() override;
    // Tag -1 for the unused format c1 (still a success); fails only when no byte can be read.
    bool GetNextType(std::int32_t& typeTag) override;
    bool ReadBool(bool& value) override;
    // Every integer form is accepted and cut to the target's low bits.
    bool ReadInt8(std::uint8_t& value) override;
    bool ReadInt16(std::int16_t& value) override;
    bool ReadInt32(std::int32_t& value) override;
    bool ReadLong(std::int32_t& value) override;
    bool ReadInt64(std::int64_t& value) override;
    bool ReadFloat(float& value) override;
    bool ReadDouble(double& value) override;
    // Nil gives the empty string. The target is unchanged on failure.
    bool ReadString(std::string& value) override;
    // Fails for a string longer than size; a shorter one is followed by a terminating zero byte.
    bool ReadString(char* buffer, std::size_t size) override;
    // Nil gives length 0. The payload is then read with ReadBytes.
    bool ReadBytesBegin(std::size_t& length) override;
    // Exactly length bytes of the current payload; fails without reading for more than the payload holds.
    bool ReadBytes(void* destination, std::size_t length) override;
    bool ReadBytesEnd() override { return true; }
    // Nil (tag 0) or an ext header: the ext type is the tag, its data (at most 4 bytes) the big-endian class
    // id. Tag 0, and 15 or 21 with id 0, give no metaclass; 15 and 21 look the id up (unknown: a warning
    // and failure); the value tags give their built-in class; every other tag fails.
    bool ReadObjectBegin(const object::MetaClass*& metaClass, std::int32_t& typeTag) override;
    bool ReadObjectEnd() override { return true; }
    bool ReadPropertyBegin(std::int32_t, std::string&) override { return true; }
    bool ReadPropertyEnd(std::int32_t, std::string&) override { return true; }
    // Fails for a count above 2^31 - 1 or above the bytes left (each element takes at least one).
    bool ReadArrayBegin(std::int32_t& size) override;
    bool ReadArrayElementBegin(std::int32_t) override { return true; }
    bool ReadArrayElementEnd(std::int32_t) override { return true; }
    bool ReadArrayEnd() override { return true; }
    // Fails for a count above 2^31 - 1 or above half the bytes left (each entry takes at least two).
    bool ReadMapBegin(std::int32_t& size) override;
    bool ReadMapKeyBegin(std::int32_t) override { return true; }
    bool ReadMapKeyEnd(std::int32_t) override { return true; }
    bool ReadMapValueBegin(std::int32_t) override { return true; }
    bool ReadMapValueEnd(std::int32_t) override { return true; }
    bool ReadMapEnd() override { return true; }

    std::size_t Remaining() override { return m_reader.Available(); }

private:
    // Any integer form, sign- or zero-extended to 64 bits.
    bool ReadInteger(std::uint64_t& value);
    bool ReadReal(double& value);
    // Consumes a string header; the payload length stays to be read.
    bool ReadStringHeader(std::size_t& length);
    bool ReadCount(std::uint32_t shortClass, std::uint32_t form16, std::uint32_t form32,
                   std::uint64_t& count);

    MessagePackReader m_reader;
};

} // namespace nolva::net::io::msgpack
