// Engine text to and from the UTF-8 the kit carries, whole (embedded NULs included), for the sync properties.
#pragma once

#include "Containers/StringConv.h"
#include "Containers/UnrealString.h"
#include "NolvaUtf8.h"

#include <string>

inline FString FromUtf8Whole(const std::string& Text)
{
    const FUTF8ToTCHAR Converted(Text.data(), static_cast<int32>(Text.size()));
    return FString(Converted.Get(), Converted.Length());
}
