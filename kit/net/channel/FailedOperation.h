// An operation that could never succeed (its configuration is wrong): its one step reports the code to its
// failure callback, so the channel fails at the next Process through its usual path.
#pragma once

#include "net/channel/SocketOperation.h"

#include <cstdint>
#include <functional>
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

} // namespace nolva::net::channel
