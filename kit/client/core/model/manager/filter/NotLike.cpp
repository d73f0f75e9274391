/*
 * Describes the negated pattern condition for the wire, with the same two properties as Like but
 * its own wire name.
 */
#include "client/core/model/manager/filter/NotLike.h"

namespace nolva::client::core::model::manager::filter
{

void NotLike::Describe(net::object::ClassDescription<NotLike>& description)
{
    description.DisplayName("NotLike").Base<Condition>().WireName(
        "kestrune.nolva.server.core.model.manager.filter.NotLike");
    DescribePattern(description);
}

} // namespace nolva::client::core::model::manager::filter
