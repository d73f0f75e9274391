/*
 * Walks one encoded value from a given offset and reports where it stops, checking structure and
 * counts but building no objects. Control recurses: Value dispatches on the format byte,
 * containers go through Values back to Value, and object headers go to Object, which picks between
 * the shape table and the class registry. Shaped then drives Slots and Slot, which lead back into
 * Value or Object. All of them advance one shared position and return false on failure, and each
 * caller must stop at once, since the first recorded failure and the position are what the result
 * reports.
 */
#include "devserver/wire/ValueExtent.h"

#include "devserver/wire/EngineValueShapes.h"
#include "net/io/msgpack/ObjectHeaderParse.h"
#include "net/object/MetaClass.h"
#include "net/object/MetaClassT.h"
#include "net/object/Object.h"
#include "net/serialization/TypeTag.h"

#include <limits>

namespace nolva::devserver
{

namespace
{

using net::io::DecodeFailure;

// The fewest bytes a slot can take, so that an announced count is held against what the bytes left can
// hold (a float 32; a wire object's header and count).
constexpr std::uint64_t MinBytes(ShapeSlot slot)
{
    // These must be true minimums: a figure above what a slot can really take would make CountFits
    // refuse valid data. A double takes nine bytes, yet a float slot counts five, because the
    // shorter form is also accepted there.
    switch (slot)
    {
    case ShapeSlot::kFloat: return 5;
    case ShapeSlot::kWireObject: return 7;
    default: return 1;
    }
}

// The least one array element, or the value part of one map entry, can take: three float slots
// give 15, so an announced count of 4 needs at least 60 bytes left.
std::uint64_t MinBytes(const EngineValueShape& shape)
{
    std::uint64_t bytes = 0;
    for (std::uint8_t i = 0; i < shape.slotCount; ++i)
    {
        bytes += MinBytes(shape.slots[i]);
    }
    return bytes;
}

// Serves one walk: the position, the failure and the shaped flag are not reset between runs. The
// position stays at or below the size, which Left() relies on, as its unsigned subtraction would
// wrap otherwise.
class Walker
{
public:
    Walker(const std::uint8_t* data, std::size_t size, std::size_t offset)
        : m_data(data), m_size(size), m_pos(offset)
    {
    }

    ValueExtent Run()
    {
        ValueExtent extent;
        // An offset past the end is pulled back to the size, so that Left() cannot wrap and the
        // reported end stays within the buffer. An offset equal to the size takes the other branch
        // and fails as truncated at the first peek.
        if (m_pos > m_size)
        {
            m_pos = m_size;
            Fail(DecodeFailure::kTruncated);
        }
        else
        {
            extent.ok = Value(0);
        }
        extent.end = m_pos;
        extent.failure = extent.ok ? DecodeFailure::kNone : m_failure;
        extent.classId = extent.ok ? 0 : m_classId;
        extent.shaped = m_shaped;
        return extent;
    }

private:
    std::size_t Left() const { return m_size - m_pos; }

    bool Fail(DecodeFailure failure, std::int32_t classId = 0)
    {
        // The first failure wins, so the cause found deepest in the nesting survives while the
        // callers unwind. The return value is false throughout, which lets a caller record and
        // return in one statement.
        if (m_failure == DecodeFailure::kNone)
        {
            m_failure = failure;
            m_classId = classId;
        }
        return false;
    }

    // The format byte of the next value, not consumed.
    bool PeekByte(std::uint8_t& byte)
    {
        if (Left() == 0)
        {
            return Fail(DecodeFailure::kTruncated);
        }
        byte = m_data[m_pos];
        return true;
    }

    bool Take(std::uint64_t n)
    {
        // Compared with the bytes left instead of adding to the position, because a 32-bit length
        // from the data could overflow such a sum where size_t is narrow. The check also makes the
        // cast below lossless. Nothing is consumed on failure.
        if (n > Left())
        {
            return Fail(DecodeFailure::kTruncated);
        }
        m_pos += static_cast<std::size_t>(n);
        return true;
    }

    // Reads a length or count of n bytes, most significant first: 01 2c gives 300. The callers ask
    // for 1, 2 or 4 bytes, so the result fits with room to spare.
    bool BigEndian(std::size_t n, std::uint64_t& value)
    {
        if (n > Left())
        {
            return Fail(DecodeFailure::kTruncated);
        }
        value = 0;
        for (std::size_t i = 0; i < n; ++i)
        {
            value = (value << 8) | m_data[m_pos + i];
        }
        m_pos += n;
        return true;
    }

