// An operation that could never succeed (its configuration is wrong): its one step reports the code to its
// failure callback, so the channel fails at the next Process through its usual path.
#pragma once

#include "net/channel/SocketErrors.h"
#include "net/channel/SocketLog.h"
#include "net/channel/SocketOperation.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace nolva::net::channel
{

class FailedOperation final : public SocketOperation
{
public:
    using Failure = std::function<void(std::int32_t)>;

    FailedOperation(Failure failure, std::int32_t code) : m_failure(std::move(failure)), m_code(code) {}

    bool TryStep() override
    {
        if (m_failure)
        {
            m_failure(m_code);
        }
        return true;
    }

private:
    Failure m_failure;
    std::int32_t m_code;
};

// The refusal of settings that can make no channel (their Validate gave the reason): a WARN with the reason
// and the code, and the operation that fails with it at the next Process.
inline std::unique_ptr<FailedOperation> RefuseSettings(const std::string& reason,
                                                       FailedOperation::Failure failure, std::int32_t code)
{
    NOLVA_LOG_WARN(ChannelLogger(), "channel settings refused: " << reason << "; failing with "
                                                                 << DescribeTransportError(code));
    return std::make_unique<FailedOperation>(std::move(failure), code);
}

} // namespace nolva::net::channel
