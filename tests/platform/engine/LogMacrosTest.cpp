/*
 * Checks printf-style formatting, category filtering and the fatal and ensure macros, by comparing
 * formatted strings and by reading back captured log lines. A test that looks at lines opens an
 * FLogCapture before it logs. Fatal errors become exceptions while a throw scope lives; the death
 * test has none and lets the default handler end the process. The log category is shared by the
 * tests, so the one that changes its level sets it back.
 */
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "Logging/LogMacros.h"
#include "Misc/AssertionMacros.h"

// Log is the starting level, so Verbose lines are dropped at run time; All keeps every level
// compiled in.
DEFINE_LOG_CATEGORY_STATIC(LogEngineTest, Log, All);

namespace {

using nolva::platform::engine::FLogCapture;

TEST(LogMacrosTest, FormatterTable) {
  const FString Name(u"N\u00e9");
  struct Case {
    const char* Name;
    FString Actual;
    const TCHAR* Expected;
  };
  // A specifier that does not fit its argument turns the whole result into <bad format>, where C's
  // printf would be undefined. The match is strict: %d takes int8(-3), which promotes to int, but
  // neither 1LL nor true. As a float 2.345 lies slightly above its decimal value, so %.2f gives
  // 2.35.
  const Case Cases[] = {
      {"string and int", FString::Printf(u"%s=%d", *Name, 42), u"N\u00e9=42"},
      {"i u x", FString::Printf(u"%i %u %x", -1, 4000000000u, 255u), u"-1 4000000000 ff"},
      {"64-bit", FString::Printf(u"%lld %llu", -9000000000LL, 18000000000000000000ULL),
       u"-9000000000 18000000000000000000"},
      {"floats", FString::Printf(u"%f %.2f %g", 1.5, 2.345f, 0.25), u"1.500000 2.35 0.25"},
      {"char and percent", FString::Printf(u"%c%%", TCHAR(u'\u00e9')), u"\u00e9%"},
      {"width", FString::Printf(u"[%5s][%-3d][%03d]", u"ab", 7, 7), u"[   ab][7  ][007]"},
      {"small ints promote", FString::Printf(u"%d %u", int8(-3), uint8(200)), u"-3 200"},
      {"string for int", FString::Printf(u"%d", u"x"), u"<bad format>"},
      {"int for string", FString::Printf(u"%s", 5), u"<bad format>"},
      {"64-bit for %d", FString::Printf(u"%d", 1LL), u"<bad format>"},
      {"float for %d", FString::Printf(u"%d", 1.0), u"<bad format>"},
      {"too few arguments", FString::Printf(u"%d %d", 1), u"<bad format>"},
      {"too many arguments", FString::Printf(u"%d", 1, 2), u"<bad format>"},
      {"unknown specifier", FString::Printf(u"%q", 1), u"<bad format>"},
      {"bool is not a number", FString::Printf(u"%d", true), u"<bad format>"},
      {"dangling percent", FString::Printf(u"50%"), u"<bad format>"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_TRUE(C.Actual.Equals(FString(C.Expected), ESearchCase::CaseSensitive));
  }
}

TEST(LogMacrosTest, CategoriesFilterAndCaptureRecords) {
  FLogCapture Capture;
  UE_LOG(LogEngineTest, Warning, TEXT("warned %d"), 1);
  UE_LOG(LogEngineTest, Log, TEXT("logged"));
  UE_LOG(LogEngineTest, Verbose, TEXT("hidden at the default level"));
  LogEngineTest.SetVerbosity(ELogVerbosity::Error);
  UE_LOG(LogEngineTest, Warning, TEXT("hidden now"));
  UE_LOG(LogEngineTest, Error, TEXT("error shown"));
  LogEngineTest.SetVerbosity(ELogVerbosity::Log);
  // Of the five calls above three are kept: the first Warning, the Log line and the Error.
  ASSERT_EQ(Capture.GetLines().Num(), 3);
  EXPECT_EQ(Capture.GetLines()[0].Category, FString(u"LogEngineTest"));
  EXPECT_EQ(Capture.GetLines()[0].Verbosity, ELogVerbosity::Warning);
  EXPECT_EQ(Capture.GetLines()[0].Text, FString(u"warned 1"));
  EXPECT_EQ(Capture.GetLines()[2].Verbosity, ELogVerbosity::Error);
  {
    // While Inner lives it takes the lines, so the outer capture still has 3 afterwards.
    FLogCapture Inner;
    UE_LOG(LogEngineTest, Display, TEXT("inner"));
    EXPECT_EQ(Inner.GetLines().Num(), 1);
  }
  EXPECT_EQ(Capture.GetLines().Num(), 3);
}

TEST(LogMacrosTest, FatalErrorsAndChecks) {
  EXPECT_ENGINE_FATAL(LowLevelFatalError(TEXT("broken %d"), 7), "broken 7");
  // The message quotes the condition as it is written in the source.
  EXPECT_ENGINE_FATAL(check(1 + 1 == 3), "Assertion failed: 1 + 1 == 3");
  EXPECT_ENGINE_FATAL(checkf(false, TEXT("why %s"), TEXT("so")), "why so");
  EXPECT_ENGINE_FATAL(UE_LOG(LogEngineTest, Fatal, TEXT("fatal log")), "fatal log");
  // Done by hand because EXPECT_ENGINE_FATAL keeps its capture to itself, and here the logged line
  // is examined: there is one, with both the source file and the message.
  FLogCapture Capture;
  try {
    nolva::platform::engine::FScopedFatalErrorsThrow Throw;
    LowLevelFatalError(TEXT("with place"));
  } catch (const nolva::platform::engine::FFatalError&) {
  }
  ASSERT_EQ(Capture.GetLines().Num(), 1);
  EXPECT_EQ(Capture.GetLines()[0].Verbosity, ELogVerbosity::Fatal);
  EXPECT_TRUE(Capture.GetLines()[0].Text.Contains(u"LogMacrosTest.cpp"));
  EXPECT_TRUE(Capture.GetLines()[0].Text.Contains(u"with place"));
}

TEST(LogMacrosTest, EnsureLogsOncePerSite) {
  FLogCapture Capture;
  int32 Failures = 0;
  // The same ensure fails three times and returns false each time, but logs only at its first
  // failure. With the ensureMsgf below, a site of its own, that makes two lines.
  for (int32 I = 0; I < 3; ++I)
    if (!ensure(I < 0)) ++Failures;
  EXPECT_TRUE(ensure(true));
  EXPECT_FALSE(ensureMsgf(false, TEXT("second site %d"), 2));
  EXPECT_EQ(Failures, 3);
  ASSERT_EQ(Capture.GetLines().Num(), 2);
  EXPECT_EQ(Capture.GetLines()[0].Verbosity, ELogVerbosity::Error);
  EXPECT_TRUE(Capture.GetLines()[1].Text.Contains(u"second site 2"));
}

TEST(LogMacrosDeathTest, DefaultFatalHandlerAborts) {
  // EXPECT_DEATH runs the statement in a child process and looks for the text in its error output,
  // so the abort does not end the test run.
  EXPECT_DEATH(LowLevelFatalError(TEXT("abort now")), "abort now");
}

}  // namespace