    // A count as the kit's readers take it: within a signed 32-bit count, each item at least `itemBytes`.
    bool CountFits(std::uint64_t count, std::uint64_t itemBytes)
    {
        // The limit on the count comes first and short-circuits, which keeps the product below
        // within 64 bits. With 5 bytes an item, a count of 3 passes with 15 bytes left and fails
        // with 14. This also stops a tiny body from announcing a huge loop.
        if (count > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) ||
            count * itemBytes > Left())
        {
            return Fail(DecodeFailure::kCount);
        }
        return true;
    }

    // Asked before entering a container or object, not for scalars. With a limit of 64, a
    // container at depth 63 is entered and its scalars at depth 64 pass, but a container at depth
    // 64 is refused.
    static bool Deeper(int depth) { return depth + 1 > kMaxValueDepth; }

    // A container header (the format byte included): the fix form (`fix` to `fix` + 15) or the 16- and 32-bit
    // forms at `form16` and `form16` + 1; another value fails, unread.
    bool Header(std::uint8_t fix, std::uint8_t form16, std::uint64_t& count, std::uint64_t itemBytes)
    {
        std::uint8_t byte = 0;
        if (!PeekByte(byte))
        {
            return false;
        }
        // The low four bits are the count: 0x93 is an array of 3 and 0x82 a map of 2 pairs.
        if (byte >= fix && byte <= fix + 0x0f)
        {
            ++m_pos;
            count = byte & 0x0fU;
        }
        else if (byte == form16 || byte == form16 + 1)
        {
            ++m_pos;
            if (!BigEndian(byte == form16 ? 2 : 4, count))
            {
                return false;
            }
        }
        else
        {
            return Fail(DecodeFailure::kWrongType);
        }
        // By now the header is consumed, so a count that does not fit leaves the position just
        // after it.
        return CountFits(count, itemBytes);
    }

    bool ArrayHeader(std::uint64_t& count, std::uint64_t itemBytes)
    {
        return Header(0x90, 0xdc, count, itemBytes);
    }
    bool MapHeader(std::uint64_t& count, std::uint64_t pairBytes)
    {
        return Header(0x80, 0xde, count, pairBytes);
    }

    // `count` values one level below `depth`.
    bool Values(std::uint64_t count, int depth)
    {
        for (std::uint64_t i = 0; i < count; ++i)
        {
            if (!Value(depth))
            {
                return false;
            }
        }
        return true;
    }

    // Any one value, `depth` levels of objects and containers around it.
    bool Value(int depth)
    {
        std::uint8_t byte = 0;
        if (!PeekByte(byte))
        {
            return false;
        }
        // Values that are complete in their format byte: small positive and negative integers,
        // nil, false and true. Taking them first means that a byte up to 0x8f further down can
        // only be a short map.
        if (byte <= 0x7f || byte >= 0xe0 || byte == 0xc0 || byte == 0xc2 || byte == 0xc3)
        {
            ++m_pos;
            return true;
        }
        std::uint64_t n = 0;
        if (byte >= 0xa0 && byte <= 0xbf)
        {
            ++m_pos;
            return Take(byte & 0x1fU);
        }
        if (byte <= 0x8f || (byte >= 0x90 && byte <= 0x9f) || byte == 0xdc || byte == 0xdd || byte == 0xde ||
            byte == 0xdf)
        {
            // Checked before the header is read, so a depth failure leaves the position on the
            // container's format byte.
            if (Deeper(depth))
            {
                return Fail(DecodeFailure::kDepth);
            }
            const bool map = byte <= 0x8f || byte == 0xde || byte == 0xdf;
            if (map)
            {
                // The header counts pairs, each at least two bytes, while the walk counts keys and
                // values separately: 0x82 leads to four values. Keys may be of any kind here. The
                // header must succeed first, since it sets n.
                return MapHeader(n, 2) && Values(n * 2, depth + 1);
            }
            return ArrayHeader(n, 1) && Values(n, depth + 1);
        }
        switch (byte)
        {
        case 0xc4: // bin 8, 16, 32
        case 0xc5:
        // The width of the length field doubles with each format: c4 has 1 byte, c5 has 2, c6 has
        // 4. The format byte is stepped over first, then the length is read and that many bytes
        // are skipped.
        case 0xc6: ++m_pos; return BigEndian(std::size_t{1} << (byte - 0xc4), n) && Take(n);
        case 0xca: return Take(5);
        case 0xcb: return Take(9);
        case 0xcc: // uint 8, 16, 32, 64
        case 0xcd:
        case 0xce:
        // The format byte has not been consumed, hence the 1: cc takes 2 bytes in all and cf takes
        // 9.
        case 0xcf: return Take(1 + (std::uint64_t{1} << (byte - 0xcc)));
        case 0xd0: // int 8, 16, 32, 64
        case 0xd1:
        case 0xd2:
        case 0xd3: return Take(1 + (std::uint64_t{1} << (byte - 0xd0)));
        case 0xd9: // str 8, 16, 32
        case 0xda:
        // Subtracting 0xd8 gives the right width for d9 (1) and da (2), but would give 3 for db,
        // whose length takes 4 bytes.
        case 0xdb: ++m_pos; return BigEndian(byte == 0xdb ? 4 : std::size_t(byte - 0xd8), n) && Take(n);
        case 0xc7: // ext and fixext: object headers
        case 0xc8:
        case 0xc9:
        case 0xd4:
        case 0xd5:
        case 0xd6:
        case 0xd7:
        case 0xd8: return Object(depth, 0);
        default: return Fail(DecodeFailure::kWrongType); // c1, never used
        }
    }

