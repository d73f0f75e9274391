/*
 * Describes the set answer: the primary key is its one own property and stays 0 until assigned, as
 * no constructor takes it.
 */
#include "client/core/message/SetResponse.h"

namespace nolva::client::core::message
{

void SetResponse::Describe(net::object::ClassDescription<SetResponse>& description)
{
    description.DisplayName("SetResponse")
        .Base<ParameterResponseMessage>()
        .WireName("kestrune.nolva.server.core.message.SetResponse")
        .Property("m_primaryKey", &SetResponse::m_primaryKey);
}

} // namespace nolva::client::core::message
