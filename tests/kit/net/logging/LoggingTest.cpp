// Log calls through the process-wide manager: levels of new and existing loggers, filtering before any text
// is built, the handler's veto, and the line that reaches the handler.
#include "net/logging/Logger.h"

#include "LoggingTestSupport.h"
#include "net/logging/LogManager.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace nolva::net::logging::test
{
namespace
{

// Follows a log call from the macro to the handler: the logger's level and the handler's consent
// are tested first, then the text is built, formatted and written. SetUp puts a recording handler
// into the process-wide manager, so a test reads the outcome from its writes, and the evaluation
// counter shows whether the stream expression ran at all. Direct Log calls go round the macro's
// test to show that the manager filters on its own. The level and the handler are shared by the
// whole process, so the fixture base must put them back after each test.
class LoggingTest : public LogManagerFixture
{
protected:
    // The false keeps ownership with the fixture: m_handler is a member, so the manager must not
    // delete it. The base TearDown installs another handler before the members are destroyed, so
    // the manager is not left with a pointer to a dead one.
    void SetUp() override { Manager().SetLogHandler(&m_handler, false); }

    static LogManager& Manager() { return LogManager::GetInstance(); }

    // A text whose composition the test can see: counts how often the stream expression runs.
    std::string Expensive()
    {
        ++m_evaluations;
        return "expensive";
    }

    RecordingHandler m_handler;
    int m_evaluations = 0;
};

TEST_F(LoggingTest, FreshManagerGivesNewLoggersInfo)
{
    // A manager as a process starts with it.
    LogManager fresh;
    EXPECT_EQ(kInfo, fresh.GetDefaultLevel());
    EXPECT_EQ(kInfo, fresh.GetLogger("nolva.net.io")->GetLevel());
    // The casts check the concrete types, since the getters hand out only the interfaces.
    EXPECT_NE(nullptr, dynamic_cast<ConsoleLogHandler*>(fresh.GetLogHandler()));
    EXPECT_NE(nullptr, dynamic_cast<DefaultLogFormatter*>(fresh.GetLogFormatter()));

    // The process-wide one, at the level the fixture restores.
    EXPECT_EQ(kInfo, Manager().GetDefaultLevel());
    EXPECT_EQ(kInfo, Manager().GetLogger("nolva.net.io")->GetLevel());
}

TEST_F(LoggingTest, DebugDroppedInfoPrintedAtTheDefaultLevel)
{
    const std::shared_ptr<Logger> logger = Manager().GetLogger("nolva.net.io");
    NOLVA_LOG_DEBUG(logger, "debug text");
    EXPECT_TRUE(m_handler.writes.empty());
    NOLVA_LOG_INFO(logger, "info text");
    ASSERT_EQ(1u, m_handler.writes.size());
    EXPECT_EQ(kInfo, m_handler.writes[0].first);
    // The level is padded to five characters, hence the space after INFO, and the newline belongs
    // to the line. The thread id can be taken here because the macro logs on the calling thread.
    // regex_match must cover the whole text, so anything extra before or after it fails the test.
    const std::regex line(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3} \(INFO \) \[nolva\.net\.io\] tid=)" +
                          std::to_string(::syscall(SYS_gettid)) + R"(: "info text"\n)");
    EXPECT_TRUE(std::regex_match(m_handler.writes[0].second, line)) << m_handler.writes[0].second;
}

TEST_F(LoggingTest, GetLoggerKeepsOneLoggerPerName)
{
    std::shared_ptr<Logger>& first = Manager().GetLogger("test.same");
    std::shared_ptr<Logger>& second = Manager().GetLogger("test.same");
    // GetLogger returns a reference, so equal addresses mean one stored entry, which is more than
    // two pointers to the same logger.
    EXPECT_EQ(&first, &second);
    EXPECT_EQ("test.same", first->GetName());
    EXPECT_NE(first.get(), Manager().GetLogger("test.same.child").get());
}

