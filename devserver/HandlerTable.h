// The devserver's routing of arriving messages: one handler per message class, or per message class and
// parameter classes, so that a generic request whose parameter is a room can go to the room service while
// the same request with a record goes to the store. Each service registers its own handlers.
#pragma once

#include "net/object/MetaClass.h"
#include "net/object/MetaClassT.h"
#include "net/object/Object.h"

#include <cstddef>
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

// Single-threaded: registration and lookup on the server's thread. Handlers are found by exact class (a
// derived class has its own entry or none), never by a cast that the arriving bytes choose.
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

    // The same for a handler of the concrete class T.
    template <class T, class F>
    [[nodiscard]] bool Add(Access access, F handler)
    {
        return Add(net::object::MetaClassT<T>::GetInstance(), {}, access, Typed<T>(std::move(handler)));
    }
    template <class T, class F>
    [[nodiscard]] bool Add(const net::object::MetaClass* parameterClass, Access access, F handler)
    {
        return Add(net::object::MetaClassT<T>::GetInstance(), {parameterClass}, access,
                   Typed<T>(std::move(handler)));
    }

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
};

} // namespace nolva::devserver
