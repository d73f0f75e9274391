/*
 * Collects log lines in memory while the object lives, with the level lowered to trace, so that
 * tests can search them by fragment.
 */
#include "support/LogCapture.h"

namespace nolva::test
{

// The level is read before the body sets trace, because the destructor puts this value back.
LogCapture::LogCapture() : m_previousLevel(net::logging::LogManager::GetInstance().GetDefaultLevel())
{
    auto& manager = net::logging::LogManager::GetInstance();
    manager.SetLogHandler(this, false);
    manager.SetLevel(net::logging::kTrace);
}

LogCapture::~LogCapture()
{
    auto& manager = net::logging::LogManager::GetInstance();
    manager.SetLevel(m_previousLevel);
    manager.SetLogHandler(new net::logging::ConsoleLogHandler(), true);
}

void LogCapture::Write(net::logging::LogLevel, const std::string& text) { m_lines.push_back(text); }

// Counts matching lines, not occurrences: a line holding the fragment twice adds one.
std::size_t LogCapture::Count(const std::string& fragment) const
{
    std::size_t n = 0;
    for (const auto& line : m_lines)
    {
        if (line.find(fragment) != std::string::npos)
        {
            ++n;
        }
    }
    return n;
}

} // namespace nolva::test
