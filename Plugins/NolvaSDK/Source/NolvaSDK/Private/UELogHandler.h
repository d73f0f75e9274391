// The kit's log handler while the plugin runs: it accepts no record, so the kit neither formats nor writes a
// line, whatever its loggers' levels. The facade installs it (owned by the log manager) at initialisation;
// a later initialisation replaces, and so deletes, it.
#pragma once

#include "net/logging/LogHandler.h"

class UELogHandler : public nolva::net::logging::LogHandler
{
public:
    // False for every level.
    bool IsEnabled(nolva::net::logging::LogLevel Level) override;
    // A "FATAL" line raises the engine's fatal error with it; any other level does nothing. The log manager
    // never calls it while IsEnabled refuses.
    void Write(nolva::net::logging::LogLevel Level, const std::string& Text) override;
};
