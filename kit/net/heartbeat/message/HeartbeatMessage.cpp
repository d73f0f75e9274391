/*
 * Describes a message that adds no properties of its own; its wire name is a literal, so renaming
 * the class leaves it unchanged.
 */
#include "net/heartbeat/message/HeartbeatMessage.h"

namespace nolva::net::heartbeat::message
{

HeartbeatMessage::~HeartbeatMessage() = default;

void HeartbeatMessage::Describe(object::ClassDescription<HeartbeatMessage>& description)
{
    description.DisplayName("HeartbeatMessage")
        .Base<object::Object>()
        .WireName("kestrune.nolva.net.heartbeat.message.HeartbeatMessage");
}

} // namespace nolva::net::heartbeat::message
