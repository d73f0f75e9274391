// The bytes that the out-of-order stores of several reliable-UDP connections share: a server channel's
// peers each take what they hold ahead of a gap from one budget and give it back as the gap fills or the
// connection ends, so that the server as a whole holds no more than the limit whatever its peers send.
// One thread: the processor's.
#pragma once

#include <cstddef>

namespace nolva::net::channel
{

class OutOfOrderBudget
{
public:
    explicit OutOfOrderBudget(std::size_t limitBytes) : m_limit(limitBytes) {}
    OutOfOrderBudget(const OutOfOrderBudget&) = delete;
    OutOfOrderBudget& operator=(const OutOfOrderBudget&) = delete;

    // False, and nothing taken, when the bytes would take the total past the limit.
    bool TryTake(std::size_t bytes)
    {
        if (bytes > m_limit - m_held)
        {
            return false;
        }
        m_held += bytes;
        return true;
    }
    // Bytes taken before, no more.
    void Give(std::size_t bytes) { m_held -= bytes; }

    std::size_t GetHeld() const { return m_held; }
    std::size_t GetLimit() const { return m_limit; }

private:
    const std::size_t m_limit;
    std::size_t m_held = 0;
};

} // namespace nolva::net::channel
