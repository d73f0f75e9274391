/*
 * Looks a field up by name once, so that a query can then take that field from many records
 * without searching again. Resolve finds the property, notes where the part of its declaring class
 * lies inside a record and chooses a reader by the member's class: plain value, string, shared
 * pointer or opaque. Read adds that offset, lets the property's accessor find the member and hands
 * its address to the chosen reader. Resolve must have succeeded before Read is called, because
 * Read uses the property and the reader without testing them.
 */
#include "devserver/store/FieldAccess.h"

#include "client/core/util/PropertyMap.h"
#include "net/object/MetaClassT.h"
#include "net/object/Number.h"
#include "net/object/NumberConversion.h"
#include "net/object/PropertyAccessor.h"
#include "net/object/WrapperObjectImpl.h"

#include <array>
#include <memory>
#include <type_traits>

namespace nolva::devserver::store
{

namespace
{

using net::object::MetaClass;
using net::object::MetaClassT;
using net::object::Object;

template <class T>
FieldValue ReadPlain(const void* member)
{
    // long and unsigned long stand for their 32-bit values in this system.
    const auto value = net::object::CanonicalValue(*static_cast<const T*>(member));
    FieldValue result;
    // Bool is tested first because the type traits count it among the unsigned types, and it would
    // otherwise come out as a number.
    if constexpr (std::is_same_v<T, bool>)
    {
        result.kind = ValueKind::kBool;
        result.boolean = value;
    }
    else if constexpr (std::is_floating_point_v<T>)
    {
        result.kind = ValueKind::kReal;
        result.real = static_cast<double>(value);
    }
    else if constexpr (std::is_signed_v<decltype(value)>)
    {
        result.kind = ValueKind::kSigned;
        result.signedValue = static_cast<std::int64_t>(value);
    }
    else
    {
        result.kind = ValueKind::kUnsigned;
        result.unsignedValue = static_cast<std::uint64_t>(value);
    }
    return result;
}

FieldValue ReadText(const void* member)
{
    FieldValue result;
    result.kind = ValueKind::kText;
    // The view refers to the member itself, so it is invalid once the record's string changes or
    // the record is gone.
    result.text = *static_cast<const std::string*>(member);
    return result;
}

// Every shared pointer to an object class has the layout of a shared pointer to Object, and Object is the
// first base of every described class, so the held address is the object's.
FieldValue ReadShared(const void* member)
{
    return FieldValue::Of(static_cast<const std::shared_ptr<Object>*>(member)->get());
}

FieldValue ReadOpaque(const void*)
{
    FieldValue result;
    result.kind = ValueKind::kOpaque;
    return result;
}

struct PlainReader
{
    const MetaClass* metaClass;
    FieldType type;
    FieldValue (*reader)(const void*);
};

template <class T>
PlainReader MakePlain(FieldType type)
{
    return {MetaClassT<T>::GetInstance(), type, &ReadPlain<T>};
}

const std::array<PlainReader, 14>& PlainReaders()
{
    // Built on the first call and shared afterwards. char needs its own row since C++ treats it as
    // a type distinct from signed char and unsigned char.
    static const std::array<PlainReader, 14> readers = {
        MakePlain<signed char>(FieldType::kNumber), MakePlain<unsigned char>(FieldType::kNumber),
        MakePlain<short>(FieldType::kNumber),       MakePlain<unsigned short>(FieldType::kNumber),
        MakePlain<int>(FieldType::kNumber),         MakePlain<unsigned int>(FieldType::kNumber),
        MakePlain<long>(FieldType::kNumber),        MakePlain<unsigned long>(FieldType::kNumber),
        MakePlain<long long>(FieldType::kNumber),   MakePlain<unsigned long long>(FieldType::kNumber),
        MakePlain<float>(FieldType::kNumber),       MakePlain<double>(FieldType::kNumber),
        MakePlain<bool>(FieldType::kBool),          MakePlain<char>(FieldType::kNumber),
    };
    return readers;
}

// Tells from the declared class of a pointer what its objects can hold. A pointer to a class
// derived from Number gives kNumber, while a pointer to Object gives kDynamic, because a number, a
// text or a bool may stand behind it. The value classes are tested first, so the test for their
// bases sees only what is left.
FieldType SharedType(const MetaClass* pointee)
{
    const MetaClass* number = MetaClassT<net::object::Number>::GetInstance();
    const MetaClass* text = MetaClassT<net::object::StringObject>::GetInstance();
    const MetaClass* boolean = MetaClassT<net::object::BoolObject>::GetInstance();
    const MetaClass* character = MetaClassT<net::object::CharObject>::GetInstance();
    if (pointee->IsSubclassOf(number) || pointee == character)
    {
        return FieldType::kNumber;
    }
    if (pointee == text)
    {
        return FieldType::kText;
    }
    if (pointee == boolean)
    {
        return FieldType::kBool;
    }
    // A base of the value objects may hold any of them.
    if (number->IsSubclassOf(pointee) || text->IsSubclassOf(pointee) || boolean->IsSubclassOf(pointee))
    {
        return FieldType::kDynamic;
    }
    return FieldType::kObject;
}

} // namespace

bool FieldAccess::Resolve(const MetaClass* modelClass, const std::string& name)
{
    // Cleared first so that a failed lookup does not leave the property of an earlier call behind.
    m_property = nullptr;
    client::core::util::FoundProperty found;
    if (!client::core::util::FindPropertyByName(modelClass, name, found))
    {
        return false;
    }
    m_property = found.property;
    m_offset = found.offset;
    // The fallback for whatever the tests below do not recognise, a property without a value class
    // included. Such a field still resolves, and it is left to the caller to refuse it by its
    // type.
    m_type = FieldType::kOpaque;
    m_reader = &ReadOpaque;
    const MetaClass* type = m_property->GetValueMetaClass();
    if (type == nullptr)
    {
        return true;
    }
    if (type == MetaClassT<std::string>::GetInstance())
    {
        m_type = FieldType::kText;
        m_reader = &ReadText;
        return true;
    }
    for (const PlainReader& plain : PlainReaders())
    {
        if (plain.metaClass == type)
        {
            m_type = plain.type;
            m_reader = plain.reader;
            return true;
        }
    }
    // Only a pointer to a class derived from Object may go to ReadShared, which treats the member
    // as a shared pointer to Object.
    const MetaClass* pointee = type->IsSharedPtr() ? type->GetValueMetaClass() : nullptr;
    if (pointee != nullptr && pointee->IsSubclassOf(MetaClassT<Object>::GetInstance()))
    {
        m_type = SharedType(pointee);
        m_reader = &ReadShared;
    }
    return true;
}

const std::string& FieldAccess::GetPropertyName() const
{
    static const std::string kNone;
    return m_property != nullptr ? m_property->GetName() : kNone;
}

FieldValue FieldAccess::Read(const Object& record) const
{
    // The accessor counts from the start of the declaring class's part, not of the record: with an
    // offset of 16 the property is looked for 16 bytes into the object. The const_cast only serves
    // the accessor's parameter, as the readers take the member as const.
    void* part = const_cast<char*>(reinterpret_cast<const char*>(&record)) + m_offset;
    return m_reader(m_property->GetAccessor()->GetPointer(part));
}

const char* DescribeType(FieldType type)
{
    switch (type)
    {
    case FieldType::kNumber: return "a number";
    case FieldType::kBool: return "a bool";
    case FieldType::kText: return "a text";
    case FieldType::kObject: return "an object";
    case FieldType::kDynamic: return "any value";
    case FieldType::kOpaque: return "a container";
    }
    return "a value";
}

} // namespace nolva::devserver::store
