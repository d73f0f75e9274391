/*
 * Builds the slots for a generic message's type parameters and describes the class to the object
 * stream under its server-side name.
 */
#include "client/core/message/ParameterMessage.h"

#include <cstddef>

namespace nolva::client::core::message
{

// The sign is tested before the cast, since -1 turned into size_t would ask for a huge vector.
ParameterMessage::ParameterMessage(std::int32_t count)
    : m_parameterClasses(count > 0 ? static_cast<std::size_t>(count) : 0, nullptr)
{
}

// A null class still makes one slot, so the size is 1 either way.
ParameterMessage::ParameterMessage(const net::object::MetaClass* parameterClass)
    : m_parameterClasses{parameterClass}
{
}

void ParameterMessage::Describe(net::object::ClassDescription<ParameterMessage>& description)
{
    description.DisplayName("ParameterMessage")
        .Base<net::object::Object>()
        .WireName("kestrune.nolva.server.core.message.ParameterMessage")
        .Property("m_parameterClasses", &ParameterMessage::m_parameterClasses);
}

} // namespace nolva::client::core::message
