// The development server's logger, "nolva.devserver". Nothing secret is ever written to it: no
// application id, token, session id or password, session token or nonce.
#pragma once

#include "net/logging/Logger.h"

#include <memory>

namespace nolva::devserver
{

const std::shared_ptr<net::logging::Logger>& DevServerLogger();

} // namespace nolva::devserver
