// Helpers shared by the query, builder and CRUD message tests: hex bytes, one-call encode and decode of an
// object through the process-wide serialization manager, a short text form of condition trees for failure
// messages, and the registration of the query classes before anything is read.
#pragma once

#include "client/core/model/manager/filter/And.h"
#include "client/core/model/manager/filter/Equals.h"
#include "client/core/model/manager/filter/Field.h"
#include "client/core/model/manager/filter/GreaterThan.h"
#include "client/core/model/manager/filter/GreaterThanEquals.h"
#include "client/core/model/manager/filter/IsNotNull.h"
#include "client/core/model/manager/filter/IsNull.h"
#include "client/core/model/manager/filter/LessThan.h"
#include "client/core/model/manager/filter/LessThanEquals.h"
#include "client/core/model/manager/filter/Like.h"
#include "client/core/model/manager/filter/NotEquals.h"
#include "client/core/model/manager/filter/NotLike.h"
#include "client/core/model/manager/filter/Or.h"
#include "client/core/model/manager/filter/Order.h"
#include "client/core/model/manager/filter/TextFilter.h"
#include "client/core/model/manager/filter/Value.h"
#include "net/io/msgpack/MessagePackDecoder.h"
#include "net/io/msgpack/MessagePackEncoder.h"
#include "net/object/SuperFastHash.h"
#include "net/object/WrapperObjectImpl.h"
#include "net/serialization/Serialization.h"
#include "net/stream/MemoryStream.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace nolva::client::test
{

namespace filter = core::model::manager::filter;

using Bytes = std::vector<std::uint8_t>;
using ObjectPtr = std::shared_ptr<net::object::Object>;

// "d6 0f 12" -> {0xd6, 0x0f, 0x12}; blanks are ignored.
inline Bytes FromHex(const std::string& hex)
{
    // Digits are gathered before they are paired, so blanks may fall anywhere, even inside a byte:
    // "d 6" reads the same as "d6".
    std::string digits;
    for (char c : hex)
    {
        // The cast is required because isxdigit is undefined for negative values, which a plain
        // char can hold.
        if (std::isxdigit(static_cast<unsigned char>(c)))
        {
            digits.push_back(c);
        }
        else if (c != ' ')
        {
            // Only the blank is skipped, so a tab or line break is refused too. Throwing makes a
            // mistyped row fail loudly instead of testing other bytes than intended.
            throw std::invalid_argument("not a hex digit in " + hex);
        }
    }
    if (digits.size() % 2 != 0)
    {
        throw std::invalid_argument("odd number of hex digits in " + hex);
    }
    Bytes bytes;
    for (std::size_t i = 0; i < digits.size(); i += 2)
    {
        // Cannot throw here, since each pair is already known to be two hex digits.
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// Lower-case bytes separated by one blank.
inline std::string ToHex(const Bytes& bytes)
{
    std::string text;
    // Room for two digits and the terminating zero, with one byte to spare.
    char buffer[4];
    for (std::uint8_t b : bytes)
    {
        std::snprintf(buffer, sizeof buffer, "%02x", b);
        // The separator goes in front of each byte but the first, so there is no trailing blank
        // and results can be compared as plain text.
        text += (text.empty() ? "" : " ") + std::string(buffer);
    }
    return text;
}

// Brings hand-written hex into the form ToHex produces, so "D60F" and "d6 0f" become the same
// text.
inline std::string NormalHex(const std::string& hex) { return ToHex(FromHex(hex)); }

// The four big-endian bytes of the class id hashed from a wire name, as the object header carries them.
inline std::string IdHex(const std::string& wireName)
{
    // Made unsigned before shifting, so an id with its top bit set shifts in zeros and not copies
    // of the sign. The id 0xa66f04db comes out as "a6 6f 04 db".
    const auto id = static_cast<std::uint32_t>(net::object::SuperFastHash(wireName));
    return ToHex({static_cast<std::uint8_t>(id >> 24), static_cast<std::uint8_t>(id >> 16),
                  static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id)});
}

inline std::string FilterIdHex(const std::string& className)
{
    // The hash covers the whole name, so className must match the registered spelling exactly. A
    // misspelt one still yields four bytes, just not those of any intended class.
    return IdHex("kestrune.nolva.server.core.model.manager.filter." + className);
}

// Writes one object under its own class (a nil when null); throws when the encoder fails.
inline Bytes Encode(const net::object::Object* object)
{
    net::stream::MemoryStream stream(64);
    // The encoder is given a plain pointer to the stream, which is declared first and therefore
    // outlives it.
    net::io::msgpack::MessagePackEncoder encoder;
    encoder.SetStream(&stream);
    // The class is taken from the object itself and not from the pointer's static type, so a
    // derived object is written in full under its own id. It must not be asked for on null, hence
    // the test.
    if (!net::serialization::Serialize(encoder, object != nullptr ? object->GetMetaClass() : nullptr, object))
    {
        throw std::runtime_error("encoding failed");
    }
    // Sized by what the stream holds after encoding. An empty result skips the read, as data() of
    // an empty vector may be null.
    Bytes bytes(stream.Available(), 0);
    if (!bytes.empty())
    {
        stream.Read(reinterpret_cast<char*>(bytes.data()), bytes.size());
    }
    return bytes;
}

// Only lends the raw pointer, so ownership stays with the caller, and an empty pointer is written
// as nil.
inline Bytes Encode(const ObjectPtr& object) { return Encode(object.get()); }

struct Decoded
{
    bool ok = false;
    ObjectPtr object;
    // Bytes left unread after the object, which lets a test tell a full read from one that stopped
    // early.
    std::size_t remaining = 0;
};

// Reads one object expecting the given class (any object when null).
inline Decoded Decode(const Bytes& bytes, const net::object::MetaClass* expected = nullptr)
{
    // The extra byte keeps the requested size above zero when the input is empty.
    net::stream::MemoryStream stream(bytes.size() + 1);
    if (!bytes.empty())
    {
        stream.Write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    net::io::msgpack::MessagePackDecoder decoder;
    decoder.SetStream(&stream);
    // Starts as null so that the pointer has a defined value even when the reader fails before
    // creating anything.
    net::object::Object* object = nullptr;
    Decoded result;
    // With no expected class the root class Object is used, which any registered class derived
    // from it satisfies.
    result.ok = net::serialization::Deserialize(
        decoder, expected != nullptr ? expected : net::object::MetaClassT<net::object::Object>::GetInstance(),
        object);
    // Takes ownership whatever the result, so anything the reader left in the pointer is freed
    // with the Decoded value, and a null simply gives an empty pointer.
    result.object = ObjectPtr(object);
    result.remaining = stream.Available();
    return result;
}

// What a reader must find in the registry before the first message arrives.
inline void RegisterQueryClasses()
{
    using net::object::MetaClassT;
    // The returned pointers are dropped because the calls are made for their effect: the first use
    // of a metaclass creates it. A new creatable query class needs its own line here before tests
    // that rely on this function can read it.
    MetaClassT<filter::And>::GetInstance();
    MetaClassT<filter::Equals>::GetInstance();
    MetaClassT<filter::Field>::GetInstance();
    MetaClassT<filter::GreaterThan>::GetInstance();
    MetaClassT<filter::GreaterThanEquals>::GetInstance();
    MetaClassT<filter::IsNotNull>::GetInstance();
    MetaClassT<filter::IsNull>::GetInstance();
    MetaClassT<filter::LessThan>::GetInstance();
    MetaClassT<filter::LessThanEquals>::GetInstance();
    MetaClassT<filter::Like>::GetInstance();
    MetaClassT<filter::NotEquals>::GetInstance();
    MetaClassT<filter::NotLike>::GetInstance();
    MetaClassT<filter::Or>::GetInstance();
    MetaClassT<filter::Order>::GetInstance();
    MetaClassT<filter::TextFilter>::GetInstance();
    MetaClassT<filter::Value>::GetInstance();
}

// Declared ahead because the helpers are recursive: ShowAll calls this function for each element,
// and its definition further down calls ShowAll for nested lists.
std::string Show(const net::object::Object* object);

inline std::string Show(const ObjectPtr& object) { return Show(object.get()); }

// A template, since conditions are kept in a vector and text filters in a list. Null elements are
// passed on and show up as "null", so an empty entry stays visible in a failure message.
template <class Sequence>
std::string ShowAll(const Sequence& elements)
{
    std::string text;
    for (const auto& element : elements)
    {
        text += (text.empty() ? "" : ", ") + Show(element.get());
    }
    return "[" + text + "]";
}

// A compact text form for readable failures: "Or[Equals(f, Value(0)), And[...]]", "Like(n, [any, 'x'])".
inline std::string Show(const net::object::Object* object)
{
    // Has to come first, because the display name is read from the object right after. It also
    // covers the null operands met in the recursion.
    if (object == nullptr)
    {
        return "null";
    }
    const std::string name = object->GetMetaClass()->GetDisplayName();
    // The tests go through the shared base types, so one branch serves several classes and the
    // display name tells them apart, for example And from Or.
    if (const auto* junction = dynamic_cast<const filter::JunctionCondition*>(object))
    {
        return name + ShowAll(junction->m_conditions);
    }
    if (const auto* comparison = dynamic_cast<const filter::ComparisonCondition*>(object))
    {
        return name + "(" + Show(comparison->m_left.get()) + ", " + Show(comparison->m_right.get()) + ")";
    }
    if (const auto* test = dynamic_cast<const filter::NullTestCondition*>(object))
    {
        return name + "(" + Show(test->m_field.get()) + ")";
    }
    if (const auto* pattern = dynamic_cast<const filter::PatternCondition*>(object))
    {
        return name + "(" + Show(pattern->m_field.get()) + ", " + ShowAll(pattern->m_textFilters) + ")";
    }
    if (const auto* field = dynamic_cast<const filter::Field*>(object))
    {
        // A field name is shown bare while held text is quoted further down, so the field a and
        // the text "a" look different in a message.
        return field->m_fieldName;
    }
    if (const auto* value = dynamic_cast<const filter::Value*>(object))
    {
        return "Value(" + Show(value->m_value.get()) + ")";
    }
    if (const auto* textFilter = dynamic_cast<const filter::TextFilter*>(object))
    {
        // Any type other than AnyText, including a number with no enumerator, is shown as its
        // quoted text. The text of an AnyText filter is left out.
        return textFilter->m_type == filter::TextFilterType::AnyText ? std::string("any")
                                                                     : "'" + textFilter->m_value + "'";
    }
    if (const auto* number = dynamic_cast<const net::object::Number*>(object))
    {
        // Only the value is printed, so numbers of different classes that hold the same value read
        // alike.
        return std::to_string(number->ToInt64());
    }
    if (const auto* text = dynamic_cast<const net::object::StringObject*>(object))
    {
        return "\"" + text->m_value + "\"";
    }
    if (const auto* flag = dynamic_cast<const net::object::BoolObject*>(object))
    {
        return flag->m_value ? "true" : "false";
    }
    // Classes without a branch above, Order among them, are shown by display name alone, without
    // their members.
    return name;
}

} // namespace nolva::client::test
