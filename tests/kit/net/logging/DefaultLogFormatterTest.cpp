// The default line format, with a fixed clock and thread id, and the local time taken in UTC.
#include "net/logging/LogFormatter.h"

#include "net/logging/Logger.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace nolva::net::logging
{
namespace
{

// Compares the formatter's output with exact text: time, level, logger name, thread id, quoted
// message and an optional source place. Most tests pass their own clock and thread id functions to
// the constructor and build the line through the fixture's Line helper. The fixture holds TZ at
// UTC for its whole suite, because the printed time follows the process's zone. The two tests at
// the end stand outside the fixture and use the real clock or thread id, so they check bounds or a
// fragment and not a full line.
constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kTicksPerMs = 10'000;
// 2024-03-05 06:07:08 UTC.
constexpr std::int64_t kMarchFifth = 1'709'618'828;

// Ticks are 100 ns units counted from the Unix epoch. Ticks(kMarchFifth, 7) is 1,709,618,828 *
// 10,000,000 + 7 * 10,000 = 17,096,188,280,070,000.
std::int64_t Ticks(std::int64_t seconds, std::int64_t millis, std::int64_t extraTicks = 0)
{
    return seconds * kTicksPerSecond + millis * kTicksPerMs + extraTicks;
}

// TZ belongs to the process, so a test here that changes it must put UTC back before it ends.
class DefaultLogFormatterTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        const char* tz = std::getenv("TZ");
        // The value is copied because the setenv call that follows may invalidate the pointer from
        // getenv. An empty optional records that TZ was not set, which differs from set to an
        // empty string.
        s_savedTz = tz != nullptr ? std::optional<std::string>(tz) : std::nullopt;
        SetTz("UTC");
    }
    static void TearDownTestSuite()
    {
        if (s_savedTz)
        {
            SetTz(s_savedTz->c_str());
        }
        else
        {
            ::unsetenv("TZ");
            ::tzset();
        }
    }
    // The tzset call makes the C library take up the new TZ; localtime_r is not required to reread
    // the variable by itself.
    static void SetTz(const char* tz)
    {
        ::setenv("TZ", tz, 1);
        ::tzset();
    }

    // A line of the formatter at a fixed time and thread id.
    static std::string Line(std::int64_t ticks, std::uint64_t tid, LogLevel level, const std::string& message,
                            const char* file = nullptr, std::int32_t line = 0,
                            const std::string& loggerName = "nolva.net.io")
    {
        DefaultLogFormatter formatter([ticks] { return ticks; }, [tid] { return tid; });
        const auto logger = std::make_shared<Logger>(loggerName, kTrace);
        const LogRecord record{file, line, level, message, logger};
        return formatter.Format(record);
    }

    static inline std::optional<std::string> s_savedTz;
};

TEST_F(DefaultLogFormatterTest, WholeLine)
{
    EXPECT_EQ("2024-03-05 06:07:08,007 (INFO ) [nolva.net.io] tid=4242: \"hello\"\n",
              Line(Ticks(kMarchFifth, 7), 4242, kInfo, "hello"));
}

