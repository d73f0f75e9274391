/*
 * Describes the failed set answer: a failure message plus the primary key, which stays 0 until
 * assigned, as no constructor takes it.
 */
#include "client/core/message/SetFailedResponse.h"

namespace nolva::client::core::message
{

void SetFailedResponse::Describe(net::object::ClassDescription<SetFailedResponse>& description)
{
    description.DisplayName("SetFailedResponse")
        .Base<ParameterFailureMessage>()
        .WireName("kestrune.nolva.server.core.message.SetFailedResponse")
        .Property("m_primaryKey", &SetFailedResponse::m_primaryKey);
}

} // namespace nolva::client::core::message
