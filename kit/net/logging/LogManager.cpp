/*
 * Carries a log message from a logger to the output. LogMessage wraps the text in a record and
 * passes it to the process-wide manager, whose Log checks the logger's level, then the handler,
 * and only then formats and writes the line. Logger::IsEnabled makes the same tests beforehand for
 * the NOLVA_LOG macro.
 */
#include "net/logging/LogManager.h"

#include <cstdio>

namespace nolva::net::logging
{

std::string LevelName(LogLevel level)
{
    static const char* const kNames[] = {"TRACE", "DEBUG", "INFO ", "WARN ", "ERROR", "FATAL"};
    // The unsigned cast checks both ends at once: -1 becomes 4294967295, fails the test and prints
    // as "Level -1".
    if (static_cast<std::uint32_t>(level) <= static_cast<std::uint32_t>(kFatal))
    {
        return kNames[level];
    }
    return "Level " + std::to_string(level);
}

bool LogHandler::IsEnabled(LogLevel) { return true; }

void ConsoleLogHandler::Write(LogLevel, const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

bool Logger::IsEnabled(LogLevel level) const
{
    if (level < m_level)
    {
        return false;
    }
    LogHandler* handler = LogManager::GetInstance().GetLogHandler();
    return handler != nullptr && handler->IsEnabled(level);
}

void LogMessage(const std::shared_ptr<Logger>& logger, LogLevel level, const std::string& message)
{
    // The record refers to the message without copying it, so it must not outlive this call.
    LogRecord record{nullptr, 0, level, message, logger};
    LogManager::GetInstance().Log(*logger, level, record);
}

LogManager& LogManager::GetInstance()
{
    static LogManager instance;
    return instance;
}

LogManager::LogManager() : LogManager(new DefaultLogFormatter(), true) {}

LogManager::LogManager(LogFormatter* formatter, bool formatterOwned)
    : m_handler(new ConsoleLogHandler()), m_handlerOwned(true), m_formatter(formatter),
      m_formatterOwned(formatterOwned)
{
}

LogManager::~LogManager()
{
    if (m_handlerOwned)
    {
        delete m_handler;
    }
    m_handler = nullptr;
    if (m_formatterOwned)
    {
        delete m_formatter;
    }
    m_formatter = nullptr;
}

std::shared_ptr<Logger>& LogManager::GetLogger(const std::string& name)
{
    auto it = m_loggers.find(name);
    if (it == m_loggers.end())
    {
        // Map nodes stay in place, so the returned reference remains good as other loggers are
        // added.
        it = m_loggers.emplace(name, std::make_shared<Logger>(name, m_defaultLevel)).first;
    }
    return it->second;
}

void LogManager::Log(const Logger& logger, LogLevel level, const LogRecord& record)
{
    // Tested again because a caller can reach Log without asking IsEnabled.
    if (level < logger.GetLevel())
    {
        return;
    }
    if (m_handler == nullptr || m_formatter == nullptr)
    {
        return;
    }
    if (!m_handler->IsEnabled(level))
    {
        return;
    }
    const std::string line = m_formatter->Format(record);
    m_handler->Write(level, line);
}

void LogManager::SetLogHandler(LogHandler* handler, bool owned)
{
    // Passing the current handler again deletes nothing and only changes who owns it.
    if (m_handlerOwned && m_handler != nullptr && m_handler != handler)
    {
        delete m_handler;
    }
    m_handler = handler;
    m_handlerOwned = owned;
}

void LogManager::SetLevel(LogLevel level)
{
    m_defaultLevel = level;
    for (auto& [name, logger] : m_loggers)
    {
        logger->SetLevel(level);
    }
}

} // namespace nolva::net::logging
