#include "Values/EngineContainerSerializers.h"

#include "net/object/MetaClassT.h"
#include "net/object/PointerValueComparator.h"
#include "net/object/Property.h"
#include "net/object/WrapperObject.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{

using namespace nolva::net::object;

struct Case
{
    std::string name;
    std::int32_t classId; // SuperFastHash of the name, computed apart from the code under test
    const MetaClass* (*wrapper)();
    const MetaClass* (*value)();
};

template <class X>
Case Row(const char* name, std::int32_t classId)
{
    return Case{name, classId, [] { return static_cast<const MetaClass*>(MetaClassT<WrapperObjectT<X>, 1>::GetInstance()); },
                [] { return static_cast<const MetaClass*>(MetaClassT<X, 0>::GetInstance()); }};
}

using uint8 = unsigned char;
using int32 = int;

// The abstract wrapper of each engine value: named after its value type, one property "m_value".
TEST(EngineWrapperMetaClassesTest, NamesIdsBasesAndProperty)
{
    nolva::test::LogCapture capture;
    const Case cases[] = {
        Row<FRotator3f>("nolva::net::object::WrapperObjectT<FRotator3f>", 2027625351),
        Row<FRotator>("nolva::net::object::WrapperObjectT<FRotator>", -904888100),
        Row<FVector3f>("nolva::net::object::WrapperObjectT<FVector3f>", 1191982993),
        Row<FVector>("nolva::net::object::WrapperObjectT<FVector>", -63342704),
        Row<FNolvaNetworkId>("nolva::net::object::WrapperObjectT<unknown-type>", -571462011),
        Row<TArray<uint8>>("nolva::net::object::WrapperObjectT<TArray<uint8_t>>", 95579276),
        Row<TArray<int32>>("nolva::net::object::WrapperObjectT<TArray<int>>", -373141672),
        Row<TArray<float>>("nolva::net::object::WrapperObjectT<TArray<float>>", -1562288999),
        Row<TArray<FQuat4f>>("nolva::net::object::WrapperObjectT<TArray<FQuat4f>>", -1224881592),
        Row<TArray<FQuat>>("nolva::net::object::WrapperObjectT<TArray<FQuat>>", 382710041),
        Row<TArray<FRotator3f>>("nolva::net::object::WrapperObjectT<TArray<FRotator3f>>", -367011719),
        Row<TArray<FRotator>>("nolva::net::object::WrapperObjectT<TArray<FRotator>>", -1365756910),
        Row<TArray<FVector3f>>("nolva::net::object::WrapperObjectT<TArray<FVector3f>>", -1969004054),
        Row<TArray<FVector>>("nolva::net::object::WrapperObjectT<TArray<FVector>>", -968737489),
        Row<TArray<ObjectPtr>>("nolva::net::object::WrapperObjectT<TArray<std::shared_ptr<-21>>>", 226373831),
        Row<TArray<FString>>("nolva::net::object::WrapperObjectT<TArray<FString>>", -1948452417),
        Row<TArray<bool>>("nolva::net::object::WrapperObjectT<TArray<bool>>", -1421374241),
        Row<TMap<int32, uint8>>("nolva::net::object::WrapperObjectT<TMap<int, uint8_t>>", 1655027339),
        Row<TMap<int32, int32>>("nolva::net::object::WrapperObjectT<TMap<int, int>>", 668028380),
        Row<TMap<int32, float>>("nolva::net::object::WrapperObjectT<TMap<int, float>>", 318808262),
        Row<TMap<int32, FRotator3f>>("nolva::net::object::WrapperObjectT<TMap<int, FRotator3f>>", -783016837),
        Row<TMap<int32, FRotator>>("nolva::net::object::WrapperObjectT<TMap<int, FRotator>>", -412621416),
        Row<TMap<int32, FVector3f>>("nolva::net::object::WrapperObjectT<TMap<int, FVector3f>>", -1761811903),
        Row<TMap<int32, FVector>>("nolva::net::object::WrapperObjectT<TMap<int, FVector>>", -1710110225),
        Row<TMap<int32, ObjectPtr>>("nolva::net::object::WrapperObjectT<TMap<int, std::shared_ptr<-21>>>", -2081319930),
        Row<TMap<int32, FString>>("nolva::net::object::WrapperObjectT<TMap<int, FString>>", -926908641),
        Row<TMap<int32, bool>>("nolva::net::object::WrapperObjectT<TMap<int, bool>>", -827314736),
        Row<TMap<FString, uint8>>("nolva::net::object::WrapperObjectT<TMap<FString, uint8_t>>", 308647438),
        Row<TMap<FString, int32>>("nolva::net::object::WrapperObjectT<TMap<FString, int>>", 399961683),
        Row<TMap<FString, float>>("nolva::net::object::WrapperObjectT<TMap<FString, float>>", -684211188),
        Row<TMap<FString, FRotator3f>>("nolva::net::object::WrapperObjectT<TMap<FString, FRotator3f>>", 1811204147),
        Row<TMap<FString, FRotator>>("nolva::net::object::WrapperObjectT<TMap<FString, FRotator>>", 1912442043),
        Row<TMap<FString, FVector3f>>("nolva::net::object::WrapperObjectT<TMap<FString, FVector3f>>", -990688391),
        Row<TMap<FString, FVector>>("nolva::net::object::WrapperObjectT<TMap<FString, FVector>>", 1185573334),
        Row<TMap<FString, ObjectPtr>>("nolva::net::object::WrapperObjectT<TMap<FString, std::shared_ptr<-21>>>", 1713456592),
        Row<TMap<FString, FString>>("nolva::net::object::WrapperObjectT<TMap<FString, FString>>", 104971410),
        Row<TMap<FString, bool>>("nolva::net::object::WrapperObjectT<TMap<FString, bool>>", 64870746),
        Row<TSet<uint8>>("nolva::net::object::WrapperObjectT<TSet<uint8_t>>", 1174482831),
        Row<TSet<int32>>("nolva::net::object::WrapperObjectT<TSet<int>>", -2138483172),
        Row<TSet<float>>("nolva::net::object::WrapperObjectT<TSet<float>>", -885956450),
        Row<TSet<FVector3f>>("nolva::net::object::WrapperObjectT<TSet<FVector3f>>", -2124419245),
        Row<TSet<FVector>>("nolva::net::object::WrapperObjectT<TSet<FVector>>", 72954536),
        Row<TSet<FString>>("nolva::net::object::WrapperObjectT<TSet<FString>>", 1225095340),
        Row<ObjectMap>("nolva::net::object::WrapperObjectT<std::map<std::shared_ptr<-21>, std::shared_ptr<-21>>>", -1018111532),
        Row<ObjectVector>("nolva::net::object::WrapperObjectT<std::vector<std::shared_ptr<-21>>>", -1817569736),
        Row<FString>("nolva::net::object::WrapperObjectT<FString>", -1777007996),
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const MetaClass* wrapper = c.wrapper();
        EXPECT_EQ(wrapper->GetName(), c.name);
        EXPECT_EQ(wrapper->GetClassId(), c.classId);
        EXPECT_EQ(wrapper->GetDisplayName(), "WrapperObjectT");
        EXPECT_EQ(MetaClass::FindByClassId(c.classId), wrapper);
        ASSERT_EQ(wrapper->GetBases().size(), 1u);
        EXPECT_EQ(wrapper->GetBases()[0].metaClass, MetaClassT<WrapperObject>::GetInstance());
        ASSERT_EQ(wrapper->GetProperties().size(), 1u);
        EXPECT_EQ(wrapper->GetProperties()[0]->GetName(), "m_value");
        EXPECT_EQ(wrapper->GetProperties()[0]->GetValueMetaClass(), c.value());
        EXPECT_EQ(wrapper->CreateInstance(), nullptr);  // abstract: only the concrete wrappers are made
    }
    // Whichever test built it first, the network id's nameless plain metaclass warned once at most.
    EXPECT_LE(capture.Count("Unknown type id, please specify NOLVA_CLASS_ID."), 1u);
}

[[noreturn]] void ExitWithOneWarning()
{
    nolva::test::LogCapture capture;
    MetaClassT<WrapperObjectT<FNolvaNetworkId>, 1>::GetInstance();
    MetaClassT<WrapperObjectT<FVector>, 1>::GetInstance();
    (void)GetTypeName<FNolvaNetworkId>(true);
    std::exit(capture.Count("Unknown type id, please specify NOLVA_CLASS_ID.") == 1 ? 0 : 1);
}

// In a fresh process (the death-test child re-runs the program for this test alone): exactly one warning.
TEST(EngineWrapperMetaClassesDeathTest, TheNamelessNetworkIdWarnsOnceInAFreshProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ExitWithOneWarning(), testing::ExitedWithCode(0), "");
}

} // namespace
