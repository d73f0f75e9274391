// Names and sentences of the room error codes 5000 to 5011; appended to the global formatter list, once
// per process, by the room class registration.
#pragma once

#include "client/core/error/ErrorFormatter.h"

namespace nolva::client::room::error
{

class RoomErrorFormatter : public core::error::ErrorFormatter
{
public:
    // Null outside 5000..5011, so that the list asks the next formatter.
    const char* GetErrorCodeName(std::int32_t code) const override;
    // "Unknown error: " and the code outside 5000..5011.
    std::string GetErrorMessage(std::int32_t code) const override;
};

} // namespace nolva::client::room::error
