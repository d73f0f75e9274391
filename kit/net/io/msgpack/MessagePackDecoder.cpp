// The less frequent reads of the MessagePack decoder (the frequent ones are inline in the header).
#include "net/io/msgpack/MessagePackDecoder.h"

#include "net/io/msgpack/BuiltInMetaClass.h"
#include "net/logging/LogManager.h"
#include "net/logging/Logger.h"
#include "net/object/MetaClass.h"

#include <bit>
#include <limits>
#include <utility>

namespace nolva::net::io::msgpack
{

namespace
{

using detail::kMaxObjectHeaderData;
using detail::Widen;

const std::shared_ptr<logging::Logger>& GetIoLogger()
{
    // Looked up once, on the first warning; the initialization of a local static is thread-safe.
    static const std::shared_ptr<logging::Logger>& logger =
        logging::LogManager::GetInstance().GetLogger("nolva.net.io");
    return logger;
}

// A count or length announced by the input against the room there is for it, noting the refusal.
bool FitsRemaining(std::uint64_t count, std::uint64_t room)
{
    // A count equal to the room still fits: 5 one-byte elements in 5 bytes pass, 6 are refused.
    if (count > room)
    {
        NoteDecodeFailure(DecodeFailure::kCount);
        return false;
    }
    return true;
}

} // namespace

// Reached from LookUpClass when the remembered class does not answer. A miss leaves the remembered
// class as it was, so an unknown id is searched for again each time and is found once it has been
// registered.
const object::MetaClass* MessagePackDecoder::LookUpClassSlow(std::int32_t classId)
{
    // Read before the search: if the registry changes in between, the older generation is stored
    // and the next LookUpClass searches again. Read afterwards, it could mark an outdated result
    // as current.
    const std::uint64_t generation = object::MetaClassRegistry::Generation();
    const object::MetaClass* metaClass = object::MetaClass::FindByClassId(classId);
    if (metaClass != nullptr)
    {
        m_lastGeneration = generation;
        m_lastClassId = classId;
        m_lastClass = metaClass;
    }
    return metaClass;
}

// Returns null so that FindClass can pass the result straight on. Only FindClass comes here; a
// direct LookUpClass stays silent.
const object::MetaClass* MessagePackDecoder::WarnUnknownClass(std::int32_t classId)
{
    NoteDecodeFailure(DecodeFailure::kUnknownClass);
    NOLVA_LOG_WARN(GetIoLogger(), "MetaClass is not registered for classId=" << classId);
    return nullptr;
}

bool MessagePackDecoder::ReadNilSlow()
{
    // A format of another kind is peeked but not consumed, so the caller can still try a different
    // read on the same value.
    if (!m_reader.PeekValue() || m_reader.GetFormatClass() != kFormatNil)
    {
        return false;
    }
    m_reader.ConsumeFormat();
    return true;
}

bool MessagePackDecoder::ReadBoolSlow(bool& value)
{
    if (!m_reader.PeekValue())
    {
        return false;
    }
    const std::uint32_t formatClass = m_reader.GetFormatClass();
    if (formatClass != kFormatFalse && formatClass != kFormatTrue)
    {
        return false;
    }
    m_reader.ConsumeFormat();
    value = formatClass == kFormatTrue;
    return true;
}

// Leaves the 64-bit pattern from which ReadInt8 to ReadInt64 take their low bits. Signed forms
// therefore have to be sign-extended here, or a negative number sent in a short form would turn
// positive in a wider target.
bool MessagePackDecoder::ReadIntegerSlow(std::uint64_t& value)
{
    if (!m_reader.PeekValue())
    {
        return false;
    }
    // Small counts and ids are the common case; they skip the jump table.
    if (m_reader.GetFormatClass() == kFormatPositiveFixInt)
    {
        m_reader.ConsumeFormat();
        value = m_reader.GetFormatByte();
        return true;
    }
    std::uint64_t v = 0;
    switch (m_reader.GetFormatClass())
    {
    case kFormatNegativeFixInt:
        m_reader.ConsumeFormat();
        // The format byte is itself the number: ff becomes int8 -1, then 64 one bits, which every
        // narrower cast still reads as -1.
        value = Widen(static_cast<std::int8_t>(m_reader.GetFormatByte()));
        return true;
    case kFormatUInt8: return m_reader.TakeBigEndian<1>(value);
    case kFormatUInt16: return m_reader.TakeBigEndian<2>(value);
    case kFormatUInt32: return m_reader.TakeBigEndian<4>(value);
    case kFormatUInt64: return m_reader.TakeBigEndian<8>(value);
    case kFormatInt8:
        if (!m_reader.TakeBigEndian<1>(v))
        {
            return false;
        }
        // The cast to the width sent comes first, for it sets the sign: byte 80 is 128 in v, -128
        // as int8, and stays -128 when widened.
        value = Widen(static_cast<std::int8_t>(v));
        return true;
    case kFormatInt16:
        if (!m_reader.TakeBigEndian<2>(v))
        {
            return false;
        }
        value = Widen(static_cast<std::int16_t>(v));
        return true;
    case kFormatInt32:
        if (!m_reader.TakeBigEndian<4>(v))
        {
            return false;
        }
        value = Widen(static_cast<std::int32_t>(v));
        return true;
    // Eight bytes already fill the result, so no sign extension is needed.
    case kFormatInt64: return m_reader.TakeBigEndian<8>(value);
    default: return false;
    }
}

bool MessagePackDecoder::ReadFloatSlow(float& value)
{
    if (!m_reader.PeekValue())
    {
        return false;
    }
    std::uint64_t bits = 0;
    // Integer formats are refused here and in ReadDoubleSlow, even where the number would convert
    // exactly.
    switch (m_reader.GetFormatClass())
    {
    case kFormatFloat32:
        // Taken bit for bit, so that no NaN payload is changed by a round trip through double.
        if (!m_reader.TakeBigEndian<4>(bits))
        {
            return false;
        }
        value = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
        return true;
    case kFormatFloat64:
        if (!m_reader.TakeBigEndian<8>(bits))
        {
            return false;
        }
        // Narrowing may round: a double 0.1 becomes the nearest float.
        value = static_cast<float>(std::bit_cast<double>(bits));
        return true;
    default: return false;
    }
}

bool MessagePackDecoder::ReadDoubleSlow(double& value)
{
    if (!m_reader.PeekValue())
    {
        return false;
    }
    std::uint64_t bits = 0;
    switch (m_reader.GetFormatClass())
    {
    case kFormatFloat32:
        if (!m_reader.TakeBigEndian<4>(bits))
        {
            return false;
        }
        // Widening a finite float to double is exact, so a value sent in the short form loses
        // nothing.
        value = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
        return true;
    case kFormatFloat64:
        if (!m_reader.TakeBigEndian<8>(bits))
        {
            return false;
        }
        value = std::bit_cast<double>(bits);
        return true;
    default: return false;
    }
}

// Shared by both ReadString overloads. Nil is not a string header here; an overload that accepts
// it has to test for it first.
bool MessagePackDecoder::ReadStringHeader(std::size_t& length)
{
    if (!m_reader.PeekValue())
    {
        return false;
    }
    std::uint64_t n = 0;
    switch (m_reader.GetFormatClass())
    {
    case kFormatFixStr:
        m_reader.ConsumeFormat();
        // The low five bits are the length: a5 announces 5 bytes.
        n = m_reader.GetFormatByte() & 0x1fU;
        break;
    case kFormatStr8:
        if (!m_reader.TakeBigEndian<1>(n))
        {
            return false;
        }
        break;
    case kFormatStr16:
        if (!m_reader.TakeBigEndian<2>(n))
        {
            return false;
        }
        break;
    case kFormatStr32:
        if (!m_reader.TakeBigEndian<4>(n))
        {
            return false;
        }
        break;
    default: return false;
    }
    m_reader.BeginPayload(static_cast<std::size_t>(n));
    length = static_cast<std::size_t>(n);
    // Checked once the header is consumed, so its own bytes do not count as room. Callers may size
    // a buffer by length only when this returns true.
    return FitsRemaining(n, m_reader.Available());
}

bool MessagePackDecoder::ReadStringSlow(std::string& value)
{
    if (!m_reader.PeekValue())
    {
        return false;
    }
    if (m_reader.GetFormatClass() == kFormatNil)
    {
        m_reader.ConsumeFormat();
        value.clear();
        return true;
    }
    std::size_t length = 0;
    if (!ReadStringHeader(length))
    {
        return false;
    }
    // When the whole text lies in the stream's memory it is copied straight into the target,
    // without a temporary string.
    if (const char* data = m_reader.InPlace(length))
    {
        value.assign(data, length);
        m_reader.SkipInPlace(length);
        return true;
    }
    // Filled apart from the target, so that a Take that fails midway leaves the caller's string
    // unchanged. The header check has already bounded this allocation by the bytes left.
    std::string text(length, '\0');
    if (!m_reader.Take(text.data(), length))
    {
        return false;
    }
    value = std::move(text);
    return true;
}

bool MessagePackDecoder::ReadObjectBeginSlow(const object::MetaClass*& metaClass, std::int32_t& typeTag)
{
    // Set before anything can fail, so a failed peek or an unfit format leaves no class and tag -1
    // rather than old values.
    metaClass = nullptr;
    typeTag = -1;
    if (!m_reader.PeekValue())
    {
        return false;
    }
    if (m_reader.GetFormatClass() == kFormatNil)
    {
        m_reader.ConsumeFormat();
        // Nil stands for a null object: success with tag 0 and no class.
        typeTag = 0;
        return true;
    }

    std::uint64_t length = 0;
    std::uint64_t extType = 0;
    switch (m_reader.GetFormatClass())
    {
    // The shift relies on the five fixext classes being consecutive: kFormatFixExt4 is 2 past
    // kFormatFixExt1, giving 1 << 2 = 4 bytes, while the 8 and 16 byte forms exceed the limit.
    case kFormatFixExt1:
    case kFormatFixExt2:
    case kFormatFixExt4:
    case kFormatFixExt8:
    case kFormatFixExt16:
        // The length is in the format byte, so a long header is refused before anything is consumed.
        length = std::size_t{1} << (m_reader.GetFormatClass() - kFormatFixExt1);
        if (length > kMaxObjectHeaderData || !m_reader.TakeBigEndian<1>(extType))
        {
            return false;
        }
        m_reader.BeginPayload(0);
        break;
    case kFormatExt8:
        // These forms carry the length ahead of the ext type, so the two reads must keep this
        // order.
        if (!m_reader.TakeBigEndian<1>(length) || !m_reader.TakeBigEndian<1>(extType))
        {
            return false;
        }
        m_reader.BeginPayload(static_cast<std::size_t>(length));
        break;
    case kFormatExt16:
        if (!m_reader.TakeBigEndian<2>(length) || !m_reader.TakeBigEndian<1>(extType))
        {
            return false;
        }
        m_reader.BeginPayload(static_cast<std::size_t>(length));
        break;
    case kFormatExt32:
        if (!m_reader.TakeBigEndian<4>(length) || !m_reader.TakeBigEndian<1>(extType))
        {
            return false;
        }
        m_reader.BeginPayload(static_cast<std::size_t>(length));
        break;
    default: return false;
    }
    // Bounds the ext8, ext16 and ext32 lengths, which come from the input, before they are used to
    // fill the fixed array below.
    if (length > kMaxObjectHeaderData)
    {
        return false;
    }
    unsigned char data[kMaxObjectHeaderData] = {};
    // Empty data is allowed and leaves id 0, which ResolveClass accepts for tags 15 and 21 without
    // giving a class.
    if (length != 0 && !m_reader.Take(data, static_cast<std::size_t>(length)))
    {
        return false;
    }
    // Shorter data is read as a smaller big-endian number: d4 0f 05 names class 5.
    std::uint32_t id = 0;
    for (std::size_t i = 0; i < length; ++i)
    {
        // Bytes 01 02 give 1, then 1 * 256 + 2 = 258.
        id = (id << 8) | data[i];
    }
    // The ext type is a signed byte: ff becomes -1, for which ResolveClass finds no class.
    typeTag = static_cast<std::int8_t>(extType);
    return ResolveClass(typeTag, static_cast<std::int32_t>(id), metaClass);
}

// Serves arrays and maps alike, which differ only in the three format classes passed in. The count
// is raw; the callers hold it against the int32 range and the bytes left.
bool MessagePackDecoder::ReadCount(std::uint32_t shortClass, std::uint32_t form16, std::uint32_t form32,
                                   std::uint64_t& count)
{
    if (!m_reader.PeekValue())
    {
        return false;
    }
    const std::uint32_t formatClass = m_reader.GetFormatClass();
    if (formatClass == shortClass)
    {
        m_reader.ConsumeFormat();
        // The low four bits are the count: 93 is an array of 3, 83 a map of 3.
        count = m_reader.GetFormatByte() & 0x0fU;
        return true;
    }
    if (formatClass == form16)
    {
        return m_reader.TakeBigEndian<2>(count);
    }
    if (formatClass == form32)
    {
        return m_reader.TakeBigEndian<4>(count);
    }
    return false;
}

bool MessagePackDecoder::ReadArrayBeginSlow(std::int32_t& size)
{
    std::uint64_t count = 0;
    // The range test comes before the cast to int32, where a larger count could turn negative. An
    // array32 header announcing 1000000 elements with 10 bytes left is refused here, before a
    // caller reserves space.
    if (!ReadCount(kFormatFixArray, kFormatArray16, kFormatArray32, count) ||
        count > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) ||
        !FitsRemaining(count, m_reader.Available()))
    {
        return false;
    }
    size = static_cast<std::int32_t>(count);
    return true;
}

