// The MessagePack encoder and decoder under the names of the Encoder and Decoder interfaces, called without
// virtual dispatch: the object stream's templates take these in place of the interfaces when the coder is
// exactly a MessagePackEncoder or MessagePackDecoder, and the structure markers then compile to nothing.
#pragma once

#include "net/io/msgpack/MessagePackDecoder.h"
#include "net/io/msgpack/MessagePackEncoder.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace nolva::net::io::msgpack
{

// Forwards value writes and reads to one wrapped coder each, through calls qualified with the
// coder's class name. A qualified call ignores overrides, so wrapping an object of a derived class
// would silently bypass that class's own versions. Neither wrapper holds anything but a reference,
// so all stream position and pending state stays in the coder; calls made here and calls made
// through Interface() can therefore be mixed and act on the stream in the order they are made.
class DirectEncoder
{
public:
    // Keeps a reference and takes no ownership: the encoder must outlive this object and already
    // have its stream, or the writes fail.
    explicit DirectEncoder(MessagePackEncoder& encoder) : m_encoder(encoder) {}

    // For the serializers that take the interface.
    Encoder& Interface() { return m_encoder; }
    // Where runs of small values may be stored in place, or null.
    stream::MemoryStream* GetMemoryStream() const { return m_encoder.GetMemoryStream(); }

    bool WriteNil() { return m_encoder.MessagePackEncoder::WriteNil(); }
    bool WriteBool(bool value) { return m_encoder.MessagePackEncoder::WriteBool(value); }
    bool WriteInt8(std::uint8_t value) { return m_encoder.MessagePackEncoder::WriteInt8(value); }
    bool WriteInt16(std::int16_t value) { return m_encoder.MessagePackEncoder::WriteInt16(value); }
    bool WriteInt32(std::int32_t value) { return m_encoder.MessagePackEncoder::WriteInt32(value); }
    // Same bytes as WriteInt32, since the encoder's WriteLong forwards to it.
    bool WriteLong(std::int32_t value) { return m_encoder.MessagePackEncoder::WriteLong(value); }
    bool WriteInt64(std::int64_t value) { return m_encoder.MessagePackEncoder::WriteInt64(value); }
    bool WriteFloat(float value) { return m_encoder.MessagePackEncoder::WriteFloat(value); }
    bool WriteDouble(double value) { return m_encoder.MessagePackEncoder::WriteDouble(value); }
    bool WriteString(const std::string& value) { return m_encoder.MessagePackEncoder::WriteString(value); }
    // The length alone decides where the text ends, so zero bytes inside it are written and no
    // terminator is needed.
    bool WriteString(const char* data, std::uint32_t length)
    {
        return m_encoder.MessagePackEncoder::WriteString(data, length);
    }
    // Only the low 8 bits of the tag reach the wire: tag 5 with class id 258 becomes d6 05 00 00
    // 01 02.
    bool WriteObjectBegin(std::int32_t typeTag, std::int32_t classId)
    {
        return m_encoder.MessagePackEncoder::WriteObjectBegin(typeTag, classId);
    }
    // The object header covers the class id alone, so nothing on the wire marks where the
    // properties stop.
    bool WriteObjectEnd() { return true; }
    // Index and property are ignored and no name is written; a property is identified purely by
    // its place in the sequence.
    bool WritePropertyBegin(std::int32_t, const object::Property*) { return true; }
    bool WritePropertyEnd(std::int32_t, const object::Property*) { return true; }
    // The size is not checked against what follows, so exactly that many elements must be written:
    // 3 gives the single byte 93, 16 gives dc 00 10.
    bool WriteArrayBegin(std::uint32_t size) { return m_encoder.MessagePackEncoder::WriteArrayBegin(size); }
    bool WriteArrayElementBegin(std::int32_t) { return true; }
    bool WriteArrayElementEnd(std::int32_t) { return true; }
    bool WriteArrayEnd() { return true; }
    // Counts pairs, not values: a size of 2 gives 82 and must be followed by four values, each key
    // before its value.
    bool WriteMapBegin(std::uint32_t size) { return m_encoder.MessagePackEncoder::WriteMapBegin(size); }
    bool WriteMapKeyBegin(std::int32_t) { return true; }
    bool WriteMapKeyEnd(std::int32_t) { return true; }
    bool WriteMapValueBegin(std::int32_t) { return true; }
    bool WriteMapValueEnd(std::int32_t) { return true; }
    bool WriteMapEnd() { return true; }

private:
    MessagePackEncoder& m_encoder;
};

class DirectDecoder
{
public:
    // The decoder is borrowed as well and must outlive this object.
    explicit DirectDecoder(MessagePackDecoder& decoder) : m_decoder(decoder) {}

    Decoder& Interface() { return m_decoder; }
    const unsigned char* InPlace(std::size_t& available) const { return m_decoder.InPlace(available); }
    void Consume(std::size_t n) { m_decoder.Consume(n); }
    const object::MetaClass* LookUpClass(std::int32_t classId) { return m_decoder.LookUpClass(classId); }

    bool ReadNil() { return m_decoder.MessagePackDecoder::ReadNil(); }
    // Only this class's reads follow, or a serializer's through the interface: both take an unread byte as
    // they would take a pending one.
    bool GetNextType(std::int32_t& typeTag) { return m_decoder.PeekNextType(typeTag); }
    bool ReadBool(bool& value) { return m_decoder.MessagePackDecoder::ReadBool(value); }
    bool ReadInt8(std::uint8_t& value) { return m_decoder.MessagePackDecoder::ReadInt8(value); }
    bool ReadInt16(std::int16_t& value) { return m_decoder.MessagePackDecoder::ReadInt16(value); }
    bool ReadInt32(std::int32_t& value) { return m_decoder.MessagePackDecoder::ReadInt32(value); }
    bool ReadLong(std::int32_t& value) { return m_decoder.MessagePackDecoder::ReadLong(value); }
    bool ReadInt64(std::int64_t& value) { return m_decoder.MessagePackDecoder::ReadInt64(value); }
    bool ReadFloat(float& value) { return m_decoder.MessagePackDecoder::ReadFloat(value); }
    bool ReadDouble(double& value) { return m_decoder.MessagePackDecoder::ReadDouble(value); }
    bool ReadString(std::string& value) { return m_decoder.MessagePackDecoder::ReadString(value); }
    bool ReadObjectBegin(const object::MetaClass*& metaClass, std::int32_t& typeTag)
    {
        return m_decoder.MessagePackDecoder::ReadObjectBegin(metaClass, typeTag);
    }
    // Leaves the decoder untouched, so properties the caller did not read are not skipped; the
    // next read would take them as its own value.
    bool ReadObjectEnd() { return true; }
    // The string is left as the caller passed it; no property name comes back through it.
    bool ReadPropertyBegin(std::int32_t, std::string&) { return true; }
    bool ReadPropertyEnd(std::int32_t, std::string&) { return true; }
    bool ReadArrayBegin(std::int32_t& size) { return m_decoder.MessagePackDecoder::ReadArrayBegin(size); }
    bool ReadArrayElementBegin(std::int32_t) { return true; }
    bool ReadArrayElementEnd(std::int32_t) { return true; }
    // Does not check that the announced number of elements was read; the caller's loop has to
    // count them.
    bool ReadArrayEnd() { return true; }
    bool ReadMapBegin(std::int32_t& size) { return m_decoder.MessagePackDecoder::ReadMapBegin(size); }
    bool ReadMapKeyBegin(std::int32_t) { return true; }
    bool ReadMapKeyEnd(std::int32_t) { return true; }
    bool ReadMapValueBegin(std::int32_t) { return true; }
    bool ReadMapValueEnd(std::int32_t) { return true; }
    bool ReadMapEnd() { return true; }
    std::size_t Remaining() { return m_decoder.MessagePackDecoder::Remaining(); }

private:
    MessagePackDecoder& m_decoder;
};

} // namespace nolva::net::io::msgpack
