// What Blueprint binds to by name: each value builder of the library as reflection shows it (name, pins in
// order with their kind and passing, result, pure), and one call through the reflected thunk.
#include "NolvaBlueprintFunctionLibrary.h"

#include "net/object/NumberImpl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// The three ways a pin can be passed, each standing for a pair of reflection flags. ByValue
// expects neither CPF_ReferenceParm nor CPF_ConstParm, ConstRef expects both, and Out expects the
// reference flag without the const one.
enum EPassing
{
    ByValue,
    ConstRef,
    Out,
};

// One expected parameter of a reflected function. The strings are literals, so the pointers stay
// valid for the whole run and nothing has to free them.
struct Pin
{
    // Compared as an FName, so a difference in case alone does not fail the test.
    const char* name;
    // Class name of the reflected property, without the F prefix, such as "IntProperty" for an
    // int32. A container or struct pin is described by its outer kind alone: the rows for a quat
    // and for a vector both expect "StructProperty", and element, key and struct types of pins are
    // not compared.
    const char* property;
    EPassing passing;
};

// One row of the expected table: a function together with the pins and the result struct that
// reflection has to report for it.
struct Signature
{
    // Serves three times: as the key of the lookup, as the exact spelling the found function must
    // report, and as the trace label on failures.
    const char* name;
    // In the order of the C++ parameter list, because the check pairs them by index with what
    // reflection yields. The return value is not listed here; it belongs in the result field.
    std::vector<Pin> pins;
    // The reflected name of the result struct; empty for none.
    const char* result;
};

// The converter behind TCHAR_TO_UTF8 is a temporary that dies at the end of the full expression,
// so the bytes are copied into a std::string before that. Owning a std::string also makes
// EXPECT_EQ against a const char* compare the text instead of two addresses.
std::string Utf8(const FString& Text) { return std::string(TCHAR_TO_UTF8(*Text)); }