TEST_F(DefaultLogFormatterTest, LevelNames)
{
    struct Case
    {
        LogLevel level;
        const char* printed;
    };
    // Named levels are padded to five characters, as in "INFO ". Values outside the named range
    // print as "Level N" without padding, and the two INT32 extremes check the sign and the full
    // width.
    const Case cases[] = {
        {kTrace, "TRACE"},
        {kDebug, "DEBUG"},
        {kInfo, "INFO "},
        {kWarn, "WARN "},
        {kError, "ERROR"},
        {kFatal, "FATAL"},
        {6, "Level 6"},
        {-1, "Level -1"},
        {100, "Level 100"},
        {INT32_MIN, "Level -2147483648"},
        {INT32_MAX, "Level 2147483647"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(c.printed, LevelName(c.level));
        EXPECT_EQ(std::string("2024-03-05 06:07:08,000 (") + c.printed + ") [nolva.net.io] tid=1: \"m\"\n",
                  Line(Ticks(kMarchFifth, 0), 1, c.level, "m"));
    }
}

TEST_F(DefaultLogFormatterTest, TimeStamp)
{
    struct Case
    {
        const char* name;
        std::int64_t ticks;
        const char* expected;
    };
    // Ticks(kMarchFifth, 999, 9'999) is one tick short of the next second, so rounding would print
    // 06:07:09,000. 1,735,689,599 is the last second of 2024, and 253,402,300,800 is the first of
    // the year 10000.
    const Case cases[] = {
        {"seven ms with two leading zeros, March as 03", Ticks(kMarchFifth, 7), "2024-03-05 06:07:08,007"},
        {"zero ms", Ticks(kMarchFifth, 0), "2024-03-05 06:07:08,000"},
        {"two-digit ms", Ticks(kMarchFifth, 42), "2024-03-05 06:07:08,042"},
        {"sub-millisecond ticks are cut, not rounded", Ticks(kMarchFifth, 999, 9'999),
         "2024-03-05 06:07:08,999"},
        {"every field at its largest", Ticks(1'735'689'599, 999), "2024-12-31 23:59:59,999"},
        {"the epoch", 0, "1970-01-01 00:00:00,000"},
        {"a five-digit year in full", Ticks(253'402'300'800, 1), "10000-01-01 00:00:00,001"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::int64_t ticks = c.ticks;
        DefaultLogFormatter formatter([ticks] { return ticks; }, [] { return std::uint64_t{0}; });
        EXPECT_EQ(c.expected, formatter.FormatTime());
    }
}

// POSIX offsets count westward, so -2 lies east of UTC and 06:07:08 becomes 08:07:08.
TEST_F(DefaultLogFormatterTest, TimeStampIsLocalTime)
{
    // A zone two hours east of UTC, written as a POSIX rule so that it needs no time-zone files.
    SetTz("XST-2");
    DefaultLogFormatter formatter([] { return Ticks(kMarchFifth, 7); }, [] { return std::uint64_t{0}; });
    const std::string shifted = formatter.FormatTime();
    // UTC returns before the comparison, since the suite sets it only once and later tests depend
    // on it.
    SetTz("UTC");
    EXPECT_EQ("2024-03-05 08:07:08,007", shifted);
}

TEST_F(DefaultLogFormatterTest, SourcePlace)
{
    struct Case
    {
        const char* name;
        const char* file;
        std::int32_t line;
        const char* tail;
    };
    const Case cases[] = {
        {"file and line", "a", 12, "\"m\" at a(12)\n"},
        {"path", "kit/net/io/Decoder.cpp", 345, "\"m\" at kit/net/io/Decoder.cpp(345)\n"},
        {"negative line in signed decimal", "a", -3, "\"m\" at a(-3)\n"},
        {"line 0 with a file", "a", 0, "\"m\" at a(0)\n"},
        {"no file: the quote ends the line", nullptr, 0, "\"m\"\n"},
        {"no file ignores the line", nullptr, 12, "\"m\"\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(std::string("2024-03-05 06:07:08,000 (WARN ) [nolva.net.io] tid=9: ") + c.tail,
                  Line(Ticks(kMarchFifth, 0), 9, kWarn, "m", c.file, c.line));
    }
}

TEST_F(DefaultLogFormatterTest, MessageIsPrintedUnchanged)
{
    const std::string prefix = "2024-03-05 06:07:08,000 (ERROR) [nolva.net.io] tid=9: ";
    // Nothing is escaped, so a message with a newline spreads over several output lines. The last
    // entry gives its length, 10, because a string built from the bare literal would end at the
    // NUL after three characters.
    const std::string messages[] = {
        "say \"hi\"", "two\nlines",  "cr\r\nlf",
        "tab\there",  "back\\slash", "",
        "\"",         "caf\xc3\xa9", std::string("nul\0inside", 10),
    };
    for (const auto& m : messages)
    {
        SCOPED_TRACE(m);
        EXPECT_EQ(prefix + "\"" + m + "\"\n", Line(Ticks(kMarchFifth, 0), 9, kError, m));
    }
}

// The largest id shows that the number prints as unsigned; as a signed value it would be -1. An
// empty logger name keeps its brackets.
TEST_F(DefaultLogFormatterTest, LoggerNameAndThreadId)
{
    EXPECT_EQ("2024-03-05 06:07:08,000 (INFO ) [nolva.client.room] tid=18446744073709551615: \"m\"\n",
              Line(Ticks(kMarchFifth, 0), UINT64_MAX, kInfo, "m", nullptr, 0, "nolva.client.room"));
    EXPECT_EQ("2024-03-05 06:07:08,000 (INFO ) [] tid=0: \"m\"\n",
              Line(Ticks(kMarchFifth, 0), 0, kInfo, "m", nullptr, 0, ""));
}

TEST_F(DefaultLogFormatterTest, ReadsTheClockOncePerLine)
{
    int reads = 0;
    // Each call moves the clock on by a second, so a second read for the same line would show in
    // the count and could mix two times in one stamp.
    DefaultLogFormatter formatter([&reads] { return ++reads * kTicksPerSecond; },
                                  [] { return std::uint64_t{1}; });
    const auto logger = std::make_shared<Logger>("x", kTrace);
    const std::string message = "m";
    EXPECT_EQ("1970-01-01 00:00:01,000 (INFO ) [x] tid=1: \"m\"\n",
              formatter.Format(LogRecord{nullptr, 0, kInfo, message, logger}));
    EXPECT_EQ(1, reads);
}

TEST(DefaultLogFormatterSeamsTest, DefaultClockAndThreadId)
{
    // std::time drops the fraction of a second, so this lower bound cannot exceed a later precise
    // reading. For the upper bound, one of the two added seconds makes up for that same truncation
    // and the other is the slack.
    const std::int64_t before = static_cast<std::int64_t>(std::time(nullptr)) * kTicksPerSecond;
    const std::int64_t ticks = DefaultLogFormatter::SystemTicks();
    // std::time may read a coarse clock a few milliseconds behind the precise one: a second of slack.
    const std::int64_t after = (static_cast<std::int64_t>(std::time(nullptr)) + 2) * kTicksPerSecond;
    EXPECT_LE(before, ticks);
    EXPECT_LT(ticks, after);

    const auto self = static_cast<std::uint64_t>(::syscall(SYS_gettid));
    EXPECT_EQ(self, DefaultLogFormatter::CurrentThreadId());
    std::uint64_t other = 0;
    // The join comes before other is read, so the write has finished and there is no data race.
    std::thread([&other] { other = DefaultLogFormatter::CurrentThreadId(); }).join();
    EXPECT_NE(self, other);
    EXPECT_NE(0u, other);
}

TEST(DefaultLogFormatterSeamsTest, DefaultConstructedFormatterUsesTheCallingThread)
{
    DefaultLogFormatter formatter;
    const auto logger = std::make_shared<Logger>("x", kTrace);
    const std::string message = "m";
    const std::string line = formatter.Format(LogRecord{nullptr, 0, kInfo, message, logger});
    // The text around the number makes the match exact: without it, id 42 would also be found
    // inside 4242.
    const std::string tid = " tid=" + std::to_string(::syscall(SYS_gettid)) + ": ";
    EXPECT_NE(std::string::npos, line.find(tid)) << line;
}

} // namespace
} // namespace nolva::net::logging
