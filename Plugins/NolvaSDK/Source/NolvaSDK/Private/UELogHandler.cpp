#include "UELogHandler.h"

#include "CoreMinimal.h"

namespace
{
// The place the fatal error names: this file, at a fixed line.
constexpr int32 FatalLine = 80;
} // namespace

bool UELogHandler::IsEnabled(nolva::net::logging::LogLevel) { return false; }

void UELogHandler::Write(nolva::net::logging::LogLevel Level, const std::string& Text)
{
    if (Level != nolva::net::logging::kFatal)
    {
        return;
    }
    const FUTF8ToTCHAR Message(Text.data(), static_cast<int32>(Text.size()));
    FError::LowLevelFatal(__FILE__, FatalLine, TEXT("%s"), Message.Get());
}
