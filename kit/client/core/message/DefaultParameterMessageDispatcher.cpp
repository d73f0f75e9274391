/*
 * Routes an incoming message to at most one handler, found in a hash map by a list of class ids.
 * The add methods build that key from the metaclasses they are given and store through Insert,
 * while Dispatch rebuilds it from the message itself, so both sides must keep the same order:
 * message class first, then parameter classes. Matching is exact, with no fallback to a base class
 * or to a shorter key.
 */
#include "client/core/message/DefaultParameterMessageDispatcher.h"

#include "client/core/message/ParameterMessage.h"
#include "net/logging/LogManager.h"
#include "net/logging/Logger.h"

namespace nolva::client::core::message
{
namespace
{

const std::shared_ptr<net::logging::Logger>& GetLogger()
{
    // Looked up once, on the first call; later calls return the same pointer by reference.
    static const std::shared_ptr<net::logging::Logger> logger =
        net::logging::LogManager::GetInstance().GetLogger("nolva.client.core.message");
    return logger;
}

} // namespace

std::size_t DefaultParameterMessageDispatcher::HandlerKeyHash::operator()(const HandlerKey& key) const
{
    // Starting from the length and mixing in the running seed makes the result depend on both the
    // number and the order of the ids. For the key {5}, the seed starts at 1, t is 0x9E3779BE, and
    // the result is 1 ^ (0x9E3779BE + 0x40) = 0x9E3779FF.
    std::uint64_t seed = key.size();
    for (const std::int32_t id : key)
    {
        // The sum wraps at 32 bits before it is widened, so a negative id is not sign-extended: id
        // -1 gives 0x9E3779B8.
        const std::uint64_t t = static_cast<std::uint32_t>(static_cast<std::uint32_t>(id) + 0x9E3779B9u);
        seed ^= t + (seed << 6) + (seed >> 2);
    }
    return static_cast<std::size_t>(seed);
}

void DefaultParameterMessageDispatcher::AddMessageHandler(const net::object::MetaClass* messageClass,
                                                          const MessageHandler& handler)
{
    if (messageClass != nullptr)
    {
        Insert({messageClass->GetClassId()}, handler, messageClass, nullptr);
    }
}

void DefaultParameterMessageDispatcher::AddMessageHandler(const net::object::MetaClass* messageClass,
                                                          const net::object::MetaClass* parameterClass,
                                                          const MessageHandler& handler)
{
    if (messageClass != nullptr && parameterClass != nullptr)
    {
        Insert({messageClass->GetClassId(), parameterClass->GetClassId()}, handler, messageClass,
               parameterClass);
    }
}

void DefaultParameterMessageDispatcher::Insert(HandlerKey key, const MessageHandler& handler,
                                               const net::object::MetaClass* messageClass,
                                               const net::object::MetaClass* parameterClass)
{
    // When the key is already present, try_emplace leaves the stored handler as it was, so the
    // replacement needs the assignment below.
    const auto [it, inserted] = m_handlers.try_emplace(std::move(key), handler);
    if (inserted)
    {
        return;
    }
    it->second = handler;
    if (parameterClass == nullptr)
    {
        NOLVA_LOG_DEBUG(GetLogger(),
                        "MessageDispatcher.AddMessageHandler: replace message handler for messageClass = "
                            << messageClass->GetName());
    }
    else
    {
        NOLVA_LOG_DEBUG(GetLogger(),
                        "MessageDispatcher.AddMessageHandler: replace message handler for messageClass = [ "
                            << messageClass->GetName() << ", " << parameterClass->GetName() << "]");
    }
}

void DefaultParameterMessageDispatcher::RemoveMessageHandler(const net::object::MetaClass* messageClass)
{
    if (messageClass != nullptr)
    {
        // Erases the one-id key only; handlers registered for this class together with a parameter
        // class stay. An unknown key is ignored.
        m_handlers.erase(HandlerKey{messageClass->GetClassId()});
    }
}

void DefaultParameterMessageDispatcher::RemoveMessageHandler(const net::object::MetaClass* messageClass,
                                                             const net::object::MetaClass* parameterClass)
{
    if (messageClass != nullptr && parameterClass != nullptr)
    {
        m_handlers.erase(HandlerKey{messageClass->GetClassId(), parameterClass->GetClassId()});
    }
}

MessageHandler
DefaultParameterMessageDispatcher::GetMessageHandler(const net::object::MetaClass* messageClass) const
{
    if (messageClass == nullptr)
    {
        return {};
    }
    // Finds only a handler registered without a parameter class.
    const auto it = m_handlers.find(HandlerKey{messageClass->GetClassId()});
    return it != m_handlers.end() ? it->second : MessageHandler{};
}

bool DefaultParameterMessageDispatcher::Dispatch(const std::shared_ptr<net::message::MessageChannel>& channel,
                                                 const std::shared_ptr<net::object::Object>& message)
{
    if (message == nullptr || message->GetMetaClass() == nullptr)
    {
        return false;
    }
    // A message of class 7 with the single parameter class 12 gets the key {7, 12}; a handler
    // registered under {7} alone does not receive it.
    HandlerKey key{message->GetMetaClass()->GetClassId()};
    if (const auto* generic = dynamic_cast<const ParameterMessage*>(message.get()))
    {
        for (const net::object::MetaClass* parameterClass : generic->m_parameterClasses)
        {
            // An empty slot names no class, so no registration can match it.
            if (parameterClass == nullptr)
            {
                return false;
            }
            key.push_back(parameterClass->GetClassId());
        }
    }
    const auto it = m_handlers.find(key);
    if (it == m_handlers.end())
    {
        return false;
    }
    // A copy, so that the handler may remove or replace its own entry while it runs.
    const MessageHandler handler = it->second;
    // Calling an empty std::function would throw, so an empty registered handler is skipped and
    // the message still counts as dispatched.
    if (handler)
    {
        handler(channel, message);
    }
    return true;
}

} // namespace nolva::client::core::message
