// The demo's replica part: two members of one room share a replica that one makes and the other, once it
// owns it, changes and deletes.
#pragma once

#include "devserver/DevServer.h"

#include <cstdint>
#include <memory>
#include <string>

namespace nolva::demo
{

// 0 when every step was answered as expected, 1 otherwise; prints each step.
int RunReplicaDemo(const std::shared_ptr<devserver::DevServer>& server, std::int32_t protocol,
                   const std::string& applicationId);

} // namespace nolva::demo
