#include "client/node/error/NodeErrorFormatter.h"

#include "client/core/error/ErrorTable.h"

namespace nolva::client::node::error
{
namespace
{

constexpr core::error::ErrorTable<2> kTable{4000,
                                            {
                                                {"NodeErrorCode::NoNodesAvailable", "No nodes available"},
                                                {"NodeErrorCode::NodeAlreadyExists", "Node already exists"},
                                            }};

} // namespace

const char* NodeErrorFormatter::GetErrorCodeName(std::int32_t code) const { return kTable.GetName(code); }

std::string NodeErrorFormatter::GetErrorMessage(std::int32_t code) const { return kTable.GetMessage(code); }

} // namespace nolva::client::node::error
