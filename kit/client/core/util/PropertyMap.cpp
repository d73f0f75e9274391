#include "client/core/util/PropertyMap.h"

#include "net/logging/LogManager.h"
#include "net/logging/Logger.h"
#include "net/object/MetaClassT.h"
#include "net/object/NumberImpl.h"
#include "net/object/PropertyAccessor.h"
#include "net/object/WrapperObject.h"

#include <array>
#include <cstdint>

namespace nolva::client::core::util
{

namespace
{

using net::object::MetaClass;
using net::object::MetaClassT;
using net::object::Number;
using net::object::Object;
using net::object::Property;

const std::shared_ptr<net::logging::Logger>& GetUtilLogger()
{
    static const std::shared_ptr<net::logging::Logger> logger =
        net::logging::LogManager::GetInstance().GetLogger("nolva.client.core.util");
    return logger;
}

bool FindProperty(const MetaClass* metaClass, const std::string& name, std::int64_t offset,
                  FoundProperty& found)
{
    if (const Property* own = metaClass->FindOwnProperty(name))
    {
        found = {own, offset};
        return true;
    }
    for (const net::object::BaseClass& base : metaClass->GetBases())
    {
        if (base.metaClass != nullptr && FindProperty(base.metaClass, name, offset + base.offset, found))
        {
            return true;
        }
    }
    return false;
}

// Where the part of class `base` lies inside an object of class `derived`; false when it is no base.
bool FindBaseOffset(const MetaClass* derived, const MetaClass* base, std::int64_t& offset)
{
    if (derived == base)
    {
        offset = 0;
        return true;
    }
    for (const net::object::BaseClass& entry : derived->GetBases())
    {
        std::int64_t inner = 0;
        if (entry.metaClass != nullptr && FindBaseOffset(entry.metaClass, base, inner))
        {
            offset = entry.offset + inner;
            return true;
        }
    }
    return false;
}

// One of the twelve number types: its plain metaclass, its number class, and the three ways a converted
// number is handed to an accessor (as a plain value, a shared plain value, or a new number object).
struct NumberKind
{
    const MetaClass* plain;
    const MetaClass* boxed;
    void (*asPlain)(const Property&, void*, const Number&);
    void (*asSharedPlain)(const Property&, void*, const Number&);
    void (*asSharedBoxed)(const Property&, void*, const Number&);
};

// `To` is the number's conversion to T.
template <class T, class Boxed, T (Number::*To)() const>
NumberKind MakeNumberKind()
{
    return {MetaClassT<T>::GetInstance(), MetaClassT<Boxed>::GetInstance(),
            [](const Property& property, void* part, const Number& number)
            {
                const T converted = (number.*To)();
                property.GetAccessor()->SetValue(part, &converted);
            },
            [](const Property& property, void* part, const Number& number)
            {
                const auto converted = std::make_shared<T>((number.*To)());
                property.GetAccessor()->SetValue(part, &converted);
            },
            [](const Property& property, void* part, const Number& number)
            {
                const auto converted = std::make_shared<Boxed>((number.*To)());
                property.GetAccessor()->SetValue(part, &converted);
            }};
}

const std::array<NumberKind, 12>& NumberKinds()
{
    using namespace net::object;
    static const std::array<NumberKind, 12> kinds = {
        MakeNumberKind<signed char, Int8Number, &Number::ToInt8>(),
        MakeNumberKind<unsigned char, UInt8Number, &Number::ToUInt8>(),
        MakeNumberKind<short, Int16Number, &Number::ToInt16>(),
        MakeNumberKind<unsigned short, UInt16Number, &Number::ToUInt16>(),
        MakeNumberKind<int, Int32Number, &Number::ToInt32>(),
        MakeNumberKind<unsigned int, UInt32Number, &Number::ToUInt32>(),
        MakeNumberKind<long, LongNumber, &Number::ToLong>(),
        MakeNumberKind<unsigned long, ULongNumber, &Number::ToULong>(),
        MakeNumberKind<long long, Int64Number, &Number::ToInt64>(),
        MakeNumberKind<unsigned long long, UInt64Number, &Number::ToUInt64>(),
        MakeNumberKind<float, FloatNumber, &Number::ToFloat>(),
        MakeNumberKind<double, DoubleNumber, &Number::ToDouble>(),
    };
    return kinds;
}

const NumberKind* FindPlainKind(const MetaClass* metaClass)
{
    for (const NumberKind& kind : NumberKinds())
    {
        if (kind.plain == metaClass)
        {
            return &kind;
        }
    }
    return nullptr;
}

const NumberKind* FindBoxedKind(const MetaClass* metaClass)
{
    for (const NumberKind& kind : NumberKinds())
    {
        if (kind.boxed == metaClass)
        {
            return &kind;
        }
    }
    return nullptr;
}

// Hands the value's own shared pointer to a member declared as a shared pointer to the class `pointee`,
// which the value must be an instance of. Every shared pointer to an object class has the layout of a
// shared pointer to Object, which is how the accessor reads it as its own type; the stored address is
// moved to the pointee's part first, so that it is right even where that part is not at the start.
PropertyUpdate HandShared(const Property& property, void* part, const std::shared_ptr<Object>& value,
                          const MetaClass* pointee)
{
    std::int64_t offset = 0;
    if (pointee == nullptr || !FindBaseOffset(value->GetMetaClass(), pointee, offset))
    {
        return PropertyUpdate::Rejected;
    }
    const std::shared_ptr<Object> adjusted(
        value, reinterpret_cast<Object*>(reinterpret_cast<char*>(value.get()) + offset));
    property.GetAccessor()->SetValue(part, &adjusted);
    return PropertyUpdate::Applied;
}

PropertyUpdate ApplyWrapper(const Property& property, void* part, const std::shared_ptr<Object>& value)
{
    const MetaClass* type = property.GetValueMetaClass();
    if (type != nullptr && type->IsSharedPtr())
    {
        return HandShared(property, part, value, type->GetValueMetaClass());
    }
    // The wrapped value is written as is, so it must be of exactly the property's type.
    FoundProperty wrapped;
    if (type == nullptr || !FindProperty(value->GetMetaClass(), "m_value", 0, wrapped) ||
        wrapped.property->GetValueMetaClass() != type)
    {
        return PropertyUpdate::Rejected;
    }
    auto* wrapper = dynamic_cast<net::object::WrapperObject*>(value.get());
    if (wrapper == nullptr)
    {
        return PropertyUpdate::Rejected;
    }
    property.GetAccessor()->SetValue(part, wrapper->GetValuePointer());
    return PropertyUpdate::Applied;
}

PropertyUpdate ApplyNumber(const Property& property, void* part, const std::shared_ptr<Object>& value)
{
    const MetaClass* type = property.GetValueMetaClass();
    if (type == nullptr)
    {
        return PropertyUpdate::Kept;
    }
    const auto* number = dynamic_cast<const Number*>(value.get());
    if (number == nullptr)
    {
        return PropertyUpdate::Rejected;
    }
    if (type->IsSharedPtr())
    {
        const MetaClass* pointee = type->GetValueMetaClass();
        if (const NumberKind* kind = FindPlainKind(pointee))
        {
            kind->asSharedPlain(property, part, *number);
            return PropertyUpdate::Applied;
        }
        if (const NumberKind* kind = FindBoxedKind(pointee))
        {
            kind->asSharedBoxed(property, part, *number);
            return PropertyUpdate::Applied;
        }
        return HandShared(property, part, value, pointee);
    }
    if (const NumberKind* kind = FindPlainKind(type))
    {
        kind->asPlain(property, part, *number);
        return PropertyUpdate::Applied;
    }
    // The number's own value would be read as another type.
    return PropertyUpdate::Rejected;
}

PropertyUpdate ApplyObject(const Property& property, void* part, const std::shared_ptr<Object>& value)
{
    const MetaClass* type = property.GetValueMetaClass();
    if (type == nullptr)
    {
        // Nothing tells what the member holds, so nothing is written into it.
        return PropertyUpdate::Rejected;
    }
    if (type->IsSharedPtr())
    {
        return HandShared(property, part, value, type->GetValueMetaClass());
    }
    // A member of a class type that the value derives from is assigned from the value's part of that class.
    std::int64_t offset = 0;
    if (!FindBaseOffset(value->GetMetaClass(), type, offset))
    {
        return PropertyUpdate::Rejected;
    }
    property.GetAccessor()->SetValue(part, reinterpret_cast<const char*>(value.get()) + offset);
    return PropertyUpdate::Applied;
}

} // namespace

bool FindPropertyByName(const MetaClass* metaClass, const std::string& name, FoundProperty& found)
{
    return metaClass != nullptr &&
           (FindProperty(metaClass, name, 0, found) || FindProperty(metaClass, "m_" + name, 0, found));
}

void SetProperties(const std::shared_ptr<Object>& target, PropertyMap properties)
{
    if (target == nullptr)
    {
        return;
    }
    const MetaClass* metaClass = target->GetMetaClass();
    for (const auto& [name, value] : properties)
    {
        const PropertyUpdate update = UpdatePropertyByName(target, metaClass, name, value);
        if (update == PropertyUpdate::NotFound || update == PropertyUpdate::Rejected)
        {
            NOLVA_LOG_WARN(GetUtilLogger(), "Field \"" << name << "\" not found in " << metaClass->GetName());
        }
    }
}

bool SetPropertyByName(const std::shared_ptr<Object>& target, const MetaClass* metaClass,
                       const std::string& name, const std::shared_ptr<Object>& value)
{
    return UpdatePropertyByName(target, metaClass, name, value) != PropertyUpdate::NotFound;
}

PropertyUpdate UpdatePropertyByName(const std::shared_ptr<Object>& target, const MetaClass* metaClass,
                                    const std::string& name, const std::shared_ptr<Object>& value)
{
    FoundProperty found;
    if (target == nullptr || !FindPropertyByName(metaClass, name, found))
    {
        return PropertyUpdate::NotFound;
    }
    if (value == nullptr)
    {
        return PropertyUpdate::Kept;
    }
    const Property& property = *found.property;
    void* part = reinterpret_cast<char*>(target.get()) + found.offset;
    const MetaClass* valueClass = value->GetMetaClass();
    if (valueClass == nullptr)
    {
        return PropertyUpdate::Rejected;
    }
    if (property.GetValueMetaClass() != nullptr && valueClass == property.GetValueMetaClass())
    {
        property.GetAccessor()->SetValue(part, value.get());
        return PropertyUpdate::Applied;
    }
    if (valueClass->IsSubclassOf(MetaClassT<net::object::WrapperObject>::GetInstance()))
    {
        return ApplyWrapper(property, part, value);
    }
    if (valueClass->IsSubclassOf(MetaClassT<Number>::GetInstance()))
    {
        return ApplyNumber(property, part, value);
    }
    return ApplyObject(property, part, value);
}

} // namespace nolva::client::core::util
