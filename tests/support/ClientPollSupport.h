// Pumps a client facade from the passes of an end-to-end test for as long as the test keeps it, so that a
// test or a callback that lets go of its client also ends its polling.
#pragma once

#include "client/ingame/network/NolvaClient.h"

#include <functional>
#include <memory>

namespace nolva::e2e::test
{

// With `enabled`, only while *enabled is true (a test that runs one Poll itself).
inline std::function<void()>
PollWhileKept(const std::shared_ptr<client::ingame::network::NolvaClient>& client,
              const bool* enabled = nullptr)
{
    return [weak = std::weak_ptr<client::ingame::network::NolvaClient>(client), enabled]
    {
        const auto kept = weak.lock();
        if (kept != nullptr && (enabled == nullptr || *enabled))
        {
            kept->Poll();
        }
    };
}

} // namespace nolva::e2e::test
