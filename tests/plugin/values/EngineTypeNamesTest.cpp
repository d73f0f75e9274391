/*
 * Pins down the type names of engine values and containers and the class ids derived from them.
 * Each Row ties one type to its expected name and id, and the table loops then ask both
 * GetTypeName and the type's metaclass. The remaining tests cover containers that have no name and
 * the independence of the returned strings. Names and ids belong together: the id is a hash of the
 * name, so a change in spelling, even of a space, gives a type another id.
 */
#include "Values/EngineTypeNames.h"
#include "Values/StructWrapperObjects.h"

#include "net/object/MetaClassT.h"
#include "net/object/Object.h"
#include "net/object/PointerValueComparator.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

using nolva::net::object::GetTypeName;
using nolva::net::object::MetaClass;
using nolva::net::object::MetaClassT;
using nolva::net::object::Object;
using nolva::net::object::PointerValueComparator;

struct Case
{
    std::string expected;
    // Written as a signed number; -1425514042 for FVector is 0xab0861c6 when its bits are read as
    // unsigned.
    std::int32_t classId; // SuperFastHash of the name, computed apart from the code under test
    // Plain function pointers are enough in this table, because the type is fixed by the template
    // argument and nothing has to be captured.
    std::string (*name)(bool);
    const MetaClass* (*metaClass)();
};

// T appears only in the template argument, so each row has to name it explicitly. The lambda
// captures nothing, which lets it convert to the function pointer in Case.
template <class T>
Case Row(const char* expected, std::int32_t classId)
{
    return Case{expected, classId, &GetTypeName<T>,
                [] { return static_cast<const MetaClass*>(MetaClassT<T, 0>::GetInstance()); }};
}

// The engine containers and the kit's standard containers of objects.
TEST(EngineTypeNamesTest, ContainerNamesAndIdsTable)
{
    // Aliases show up under their underlying names, so uint8 gives uint8_t and int32 gives int.
    // Object classes appear as a number, such as -21 for Object or -34 for FTextObject. The
    // std::map row has a comparator as third argument, but the name leaves it out.
    const Case cases[] = {
        Row<TArray<uint8>>("TArray<uint8_t>", -1329534540),
        Row<TArray<int32>>("TArray<int>", -1110073821),
        Row<TArray<float>>("TArray<float>", 1021895169),
        Row<TArray<FQuat4f>>("TArray<FQuat4f>", 328384750),
        Row<TArray<FQuat>>("TArray<FQuat>", -1077122305),
        Row<TArray<FRotator3f>>("TArray<FRotator3f>", 948201797),
        Row<TArray<FRotator>>("TArray<FRotator>", -178149557),
        Row<TArray<FVector3f>>("TArray<FVector3f>", 1232069935),
        Row<TArray<FVector>>("TArray<FVector>", -1570842218),
        Row<TArray<std::shared_ptr<Object>>>("TArray<std::shared_ptr<-21>>", -113610041),
        Row<TArray<FString>>("TArray<FString>", -109709953),
        Row<TArray<FTextObject>>("TArray<-34>", 1811684473),
        Row<TArray<FTransform3fObject>>("TArray<-32>", 480056478),
        Row<TArray<FTransformObject>>("TArray<-38>", 1099331534),
        Row<TArray<bool>>("TArray<bool>", 578462152),
        Row<TMap<int32, uint8>>("TMap<int, uint8_t>", 1064584965),
        Row<TMap<int32, int32>>("TMap<int, int>", 2031856253),
        Row<TMap<int32, float>>("TMap<int, float>", -601295199),
        Row<TMap<int32, FRotator3f>>("TMap<int, FRotator3f>", -2066101124),
        Row<TMap<int32, FRotator>>("TMap<int, FRotator>", 1216451215),
        Row<TMap<int32, FVector3f>>("TMap<int, FVector3f>", 1715350327),
        Row<TMap<int32, FVector>>("TMap<int, FVector>", -1971408627),
        Row<TMap<int32, std::shared_ptr<Object>>>("TMap<int, std::shared_ptr<-21>>", -205231089),
        Row<TMap<int32, FString>>("TMap<int, FString>", 1127251897),
        Row<TMap<int32, bool>>("TMap<int, bool>", 1113244426),
        Row<TMap<FString, uint8>>("TMap<FString, uint8_t>", -1621159108),
        Row<TMap<FString, int32>>("TMap<FString, int>", 103820111),
        Row<TMap<FString, float>>("TMap<FString, float>", 679217548),
        Row<TMap<FString, FRotator3f>>("TMap<FString, FRotator3f>", -338832234),
        Row<TMap<FString, FRotator>>("TMap<FString, FRotator>", 1767614791),
        Row<TMap<FString, FVector3f>>("TMap<FString, FVector3f>", -1314471879),
        Row<TMap<FString, FVector>>("TMap<FString, FVector>", -1259136466),
        Row<TMap<FString, std::shared_ptr<Object>>>("TMap<FString, std::shared_ptr<-21>>", -1493322833),
        Row<TMap<FString, FString>>("TMap<FString, FString>", -943070579),
        Row<TMap<FString, bool>>("TMap<FString, bool>", 520112764),
        Row<TSet<uint8>>("TSet<uint8_t>", -660893799),
        Row<TSet<int32>>("TSet<int>", 1496759526),
        Row<TSet<float>>("TSet<float>", -175586384),
        Row<TSet<FVector3f>>("TSet<FVector3f>", 1232449217),
        Row<TSet<FVector>>("TSet<FVector>", 1440044258),
        Row<TSet<FString>>("TSet<FString>", -781872642),
        Row<std::shared_ptr<Object>>("std::shared_ptr<-21>", 1010004401),
        Row<std::vector<std::shared_ptr<Object>>>("std::vector<std::shared_ptr<-21>>", 2075561367),
        Row<std::map<std::shared_ptr<Object>, std::shared_ptr<Object>, PointerValueComparator>>(
            "std::map<std::shared_ptr<-21>, std::shared_ptr<-21>>", 41889674),
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        // The name must be the same for both values of the flag.
        EXPECT_EQ(c.name(false), c.expected);
        EXPECT_EQ(c.name(true), c.expected);
        const MetaClass* metaClass = c.metaClass();
        EXPECT_EQ(metaClass->GetName(), c.expected);
        EXPECT_EQ(metaClass->GetClassId(), c.classId);
        // These metaclasses carry no display name, so the type name is the only text to identify
        // them by.
        EXPECT_TRUE(metaClass->GetDisplayName().empty());
        // Looking up an id must lead back to the very same metaclass instance, not just to one
        // with an equal name.
        if (c.expected != "std::shared_ptr<-21>")
        {
            // The shared pointer's metaclass stands for Object; every other one is registered under its id.
            EXPECT_EQ(MetaClass::FindByClassId(c.classId), metaClass);
        }
    }
}

