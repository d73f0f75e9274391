/*
 * Writes, reads and counts the properties of an object by walking its class description: the part
 * of each base first, in the order GetBases gives, then the class's own properties. A base part
 * goes to the serializer registered for that base, which walks its own bases the same way, so the
 * stream is laid out depth first. Reading relies on meeting the same order again. The first step
 * that fails ends the walk with false, and nothing already written or read is rolled back here.
 */
#include "net/serialization/serializer/ObjectSerializer.h"

#include "net/io/Decoder.h"
#include "net/io/Encoder.h"
#include "net/logging/Logger.h"
#include "net/object/MetaClassT.h"
#include "net/serialization/GenericClassInfo.h"
#include "net/serialization/SerializationLogger.h"
#include "net/serialization/SerializationManager.h"

namespace nolva::net::serialization::serializer
{

namespace
{

using object::BaseClass;
using object::MetaClass;

// The count, write and read walks share this test. If one of them skipped a base that another
// visits, the count or the reader would no longer match what was written.
bool IsSkippedBase(const BaseClass& base)
{
    return base.metaClass == nullptr || base.metaClass == object::MetaClassT<object::Object>::GetInstance();
}

// The walks treat a null result as failure, because only an ObjectSerializer can handle one part
// of a larger object.
ObjectSerializer* BaseSerializer(const BaseClass& base)
{
    return SerializationManager::GetInstance()->GetSerializer(base.metaClass)->AsObjectSerializer();
}

const void* BasePart(const void* object, const BaseClass& base)
{
    // The offset is in bytes, hence the char pointer: an object at 1000 with a base at offset 16
    // has that base part at 1016.
    return static_cast<const char*>(object) + base.offset;
}

} // namespace

bool AbstractObjectSerializer::Serialize(io::Encoder& encoder, const MetaClass* metaClass, const void* value)
{
    return WriteProperties(encoder, metaClass, value);
}

// A null value asks for a new instance, while a non-null one is filled in place. The caller's
// pointer changes only on success.
bool AbstractObjectSerializer::Deserialize(io::Decoder& decoder, const MetaClass* metaClass, void*& value)
{
    void* instance = value;
    const bool created = instance == nullptr;
    if (created)
    {
        instance = CreateInstance(metaClass);
        if (instance == nullptr)
        {
            return false;
        }
    }
    // ReadProperties takes the pointer by reference and may replace it, so the instance is kept
    // separately for the clean-up below.
    void* target = instance;
    if (!ReadProperties(decoder, metaClass, target))
    {
        // An instance supplied by the caller is never deleted here; after a failure it may be
        // partly filled.
        if (created)
        {
            // The cast needs CreateInstance to return the address of the object::Object part,
            // which an override must respect.
            delete static_cast<object::Object*>(instance);
        }
        return false;
    }
    value = target;
    return true;
}

bool AbstractObjectSerializer::GetPropertyCount(const MetaClass* metaClass, const void* object,
                                                std::int32_t& count)
{
    // The total covers the whole hierarchy: bases reporting 2 and 3 properties and 4 own ones give
    // 9. On failure it holds only the sum reached so far, so callers must check the result first.
    count = 0;
    for (const BaseClass& base : metaClass->GetBases())
    {
        if (IsSkippedBase(base))
        {
            continue;
        }
        ObjectSerializer* serializer = BaseSerializer(base);
        std::int32_t baseCount = 0;
        if (serializer == nullptr ||
            !serializer->GetPropertyCount(base.metaClass, BasePart(object, base), baseCount))
        {
            return false;
        }
        count += baseCount;
    }
    std::int32_t own = 0;
    if (!GetOwnPropertyCount(metaClass, object, own))
    {
        return false;
    }
    count += own;
    return true;
}

bool AbstractObjectSerializer::WriteProperties(io::Encoder& encoder, const MetaClass* metaClass,
                                               const void* object)
{
    for (const BaseClass& base : metaClass->GetBases())
    {
        if (IsSkippedBase(base))
        {
            continue;
        }
        ObjectSerializer* serializer = BaseSerializer(base);
        if (serializer == nullptr ||
            !serializer->WriteProperties(encoder, base.metaClass, BasePart(object, base)))
        {
            return false;
        }
    }
    // Own properties come after all bases, and ReadProperties mirrors this. Changing the order in
    // one of them alone breaks the format.
    return WriteOwnProperties(encoder, metaClass, object);
}

bool AbstractObjectSerializer::ReadProperties(io::Decoder& decoder, const MetaClass* metaClass, void*& object)
{
    for (const BaseClass& base : metaClass->GetBases())
    {
        if (IsSkippedBase(base))
        {
            continue;
        }
        ObjectSerializer* serializer = BaseSerializer(base);
        // A local variable is needed for the reference parameter. If the base's serializer
        // replaces the pointer, only this copy changes and the object stays the same.
        void* part = static_cast<char*>(object) + base.offset;
        if (serializer == nullptr || !serializer->ReadProperties(decoder, base.metaClass, part))
        {
            return false;
        }
    }
    // Here the caller's own reference is passed on, so an override can hand back a different
    // object, as MetaClassSerializer does.
    return ReadOwnProperties(decoder, metaClass, object);
}

void* AbstractObjectSerializer::CreateInstance(const MetaClass* metaClass)
{
    return metaClass->CreateInstance();
}

bool GenericObjectSerializer::GetOwnPropertyCount(const MetaClass* metaClass, const void*,
                                                  std::int32_t& count)
{
    // The count depends on the class alone, and it has to equal the number of properties that
    // WriteOwnProperties emits.
    count = GetParameterClassesPropertyLocked(metaClass).ownPropertyCount;
    return true;
}

bool GenericObjectSerializer::WriteOwnProperties(io::Encoder& encoder, const MetaClass* metaClass,
                                                 const void* object)
{
    const GenericClassInfo info = GetParameterClassesPropertyLocked(metaClass);
    // The index advances only for properties that are written, so it has no gaps: with three
    // properties and the second one excluded, the others get 0 and 1.
    std::int32_t i = 0;
    for (const auto& property : metaClass->GetProperties())
    {
        if (property.get() == info.parameterClasses)
        {
            continue;
        }
        const auto& accessor = property->GetAccessor();
        // GetPointer takes a non-const object; the member is only handed on as const to be
        // written.
        const void* member = accessor->GetPointer(const_cast<void*>(object));
        if (!encoder.WritePropertyBegin(i, property.get()) ||
            !accessor->GetSerializer()->Serialize(encoder, property->GetValueMetaClass(), member) ||
            !encoder.WritePropertyEnd(i, property.get()))
        {
            return false;
        }
        ++i;
    }
    return true;
}

bool GenericObjectSerializer::ReadOwnProperties(io::Decoder& decoder, const MetaClass* metaClass,
                                                void*& object)
{
    const GenericClassInfo info = GetParameterClassesPropertyLocked(metaClass);
    std::int32_t i = 0;
    // The name is passed between the two decoder calls but not compared with the property.
    // Matching is by position, so both sides need the same property order.
    std::string name;
    for (const auto& property : metaClass->GetProperties())
    {
        // The same exclusion as in writing; without it, each later property would be read from the
        // wrong position.
        if (property.get() == info.parameterClasses)
        {
            continue;
        }
        const auto& accessor = property->GetAccessor();
        void* member = accessor->GetPointer(object);
        if (!decoder.ReadPropertyBegin(i, name) ||
            !accessor->GetSerializer()->Deserialize(decoder, property->GetValueMetaClass(), member) ||
            !decoder.ReadPropertyEnd(i, name))
        {
            return false;
        }
        ++i;
    }
    return true;
}

bool MetaClassSerializer::Deserialize(io::Decoder& decoder, const MetaClass* metaClass, void*& value)
{
    // The lookup starts from null, not from the caller's value, and no instance is created, so
    // there is nothing to delete on failure.
    void* found = nullptr;
    if (!ReadProperties(decoder, metaClass, found))
    {
        return false;
    }
    value = found;
    return true;
}

bool MetaClassSerializer::GetOwnPropertyCount(const MetaClass*, const void*, std::int32_t& count)
{
    // The one property is the class id, matching the single integer written below.
    count = 1;
    return true;
}

bool MetaClassSerializer::WriteOwnProperties(io::Encoder& encoder, const MetaClass*, const void* object)
{
    // The untyped pointer stands for an object::Object, so it goes back to that type before the
    // downcast. Casting straight to MetaClass would leave out any pointer adjustment between the
    // two.
    return encoder.WriteInt32(
        static_cast<const MetaClass*>(static_cast<const object::Object*>(object))->GetClassId());
}

bool MetaClassSerializer::ReadOwnProperties(io::Decoder& decoder, const MetaClass*, void*& object)
{
    std::int32_t classId = 0;
    if (!decoder.ReadInt32(classId))
    {
        return false;
    }
    // Id 0 stands for no metaclass and succeeds with null, whereas an id that is not registered
    // fails below and leaves the object pointer as it was.
    if (classId == 0)
    {
        object = nullptr;
        return true;
    }
    const MetaClass* found = MetaClass::FindByClassId(classId);
    if (found == nullptr)
    {
        NOLVA_LOG_WARN(GetSerializationLogger(), "MetaClass is not registered for classId=" << classId);
        return false;
    }
    // Handed out as an object pointer; the registry keeps ownership.
    object = const_cast<object::Object*>(static_cast<const object::Object*>(found));
    return true;
}

bool NullSerializer::Serialize(io::Encoder& encoder, const MetaClass*, const void*)
{
    return encoder.WriteNil();
}

bool NullSerializer::Deserialize(io::Decoder& decoder, const MetaClass*, void*& value)
{
    if (!decoder.ReadNil())
    {
        return false;
    }
    // A previous pointer is overwritten, not deleted; it stays with whoever owns it.
    value = nullptr;
    return true;
}

} // namespace nolva::net::serialization::serializer
