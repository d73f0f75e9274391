// A log handler for tests: installs itself on construction, restores the console handler after.
#pragma once

#include "net/logging/LogManager.h"

#include <string>
#include <vector>

namespace nolva::test
{

class LogCapture : public net::logging::LogHandler
{
public:
    LogCapture();
    ~LogCapture() override;

    void Write(net::logging::LogLevel level, const std::string& text) override;

    // Lines whose text contains the fragment.
    std::size_t Count(const std::string& fragment) const;
    bool Contains(const std::string& fragment) const { return Count(fragment) > 0; }
    const std::vector<std::string>& Lines() const { return m_lines; }
    void Clear() { m_lines.clear(); }

private:
    std::vector<std::string> m_lines;
    net::logging::LogLevel m_previousLevel;
};

} // namespace nolva::test
