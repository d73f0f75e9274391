// The kit takes and gives UTF-8 text everywhere once the facade has removed its text converter.
#pragma once

#include "Containers/StringConv.h"
#include "Containers/UnrealString.h"

#include <string>

// The whole text, embedded NULs included.
inline std::string ToUtf8(const FString& Text)
{
    const FTCHARToUTF8 Converted(*Text, Text.Len());
    return std::string(Converted.Get(), static_cast<size_t>(Converted.Length()));
}

// The whole text, embedded NULs included.
inline FString FromUtf8(const std::string& Text)
{
    const FUTF8ToTCHAR Converted(Text.data(), static_cast<int32>(Text.size()));
    return FString(Converted.Get(), Converted.Length());
}
