/*
 * Describes the search answer: the records are its one own property, and the id that ties it to
 * its request comes from ParameterResponseMessage.
 */
#include "client/core/message/SearchResponse.h"

namespace nolva::client::core::message
{

void SearchResponse::Describe(net::object::ClassDescription<SearchResponse>& description)
{
    description.DisplayName("SearchResponse")
        .Base<ParameterResponseMessage>()
        .WireName("kestrune.nolva.server.core.message.SearchResponse")
        .Property("m_modelCollection", &SearchResponse::m_modelCollection);
}

} // namespace nolva::client::core::message
