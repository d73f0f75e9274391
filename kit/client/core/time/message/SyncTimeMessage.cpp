/*
 * Describes the clock request to the object model as a request message that adds no properties to
 * its base.
 */
#include "client/core/time/message/SyncTimeMessage.h"

namespace nolva::client::core::time::message
{

void SyncTimeMessage::Describe(net::object::ClassDescription<SyncTimeMessage>& description)
{
    description.DisplayName("SyncTimeMessage")
        .Base<core::message::DefaultRequestMessage>()
        .WireName("kestrune.nolva.server.core.time.message.SyncTimeMessage");
}

} // namespace nolva::client::core::time::message
