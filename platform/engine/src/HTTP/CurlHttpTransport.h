// The module's default transport: one libcurl multi handle, driven without waiting at each collect.
#pragma once

#include <memory>

#include "nolva/platform/engine/HttpTransport.h"

namespace nolva::platform::engine {
std::unique_ptr<FHttpTransport> MakeCurlHttpTransport();
}
