/*
 * Finds the handler of a message by a key made of its class followed by its parameter classes,
 * falling back to the class alone, and makes the failure that refuses a request. Handlers and
 * failure classes sit in two maps, and registration refuses a conflicting entry instead of
 * overwriting the first. CheckFailureClasses compares the two maps, and from then on Add holds
 * each new request handler to the same rule. A generic message with a null slot is treated as
 * having no usable parameter classes, both in routing and in refusing.
 */
#include "devserver/HandlerTable.h"

#include "client/core/message/DefaultFailureMessage.h"
#include "client/core/message/RequestMessage.h"
#include "devserver/DevServerLog.h"

#include <algorithm>
#include <string>

namespace nolva::devserver
{

namespace
{

// "CreateMessage [RoomModel]"
std::string KeyName(const std::vector<const net::object::MetaClass*>& key)
{
    // The key must not be empty. Its entries may be null, since Add also names the keys it refuses
    // for holding one.
    std::string name = key.front() != nullptr ? key.front()->GetName() : "(none)";
    if (key.size() > 1)
    {
        name += " [";
        for (std::size_t i = 1; i < key.size(); ++i)
        {
            name += (i > 1 ? ", " : "") + (key[i] != nullptr ? key[i]->GetName() : std::string("(none)"));
        }
        name += "]";
    }
    return name;
}

bool IsRequestClass(const net::object::MetaClass* messageClass)
{
    return messageClass->IsSubclassOf(
        net::object::MetaClassT<client::core::message::RequestMessage>::GetInstance());
}

} // namespace

bool HandlerTable::Add(const net::object::MetaClass* messageClass, Access access, MessageHandler handler)
{
    // The empty list makes a key of length one, the one Find falls back to.
    return Add(messageClass, {}, access, std::move(handler));
}

bool HandlerTable::Add(const net::object::MetaClass* messageClass,
                       const std::vector<const net::object::MetaClass*>& parameterClasses, Access access,
                       MessageHandler handler)
{
    Key key{messageClass};
    key.insert(key.end(), parameterClasses.begin(), parameterClasses.end());
    // The search covers the message class and every parameter class in one go. An empty handler is
    // refused here because calling it later would throw.
    if (!handler || std::find(key.begin(), key.end(), nullptr) != key.end())
    {
        NOLVA_LOG_ERROR(DevServerLogger(),
                        "handler for " << KeyName(key) << " refused: no class or no handler");
        return false;
    }
    // Before the check has run, a handler may come first and its failure class later. The
    // templated Add records the failure class first, so it passes here at any time.
    if (m_failureClassesChecked && IsRequestClass(messageClass) && FindFailureClass(messageClass) == nullptr)
    {
        NOLVA_LOG_ERROR(DevServerLogger(), "handler for " << KeyName(key) << " refused: no failure class");
        return false;
    }
    // On a taken key the map stays as it is, but the handler has already been moved into the
    // temporary Entry and is lost with it. The key is copied, not moved, because the message below
    // still names it.
    const auto [it, inserted] = m_entries.try_emplace(key, Entry{access, std::move(handler)});
    if (!inserted)
    {
        NOLVA_LOG_ERROR(DevServerLogger(),
                        "handler for " << KeyName(key) << " registered twice: refused, the first one stays");
    }
    return inserted;
}

bool HandlerTable::AddFailureClass(const net::object::MetaClass* requestClass, const FailureClass& failure)
{
    if (requestClass == nullptr || failure.metaClass == nullptr || failure.make == nullptr)
    {
        NOLVA_LOG_ERROR(DevServerLogger(),
                        "failure class for " << (requestClass != nullptr ? requestClass->GetName() : "(none)")
                                             << " refused: no class");
        return false;
    }
    const auto [it, inserted] = m_failureClasses.try_emplace(requestClass, failure);
    // Only the class is compared. Registering one request class for two parameter classes with the
    // same failure class therefore succeeds both times, the second call changing nothing.
    if (!inserted && it->second.metaClass != failure.metaClass)
    {
        NOLVA_LOG_ERROR(DevServerLogger(), "failure class " << failure.metaClass->GetName() << " for "
                                                            << requestClass->GetName() << " refused: it has "
                                                            << it->second.metaClass->GetName());
        return false;
    }
    return true;
}

const FailureClass* HandlerTable::FindFailureClass(const net::object::MetaClass* requestClass) const
{
    const auto found = m_failureClasses.find(requestClass);
    // No method removes a failure class, so the pointer stays good as long as the table does.
    return found != m_failureClasses.end() ? &found->second : nullptr;
}

bool HandlerTable::CheckFailureClasses()
{
    // Set whatever the outcome, so later handlers are held to the rule even when this check fails.
    m_failureClassesChecked = true;
    bool complete = true;
    // Vector keys sort by their first element, so {A}, {A, B} and {A, C} stand together. That
    // element is never null, as Add refuses such keys.
    const net::object::MetaClass* last = nullptr;
    for (const auto& [key, entry] : m_entries)
    {
        // The keys of one class are neighbours: each class is named once.
        if (key.front() != last && IsRequestClass(key.front()) && FindFailureClass(key.front()) == nullptr)
        {
            NOLVA_LOG_ERROR(DevServerLogger(), "request class " << key.front()->GetName()
                                                                << " has a handler but no failure class");
            complete = false;
        }
        last = key.front();
    }
    return complete;
}

std::shared_ptr<net::object::Object> HandlerTable::MakeFailure(const net::object::Object& request,
                                                               std::int32_t requestId, std::int32_t errorCode,
                                                               long long key) const
{
    const auto* generic = dynamic_cast<const client::core::message::ParameterMessage*>(&request);
    // A request that is not generic, or has no slots, counts as filled. With a null slot the
    // class's own failure is passed over, as its maker would copy the null into the answer.
    const bool slotsFilled = generic == nullptr ||
                             std::find(generic->m_parameterClasses.begin(), generic->m_parameterClasses.end(),
                                       nullptr) == generic->m_parameterClasses.end();
    const FailureClass* failureClass = slotsFilled ? FindFailureClass(request.GetMetaClass()) : nullptr;
    if (failureClass == nullptr)
    {
        // The key is dropped here: this failure is given only the request id and the code.
        return std::make_shared<client::core::message::DefaultFailureMessage>(requestId, errorCode);
    }
    std::shared_ptr<net::object::Object> failure = failureClass->make(request, requestId, errorCode);
    if (failureClass->setKey != nullptr)
    {
        failureClass->setKey(*failure, key);
    }
    return failure;
}

const HandlerTable::Entry* HandlerTable::Find(const net::object::Object& message) const
{
    const net::object::MetaClass* messageClass = message.GetMetaClass();
    if (messageClass == nullptr)
    {
        return nullptr;
    }
    if (const auto* generic = dynamic_cast<const client::core::message::ParameterMessage*>(&message);
        generic != nullptr && !generic->m_parameterClasses.empty() &&
        std::find(generic->m_parameterClasses.begin(), generic->m_parameterClasses.end(), nullptr) ==
            generic->m_parameterClasses.end())
    {
        // Built in the same order as in Add, so parameter classes [B, C] do not match a handler
        // registered for [C, B].
        Key key{messageClass};
        key.insert(key.end(), generic->m_parameterClasses.begin(), generic->m_parameterClasses.end());
        if (const auto found = m_entries.find(key); found != m_entries.end())
        {
            return &found->second;
        }
    }
    // Reached by plain messages, by generic ones with an empty or null slot list entry, and by
    // full ones without a registration of their own: [B, null] under class A looks up {A}.
    const auto found = m_entries.find(Key{messageClass});
    return found != m_entries.end() ? &found->second : nullptr;
}

} // namespace nolva::devserver
