/*
 * Builds the finished text line for one log record. Format takes the stamp from FormatTime, then
 * adds the level, logger name, thread id and quoted message, and the source place when the record
 * has one. Time and thread id come through the two callables the formatter holds, which the
 * default constructor binds to the system clock and the gettid call, so fixed callables give
 * repeatable lines.
 */
#include "net/logging/LogFormatter.h"
#include "net/logging/Logger.h"

#include <chrono>
#include <ctime>
#include <iomanip>
#include <sstream>
#include <sys/syscall.h>
#include <unistd.h>

namespace nolva::net::logging
{

DefaultLogFormatter::DefaultLogFormatter() : DefaultLogFormatter(&SystemTicks, &CurrentThreadId) {}

DefaultLogFormatter::DefaultLogFormatter(Clock clock, ThreadId threadId)
    : m_clock(std::move(clock)), m_threadId(std::move(threadId))
{
}

std::int64_t DefaultLogFormatter::SystemTicks()
{
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
    return std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::uint64_t DefaultLogFormatter::CurrentThreadId()
{
    return static_cast<std::uint64_t>(::syscall(SYS_gettid));
}

std::string DefaultLogFormatter::FormatTime() const
{
    const std::int64_t ticks = m_clock();
    const std::int64_t seconds = ticks / 10'000'000;
    // Whole milliseconds less those of the whole seconds: 15,000,000 ticks are 1 second, and 1,500
    // - 1,000 leaves 500.
    const std::int64_t millis = ticks / 10'000 - seconds * 1'000;
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    std::ostringstream out;
    if (::localtime_r(&t, &tm) == nullptr)
    {
        // No calendar time: the raw seconds still order the lines.
        out << seconds << ',' << std::setfill('0') << std::setw(3) << millis;
        return out.str();
    }
    // setw holds for the next value only while setfill stays, so only the width is repeated.
    out << (tm.tm_year + 1900) << '-' << std::setfill('0') << std::setw(2) << (tm.tm_mon + 1) << '-'
        << std::setw(2) << tm.tm_mday << ' ' << std::setw(2) << tm.tm_hour << ':' << std::setw(2) << tm.tm_min
        << ':' << std::setw(2) << tm.tm_sec << ',' << std::setw(3) << millis;
    return out.str();
}

std::string DefaultLogFormatter::Format(const LogRecord& record)
{
    std::ostringstream out;
    out << FormatTime() << " (" << LevelName(record.level) << ")"
        << " [" << (record.logger ? record.logger->GetName() : std::string()) << "]"
        << " tid=" << m_threadId() << ": \"" << record.message << '"';
    if (record.file != nullptr)
    {
        out << " at " << record.file << '(' << record.line << ')';
    }
    // The line end is part of the text, since ConsoleLogHandler adds none.
    out << '\n';
    return out.str();
}

} // namespace nolva::net::logging
