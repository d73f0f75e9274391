// Names and sentences of the node error codes 4000 and 4001; appended to the global formatter list, once
// per process, by the node class registration.
#pragma once

#include "client/core/error/ErrorFormatter.h"

namespace nolva::client::node::error
{

class NodeErrorFormatter : public core::error::ErrorFormatter
{
public:
    // Null outside 4000..4001, so that the list asks the next formatter.
    const char* GetErrorCodeName(std::int32_t code) const override;
    // "Unknown error: " and the code outside 4000..4001.
    std::string GetErrorMessage(std::int32_t code) const override;
};

} // namespace nolva::client::node::error
