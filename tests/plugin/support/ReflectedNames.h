// Names of reflected fields and pins as the plugin's tests compare them: in order and without case, since
// an FName keeps the spelling it was first made with in the process ("ChannelId" of a delegate and
// "channelId" of a library pin are one name), as in the engine.
#pragma once

#include <cctype>
#include <string>
#include <vector>

#include "CoreMinimal.h"
#include "UObject/Class.h"
#include "UObject/UnrealType.h"

namespace nolva::plugin::test
{

inline std::string Lower(std::string Text)
{
    for (char& C : Text)
        C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
    return Text;
}

inline std::vector<std::string> Lower(const std::vector<std::string>& Names)
{
    std::vector<std::string> Result;
    for (const std::string& Name : Names)
        Result.push_back(Lower(Name));
    return Result;
}

// The fields of a struct, or the parameters of a function then its return value, lower case.
inline std::vector<std::string> ReflectedNames(const UStruct* Struct)
{
    std::vector<std::string> Names;
    for (TFieldIterator<FProperty> It(Struct); It; ++It)
        Names.push_back(Lower(TCHAR_TO_UTF8(*It->GetName())));
    return Names;
}

} // namespace nolva::plugin::test
