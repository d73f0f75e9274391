/*
 * Checks that UELogHandler turns down records at each level, so that log statements build no text,
 * and that a direct Write raises the engine's fatal error for fatal lines only. The first test
 * installs a counting subclass in the process-wide LogManager, which deletes it at the next
 * installation; a guard puts a console handler back at the end. The second test calls Write on a
 * local handler and reads what the engine log captured.
 */
#include "UELogHandler.h"

#include <gtest/gtest.h>

#include "net/logging/LogManager.h"
#include "net/logging/Logger.h"
#include "platform/engine/EngineTestSupport.h"

namespace
{

using nolva::net::logging::LogManager;

class FCountingHandler final : public UELogHandler
{
public:
    // The counter must outlive a handler that is given one; with null the deletion is not counted.
    explicit FCountingHandler(int* InDeleted = nullptr) : Deleted(InDeleted) {}
    ~FCountingHandler() override
    {
        if (Deleted != nullptr)
            ++*Deleted;
    }
    void Write(nolva::net::logging::LogLevel Level, const std::string& Text) override
    {
        ++Writes;
        UELogHandler::Write(Level, Text);
    }
    int Writes = 0;
    int* Deleted;
};

struct FRestoreConsole
{
    ~FRestoreConsole()
    {
        LogManager::GetInstance().SetLogHandler(new nolva::net::logging::ConsoleLogHandler, true);
    }
};

TEST(UELogHandlerTest, AcceptsNoRecordSoNoTextIsBuilt)
{
    // Declared first, so destroyed last: the handler still installed then is deleted after Deleted
    // is gone, which is why the second one gets no counter.
    const FRestoreConsole Restore;
    LogManager& Logs = LogManager::GetInstance();
    int Deleted = 0;
    auto* Handler = new FCountingHandler(&Deleted);
    Logs.SetLogHandler(Handler, true);
    // The lowest level lets everything through, so only the handler can be what turns a record
    // down.
    Logs.SetLevel(nolva::net::logging::kTrace);
    const auto& Logger = Logs.GetLogger("nolva.test.plugin");
    int Built = 0;
    auto Text = [&Built]
    {
        ++Built;
        return "text";
    };
    for (nolva::net::logging::LogLevel Level = nolva::net::logging::kTrace;
         Level <= nolva::net::logging::kFatal; ++Level)
    {
        SCOPED_TRACE(Level);
        EXPECT_FALSE(Handler->IsEnabled(Level));
        EXPECT_FALSE(Logger->IsEnabled(Level));
        // Text() is an argument of the macro, so Built rises only if the macro evaluates it.
        NOLVA_LOG(Logger, Level, Text());
    }
    EXPECT_EQ(Built, 0);
    EXPECT_EQ(Handler->Writes, 0);

    // A second installation deletes the first instance.
    Logs.SetLogHandler(new FCountingHandler, true);
    EXPECT_EQ(Deleted, 1);
}

TEST(UELogHandlerTest, WriteRaisesTheFatalErrorForFatalLinesOnly)
{
    UELogHandler Handler;
    nolva::platform::engine::FLogCapture Log;
    for (nolva::net::logging::LogLevel Level = nolva::net::logging::kTrace;
         Level < nolva::net::logging::kFatal; ++Level)
        Handler.Write(Level, "not fatal");
    EXPECT_EQ(Log.GetLines().Num(), 0);
    // C3 A9 is one character in UTF-8, so this also shows that text beyond ASCII arrives whole.
    EXPECT_ENGINE_FATAL(Handler.Write(nolva::net::logging::kFatal, "2026 (FATAL) [nolva.x]: \"caf\xC3\xA9\""),
                        "2026 (FATAL) [nolva.x]: \"caf\xC3\xA9\"");
    nolva::platform::engine::FScopedFatalErrorsThrow Throw;
    try
    {
        Handler.Write(nolva::net::logging::kFatal, "100% done");
    }
    catch (const nolva::platform::engine::FFatalError& Error)
    {
        EXPECT_STREQ(Error.what(), "100% done"); // the text is the argument, not the format
    }
    ASSERT_EQ(Log.GetLines().Num(), 1);
    // The expected text holds a line number of UELogHandler.cpp, so moving the logging call there
    // means changing it here.
    EXPECT_TRUE(Log.GetLines()[0].Text.Contains(FString(u"UELogHandler.cpp] [Line: 80]")));
}

} // namespace
