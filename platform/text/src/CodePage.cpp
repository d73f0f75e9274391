// The process-wide system code page.
#include "nolva/platform/text/CodePage.h"

#include "nolva/platform/text/Error.h"

#include <atomic>

namespace nolva::platform::text
{

namespace
{
// Relaxed access is enough: the number stands alone, and no other data is published through it.
std::atomic<CodePage> g_systemCodePage{kCpWindows1252};
} // namespace

bool IsValidCodePage(CodePage codePage) { return codePage == kCpWindows1252 || codePage == kCpUtf8; }

CodePage GetSystemCodePage() { return g_systemCodePage.load(std::memory_order_relaxed); }

bool SetSystemCodePage(CodePage codePage)
{
    // Refuses kCpAcp as well, which would otherwise make the system code page refer to itself.
    if (!IsValidCodePage(codePage))
    {
        SetLastError(error::kInvalidParameter);
        return false;
    }
    g_systemCodePage.store(codePage, std::memory_order_relaxed);
    return true;
}

void ForceSystemCodePageForTesting(CodePage codePage)
{
    // The conversions check the page again after resolving kCpAcp, and that is where a forced
    // unknown number fails.
    g_systemCodePage.store(codePage, std::memory_order_relaxed);
}

} // namespace nolva::platform::text
