// The logger of the in-game connections, room contexts and routing ("nolva.client.ingame.network").
#pragma once

#include "net/logging/LogManager.h"

#include <memory>

namespace nolva::client::ingame::network
{

inline const std::shared_ptr<net::logging::Logger>& NetworkLogger()
{
    static const std::shared_ptr<net::logging::Logger>& logger =
        net::logging::LogManager::GetInstance().GetLogger("nolva.client.ingame.network");
    return logger;
}

} // namespace nolva::client::ingame::network
