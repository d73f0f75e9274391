// Observable handler and formatter for the logging tests, and the fixture that puts the process-wide
// manager back as a fresh process has it (console handler, level INFO) after each test.
#pragma once

#include "net/logging/LogManager.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace nolva::net::logging::test
{

// Records what it is given; refuses the levels in `refused`; notes its own destruction.
class RecordingHandler : public LogHandler
{
public:
    explicit RecordingHandler(std::vector<std::string>* events = nullptr, std::string name = "handler")
        : m_events(events), m_name(std::move(name))
    {
    }
    ~RecordingHandler() override
    {
        if (m_events != nullptr)
        {
            m_events->push_back(m_name + " destroyed");
        }
    }

    bool IsEnabled(LogLevel level) override
    {
        ++isEnabledCalls;
        return refused.count(level) == 0;
    }
    void Write(LogLevel level, const std::string& text) override { writes.emplace_back(level, text); }

    std::set<LogLevel> refused;
    int isEnabledCalls = 0;
    std::vector<std::pair<LogLevel, std::string>> writes;

private:
    std::vector<std::string>* m_events;
    std::string m_name;
};

// Counts Format calls and gives a line that names the record's level and message.
class CountingFormatter : public LogFormatter
{
public:
    explicit CountingFormatter(std::vector<std::string>* events = nullptr) : m_events(events) {}
    ~CountingFormatter() override
    {
        if (m_events != nullptr)
        {
            m_events->push_back("formatter destroyed");
        }
    }

    std::string Format(const LogRecord& record) override
    {
        ++formatCalls;
        return std::to_string(record.level) + ":" + record.message + "\n";
    }

    int formatCalls = 0;

private:
    std::vector<std::string>* m_events;
};

// For tests that use LogManager::GetInstance(): whatever a test installs, the next one starts with the
// console handler and level INFO again.
class LogManagerFixture : public ::testing::Test
{
protected:
    void TearDown() override
    {
        LogManager& manager = LogManager::GetInstance();
        manager.SetLogHandler(new ConsoleLogHandler(), true);
        manager.SetLevel(kInfo);
    }
};

} // namespace nolva::net::logging::test
