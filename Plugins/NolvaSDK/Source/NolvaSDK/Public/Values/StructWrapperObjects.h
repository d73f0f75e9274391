// The wire objects of quaternions, transforms and texts: small classes of the object model with fixed ids,
// whose named properties carry the engine struct (written by the generic object writer, not a serializer of
// their own), and the engine arrays that hold them by value, each element a whole object.
#pragma once

#include "Values/EngineContainerSerializers.h"
#include "net/object/WrapperObject.h"

// Quaternion fields start all zero, not at the identity: the wire value is taken as it is.
template <class X, class C>
struct TWireQuatFields
{
    X ToQuat() const { return X(m_rotX, m_rotY, m_rotZ, m_rotW); }
    void FromQuat(const X& q)
    {
        m_rotX = q.X;
        m_rotY = q.Y;
        m_rotZ = q.Z;
        m_rotW = q.W;
    }

    C m_rotX = 0;
    C m_rotY = 0;
    C m_rotZ = 0;
    C m_rotW = 0;
};

class FQuat4fObject final : public nolva::net::object::StructWrapperObjectT<FQuat4f>,
                            public TWireQuatFields<FQuat4f, float>
{
public:
    NOLVA_OBJECT(FQuat4fObject)
    static constexpr std::int32_t kClassId = -35;

    FQuat4f ToStruct() const override { return ToQuat(); }
};

class FQuatObject final : public nolva::net::object::StructWrapperObjectT<FQuat>,
                          public TWireQuatFields<FQuat, double>
{
public:
    NOLVA_OBJECT(FQuatObject)
    static constexpr std::int32_t kClassId = -39;

    FQuatObject() = default;
    explicit FQuatObject(const FQuat& value) { FromQuat(value); }

    FQuat ToStruct() const override { return ToQuat(); }
};

class FTextObject final : public nolva::net::object::StructWrapperObjectT<FText>
{
public:
    NOLVA_OBJECT(FTextObject)
    static constexpr std::int32_t kClassId = -34;

    FTextObject() = default;
    // Shares the text's data.
    explicit FTextObject(const FText& value) : m_text(value) {}

    FText ToStruct() const override { return m_text; }

    FText m_text;
};

// A new instance has a zero scale, not the identity transform.
template <class X, class C>
class TWireTransformObject : public nolva::net::object::StructWrapperObjectT<X>,
                             public TWireQuatFields<UE::Math::TQuat<C>, C>
{
public:
    using Vector = UE::Math::TVector<C>;

    TWireTransformObject() = default;
    explicit TWireTransformObject(const X& value)
        : m_scale(value.GetScale3D()), m_translation(value.GetTranslation())
    {
        this->FromQuat(value.GetRotation());
    }

    X ToStruct() const override { return X(this->ToQuat(), m_translation, m_scale); }

    Vector m_scale{0, 0, 0};
    Vector m_translation{0, 0, 0};
};

class FTransform3fObject final : public TWireTransformObject<FTransform3f, float>
{
public:
    NOLVA_OBJECT(FTransform3fObject)
    static constexpr std::int32_t kClassId = -32;
};

class FTransformObject final : public TWireTransformObject<FTransform, double>
{
public:
    NOLVA_OBJECT(FTransformObject)
    static constexpr std::int32_t kClassId = -38;

    FTransformObject() = default;
    explicit FTransformObject(const FTransform& value) : TWireTransformObject(value) {}
};

namespace nolva::net::serialization::serializer
{

namespace engine_elements
{
template <class E>
inline constexpr bool kWireObjectElement =
    object::engine_names::kIsOneOf<E, FTextObject, FTransform3fObject, FTransformObject>;

// The least an element takes on the wire: its object header (d6 0f and four id bytes) and its property
// count. An announced count is checked against it, so a short message cannot make a large reservation.
inline constexpr std::size_t kMinWireObjectBytes = 7;

// The element whole, under the element class's own header.
bool WriteWireObject(io::Encoder& encoder, const object::MetaClass* elementClass,
                     const object::Object& element);
// Reads one element into the given default instance. The header must name exactly the element class: a
// nil, a value without a header, a base or any other class fails before a property is read.
bool ReadWireObject(io::Decoder& decoder, const object::MetaClass* elementClass, object::Object& element);
} // namespace engine_elements

template <class E>
requires engine_elements::kWireObjectElement<E>
class DynamicSerializerImpl<TArray<E>> : public DynamicSerializer
{
public:
    bool Serialize(io::Encoder& encoder, const object::MetaClass*, const void* value) override
    {
        const TArray<E>& elements = *static_cast<const TArray<E>*>(value);
        const object::MetaClass* elementClass = object::MetaClassT<E, 1>::GetInstance();
        if (!encoder.WriteArrayBegin(static_cast<std::uint32_t>(elements.Num())))
        {
            return false;
        }
        std::int32_t i = 0;
        for (const E& element : elements)
        {
            if (!encoder.WriteArrayElementBegin(i) ||
                !engine_elements::WriteWireObject(encoder, elementClass, element) ||
                !encoder.WriteArrayElementEnd(i))
            {
                return false;
            }
            ++i;
        }
        return encoder.WriteArrayEnd();
    }
    // Each element is read into a temporary and copied in only when whole.
    bool Deserialize(io::Decoder& decoder, const object::MetaClass*, void*& value) override
    {
        TArray<E>& target = engine_elements::Target<TArray<E>>(value);
        const object::MetaClass* elementClass = object::MetaClassT<E, 1>::GetInstance();
        std::int32_t count = 0;
        if (!decoder.ReadArrayBegin(count) ||
            !engine_elements::CountFits(decoder, count, engine_elements::kMinWireObjectBytes))
        {
            return false;
        }
        if (count > target.Max())
        {
            target.Reserve(count);
        }
        for (std::int32_t i = 0; i < count; ++i)
        {
            E element;
            if (!engine_elements::ReadWireObject(decoder, elementClass, element))
            {
                return false;
            }
            target.Add(std::move(element));
        }
        return decoder.ReadArrayEnd();
    }
};

} // namespace nolva::net::serialization::serializer