bool MessagePackDecoder::ReadMapBeginSlow(std::int32_t& size)
{
    std::uint64_t count = 0;
    // A key and a value take at least a byte each: 11 bytes left allow 5 entries, and a count of 6
    // is refused.
    if (!ReadCount(kFormatFixMap, kFormatMap16, kFormatMap32, count) ||
        count > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) ||
        !FitsRemaining(count, m_reader.Available() / 2))
    {
        return false;
    }
    size = static_cast<std::int32_t>(count);
    return true;
}

// Unlike the std::string overload, this one refuses nil.
bool MessagePackDecoder::ReadString(char* buffer, std::size_t size)
{
    std::size_t length = 0;
    // The same check serves for the buffer, so a string too long for it is noted as kCount too.
    // With size 4, "abc" fits with its terminator, "abcd" fills the buffer without one, and
    // "abcde" fails before any text is copied.
    if (!ReadStringHeader(length) || !FitsRemaining(length, size))
    {
        return false;
    }
    if (length != 0 && !m_reader.Take(buffer, length))
    {
        return false;
    }
    // The caller learns nothing else about the length, so a shorter string is terminated where room is left.
    if (length < size)
    {
        buffer[length] = '\0';
    }
    return true;
}

bool MessagePackDecoder::ReadBytesBegin(std::size_t& length)
{
    if (!m_reader.PeekValue())
    {
        return false;
    }
    std::uint64_t n = 0;
    switch (m_reader.GetFormatClass())
    {
    case kFormatNil:
        m_reader.ConsumeFormat();
        // No payload is begun for nil; ReadBytes with length 0 then succeeds without needing one.
        length = 0;
        return true;
    case kFormatBin8:
        if (!m_reader.TakeBigEndian<1>(n))
        {
            return false;
        }
        break;
    case kFormatBin16:
        if (!m_reader.TakeBigEndian<2>(n))
        {
            return false;
        }
        break;
    case kFormatBin32:
        if (!m_reader.TakeBigEndian<4>(n))
        {
            return false;
        }
        break;
    default: return false;
    }
    m_reader.BeginPayload(static_cast<std::size_t>(n));
    // Length is set only after this check, so a caller never gets a size larger than the bytes
    // left.
    if (!FitsRemaining(n, m_reader.Available()))
    {
        return false;
    }
    length = static_cast<std::size_t>(n);
    return true;
}

bool MessagePackDecoder::ReadBytes(void* destination, std::size_t length)
{
    // Comes before the payload test, since after nil there may be no payload to be in.
    if (length == 0)
    {
        return true;
    }
    // Keeps a read from running into the next value. A payload may be read in pieces: 10 bytes as
    // 4 and 6, after which a request for one more fails.
    if (!m_reader.IsInPayload() || length > m_reader.GetRemaining())
    {
        return false;
    }
    return m_reader.Take(destination, length);
}

} // namespace nolva::net::io::msgpack
