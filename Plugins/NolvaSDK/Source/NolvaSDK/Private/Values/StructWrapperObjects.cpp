// The wire objects' classes and the elements of the arrays that hold them.
#include "Values/StructWrapperObjects.h"

#include "net/serialization/Serialization.h"

using nolva::net::object::ClassDescription;
using nolva::net::object::StructWrapperObjectT;

namespace
{

// Registered W first; the description sorts them by name, which puts the scale before the translation.
template <class W, class X>
ClassDescription<W>& DescribeRotation(ClassDescription<W>& description, const char* displayName)
{
    return description.DisplayName(displayName)
        .template Base<StructWrapperObjectT<X>>()
        .ClassId(W::kClassId)
        .Property("m_rotW", &W::m_rotW)
        .Property("m_rotX", &W::m_rotX)
        .Property("m_rotY", &W::m_rotY)
        .Property("m_rotZ", &W::m_rotZ);
}

template <class W, class X>
void DescribeTransform(ClassDescription<W>& description, const char* displayName)
{
    DescribeRotation<W, X>(description, displayName)
        .Property("m_translation", &W::m_translation)
        .Property("m_scale", &W::m_scale);
}

} // namespace

void FQuat4fObject::Describe(ClassDescription<FQuat4fObject>& description)
{
    DescribeRotation<FQuat4fObject, FQuat4f>(description, "FQuat4fObject");
}

void FQuatObject::Describe(ClassDescription<FQuatObject>& description)
{
    DescribeRotation<FQuatObject, FQuat>(description, "FQuatObject");
}

void FTextObject::Describe(ClassDescription<FTextObject>& description)
{
    description.DisplayName("FTextObject")
        .Base<StructWrapperObjectT<FText>>()
        .ClassId(kClassId)
        .Property("m_text", &FTextObject::m_text);
}

void FTransform3fObject::Describe(ClassDescription<FTransform3fObject>& description)
{
    DescribeTransform<FTransform3fObject, FTransform3f>(description, "FTransform3fObject");
}

void FTransformObject::Describe(ClassDescription<FTransformObject>& description)
{
    DescribeTransform<FTransformObject, FTransform>(description, "FTransformObject");
}

namespace nolva::net::serialization::serializer::engine_elements
{

bool WriteWireObject(io::Encoder& encoder, const object::MetaClass* elementClass,
                     const object::Object& element)
{
    return serialization::Serialize(encoder, elementClass, &element);
}

bool ReadWireObject(io::Decoder& decoder, const object::MetaClass* elementClass, object::Object& element)
{
    // The element classes are final, so the reader's subclass check asks for exactly this class; a nil
    // reads as success with the target let go, which an element held by value cannot be.
    object::Object* target = &element;
    return serialization::Deserialize(decoder, elementClass, target) && target == &element;
}

} // namespace nolva::net::serialization::serializer::engine_elements
