// Binds a member function to an object held by raw pointer, for event lists whose subscriber removes its
// subscription before it goes away. The object is not kept alive.
#pragma once

#include <utility>

namespace nolva::client::core::util
{

struct MethodBinding
{
    // A callable taking the member function's parameters, calling it on the object.
    template <class T, class C, class R, class... P>
    static auto BindRaw(T* object, R (C::*method)(P...))
    {
        C* target = object;
        return [target, method](P... args) -> R { return (target->*method)(std::forward<P>(args)...); };
    }

    template <class T, class C, class R, class... P>
    static auto BindRaw(const T* object, R (C::*method)(P...) const)
    {
        const C* target = object;
        return [target, method](P... args) -> R { return (target->*method)(std::forward<P>(args)...); };
    }
};

} // namespace nolva::client::core::util
