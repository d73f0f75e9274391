// The manager's ownership of its handler and formatter, and the order of the steps of Log, on managers of
// the test's own (not the process-wide one), so that a formatter can be observed.
#include "net/logging/LogManager.h"

#include "LoggingTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nolva::net::logging::test
{
namespace
{

// Checks who deletes the handler and formatter given to a LogManager, and which steps a record
// passes on its way to the handler. The ownership tests share an events list in which the test
// doubles note their destruction, so both the fact and the order can be compared. The Log tests
// lend the manager a counting formatter and a recording handler and read their counters. A record
// passes the logger's level, then the handler's own check, then formatting, then the write;
// without a formatter it is dropped before the handler is asked.
TEST(LogManagerOwnershipTest, SameOwnedHandlerTwiceIsNotDeleted)
{
    std::vector<std::string> events;
    LogManager manager;
    auto* handler = new RecordingHandler(&events);
    manager.SetLogHandler(handler, true);
    manager.SetLogHandler(handler, true);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(handler, manager.GetLogHandler());
    // Still alive and in use.
    const auto logger = manager.GetLogger("x");
    const std::string text = "m";
    manager.Log(*logger, kInfo, LogRecord{nullptr, 0, kInfo, text, logger});
    EXPECT_EQ(1u, handler->writes.size());
}

TEST(LogManagerOwnershipTest, ReplacingAnOwnedHandlerDeletesIt)
{
    // Declared before the manager so that it outlives it: the manager's destructor deletes the
    // second handler, which still writes its event here.
    std::vector<std::string> events;
    LogManager manager;
    manager.SetLogHandler(new RecordingHandler(&events, "first"), true);
    manager.SetLogHandler(new RecordingHandler(&events, "second"), true);
    EXPECT_EQ(std::vector<std::string>{"first destroyed"}, events);
    // Setting null also releases the owned handler at once, without waiting for the manager to be
    // destroyed.
    manager.SetLogHandler(nullptr, false);
    EXPECT_EQ((std::vector<std::string>{"first destroyed", "second destroyed"}), events);
    EXPECT_EQ(nullptr, manager.GetLogHandler());
}

// Ownership goes with each handler set, not with the manager: the borrowed one survives being
// replaced, while the owned one that took its place is deleted when replaced.
TEST(LogManagerOwnershipTest, HandlerSetWithoutOwnershipIsNeverDeleted)
{
    std::vector<std::string> events;
    RecordingHandler handler(&events, "borrowed");
    {
        LogManager manager;
        manager.SetLogHandler(&handler, false);
        manager.SetLogHandler(&handler, false);
        manager.SetLogHandler(new RecordingHandler(&events, "owned"), true);
        EXPECT_TRUE(events.empty());
        manager.SetLogHandler(&handler, false);
        EXPECT_EQ(std::vector<std::string>{"owned destroyed"}, events);
    }
    // The manager has gone and left the borrowed handler alone.
    EXPECT_EQ(std::vector<std::string>{"owned destroyed"}, events);
}

TEST(LogManagerOwnershipTest, DestructionDeletesOwnedHandlerThenOwnedFormatter)
{
    std::vector<std::string> events;
    {
        LogManager manager(new CountingFormatter(&events), true);
        manager.SetLogHandler(new RecordingHandler(&events), true);
    }
    EXPECT_EQ((std::vector<std::string>{"handler destroyed", "formatter destroyed"}), events);
}

// The formatter lives on the stack, so a delete by the manager would be undefined behaviour.
TEST(LogManagerOwnershipTest, DestructionLeavesBorrowedFormatter)
{
    std::vector<std::string> events;
    CountingFormatter formatter(&events);
    {
        LogManager manager(&formatter, false);
    }
    EXPECT_TRUE(events.empty());
}

class LogManagerLogTest : public ::testing::Test
{
protected:
    LogManagerLogTest() : m_manager(&m_formatter, false)
    {
        m_manager.SetLogHandler(&m_handler, false);
        // The lowest named level lets the tests' records past the logger, leaving the handler's
        // answer to decide; a test about the logger's level raises it again.
        m_manager.SetLevel(kTrace);
    }

    void Log(LogLevel level, const std::string& text)
    {
        const auto& logger = m_manager.GetLogger("test.log");
        m_manager.Log(*logger, level, LogRecord{nullptr, 0, level, text, logger});
    }

    // The order of these members matters: the manager keeps pointers to the other two, so it is
    // declared last and destroyed first.
    CountingFormatter m_formatter;
    RecordingHandler m_handler;
    LogManager m_manager;
};

TEST_F(LogManagerLogTest, RefusedLevelIsNeverFormatted)
{
    m_handler.refused = {kDebug, kError};
    Log(kDebug, "refused");
    Log(kError, "refused");
    EXPECT_EQ(0, m_formatter.formatCalls);
    EXPECT_TRUE(m_handler.writes.empty());
    // Both calls got as far as the handler's check, so its refusal, not the logger's level, is
    // what prevented formatting.
    EXPECT_EQ(2, m_handler.isEnabledCalls);

    Log(kInfo, "accepted");
    EXPECT_EQ(1, m_formatter.formatCalls);
    ASSERT_EQ(1u, m_handler.writes.size());
    EXPECT_EQ(kInfo, m_handler.writes[0].first);
    EXPECT_EQ("2:accepted\n", m_handler.writes[0].second); // the formatter's line, as it made it
}

// With the level at kWarn, kInfo stops before the handler is asked, and kWarn itself passes, so
// the limit is inclusive.
TEST_F(LogManagerLogTest, LevelBelowTheLoggerIsNeitherAskedNorFormatted)
{
    m_manager.SetLevel(kWarn);
    Log(kInfo, "below");
    EXPECT_EQ(0, m_handler.isEnabledCalls);
    EXPECT_EQ(0, m_formatter.formatCalls);
    Log(kWarn, "at");
    EXPECT_EQ(1, m_handler.isEnabledCalls);
    EXPECT_EQ(1, m_formatter.formatCalls);
    EXPECT_EQ(1u, m_handler.writes.size());
}

TEST_F(LogManagerLogTest, NoFormatterDropsTheRecord)
{
    LogManager manager(nullptr, false);
    manager.SetLogHandler(&m_handler, false);
    const auto& logger = manager.GetLogger("x");
    const std::string text = "m";
    // The highest named level is used so that a level check is an unlikely cause of the drop.
    manager.Log(*logger, kFatal, LogRecord{nullptr, 0, kFatal, text, logger});
    EXPECT_TRUE(m_handler.writes.empty());
    EXPECT_EQ(0, m_handler.isEnabledCalls);
}

// Levels above kFatal have no name but are still delivered, and the handler receives the number
// unchanged, as 1000 shows.
TEST_F(LogManagerLogTest, EveryLevelValueReachesAnAcceptingHandler)
{
    for (LogLevel level : {kTrace, kDebug, kInfo, kWarn, kError, kFatal, 6, 1000})
    {
        Log(level, "m");
    }
    EXPECT_EQ(8, m_formatter.formatCalls);
    ASSERT_EQ(8u, m_handler.writes.size());
    EXPECT_EQ(1000, m_handler.writes.back().first);
}

} // namespace
} // namespace nolva::net::logging::test
