/*
 * Describes the clock answer, adding the server time that SyncTimeClient compares with its local
 * clock in milliseconds to get the offset.
 */
#include "client/core/time/message/SyncTimeResponse.h"

namespace nolva::client::core::time::message
{

void SyncTimeResponse::Describe(net::object::ClassDescription<SyncTimeResponse>& description)
{
    description.DisplayName("SyncTimeResponse")
        .Base<core::message::DefaultResponseMessage>()
        .WireName("kestrune.nolva.server.core.time.message.SyncTimeResponse")
        .Property("m_time", &SyncTimeResponse::m_time);
}

} // namespace nolva::client::core::time::message
