// libFuzzer target of the devserver's value extent finder: walks arbitrary bytes as a run of values, with
// the kit's core classes registered. An extent never ends past the bytes, does not depend on what follows
// the value, and a value cut short by one byte is refused.
#include "devserver/wire/ValueExtent.h"

#include "client/core/RegisterCoreClasses.h"
#include "net/logging/LogManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace nolva::fuzz
{
namespace
{

bool Setup()
{
    net::logging::LogManager::GetInstance().SetLevel(net::logging::kFatal + 1);
    client::core::RegisterCoreClasses();
    return true;
}

void WalkValues(const std::uint8_t* data, std::size_t size)
{
    std::size_t at = 0;
    // Each found value takes at least one byte, so the walk ends within size steps.
    while (at < size)
    {
        const devserver::ValueExtent extent = devserver::FindValueExtent(data, size, at);
        if (extent.end > size || (extent.ok && extent.end <= at))
        {
            std::abort();
        }
        if (!extent.ok)
        {
            return;
        }
        // The same value alone, in a buffer of exactly its bytes (the sanitizer sees any read past them),
        // and without its last byte.
        const std::vector<std::uint8_t> alone(data + at, data + extent.end);
        const devserver::ValueExtent again = devserver::FindValueExtent(alone.data(), alone.size(), 0);
        if (!again.ok || again.end != alone.size())
        {
            std::abort();
        }
        const std::vector<std::uint8_t> cut(alone.begin(), alone.end() - 1);
        if (devserver::FindValueExtent(cut.data(), cut.size(), 0).ok)
        {
            std::abort();
        }
        at = extent.end;
    }
}

} // namespace
} // namespace nolva::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool ready = nolva::fuzz::Setup();
    (void)ready;
    nolva::fuzz::WalkValues(data, size);
    return 0;
}
