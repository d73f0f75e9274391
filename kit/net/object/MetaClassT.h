// The single metaclass of each type, built on first use and registered at once. Classes derived from
// Object describe themselves with a static Describe(ClassDescription<T>&); plain and container member
// types are named by TypeName.
#pragma once

#include "net/logging/Logger.h"
#include "net/object/MetaClass.h"
#include "net/object/PropertyAccessor.h"
#include "net/object/SuperFastHash.h"
#include "net/object/TypeName.h"

#include <memory>
#include <string>
#include <type_traits>

namespace nolva::net::object
{

template <class T, int IsObject = (kIsDescribed<T> ? 1 : 0)>
class MetaClassT;

template <class T>
class MetaClassBaseT : public MetaClass
{
};

template <class T>
class ClassDescription;

// Callers treat what a metaclass creates as an Object, so a described interface creates nothing either.
template <class T>
inline constexpr bool kIsCreatable = std::is_base_of_v<Object, T> && !std::is_same_v<T, Object> &&
                                     !std::is_abstract_v<T> && std::is_default_constructible_v<T>;

// The metaclass of a described class. Object must be its first base (at offset 0), since instances
// travel as untyped pointers to the class and to Object alike.
template <class T>
class MetaClassT<T, 1> final : public MetaClassBaseT<T>
{
public:
    static MetaClass* GetInstance()
    {
        static MetaClassT instance;
        return &instance;
    }

    void* CreateInstance() const override
    {
        if constexpr (kIsCreatable<T>)
        {
            return new T();
        }
        else
        {
            return nullptr;
        }
    }
    std::shared_ptr<Object> CreateShared() const override
    {
        if constexpr (kIsCreatable<T>)
        {
            return std::make_shared<T>();
        }
        else
        {
            return nullptr;
        }
    }
    const MetaClass* GetValueMetaClass() const override { return this; }
    bool IsSharedPtr() const override { return false; }

private:
    MetaClassT()
    {
        ClassDescription<T> description(*this);
        T::Describe(description);
        this->SortProperties();
        if (this->GetClassId() == 0)
        {
            this->SetName(TypeName<T>::Get(false));
            this->SetClassIdField(SuperFastHash(this->GetName()));
        }
        const auto& logger = GetObjectLogger();
        if (this->GetClassId() == 0)
        {
            NOLVA_LOG_WARN(logger, "Class id not generated for class " << this->GetName() << ", display name "
                                                                       << this->GetDisplayName());
            return;
        }
        if (!MetaClass::Register(this, this->GetClassId()))
        {
            NOLVA_LOG_WARN(logger, "Could not register metaclass for id "
                                       << this->GetClassId() << ", name " << this->GetName()
                                       << ", display name " << this->GetDisplayName());
        }
    }
};

// The metaclass of a plain or container member type.
template <class T>
class MetaClassT<T, 0> final : public MetaClassBaseT<T>
{
public:
    static MetaClass* GetInstance()
    {
        static MetaClassT instance;
        return &instance;
    }

    void* CreateInstance() const override { return new T(); }
    std::shared_ptr<Object> CreateShared() const override { return nullptr; }
    const MetaClass* GetValueMetaClass() const override { return this; }
    bool IsSharedPtr() const override { return false; }

private:
    MetaClassT()
    {
        this->SetName(TypeName<T>::Get(false));
        this->SetClassIdField(SuperFastHash(this->GetName()));
        // A refusal was logged by the registry; the metaclass still serves as a value metaclass.
        MetaClass::Register(this, this->GetClassId());
    }
};

// The metaclass of a shared pointer to an object class: it stands for the class it points to.
template <class X>
class MetaClassT<std::shared_ptr<X>, 0> final : public MetaClassBaseT<std::shared_ptr<X>>
{
public:
    static MetaClass* GetInstance()
    {
        static MetaClassT instance;
        return &instance;
    }

    void* CreateInstance() const override { return MetaClassT<X>::GetInstance()->CreateInstance(); }
    std::shared_ptr<Object> CreateShared() const override
    {
        return MetaClassT<X>::GetInstance()->CreateShared();
    }
    const MetaClass* GetValueMetaClass() const override { return MetaClassT<X>::GetInstance(); }
    bool IsSharedPtr() const override { return true; }

private:
    MetaClassT()
    {
        this->SetName(TypeName<std::shared_ptr<X>>::Get(false));
        this->SetClassIdField(SuperFastHash(this->GetName()));
        MetaClass::Register(this, this->GetClassId());
    }
};

// What a class's Describe step may do to the metaclass being built.
template <class T>
class ClassDescription
{
public:
    explicit ClassDescription(MetaClass& metaClass) : m_metaClass(metaClass) {}

    ClassDescription& DisplayName(std::string name)
    {
        m_metaClass.SetDisplayName(std::move(name));
        return *this;
    }

    // The wire name, and the class id hashed from it.
    ClassDescription& WireName(std::string name)
    {
        m_metaClass.SetClassIdField(SuperFastHash(name));
        m_metaClass.SetName(std::move(name));
        return *this;
    }

    // A fixed class id; a nameless metaclass is named by the decimal id.
    ClassDescription& ClassId(std::int32_t classId)
    {
        m_metaClass.SetClassId(classId);
        return *this;
    }

    template <class B>
    ClassDescription& Base()
    {
        static_assert(std::is_base_of_v<B, T>, "not a base of the described class");
        m_metaClass.AddBase(MetaClassT<B>::GetInstance(), BaseOffset<B>());
        return *this;
    }

    template <class M, class C>
    ClassDescription& Property(std::string name, M C::*member)
    {
        static_assert(std::is_base_of_v<C, T>, "not a member of the described class");
        // Converting to a member of T makes the offset relative to the described class.
        M T::*own = member;
        m_metaClass.AddProperty(std::move(name), MetaClassT<M>::GetInstance(),
                                std::make_shared<DefaultPropertyAccessor<M>>(MemberOffset(own)));
        return *this;
    }

    // An enumeration member that travels as a 32-bit int.
    template <class E, class C>
    ClassDescription& EnumProperty(std::string name, E C::*member)
    {
        static_assert(std::is_enum_v<E> && sizeof(E) == sizeof(int), "an int-sized enumeration");
        E T::*own = member;
        m_metaClass.AddProperty(std::move(name), MetaClassT<int>::GetInstance(),
                                std::make_shared<TypedPropertyAccessor<int, E>>(MemberOffset(own)));
        return *this;
    }

    template <class B>
    static std::int64_t BaseOffset()
    {
        // Upcasting a pointer into suitably aligned storage yields the base's offset without an instance,
        // which abstract classes cannot have.
        alignas(T) static unsigned char storage[sizeof(T)];
        T* derived = reinterpret_cast<T*>(storage);
        B* base = derived;
        return reinterpret_cast<unsigned char*>(base) - storage;
    }

private:
    MetaClass& m_metaClass;
};

} // namespace nolva::net::object

// Inside a class derived from Object: its metaclass and the declaration of its describe step.
#define NOLVA_OBJECT(Class)                                                                                  \
public:                                                                                                      \
    const ::nolva::net::object::MetaClass* GetMetaClass() const override                                     \
    {                                                                                                        \
        return ::nolva::net::object::MetaClassT<Class>::GetInstance();                                       \
    }                                                                                                        \
    static void Describe(::nolva::net::object::ClassDescription<Class>& description);
