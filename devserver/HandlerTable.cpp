#include "devserver/HandlerTable.h"

#include "client/core/message/ParameterMessage.h"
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

} // namespace

bool HandlerTable::Add(const net::object::MetaClass* messageClass, Access access, MessageHandler handler)
{
    return Add(messageClass, {}, access, std::move(handler));
}

bool HandlerTable::Add(const net::object::MetaClass* messageClass,
                       const std::vector<const net::object::MetaClass*>& parameterClasses, Access access,
                       MessageHandler handler)
{
    Key key{messageClass};
    key.insert(key.end(), parameterClasses.begin(), parameterClasses.end());
    if (!handler || std::find(key.begin(), key.end(), nullptr) != key.end())
    {
        NOLVA_LOG_ERROR(DevServerLogger(),
                        "handler for " << KeyName(key) << " refused: no class or no handler");
        return false;
    }
    const auto [it, inserted] = m_entries.try_emplace(key, Entry{access, std::move(handler)});
    if (!inserted)
    {
        NOLVA_LOG_ERROR(DevServerLogger(),
                        "handler for " << KeyName(key) << " registered twice: refused, the first one stays");
    }
    return inserted;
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
        Key key{messageClass};
        key.insert(key.end(), generic->m_parameterClasses.begin(), generic->m_parameterClasses.end());
        if (const auto found = m_entries.find(key); found != m_entries.end())
        {
            return &found->second;
        }
    }
    const auto found = m_entries.find(Key{messageClass});
    return found != m_entries.end() ? &found->second : nullptr;
}

} // namespace nolva::devserver
