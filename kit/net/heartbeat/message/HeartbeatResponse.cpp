/*
 * Describes the class to the object system by display name, base and wire name alone, adding no
 * property of its own.
 */
#include "net/heartbeat/message/HeartbeatResponse.h"

namespace nolva::net::heartbeat::message
{

HeartbeatResponse::~HeartbeatResponse() = default;

void HeartbeatResponse::Describe(object::ClassDescription<HeartbeatResponse>& description)
{
    description.DisplayName("HeartbeatResponse")
        .Base<object::Object>()
        .WireName("kestrune.nolva.net.heartbeat.message.HeartbeatResponse");
}

} // namespace nolva::net::heartbeat::message