    // An object header: its ext type (the tag) and class id, as the kit's decoder reads them. Nil is a
    // value of its own here, not a header.
    bool ObjectHeader(std::int32_t& tag, std::int32_t& classId)
    {
        namespace mp = net::io::msgpack::detail;
        std::size_t n = 0;
        switch (mp::ParseAnyObjectHeader(m_data + m_pos, Left(), tag, classId, n))
        {
        case mp::HeaderParse::kCut: return Fail(DecodeFailure::kTruncated);
        case mp::HeaderParse::kNotHeader: return Fail(DecodeFailure::kWrongType);
        case mp::HeaderParse::kRead: break;
        }
        // The parser also accepts nil as a header. Value consumes nil before it gets here, so this
        // concerns a wire object slot, where nil is refused as a wrong type and left unconsumed.
        if (m_data[m_pos] == 0xc0)
        {
            return Fail(DecodeFailure::kWrongType);
        }
        m_pos += n;
        return true;
    }

    // The registered kit class of an id, which must be an Object class.
    bool KitClass(std::int32_t classId)
    {
        // The registry decides whether the structural walk applies at all: an unregistered id
        // fails, as nothing then tells how its body is laid out. The id is recorded with the
        // failure.
        const net::object::MetaClass* metaClass = net::object::MetaClass::FindByClassId(classId);
        if (metaClass == nullptr)
        {
            return Fail(DecodeFailure::kUnknownClass, classId);
        }
        if (!metaClass->IsSubclassOf(net::object::MetaClassT<net::object::Object>::GetInstance()))
        {
            return Fail(DecodeFailure::kWrongClass, classId);
        }
        return true;
    }

    // An object at `depth`; with `onlyClass` nonzero, it must be a plain object of exactly that class.
    bool Object(int depth, std::int32_t onlyClass)
    {
        std::int32_t tag = 0;
        std::int32_t classId = 0;
        if (!ObjectHeader(tag, classId))
        {
            return false;
        }
        // Unlike for containers, the header is already consumed here. Value-class headers pass
        // this check too, so a chain of headers wrapped in one another cannot recurse without
        // bound.
        if (Deeper(depth))
        {
            return Fail(DecodeFailure::kDepth);
        }
        using namespace net::serialization;
        // The id must be equal: a subclass is refused, and so is a generic object even when its id
        // matches.
        if (onlyClass != 0 && (tag != kTagObject || classId != onlyClass))
        {
            return Fail(DecodeFailure::kWrongClass, classId);
        }
        if (tag == kTagObject || tag == kTagGenericObject)
        {
            if (classId == 0)
            {
                return Fail(DecodeFailure::kWrongClass, classId);
            }
            if (tag == kTagObject)
            {
                // The table is asked before the registry, so an id present in both is walked by
                // its row. A generic object skips the table and needs a registered class.
                if (const EngineValueShape* shape = FindEngineValueShape(classId))
                {
                    return Shaped(*shape, depth + 1);
                }
            }
            if (!KitClass(classId))
            {
                return false;
            }
            std::uint64_t n = 0;
            if (tag == kTagGenericObject)
            {
                // The parameter classes: one id each.
                if (!ArrayHeader(n, 1))
                {
                    return false;
                }
                for (std::uint64_t i = 0; i < n; ++i)
                {
                    // Parameter ids must be integers. The class argument is 0 because an integer
                    // slot ignores it, and the depth does not matter since an integer holds
                    // nothing.
                    if (!Slot(ShapeSlot::kInteger, 0, depth + 1))
                    {
                        return false;
                    }
                }
            }
            // The number of members is not compared with the class: any count that the bytes left
            // can hold is walked, one value per member.
            return ArrayHeader(n, 1) && Values(n, depth + 1);
        }
        if (tag > kTagNull && tag <= kTagTime)
        {
            // A value class: its bare value follows the header.
            return Value(depth + 1);
        }
        return Fail(DecodeFailure::kWrongClass, classId);
    }

