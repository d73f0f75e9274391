// Names and sentences of the replica error codes 6000 to 6006; appended to the global formatter list, once
// per process, by the replica class registration.
#pragma once

#include "client/core/error/ErrorFormatter.h"

namespace nolva::client::replica::error
{

class ReplicaErrorFormatter : public core::error::ErrorFormatter
{
public:
    // Null outside 6000..6006, so that the list asks the next formatter.
    const char* GetErrorCodeName(std::int32_t code) const override;
    // "Unknown error: " and the code outside 6000..6006.
    std::string GetErrorMessage(std::int32_t code) const override;
};

} // namespace nolva::client::replica::error
