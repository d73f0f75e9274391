// The logger of the HTTP session login ("nolva.client.ingame.auth").
#pragma once

#include "net/logging/LogManager.h"

#include <memory>

namespace nolva::client::ingame::auth
{

inline const std::shared_ptr<net::logging::Logger>& AuthLogger()
{
    static const std::shared_ptr<net::logging::Logger>& logger =
        net::logging::LogManager::GetInstance().GetLogger("nolva.client.ingame.auth");
    return logger;
}

} // namespace nolva::client::ingame::auth
