// Type names of member types: fixed names for plain types, composed names for containers and templates.
// They name the plain metaclasses and, hashed, give their class ids.
#pragma once

#include "net/object/TimePoint.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace nolva::net::object
{

class Object;
class MetaClass;
class Number;
class WrapperObject;
template <class T>
class NumberT;
template <class T>
class WrapperObjectT;
template <class T>
class StructWrapperObjectT;

template <class T, int IsObject>
class MetaClassT;

// A class with a metaclass of its own: derived from Object, or an interface with a describe step.
template <class T>
inline constexpr bool kIsDescribed = std::is_base_of_v<Object, T> || requires
{
    &T::Describe;
};

// Logs "Unknown type id, please specify NOLVA_CLASS_ID." and returns "unknown-type".
std::string UnknownTypeName();
const std::string& MetaClassName(const MetaClass* metaClass);

// TypeName<T>::Get(registered). Specialize it to give a type a name of its own.
template <class T, class Enable = void>
struct TypeName
{
    static std::string Get(bool registered)
    {
        if constexpr (kIsDescribed<T>)
        {
            // A described class: its metaclass's name, unless asked for a name of its own.
            return registered ? MetaClassName(MetaClassT<T, 1>::GetInstance()) : UnknownTypeName();
        }
        else
        {
            return registered ? MetaClassName(MetaClassT<T, 0>::GetInstance()) : UnknownTypeName();
        }
    }
};

template <class T>
std::string GetTypeName(bool registered)
{
    return TypeName<T>::Get(registered);
}

#define NOLVA_PLAIN_TYPE_NAME(Type, Text)                                                                    \
    template <>                                                                                              \
    struct TypeName<Type>                                                                                    \
    {                                                                                                        \
        static std::string Get(bool) { return Text; }                                                        \
    }

NOLVA_PLAIN_TYPE_NAME(signed char, "int8_t");
NOLVA_PLAIN_TYPE_NAME(unsigned char, "uint8_t");
NOLVA_PLAIN_TYPE_NAME(char, "char");
NOLVA_PLAIN_TYPE_NAME(short, "short");
NOLVA_PLAIN_TYPE_NAME(unsigned short, "unsigned short");
NOLVA_PLAIN_TYPE_NAME(int, "int");
NOLVA_PLAIN_TYPE_NAME(unsigned int, "unsigned int");
NOLVA_PLAIN_TYPE_NAME(long, "long");
NOLVA_PLAIN_TYPE_NAME(unsigned long, "unsigned long");
NOLVA_PLAIN_TYPE_NAME(long long, "long long");
NOLVA_PLAIN_TYPE_NAME(unsigned long long, "unsigned long long");
NOLVA_PLAIN_TYPE_NAME(float, "float");
NOLVA_PLAIN_TYPE_NAME(double, "double");
NOLVA_PLAIN_TYPE_NAME(bool, "bool");
NOLVA_PLAIN_TYPE_NAME(std::string, "std::string");
NOLVA_PLAIN_TYPE_NAME(TimePoint, "std::chrono::system_clock::time_point");
NOLVA_PLAIN_TYPE_NAME(std::vector<unsigned char>, "std::vector<uint8_t>");
NOLVA_PLAIN_TYPE_NAME(Number, "nolva::net::object::Number");
NOLVA_PLAIN_TYPE_NAME(WrapperObject, "nolva::net::object::WrapperObject");

template <class E, class A>
struct TypeName<std::vector<E, A>, std::enable_if_t<!std::is_same_v<E, unsigned char>>>
{
    static std::string Get(bool) { return "std::vector<" + TypeName<E>::Get(true) + ">"; }
};

template <class E, class A>
struct TypeName<std::list<E, A>>
{
    static std::string Get(bool) { return "std::list<" + TypeName<E>::Get(true) + ">"; }
};

template <class E, class C, class A>
struct TypeName<std::set<E, C, A>>
{
    static std::string Get(bool) { return "std::set<" + TypeName<E>::Get(true) + ">"; }
};

template <class K, class V, class C, class A>
struct TypeName<std::map<K, V, C, A>>
{
    static std::string Get(bool)
    {
        return "std::map<" + TypeName<K>::Get(true) + ", " + TypeName<V>::Get(true) + ">";
    }
};

template <class X>
struct TypeName<std::shared_ptr<X>>
{
    static std::string Get(bool)
    {
        return "std::shared_ptr<" + MetaClassName(MetaClassT<X, 1>::GetInstance()) + ">";
    }
};

// A metaclass reference has a name of its own, "const nolva::net::object::MetaClass*".
template <>
struct TypeName<const MetaClass*>
{
    static std::string Get(bool);
};

template <class T>
struct TypeName<NumberT<T>>
{
    static std::string Get(bool) { return "nolva::net::object::NumberT<" + TypeName<T>::Get(true) + ">"; }
};

template <class T>
struct TypeName<WrapperObjectT<T>>
{
    static std::string Get(bool)
    {
        return "nolva::net::object::WrapperObjectT<" + TypeName<T>::Get(true) + ">";
    }
};

template <class T>
struct TypeName<StructWrapperObjectT<T>>
{
    static std::string Get(bool)
    {
        return "nolva::net::object::StructWrapperObjectT<" + TypeName<T>::Get(true) + ">";
    }
};

} // namespace nolva::net::object
