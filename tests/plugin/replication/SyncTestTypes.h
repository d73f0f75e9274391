// The reflected fixtures of the sync property tests: an avatar class that stands in for a Blueprint class
// (its class name is "BP_Avatar_C", as one would be) with a member of every property class the sync
// properties meet, a struct with a nested engine struct and an array, and a group that records notify
// registrations.
#pragma once

#include "Containers/EnumAsByte.h"
#include "CoreMinimal.h"
#include "Replication/UESyncPropertyUtils.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UnrealType.h"
#include "client/ingame/sync/ManualSyncGroup.h"

#include <gtest/gtest.h>

#include <memory>

#include <string>
#include <utility>
#include <vector>

enum class ESyncTestMode : uint8
{
    Idle = 0,
    Walk = 1,
    Run = 7
};

enum ESyncTestLegacy : uint8
{
    Legacy_A = 0,
    Legacy_B = 1
};

struct FSyncTestStats
{
    GENERATED_BODY()
    int32 Health = 0;
    int32 Mana = 0;
    FVector Pos;
    TArray<float> Samples;
};

// Members in the order of their registration.
class UBP_Avatar_C : public UObject
{
    GENERATED_BODY()
public:
    int8 I8 = 0;
    int16 I16 = 0;
    int32 Score = 0;
    int64 I64 = 0;
    uint16 U16 = 0;
    uint32 U32 = 0;
    uint64 U64 = 0;
    float F = 0;
    double D = 0;
    uint8 Byte = 0;
    TEnumAsByte<ESyncTestLegacy> LegacyMode;
    ESyncTestMode Mode = ESyncTestMode::Idle;
    bool bNative = false;
    uint8 bFlagA : 1 = 0;
    uint8 bFlagB : 1 = 0;
    uint8 bFlagC : 1 = 0;
    FString Title;
    FName Door;
    FText Label;
    int32 Fixed[3] = {};
    int32 Groesse = 0;
    TArray<int32> Ints;
    TArray<uint8> Bytes;
    TArray<bool> Bools;
    TArray<double> Doubles;
    TArray<FString> Strings;
    TArray<FName> Names;
    TArray<FText> Texts;
    TArray<TEnumAsByte<ESyncTestLegacy>> LegacyModes;
    FSyncTestStats Stats;
    // Not synchronised.
    TArray<ESyncTestMode> Modes;
    TArray<FSyncTestStats> StatsList;
    TArray<UObject*> Refs;
    TMap<int32, int32> Map;
    TSet<int32> Set;
    UObject* Ref = nullptr;
    TWeakObjectPtr<UObject> Weak;
    TSubclassOf<UObject> Kind;

    void OnRep_Stats() {}
};

// The byte that holds the bit-field bools, found at run time (their layout is the compiler's).
int32 SyncTestFlagByte();

// Records what the notify overloads register.
class FRecordingSyncGroup final : public nolva::client::ingame::sync::ManualSyncGroup
{
public:
    struct FNotify
    {
        int32 Id;
        FName Function;
        UObject* Target;
    };
    void RegisterNotifyFunction(int32 Id, FName Function, UObject* Target)
    {
        Notifies.push_back(FNotify{Id, Function, Target});
    }
    std::vector<FNotify> Notifies;
};

// A rooted avatar for each test, and the sync property of one of its properties by name.
class FSyncAvatarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Avatar = NewObject<UBP_Avatar_C>();
        Avatar->AddToRoot();
    }
    void TearDown() override
    {
        if (Avatar != nullptr)
        {
            Avatar->RemoveFromRoot();
            Avatar->MarkAsGarbage();
        }
        CollectGarbage();
    }

    static FProperty* Find(const char16_t* Name)
    {
        FProperty* Property = UBP_Avatar_C::StaticClass()->FindPropertyByName(FName(Name));
        EXPECT_NE(Property, nullptr);
        return Property;
    }
    std::shared_ptr<nolva::client::ingame::sync::SyncProperty> Make(const char16_t* Name,
                                                                    UBP_Avatar_C* Object = nullptr) const
    {
        UBP_Avatar_C* Target = Object != nullptr ? Object : Avatar;
        return UESyncPropertyUtils::GetUESyncProperty(Find(Name), Target, Target,
                                                      UESyncPropertyUtils::ClassPrefix(Target));
    }

    UBP_Avatar_C* Avatar = nullptr;
};
