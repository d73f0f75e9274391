// The answer to a clock-synchronisation request: the server's clock when it answered, in milliseconds
// since 1970-01-01 00:00 UTC.
#pragma once

#include "client/core/message/DefaultResponseMessage.h"

namespace nolva::client::core::time::message
{

class SyncTimeResponse : public core::message::DefaultResponseMessage
{
    NOLVA_OBJECT(SyncTimeResponse)

public:
    SyncTimeResponse() = default;

    long long m_time = 0;
};

} // namespace nolva::client::core::time::message
