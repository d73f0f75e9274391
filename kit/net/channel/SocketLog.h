// The logger of the channel layer ("nolva.net.channel"), shared by its files.
#pragma once

#include "net/logging/LogManager.h"

namespace nolva::net::channel
{

inline const std::shared_ptr<logging::Logger>& ChannelLogger()
{
    static const std::shared_ptr<logging::Logger>& logger =
        logging::LogManager::GetInstance().GetLogger("nolva.net.channel");
    return logger;
}

} // namespace nolva::net::channel