TEST_F(LoggingTest, SetLevelChangesExistingAndLaterLoggers)
{
    const auto a = Manager().GetLogger("test.level.a");
    const auto b = Manager().GetLogger("test.level.b");
    const auto c = Manager().GetLogger("test.level.c");
    // The three loggers already exist at INFO, so the new level has to be carried to each of them
    // as well as kept as the default for later ones.
    Manager().SetLevel(kTrace);
    EXPECT_EQ(kTrace, a->GetLevel());
    EXPECT_EQ(kTrace, b->GetLevel());
    EXPECT_EQ(kTrace, c->GetLevel());
    EXPECT_EQ(kTrace, Manager().GetDefaultLevel());
    EXPECT_EQ(kTrace, Manager().GetLogger("test.level.later")->GetLevel());

    NOLVA_LOG_TRACE(a, "now visible");
    EXPECT_EQ(1u, m_handler.writes.size());
}

TEST_F(LoggingTest, LoggerCreatedAfterSetLevelTakesIt)
{
    Manager().SetLevel(kError);
    const auto logger = Manager().GetLogger("test.after.error");
    EXPECT_EQ(kError, logger->GetLevel());

    // The handler accepts WARN, the logger does not.
    EXPECT_FALSE(logger->IsEnabled(kWarn));
    NOLVA_LOG_WARN(logger, "dropped");
    const std::string text = "dropped";
    // The direct call does not pass through the macro's test, so an empty handler afterwards
    // proves that Log compares with the logger's level itself.
    Manager().Log(*logger, kWarn, LogRecord{nullptr, 0, kWarn, text, logger});
    EXPECT_TRUE(m_handler.writes.empty());
    NOLVA_LOG_ERROR(logger, "kept");
    EXPECT_EQ(1u, m_handler.writes.size());
}

TEST_F(LoggingTest, DisabledLevelBuildsNoText)
{
    const auto logger = Manager().GetLogger("test.lazy");
    // The stream expression must stay unevaluated until the level test has passed. If the logging
    // call became an ordinary function, its arguments would run first and the counter would be 1
    // here.
    NOLVA_LOG_DEBUG(logger, "value " << Expensive());
    EXPECT_EQ(0, m_evaluations);
    EXPECT_TRUE(m_handler.writes.empty());

    NOLVA_LOG_INFO(logger, "value " << Expensive());
    EXPECT_EQ(1, m_evaluations);
    ASSERT_EQ(1u, m_handler.writes.size());
}

TEST_F(LoggingTest, HandlerThatRefusesALevelGetsNothingAndNoTextIsBuilt)
{
    Manager().SetLevel(kTrace);
    // With the logger at TRACE its own level lets DEBUG through, so only the handler can refuse
    // it. The veto is per level and not a threshold: TRACE, the lower level, still gets through
    // below.
    m_handler.refused = {kDebug};
    const auto logger = Manager().GetLogger("test.veto");

    EXPECT_FALSE(logger->IsEnabled(kDebug));
    EXPECT_TRUE(logger->IsEnabled(kTrace));
    NOLVA_LOG_DEBUG(logger, "value " << Expensive());
    EXPECT_EQ(0, m_evaluations);
    // Even a direct Log call, which skips the caller's test, stops at the handler's veto.
    const std::string text = "direct";
    Manager().Log(*logger, kDebug, LogRecord{nullptr, 0, kDebug, text, logger});
    EXPECT_TRUE(m_handler.writes.empty());

    NOLVA_LOG_TRACE(logger, "value " << Expensive());
    EXPECT_EQ(1, m_evaluations);
    ASSERT_EQ(1u, m_handler.writes.size());
    EXPECT_EQ(kTrace, m_handler.writes[0].first);
}

TEST_F(LoggingTest, NoHandlerDropsEverythingSilently)
{
    const auto logger = Manager().GetLogger("test.nohandler");
    // Without a handler even FATAL counts as disabled, for a logger obtained beforehand too. The
    // fixture still owns m_handler, so its writes can be read after it has been replaced.
    Manager().SetLogHandler(nullptr, false);
    EXPECT_FALSE(logger->IsEnabled(kFatal));
    NOLVA_LOG_ERROR(logger, "value " << Expensive());
    EXPECT_EQ(0, m_evaluations);
    const std::string text = "direct";
    Manager().Log(*logger, kError, LogRecord{nullptr, 0, kError, text, logger});
    EXPECT_TRUE(m_handler.writes.empty());
}

