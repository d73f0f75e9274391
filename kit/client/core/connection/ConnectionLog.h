// The logger of the reconnectable connection ("nolva.client.core.connection") and the way its lines name a
// message, shared by the channel and its inner listener.
#pragma once

#include "net/logging/LogManager.h"
#include "net/object/MetaClass.h"
#include "net/object/Object.h"

#include <memory>
#include <string>

namespace nolva::client::core::connection
{

inline const std::shared_ptr<net::logging::Logger>& ConnectionLogger()
{
    static const std::shared_ptr<net::logging::Logger>& logger =
        net::logging::LogManager::GetInstance().GetLogger("nolva.client.core.connection");
    return logger;
}

// The message's class name, or "null".
inline std::string MessageName(const std::shared_ptr<net::object::Object>& message)
{
    return message != nullptr ? message->GetMetaClass()->GetName() : std::string("null");
}

} // namespace nolva::client::core::connection