TEST(EngineTypeNamesTest, EngineValueNamesTable)
{
    // The single-precision types have names of their own, so FVector and FVector3f get different
    // ids and cannot be taken for each other.
    const Case cases[] = {
        Row<FVector>("FVector", -1425514042),   Row<FVector3f>("FVector3f", 1178655487),
        Row<FRotator>("FRotator", -1720954451), Row<FRotator3f>("FRotator3f", -333953452),
        Row<FString>("FString", 1257989705),    Row<FText>("FText", -1566572760),
        Row<double>("double", 197731685),
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(c.name(false), c.expected);
        EXPECT_EQ(c.name(true), c.expected);
        EXPECT_EQ(c.metaClass()->GetName(), c.expected);
        EXPECT_EQ(c.metaClass()->GetClassId(), c.classId);
    }
    // For these four types only the name is checked, without a class id or a metaclass.
    EXPECT_EQ(GetTypeName<FQuat>(true), "FQuat");
    EXPECT_EQ(GetTypeName<FQuat4f>(true), "FQuat4f");
    EXPECT_EQ(GetTypeName<FTransform>(true), "FTransform");
    EXPECT_EQ(GetTypeName<FTransform3f>(true), "FTransform3f");
}

// A named element type is not enough: double and FRotator have names, yet TArray<double> and
// TSet<FRotator> do not. A container needs a name for its exact combination of types.
TEST(EngineTypeNamesTest, OtherEngineContainersHaveNoName)
{
    // Has to exist before the first call, since the messages are counted at the end.
    nolva::test::LogCapture capture;
    EXPECT_EQ(GetTypeName<TArray<double>>(false), "unknown-type");
    // The extra parentheses keep the macro from splitting its arguments at the comma between float
    // and int.
    EXPECT_EQ((GetTypeName<TMap<float, int>>(false)), "unknown-type");
    EXPECT_EQ(GetTypeName<TSet<FRotator>>(false), "unknown-type");
    // One message per call, so three unnamed containers give three.
    EXPECT_EQ(capture.Count("Unknown type id, please specify NOLVA_CLASS_ID."), 3u);
}

// Callers may change the string they get. Appending to first must not reach second, nor the result
// of a later call, as it would if they shared one buffer.
TEST(EngineTypeNamesTest, EachCallBuildsANewString)
{
    using Names = TMap<FString, FString>;
    std::string first = GetTypeName<Names>(false);
    const std::string second = GetTypeName<Names>(false);
    first += "x";
    EXPECT_EQ(second, "TMap<FString, FString>");
    EXPECT_EQ((GetTypeName<TMap<FString, FString>>(true)), "TMap<FString, FString>");
}

} // namespace