// Looks up each row's function on the library class, sorts its reflected properties into
// parameters and return value, then compares both with the row. An ASSERT that fails leaves the
// whole test, so the rows after it are not checked in that run, while a failed EXPECT lets the
// loop go on.
TEST(NolvaLibraryValueBuildersReflectionTest, EveryBuilderHasItsNamePinsAndPurity)
{
    // Renaming a function, or reordering, retyping or repassing one of its parameters, needs the
    // same change in its row here. The Set rows take nolvaStructure by value and return a struct,
    // whereas the TryGet rows take it by const reference, return nothing and deliver their answer
    // through the two Out pins, result before value.
    const Signature Signatures[] = {
        {"Conv_BoolArrayToNolvaRelayArg", {{"val", "ArrayProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_BoolToNolvaRelayArg", {{"val", "BoolProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_ByteArrayToNolvaRelayArg", {{"val", "ArrayProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_ByteSetToNolvaRelayArg", {{"val", "SetProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_ByteToNolvaRelayArg", {{"val", "ByteProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_FloatArrayToNolvaRelayArg", {{"val", "ArrayProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_FloatSetToNolvaRelayArg", {{"val", "SetProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_FloatToNolvaRelayArg", {{"val", "FloatProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_IntArrayToNolvaRelayArg", {{"val", "ArrayProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_IntKeyBoolMapToNolvaRelayArg", {{"val", "MapProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_IntKeyByteMapToNolvaRelayArg", {{"val", "MapProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_IntKeyFloatMapToNolvaRelayArg", {{"val", "MapProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_IntKeyIntMapToNolvaRelayArg", {{"val", "MapProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_IntKeyRotatorMapToNolvaRelayArg", {{"val", "MapProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_IntKeyStringMapToNolvaRelayArg", {{"val", "MapProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_IntKeyVectorMapToNolvaRelayArg", {{"val", "MapProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_IntSetToNolvaRelayArg", {{"val", "SetProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_IntToNolvaRelayArg", {{"val", "IntProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_NolvaNetworkIdToNolvaRelayArg", {{"val", "StructProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_QuatArrayToNolvaRelayArg", {{"val", "ArrayProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_QuatToNolvaRelayArg", {{"val", "StructProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_RotatorArrayToNolvaRelayArg", {{"val", "ArrayProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_RotatorToNolvaRelayArg", {{"val", "StructProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_StringArrayToNolvaRelayArg", {{"val", "ArrayProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_StringKeyBoolMapToNolvaRelayArg", {{"val", "MapProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_StringKeyByteMapToNolvaRelayArg", {{"val", "MapProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_StringKeyFloatMapToNolvaRelayArg", {{"val", "MapProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_StringKeyIntMapToNolvaRelayArg", {{"val", "MapProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_StringKeyRotatorMapToNolvaRelayArg", {{"val", "MapProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_StringKeyStringMapToNolvaRelayArg", {{"val", "MapProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_StringKeyVectorMapToNolvaRelayArg", {{"val", "MapProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_StringSetToNolvaRelayArg", {{"val", "SetProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_StringToNolvaRelayArg", {{"val", "StrProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_TextArrayToNolvaRelayArg", {{"val", "ArrayProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_TextToNolvaRelayArg", {{"val", "TextProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_TransformArrayToNolvaRelayArg", {{"val", "ArrayProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_TransformToNolvaRelayArg", {{"val", "StructProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_VectorArrayToNolvaRelayArg", {{"val", "ArrayProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_VectorSetToNolvaRelayArg", {{"val", "SetProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_VectorToNolvaRelayArg", {{"val", "StructProperty", ByValue}}, "NolvaRelayArg"},
        {"SetBoolProperty",
         {{"nolvaStructure", "StructProperty", ByValue},
          {"propertyName", "StrProperty", ByValue},
          {"value", "BoolProperty", ByValue}},
         "NolvaPropertyMap"},
        {"SetByteProperty",
         {{"nolvaStructure", "StructProperty", ByValue},
          {"propertyName", "StrProperty", ByValue},
          {"value", "ByteProperty", ByValue}},
         "NolvaPropertyMap"},
        {"SetFloatProperty",
         {{"nolvaStructure", "StructProperty", ByValue},
          {"propertyName", "StrProperty", ByValue},
          {"value", "FloatProperty", ByValue}},
         "NolvaPropertyMap"},
        {"SetIntProperty",
         {{"nolvaStructure", "StructProperty", ByValue},
          {"propertyName", "StrProperty", ByValue},
          {"value", "IntProperty", ByValue}},
         "NolvaPropertyMap"},
        {"SetStringProperty",
         {{"nolvaStructure", "StructProperty", ByValue},
          {"propertyName", "StrProperty", ByValue},
          {"value", "StrProperty", ByValue}},
         "NolvaPropertyMap"},
        {"TryGetBoolProperty",
         {{"nolvaStructure", "StructProperty", ConstRef},
          {"propertyName", "StrProperty", ByValue},
          {"result", "BoolProperty", Out},
          {"value", "BoolProperty", Out}},
         ""},
        {"TryGetByteProperty",
         {{"nolvaStructure", "StructProperty", ConstRef},
          {"propertyName", "StrProperty", ByValue},
          {"result", "BoolProperty", Out},
          {"value", "ByteProperty", Out}},
         ""},
        {"TryGetFloatProperty",
         {{"nolvaStructure", "StructProperty", ConstRef},
          {"propertyName", "StrProperty", ByValue},
          {"result", "BoolProperty", Out},
          {"value", "FloatProperty", Out}},
         ""},
        {"TryGetIntProperty",
         {{"nolvaStructure", "StructProperty", ConstRef},
          {"propertyName", "StrProperty", ByValue},
          {"result", "BoolProperty", Out},
          {"value", "IntProperty", Out}},
         ""},
        {"TryGetStringProperty",
         {{"nolvaStructure", "StructProperty", ConstRef},
          {"propertyName", "StrProperty", ByValue},
          {"result", "BoolProperty", Out},
          {"value", "StrProperty", Out}},
         ""},
        {"CreateNolvaAndCondition", {{"conditions", "ArrayProperty", ByValue}}, "NolvaCondition"},
        {"CreateNolvaAscendingOrder", {{"fieldName", "StrProperty", ByValue}}, "NolvaOrder"},
        {"CreateNolvaBoolEqualsCondition",
         {{"fieldName", "StrProperty", ByValue}, {"value", "BoolProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaBoolNotEqualsCondition",
         {{"fieldName", "StrProperty", ByValue}, {"value", "BoolProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaByteBetweenExclusiveCondition",
         {{"fieldName", "StrProperty", ByValue},
          {"left", "ByteProperty", ByValue},
          {"right", "ByteProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaByteBetweenInclusiveCondition",
         {{"fieldName", "StrProperty", ByValue},
          {"left", "ByteProperty", ByValue},
          {"right", "ByteProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaByteEqualsCondition",
         {{"fieldName", "StrProperty", ByValue}, {"value", "ByteProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaByteGreaterThanCondition",
         {{"fieldName", "StrProperty", ByValue}, {"value", "ByteProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaByteGreaterThanEqualsCondition",
         {{"fieldName", "StrProperty", ByValue}, {"value", "ByteProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaByteLessThanCondition",
         {{"fieldName", "StrProperty", ByValue}, {"value", "ByteProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaByteLessThanEqualsCondition",
         {{"fieldName", "StrProperty", ByValue}, {"value", "ByteProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaByteNotEqualsCondition",
         {{"fieldName", "StrProperty", ByValue}, {"value", "ByteProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaDescendingOrder", {{"fieldName", "StrProperty", ByValue}}, "NolvaOrder"},
        {"CreateNolvaFieldBetweenExclusiveCondition",
         {{"fieldName", "StrProperty", ByValue},
          {"left", "StrProperty", ByValue},
          {"right", "StrProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaFieldBetweenInclusiveCondition",
         {{"fieldName", "StrProperty", ByValue},
          {"left", "StrProperty", ByValue},
          {"right", "StrProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaFieldEqualsCondition",
         {{"fieldName", "StrProperty", ByValue}, {"value", "StrProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaFieldGreaterThanCondition",
         {{"fieldName", "StrProperty", ByValue}, {"value", "StrProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaFieldGreaterThanEqualsCondition",
         {{"fieldName", "StrProperty", ByValue}, {"value", "StrProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaFieldIsNotNullCondition", {{"fieldName", "StrProperty", ByValue}}, "NolvaCondition"},
        {"CreateNolvaFieldIsNullCondition", {{"fieldName", "StrProperty", ByValue}}, "NolvaCondition"},
        {"CreateNolvaFieldLessThanCondition",
         {{"fieldName", "StrProperty", ByValue}, {"value", "StrProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaFieldLessThanEqualsCondition",
         {{"fieldName", "StrProperty", ByValue}, {"value", "StrProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaFieldNotEqualsCondition",
         {{"fieldName", "StrProperty", ByValue}, {"value", "StrProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaFloatBetweenExclusiveCondition",
         {{"fieldName", "StrProperty", ByValue},
          {"left", "FloatProperty", ByValue},
          {"right", "FloatProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaFloatBetweenInclusiveCondition",
         {{"fieldName", "StrProperty", ByValue},
          {"left", "FloatProperty", ByValue},
          {"right", "FloatProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaFloatEqualsCondition",
         {{"fieldName", "StrProperty", ByValue}, {"value", "FloatProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaFloatGreaterThanCondition",
         {{"fieldName", "StrProperty", ByValue}, {"value", "FloatProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaFloatGreaterThanEqualsCondition",
         {{"fieldName", "StrProperty", ByValue}, {"value", "FloatProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaFloatLessThanCondition",
         {{"fieldName", "StrProperty", ByValue}, {"value", "FloatProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaFloatLessThanEqualsCondition",
         {{"fieldName", "StrProperty", ByValue}, {"value", "FloatProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaFloatNotEqualsCondition",
         {{"fieldName", "StrProperty", ByValue}, {"value", "FloatProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaIntBetweenExclusiveCondition",
         {{"fieldName", "StrProperty", ByValue},
          {"left", "IntProperty", ByValue},
          {"right", "IntProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaIntBetweenInclusiveCondition",
         {{"fieldName", "StrProperty", ByValue},
          {"left", "IntProperty", ByValue},
          {"right", "IntProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaIntEqualsCondition",
         {{"fieldName", "StrProperty", ByValue}, {"value", "IntProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaIntGreaterThanCondition",
         {{"fieldName", "StrProperty", ByValue}, {"value", "IntProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaIntGreaterThanEqualsCondition",
         {{"fieldName", "StrProperty", ByValue}, {"value", "IntProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaIntLessThanCondition",
         {{"fieldName", "StrProperty", ByValue}, {"value", "IntProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaIntLessThanEqualsCondition",
         {{"fieldName", "StrProperty", ByValue}, {"value", "IntProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaIntNotEqualsCondition",
         {{"fieldName", "StrProperty", ByValue}, {"value", "IntProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaOrCondition", {{"conditions", "ArrayProperty", ByValue}}, "NolvaCondition"},
        {"CreateNolvaStringContainsCondition",
         {{"fieldName", "StrProperty", ByValue}, {"value", "StrProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaStringEndsWithCondition",
         {{"fieldName", "StrProperty", ByValue}, {"value", "StrProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaStringEqualsCondition",
         {{"fieldName", "StrProperty", ByValue}, {"value", "StrProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaStringNotEqualsCondition",
         {{"fieldName", "StrProperty", ByValue}, {"value", "StrProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaStringStartsWithCondition",
         {{"fieldName", "StrProperty", ByValue}, {"value", "StrProperty", ByValue}},
         "NolvaCondition"},
    };
    // Guards against a row being lost or added unnoticed: 40 Conv rows, 10 property Set and TryGet
    // rows and 45 Create rows make 95. It counts rows of the table, not functions of the library,
    // so a new builder needs its own row and a higher number here.
    ASSERT_EQ(std::size(Signatures), 95u);
    // The lookups go through the class object, so no instance of the library is needed to inspect
    // its functions.
    UClass* Library = UNolvaBlueprintFunctionLibrary::StaticClass();
    for (const Signature& S : Signatures)
    {
        // Adds the function's name to failures reported in this iteration; without it, a failure
        // in the loop would not say which of the rows it came from.
        SCOPED_TRACE(S.name);
        const UFunction* Function = Library->FindFunctionByName(FName(S.name));
        // Has to be an ASSERT, because the lines below dereference the pointer.
        ASSERT_NE(Function, nullptr);
        // The lookup by FName ignores case, so finding the function does not prove its spelling.
        // Comparing the text does.
        EXPECT_EQ(Utf8(Function->GetName()), S.name);
        // The flags are tested one by one because HasAnyFunctionFlags is true as soon as one bit
        // of its mask is set; a combined mask would pass with a single flag present.
        EXPECT_TRUE(Function->HasAnyFunctionFlags(FUNC_BlueprintPure));
        EXPECT_TRUE(Function->HasAnyFunctionFlags(FUNC_BlueprintCallable));
        EXPECT_TRUE(Function->HasAnyFunctionFlags(FUNC_Static));

        std::vector<const FProperty*> Parameters;
        // Stays null when the function returns nothing, which is what the rows with an empty
        // result expect.
        const FProperty* Result = nullptr;
        // The iterator walks the function's properties in declaration order, and the return value
        // appears among them, so it has to be told apart from the pins.
        for (TFieldIterator<FProperty> It(Function); It; ++It)
        {
            // The return flag must be tested first: a return property carries CPF_Parm as well, so
            // with the tests swapped it would land among the parameters and make the count one too
            // high.
            if (It->HasAnyPropertyFlags(CPF_ReturnParm))
                Result = *It;
            else if (It->HasAnyPropertyFlags(CPF_Parm))
                Parameters.push_back(*It);
        }
        // Stops before the loop indexes both vectors with the same I; with unequal sizes S.pins[I]
        // could run past its end.
        ASSERT_EQ(Parameters.size(), S.pins.size());
        for (size_t I = 0; I < Parameters.size(); ++I)
        {
            // Nested inside the function's trace, so a failure names both the function and the
            // pin.
            SCOPED_TRACE(S.pins[I].name);
            const FProperty* Parameter = Parameters[I];
            // Names compare as the engine's names do, ignoring case: the name table keeps the first spelling
            // any code gave it ("Value" of the map properties).
            EXPECT_EQ(Parameter->GetFName(), FName(S.pins[I].name));
            // GetClass gives the property's own kind, not the C++ type it holds. The comparison is
            // exact text, so "StrProperty" and "TextProperty" stay distinct.
            EXPECT_EQ(Utf8(Parameter->GetClass()->GetName()), S.pins[I].property);
            // Together with the next line this separates the three passings. For
            // TryGetIntProperty, nolvaStructure must show reference and const, propertyName
            // neither, and result and value reference without const.
            EXPECT_EQ(Parameter->HasAnyPropertyFlags(CPF_ReferenceParm), S.pins[I].passing != ByValue);
            EXPECT_EQ(Parameter->HasAnyPropertyFlags(CPF_ConstParm), S.pins[I].passing == ConstRef);
        }
        // The result is never a null pointer in the table, so reading its first character is fine;
        // an empty string means that the function must have no return property at all.
        if (*S.result == '\0')
        {
            EXPECT_EQ(Result, nullptr);
        }
        else
        {
            // CastField gives null both for a return property that is not a struct and for a
            // missing one, so the ASSERT below covers the two cases before the pointer is used.
            const auto* Struct = CastField<FStructProperty>(Result);
            ASSERT_NE(Struct, nullptr);
            // The inner Struct is the type the property holds. Its reflected name lacks the F
            // prefix, so FNolvaOrder is reported as "NolvaOrder".
            EXPECT_EQ(Utf8(Struct->Struct->GetName()), S.result);
        }
    }
}

// The handles are reflected structs without fields: Blueprint carries them and sees nothing inside.
TEST(NolvaLibraryValueBuildersReflectionTest, HandlesAreStructsWithoutFields)
{
    UScriptStruct* Handles[] = {FNolvaRelayArg::StaticStruct(), FNolvaCondition::StaticStruct(),
                                FNolvaOrder::StaticStruct(), FNolvaPropertyMap::StaticStruct()};
    const char* Names[] = {"NolvaRelayArg", "NolvaCondition", "NolvaOrder", "NolvaPropertyMap"};
    for (int I = 0; I < 4; ++I)
    {
        SCOPED_TRACE(Names[I]);
        ASSERT_NE(Handles[I], nullptr);
        EXPECT_EQ(Utf8(Handles[I]->GetName()), Names[I]);
        // A field iterator converts to true while it stands on a property, so a fresh one that is
        // already false means the struct reflects no property at all.
        EXPECT_FALSE(TFieldIterator<FProperty>(Handles[I]));
    }
    // The network id is the contrast to the handles: it must expose exactly one reflected field,
    // StringId. Comparing whole vectors catches an extra field as well as a missing or renamed
    // one.
    const UScriptStruct* Id = FNolvaNetworkId::StaticStruct();
    std::vector<std::string> Fields;
    for (TFieldIterator<FProperty> It(Id); It; ++It)
        Fields.push_back(Utf8(It->GetName()));
    EXPECT_EQ(Fields, std::vector<std::string>{"StringId"});
}

// A Blueprint graph calls through the thunk with a parameter block: the struct copies in and out keep the
// kit objects.
TEST(NolvaLibraryValueBuildersReflectionTest, ACallThroughTheThunkKeepsTheObjects)
{
    UClass* Library = UNolvaBlueprintFunctionLibrary::StaticClass();
    // ProcessEvent needs an object to run on even for a static function, and the class default
    // object serves without creating an instance.
    UObject* Default = Library->GetDefaultObject();
    UFunction* Set = Library->FindFunctionByName(FName("SetIntProperty"));
    UFunction* Get = Library->FindFunctionByName(FName("TryGetIntProperty"));
    ASSERT_NE(Set, nullptr);
    ASSERT_NE(Get, nullptr);

    // ParmsSize spans the parameters and the return value, laid out as the reflected offsets say.
    // The vector supplies zeroed raw bytes, not constructed objects.
    std::vector<uint8> SetBlock(static_cast<size_t>(Set->ParmsSize));
    // Constructs each value in place, including the return slot, so that the assignments below and
    // the thunk's write of its result act on live objects. nolvaStructure is not assigned
    // afterwards, so the call starts from a default-constructed map.
    for (TFieldIterator<FProperty> It(Set); It; ++It)
        It->InitializeValue_InContainer(SetBlock.data());
    *Set->FindPropertyByName(FName("propertyName"))->ContainerPtrToValuePtr<FString>(SetBlock.data()) =
        FString(u"k");
    *Set->FindPropertyByName(FName("value"))->ContainerPtrToValuePtr<int32>(SetBlock.data()) = 41;
    // Runs the function through its reflected thunk, which reads its arguments from the block and
    // writes the returned struct back into it.
    Default->ProcessEvent(Set, SetBlock.data());
    // Reflection exposes the return value as a property named "ReturnValue". Copying the struct
    // out gives Map a lifetime of its own, independent of SetBlock.
    const FNolvaPropertyMap Map = *Set->FindPropertyByName(FName("ReturnValue"))
                                       ->ContainerPtrToValuePtr<FNolvaPropertyMap>(SetBlock.data());

    // The getter has other parameters and so its own size and offsets; a block must be used with
    // the function it was built for.
    std::vector<uint8> GetBlock(static_cast<size_t>(Get->ParmsSize));
    for (TFieldIterator<FProperty> It(Get); It; ++It)
        It->InitializeValue_InContainer(GetBlock.data());
    *Get->FindPropertyByName(FName("nolvaStructure"))
         ->ContainerPtrToValuePtr<FNolvaPropertyMap>(GetBlock.data()) = Map;
    *Get->FindPropertyByName(FName("propertyName"))->ContainerPtrToValuePtr<FString>(GetBlock.data()) =
        FString(u"k");
    // The getter returns nothing; its two Out values are found in the block once the call is back.
    Default->ProcessEvent(Get, GetBlock.data());
    // Initialization leaves this bool false and the int 0, so true and 41 can only come from the
    // getter having found "k" in the struct that travelled from one block to the other.
    EXPECT_TRUE(*Get->FindPropertyByName(FName("result"))->ContainerPtrToValuePtr<bool>(GetBlock.data()));
    EXPECT_EQ(*Get->FindPropertyByName(FName("value"))->ContainerPtrToValuePtr<int32>(GetBlock.data()), 41);

    // Freeing the vectors releases bytes without running destructors, so the strings and structs
    // inside must be destroyed by hand, once, and after the last read. The checks above are
    // EXPECTs, so a failed one still reaches this cleanup; an ASSERT there would return early and
    // skip it.
    for (TFieldIterator<FProperty> It(Set); It; ++It)
        It->DestroyValue_InContainer(SetBlock.data());
    for (TFieldIterator<FProperty> It(Get); It; ++It)
        It->DestroyValue_InContainer(GetBlock.data());
}

} // namespace
