// The process-wide owner of the named loggers, the output handler and the line formatter.
#pragma once

#include "net/logging/LogFormatter.h"
#include "net/logging/LogHandler.h"
#include "net/logging/LogRecord.h"
#include "net/logging/Logger.h"

#include <map>
#include <memory>
#include <string>

namespace nolva::net::logging
{

class LogManager
{
public:
    static LogManager& GetInstance();

    LogManager();
    // A manager with another formatter (deleted with the manager when owned) and the usual console handler.
    // The process-wide manager always has the default formatter; tests build their own manager with this to
    // observe the formatter.
    LogManager(LogFormatter* formatter, bool formatterOwned);
    ~LogManager();
    LogManager(const LogManager&) = delete;
    LogManager& operator=(const LogManager&) = delete;

    // Creates the logger with the current default level on first request.
    std::shared_ptr<Logger>& GetLogger(const std::string& name);

    void Log(const Logger& logger, LogLevel level, const LogRecord& record);

    // Deletes the previous handler when it was owned and is not the new one.
    void SetLogHandler(LogHandler* handler, bool owned);
    // Sets the default level and the level of every existing logger.
    void SetLevel(LogLevel level);

    LogHandler* GetLogHandler() const { return m_handler; }
    LogFormatter* GetLogFormatter() const { return m_formatter; }
    LogLevel GetDefaultLevel() const { return m_defaultLevel; }

private:
    std::map<std::string, std::shared_ptr<Logger>> m_loggers;
    LogHandler* m_handler = nullptr;
    bool m_handlerOwned = false;
    LogFormatter* m_formatter = nullptr;
    bool m_formatterOwned = false;
    LogLevel m_defaultLevel = kInfo;
};

} // namespace nolva::net::logging
