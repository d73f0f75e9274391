// The logger "nolva.net.serialization" of the serialization manager and serializers.
#pragma once

#include "net/logging/Logger.h"

#include <memory>

namespace nolva::net::serialization
{

const std::shared_ptr<logging::Logger>& GetSerializationLogger();

} // namespace nolva::net::serialization
