// Names of reflected fields and pins as the plugin's tests compare them: in order and without case, since
// an FName keeps the spelling it was first made with in the process ("ChannelId" of a delegate and
// "channelId" of a library pin are one name), as in the engine.
#pragma once

#include <cctype>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CoreMinimal.h"
#include "NolvaBlueprintFunctionLibrary.h"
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

// A library function as Blueprint assets bind to it: found by its name, static, callable and not pure, with
// these pins in order (the world context first where it takes one, the return value last as "ReturnValue").
// Null when it is missing.
inline const UFunction* ExpectCallableLibraryFunction(const std::string& Name,
                                                      const std::vector<std::string>& Pins)
{
    const UFunction* Function =
        UNolvaBlueprintFunctionLibrary::StaticClass()->FindFunctionByName(FName(UTF8_TO_TCHAR(Name.c_str())));
    EXPECT_NE(Function, nullptr) << Name;
    if (Function == nullptr)
        return nullptr;
    EXPECT_TRUE(Function->HasAnyFunctionFlags(FUNC_BlueprintCallable)) << Name;
    EXPECT_TRUE(Function->HasAnyFunctionFlags(FUNC_Static)) << Name;
    EXPECT_FALSE(Function->HasAnyFunctionFlags(FUNC_BlueprintPure)) << Name;
    EXPECT_EQ(ReflectedNames(Function), Lower(Pins)) << Name;
    return Function;
}

} // namespace nolva::plugin::test
