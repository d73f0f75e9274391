// The devserver's routing of arriving messages: one handler per message class, or per message class and
// parameter classes, so that a generic request whose parameter is a room can go to the room service while
// the same request with a record goes to the store; and, registered with the handlers, the failure class
// of each request class, in which the services, the fault plan and the server itself refuse it. Each
// service registers its own handlers.
#pragma once

#include "client/core/message/ParameterMessage.h"
#include "net/object/MetaClass.h"
#include "net/object/MetaClassT.h"
#include "net/object/Object.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace nolva::devserver
{

class Connection;

// Whether a handler may run before the connection has logged in (when the server requires a login).
enum class Access
{
    kOpen,
    kNeedsLogin,
};

// The answer to send back, or null when there is nothing to send. The message is of exactly the class the
// handler was registered for.
using MessageHandler = std::function<std::shared_ptr<net::object::Object>(
    Connection& connection, const std::shared_ptr<net::object::Object>& message)>;

// How the failure answer of a request class is made: of its class, with the request id, the code and,
// where both carry them, the request's parameter classes; the key goes where the class has a slot for it.
struct FailureClass
{
    using Make = std::shared_ptr<net::object::Object> (*)(const net::object::Object& request,
                                                          std::int32_t requestId, std::int32_t errorCode);
    using SetKey = void (*)(net::object::Object& failure, long long key);

    template <class Failure>
    static FailureClass Of()
    {
        FailureClass made;
        made.metaClass = net::object::MetaClassT<Failure>::GetInstance();
        made.make = [](const net::object::Object& request, std::int32_t requestId,
                       std::int32_t errorCode) -> std::shared_ptr<net::object::Object>
        {
            auto failure = std::make_shared<Failure>();
            if constexpr (requires { failure->m_parameterClasses; })
            {
                if (const auto* generic =
                        dynamic_cast<const client::core::message::ParameterMessage*>(&request))
                {
                    failure->m_parameterClasses = generic->m_parameterClasses;
                }
            }
            failure->m_requestId = requestId;
            failure->m_errorCode = errorCode;
            return failure;
        };
        if constexpr (requires(Failure & failure) { failure.m_primaryKey = 0LL; })
        {
            made.setKey = [](net::object::Object& failure, long long key)
            {
                if (auto* typed = dynamic_cast<Failure*>(&failure))
                {
                    typed->m_primaryKey = key;
                }
            };
        }
        return made;
    }

    const net::object::MetaClass* metaClass = nullptr;
    Make make = nullptr;
    // Null for a class without a key.
    SetKey setKey = nullptr;
};

// Single-threaded: registration and lookup on the server's thread. Handlers are found by exact class (a
// derived class has its own entry or none), never by a cast that the arriving bytes choose.
//
// A request class (one deriving from RequestMessage) has one failure class, registered with one of its
// handlers or on its own; the routes of a class that only refuse it need not repeat it. DevServer::Start
// calls CheckFailureClasses and does not listen while a request class with a handler has none.
class HandlerTable
{
public:
    struct Entry
    {
        Access access = Access::kNeedsLogin;
        MessageHandler handler;
    };

    // Registers under the message class alone: it takes the messages of that class whose parameter classes
    // have no registration of their own. False, with an ERROR line, when the key is already taken (the
    // first registration stays) or an argument is empty.
    [[nodiscard]] bool Add(const net::object::MetaClass* messageClass, Access access, MessageHandler handler);
    // Registers under the message class and its parameter classes, in slot order.
    [[nodiscard]] bool Add(const net::object::MetaClass* messageClass,
                           const std::vector<const net::object::MetaClass*>& parameterClasses, Access access,
                           MessageHandler handler);

    // The same for a handler of the concrete request class T, whose failures are of class Failure: refused
    // as AddFailureClass refuses, registering neither, when T has another one on record.
    template <class T, class Failure, class F>
    [[nodiscard]] bool Add(Access access, F handler)
    {
        return AddFailureClass<T, Failure>() &&
               Add(net::object::MetaClassT<T>::GetInstance(), {}, access, Typed<T>(std::move(handler)));
    }
    template <class T, class Failure, class F>
    [[nodiscard]] bool Add(const net::object::MetaClass* parameterClass, Access access, F handler)
    {
        return AddFailureClass<T, Failure>() && Add(net::object::MetaClassT<T>::GetInstance(),
                                                    {parameterClass}, access, Typed<T>(std::move(handler)));
    }

    // Records the failure class of a request class, for a class that no handler takes as well (its
    // refusal for want of one comes in it). The same class again is accepted; another one is refused with
    // an ERROR line, the first staying, as is an empty argument.
    [[nodiscard]] bool AddFailureClass(const net::object::MetaClass* requestClass,
                                       const FailureClass& failure);
    template <class Request, class Failure>
    [[nodiscard]] bool AddFailureClass()
    {
        return AddFailureClass(net::object::MetaClassT<Request>::GetInstance(), FailureClass::Of<Failure>());
    }
    // Null when the class has none on record.
    const FailureClass* FindFailureClass(const net::object::MetaClass* requestClass) const;
    // True when every request class with a handler has its failure class; else false with an ERROR line
    // naming each that has none. From then on a handler for a request class without one is refused.
    [[nodiscard]] bool CheckFailureClasses();

    // The failure answering this request: its class's failure class, the key set where that class has a
    // slot for it; DefaultFailureMessage for a class with none on record and for a generic request whose
    // parameter classes did not all arrive (the plain failure needs none).
    std::shared_ptr<net::object::Object> MakeFailure(const net::object::Object& request,
                                                     std::int32_t requestId, std::int32_t errorCode,
                                                     long long key = 0) const;

    // The entry for the message: under its class and parameter classes when it is a generic message whose
    // every slot is filled and that key is registered, else under its class alone; null when neither is.
    const Entry* Find(const net::object::Object& message) const;
    std::size_t GetCount() const { return m_entries.size(); }

private:
    // The message class, then the parameter classes.
    using Key = std::vector<const net::object::MetaClass*>;

    template <class T, class F>
    static MessageHandler Typed(F handler)
    {
        return
            [handler = std::move(handler)](
                Connection& connection,
                const std::shared_ptr<net::object::Object>& message) -> std::shared_ptr<net::object::Object>
        {
            // Found by exact class, so the cast holds; it is checked all the same rather than trusted.
            const auto* typed = dynamic_cast<const T*>(message.get());
            return typed != nullptr ? handler(connection, *typed) : nullptr;
        };
    }

    std::map<Key, Entry> m_entries;
    std::map<const net::object::MetaClass*, FailureClass> m_failureClasses;
    bool m_failureClassesChecked = false;
};

} // namespace nolva::devserver
