// Pumping a client and a server on the benchmark's one thread: passes until a condition holds, bounded in
// time so that a lost message ends the case instead of the program, or a fixed number of passes.
#pragma once

#include <chrono>

namespace nolva::bench
{

// False when `done` still fails after `giveUp`.
template <class Pass, class Done>
bool PumpUntil(Pass pass, Done done, std::chrono::steady_clock::duration giveUp)
{
    const auto end = std::chrono::steady_clock::now() + giveUp;
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
        {
            return false;
        }
        pass();
    }
    return true;
}

template <class Pass>
void PumpFor(Pass pass, int passes)
{
    for (int i = 0; i < passes; ++i)
    {
        pass();
    }
}

} // namespace nolva::bench
