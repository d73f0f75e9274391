// Objects that wrap one plain value or one container of objects, so that it can stand wherever an
// Object is expected.
#pragma once

#include "net/object/MetaClassT.h"
#include "net/object/Object.h"

namespace nolva::net::object
{

class WrapperObject : public Object
{
public:
    NOLVA_OBJECT(WrapperObject)

    virtual void* GetValuePointer() = 0;
};

inline void WrapperObject::Describe(ClassDescription<WrapperObject>& description)
{
    description.DisplayName("WrapperObject").Base<Object>();
}

// A wrapper holding a T as the property "m_value".
template <class T>
class WrapperObjectT : public WrapperObject
{
public:
    NOLVA_OBJECT(WrapperObjectT)

    void* GetValuePointer() override { return &m_value; }

    T m_value{};

protected:
    // Only the concrete wrappers are made, so the metaclass of this template creates nothing.
    WrapperObjectT() = default;
    explicit WrapperObjectT(T value) : m_value(std::move(value)) {}
};

template <class T>
void WrapperObjectT<T>::Describe(ClassDescription<WrapperObjectT>& description)
{
    description.DisplayName("WrapperObjectT")
        .template Base<WrapperObject>()
        .Property("m_value", &WrapperObjectT::m_value);
}

// The abstract base of the wire objects of engine structs.
template <class T>
class StructWrapperObjectT : public Object
{
public:
    NOLVA_OBJECT(StructWrapperObjectT)

    virtual T ToStruct() const = 0;
};

template <class T>
void StructWrapperObjectT<T>::Describe(ClassDescription<StructWrapperObjectT>& description)
{
    description.DisplayName("StructWrapperObjectT").template Base<Object>();
}

} // namespace nolva::net::object
