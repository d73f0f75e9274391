/*
 * Describes the set-by answer: its records sit in an ObjectVectorObject, not the ObjectListObject
 * of SearchResponse, so the two fields are not interchangeable.
 */
#include "client/core/message/SetByResponse.h"

namespace nolva::client::core::message
{

void SetByResponse::Describe(net::object::ClassDescription<SetByResponse>& description)
{
    description.DisplayName("SetByResponse")
        .Base<ParameterResponseMessage>()
        .WireName("kestrune.nolva.server.core.message.SetByResponse")
        .Property("m_models", &SetByResponse::m_models);
}

} // namespace nolva::client::core::message