TEST_F(LoggingTest, MessageIsComposedWithAStringStream)
{
    const auto logger = Manager().GetLogger("test.compose");
    const std::string name = "room \"A\"\nsecond line";
    // The number 4294967296 is 2 to the 32nd and would be lost in a 32-bit conversion. The quotes
    // and the line break inside name reach the output as they are, without escaping, so one
    // message may span two lines.
    NOLVA_LOG_WARN(logger, "id=" << 42 << " delta=" << -7 << " big=" << 4294967296LL << " name=" << name);
    ASSERT_EQ(1u, m_handler.writes.size());
    const std::string& line = m_handler.writes[0].second;
    const std::string tail = ": \"id=42 delta=-7 big=4294967296 name=room \"A\"\nsecond line\"\n";
    // Must hold before the substr below: with a shorter line the unsigned subtraction would wrap
    // and substr would throw.
    ASSERT_GE(line.size(), tail.size());
    EXPECT_EQ(tail, line.substr(line.size() - tail.size())) << line;
    EXPECT_NE(std::string::npos, line.find(" (WARN ) [test.compose] tid=")) << line;
}

TEST_F(LoggingTest, LogComparesWithTheLoggersLevelNotTheRecords)
{
    const auto logger = Manager().GetLogger("test.record.level");
    const std::string text = "m";
    // Passed at ERROR: it reaches the handler at ERROR, and the formatter prints the record's own level.
    Manager().Log(*logger, kError, LogRecord{nullptr, 0, kDebug, text, logger});
    ASSERT_EQ(1u, m_handler.writes.size());
    EXPECT_EQ(kError, m_handler.writes[0].first);
    EXPECT_NE(std::string::npos, m_handler.writes[0].second.find(" (DEBUG) ")) << m_handler.writes[0].second;
    // Passed at DEBUG: dropped, whatever the record says.
    Manager().Log(*logger, kDebug, LogRecord{nullptr, 0, kError, text, logger});
    EXPECT_EQ(1u, m_handler.writes.size());
}

TEST_F(LoggingTest, LogCallReleasesItsCopyOfTheLogger)
{
    const auto logger = Manager().GetLogger("test.refs");
    // Taken as a starting value because the manager holds references of its own. A call that kept
    // its record, and with it a logger pointer, would leave the count higher.
    const long before = logger.use_count();
    NOLVA_LOG_INFO(logger, "m");
    EXPECT_EQ(before, logger.use_count());
    EXPECT_EQ(1u, m_handler.writes.size());
}

TEST_F(LoggingTest, ConsoleHandlerWritesTheLineToStandardOutput)
{
    ConsoleLogHandler console;
    // The braced list deduces one element type only because levels are plain ints, so values
    // without a named level, such as -1 and 6, can be passed as well.
    for (LogLevel level : {kTrace, kFatal, -1, 6})
    {
        EXPECT_TRUE(console.IsEnabled(level)) << level;
    }
    ::testing::internal::CaptureStdout();
    console.Write(kInfo, "line one\n");
    // The explicit length of 10 keeps the zero byte and what follows it; a string built from the
    // bare literal would end after "two". The first line has 9 bytes, which gives the 19 expected
    // below.
    console.Write(kError, std::string("two\0bytes\n", 10));
    EXPECT_EQ(std::string("line one\ntwo\0bytes\n", 19), ::testing::internal::GetCapturedStdout());
}

TEST_F(LoggingTest, DefaultHandlerPrintsToStandardOutput)
{
    // The true hands the new handler to the manager, which has to delete it when the fixture
    // installs the next one.
    Manager().SetLogHandler(new ConsoleLogHandler(), true);
    const auto logger = Manager().GetLogger("test.console");
    ::testing::internal::CaptureStdout();
    NOLVA_LOG_INFO(logger, "to stdout");
    const std::string out = ::testing::internal::GetCapturedStdout();
    // Only fragments are compared, because the time and the thread id differ from run to run.
    EXPECT_NE(std::string::npos, out.find(" (INFO ) [test.console] tid=")) << out;
    EXPECT_NE(std::string::npos, out.find(": \"to stdout\"\n")) << out;
}

} // namespace
} // namespace nolva::net::logging::test