    // One MessagePack value of the kind a slot takes; objects within at `depth` + 1.
    bool Slot(ShapeSlot slot, std::int32_t elementClassId, int depth)
    {
        // The byte is only peeked at to test the kind, and Value or Object then reads it again
        // from the start. A mismatch therefore leaves the position on the offending value.
        std::uint8_t byte = 0;
        if (!PeekByte(byte))
        {
            return false;
        }
        switch (slot)
        {
        case ShapeSlot::kFloat:
            if (byte == 0xca || byte == 0xcb)
            {
                return Value(depth);
            }
            break;
        case ShapeSlot::kInteger:
            if (byte <= 0x7f || byte >= 0xe0 || (byte >= 0xcc && byte <= 0xd3))
            {
                return Value(depth);
            }
            break;
        case ShapeSlot::kBool:
            if (byte == 0xc2 || byte == 0xc3)
            {
                return Value(depth);
            }
            break;
        case ShapeSlot::kString:
            // Nil is accepted as a string, unlike in the float, integer and bool slots. Binary
            // data is not.
            if (byte == 0xc0 || (byte >= 0xa0 && byte <= 0xbf) || (byte >= 0xd9 && byte <= 0xdb))
            {
                return Value(depth);
            }
            break;
        case ShapeSlot::kObject: return Value(depth);
        case ShapeSlot::kWireObject: return Object(depth, elementClassId);
        }
        return Fail(DecodeFailure::kWrongType);
    }

    bool Slots(const EngineValueShape& shape, int depth)
    {
        // The slots follow one another with no header around them. The row's one element class is
        // passed for each slot, but only wire object slots use it.
        for (std::uint8_t i = 0; i < shape.slotCount; ++i)
        {
            if (!Slot(shape.slots[i], shape.elementClassId, depth))
            {
                return false;
            }
        }
        return true;
    }

    // An engine value object after its header, itself at `depth`.
    bool Shaped(const EngineValueShape& shape, int depth)
    {
        // Set before the body is checked and never cleared, so an engine value nested anywhere
        // inside a kit object or container marks the whole extent, even when the walk fails
        // afterwards.
        m_shaped = true;
        std::uint64_t count = 0;
        const std::size_t properties = m_pos;
        if (!ArrayHeader(count, 1))
        {
            return false;
        }
        if (count != shape.propertyCount)
        {
            // Steps back over the header just read, so that the reported end points at the
            // property count that did not match.
            m_pos = properties;
            return Fail(DecodeFailure::kCount, shape.classId);
        }
        std::uint64_t n = 0;
        switch (shape.kind)
        {
        case ShapeKind::kFlat: return Slots(shape, depth);
        case ShapeKind::kArray:
            // This count is of elements, not of values, so a plain array walk would stop too
            // early. With three float slots, a header of 2 is followed by six floats; at least 30
            // bytes must be left before the loop starts.
            if (!ArrayHeader(n, MinBytes(shape)))
            {
                return false;
            }
            for (std::uint64_t i = 0; i < n; ++i)
            {
                if (!Slots(shape, depth))
                {
                    return false;
                }
            }
            return true;
        case ShapeKind::kMap:
            // An entry is one key followed directly by all the slots of its value, so the least
            // size of an entry is the sum of both.
            if (!MapHeader(n, MinBytes(shape.key) + MinBytes(shape)))
            {
                return false;
            }
            for (std::uint64_t i = 0; i < n; ++i)
            {
                if (!Slot(shape.key, 0, depth) || !Slots(shape, depth))
                {
                    return false;
                }
            }
            return true;
        }
        return false;
    }

    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos;
    // kNone doubles as the sign that nothing has failed yet, which Fail tests before it records.
    DecodeFailure m_failure = DecodeFailure::kNone;
    std::int32_t m_classId = 0;
    bool m_shaped = false;
};

} // namespace

ValueExtent FindValueExtent(const std::uint8_t* data, std::size_t size, std::size_t offset)
{
    // A new walker for each call, so calls share no state. For the bytes 92 a1 61 05 c0 at offset
    // 0 the end is 4: array header, one-letter string, integer. The byte after it is not looked
    // at, so a caller that expects the value to fill the buffer must compare the end itself.
    return Walker(data, size, offset).Run();
}

} // namespace nolva::devserver
