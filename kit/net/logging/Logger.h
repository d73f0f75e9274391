// A named logger of the log manager, and the one macro through which the kit logs.
#pragma once

#include "net/logging/LogLevel.h"

#include <memory>
#include <sstream>
#include <string>

namespace nolva::net::logging
{

class Logger
{
public:
    Logger(std::string name, LogLevel level) : m_name(std::move(name)), m_level(level) {}

    const std::string& GetName() const { return m_name; }
    LogLevel GetLevel() const { return m_level; }
    void SetLevel(LogLevel level) { m_level = level; }

    // True when the level passes this logger and the manager's handler accepts it.
    bool IsEnabled(LogLevel level) const;

private:
    std::string m_name;
    LogLevel m_level;
};

// Builds the record (no source place) and hands it to the manager.
void LogMessage(const std::shared_ptr<Logger>& logger, LogLevel level, const std::string& message);

} // namespace nolva::net::logging

// The level is tested before the message is composed, so a disabled level builds no text.
#define NOLVA_LOG(loggerPtr, level, expr)                                                                    \
    do                                                                                                       \
    {                                                                                                        \
        const std::shared_ptr<::nolva::net::logging::Logger>& nolvaLogger_ = (loggerPtr);                    \
        if (nolvaLogger_->IsEnabled(level))                                                                  \
        {                                                                                                    \
            std::ostringstream nolvaStream_;                                                                 \
            nolvaStream_ << expr;                                                                            \
            ::nolva::net::logging::LogMessage(nolvaLogger_, level, nolvaStream_.str());                      \
        }                                                                                                    \
    } while (0)

#define NOLVA_LOG_TRACE(logger, expr) NOLVA_LOG(logger, ::nolva::net::logging::kTrace, expr)
#define NOLVA_LOG_DEBUG(logger, expr) NOLVA_LOG(logger, ::nolva::net::logging::kDebug, expr)
#define NOLVA_LOG_INFO(logger, expr) NOLVA_LOG(logger, ::nolva::net::logging::kInfo, expr)
#define NOLVA_LOG_WARN(logger, expr) NOLVA_LOG(logger, ::nolva::net::logging::kWarn, expr)
#define NOLVA_LOG_ERROR(logger, expr) NOLVA_LOG(logger, ::nolva::net::logging::kError, expr)
