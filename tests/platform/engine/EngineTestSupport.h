// Helpers for the stand-in's tests: expecting a fatal error, and UTF-8 byte strings for conversion tables.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "nolva/platform/engine/FatalError.h"
#include "nolva/platform/engine/LogCapture.h"

// Runs Statement with fatal errors thrown and the fatal log line captured; expects one whose message
// contains Fragment.
#define EXPECT_ENGINE_FATAL(Statement, Fragment)                                              \
  do {                                                                                        \
    ::nolva::platform::engine::FScopedFatalErrorsThrow ThrowScope_;                           \
    ::nolva::platform::engine::FLogCapture FatalCapture_;                                     \
    try {                                                                                     \
      Statement;                                                                              \
      ADD_FAILURE() << "no fatal error from " #Statement;                                     \
    } catch (const ::nolva::platform::engine::FFatalError& Error_) {                          \
      EXPECT_NE(std::string(Error_.what()).find(Fragment), std::string::npos) << Error_.what(); \
    }                                                                                         \
  } while (0)

