// Remote procedures of the plugin's own code: a callable with typed engine parameters that a call runs only
// when every received object converts to its parameter. Unlike the Blueprint procedures, a mismatch is
// logged (WARN on "nolva.client.ingame.rpc"): these argument lists are fixed by the plugin, so a mismatch
// means a peer that speaks another version.
//
// Outcomes of a call with the argument list L for a callable of N parameters:
//   empty callable                           nothing
//   N = 0                                    called, whatever L holds
//   L shorter than N                         "Too few arguments for the function call", no call
//   an element of the first N does not       "Received argument types do not match the argument list of
//   convert (an empty element included)      the stored function", no call; the next call is handled anew
//   otherwise                                called with the first N elements; the rest are ignored
#pragma once

#include "CoreMinimal.h"
#include "client/ingame/rpc/RpcProcedure.h"
#include "net/object/Object.h"

#include <functional>
#include <memory>
#include <tuple>
#include <utility>

// True and the value when the object is (a subclass of) NumberT, WrapperObjectT or StructWrapperObjectT of
// the type, tested in that order; false with the value untouched otherwise (null included). Engine vectors
// travel as wrappers and quaternions as wire structs; only numbers have a NumberT form.
bool TryGetArgument(const nolva::net::object::Object* Object, float& Value);
bool TryGetArgument(const nolva::net::object::Object* Object, FVector& Value);
bool TryGetArgument(const nolva::net::object::Object* Object, FQuat& Value);

namespace NolvaTypedRpc
{
void WarnTooFewArguments();
void WarnArgumentMismatch();
// The procedure id the facade's operations call the name under.
int32 HashOfName(const FString& Name);
} // namespace NolvaTypedRpc

template <class... P>
class TypedRpcProcedure final : public nolva::client::ingame::rpc::RpcProcedure
{
public:
    using FCallable = std::function<void(P...)>;

    TypedRpcProcedure(int32 Hash, FCallable Callable) : m_callable(std::move(Callable)) { m_hash = Hash; }

    bool WantsContext() const override { return false; }

    void Call(const nolva::net::object::ObjectVector& Arguments) override
    {
        if (!m_callable)
            return;
        // Copies: the callable may unregister this procedure.
        const nolva::net::object::ObjectVector List = Arguments;
        const FCallable Callable = m_callable;
        Run(List, Callable, std::index_sequence_for<P...>{});
    }

private:
    template <size_t... I>
    void Run(const nolva::net::object::ObjectVector& List, const FCallable& Callable,
             std::index_sequence<I...>)
    {
        constexpr size_t Count = sizeof...(P);
        if constexpr (Count == 0)
        {
            Callable();
        }
        else
        {
            if (List.size() < Count)
            {
                NolvaTypedRpc::WarnTooFewArguments();
                return;
            }
            std::tuple<std::decay_t<P>...> Values;
            // The last parameter first; every conversion runs.
            (Convert<Count - 1 - I>(List, Values), ...);
            if (!m_argumentsValid)
            {
                m_argumentsValid = true;
                NolvaTypedRpc::WarnArgumentMismatch();
                return;
            }
            Callable(std::get<I>(Values)...);
        }
    }

    template <size_t K, class Tuple>
    void Convert(const nolva::net::object::ObjectVector& List, Tuple& Values)
    {
        if (!TryGetArgument(List[K].get(), std::get<K>(Values)))
            m_argumentsValid = false;
    }

    FCallable m_callable;
    bool m_argumentsValid = true;
};

// Anyone may call it (permission kind 0) and it takes no call context; the caller registers it with the
// channel's room context for one network object.
template <class... P, class F>
std::shared_ptr<TypedRpcProcedure<P...>> MakeTypedRpcProcedure(const FString& Name, F&& Callable)
{
    return std::make_shared<TypedRpcProcedure<P...>>(
        NolvaTypedRpc::HashOfName(Name),
        typename TypedRpcProcedure<P...>::FCallable(std::forward<F>(Callable)));
}
