/*
 * Checks the metaclasses built for the value wrappers: their names, ids, bases, the one property
 * "m_value", and what happens when an id is already taken. Table-driven tests call getters through
 * function pointers, then compare the metaclass they return with literal names and ids and with
 * what lookup by id finds. Metaclasses are built once per process and stay in a shared registry,
 * so these tests must hold whichever of them runs first. Checks that depend on first use, on build
 * order or on an id being taken early run in death-test children, which start with nothing built
 * and report through their exit code.
 */
#include "Values/ComparableWrapperObjectImpl.h"
#include "Values/StructWrapperObjects.h"

#include "net/object/MetaClassT.h"
#include "net/object/PointerValueComparator.h"
#include "net/object/Property.h"
#include "net/object/WrapperObject.h"
#include "net/object/WrapperObjectImpl.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace nolva::net::object;

// One row of the abstract-wrapper table. The getters are plain function pointers, so making the
// table builds no metaclass; building starts when the loop calls them.
struct Case
{
    // Both the expected metaclass name and the trace label printed when a check of this row fails.
    std::string name;
    std::int32_t classId; // SuperFastHash of the name, computed apart from the code under test
    const MetaClass* (*wrapper)();
    const MetaClass* (*value)();
};

// X is the wrapped value type. It is fixed at compile time, so the lambdas need no capture and
// convert to the function pointers that Case stores.
template <class X>
Case Row(const char* name, std::int32_t classId)
{
    // The casts to the common MetaClass pointer are needed because each instantiation may return
    // its own type, while a captureless lambda must match the field's signature exactly.
    return Case{name, classId,
                [] { return static_cast<const MetaClass*>(MetaClassT<WrapperObjectT<X>, 1>::GetInstance()); },
                [] { return static_cast<const MetaClass*>(MetaClassT<X, 0>::GetInstance()); }};
}

using uint8 = unsigned char;
using int32 = int;

// The abstract wrapper of each engine value: named after its value type, one property "m_value".
TEST(EngineWrapperMetaClassesTest, NamesIdsBasesAndProperty)
{
    // Opened before the table and the getters, so a warning raised while this test builds a
    // metaclass is counted at the end.
    nolva::test::LogCapture capture;
    // The names are spelled by the library, not by the aliases here: uint8 appears as uint8_t and
    // int32 as int. FNolvaNetworkId has no name of its own and composes to "unknown-type". Ids are
    // 32-bit hashes held as signed numbers, so the upper half reads as negative: 4231624592 for
    // FVector becomes -63342704.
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
        Row<TMap<int32, ObjectPtr>>("nolva::net::object::WrapperObjectT<TMap<int, std::shared_ptr<-21>>>",
                                    -2081319930),
        Row<TMap<int32, FString>>("nolva::net::object::WrapperObjectT<TMap<int, FString>>", -926908641),
        Row<TMap<int32, bool>>("nolva::net::object::WrapperObjectT<TMap<int, bool>>", -827314736),
        Row<TMap<FString, uint8>>("nolva::net::object::WrapperObjectT<TMap<FString, uint8_t>>", 308647438),
        Row<TMap<FString, int32>>("nolva::net::object::WrapperObjectT<TMap<FString, int>>", 399961683),
        Row<TMap<FString, float>>("nolva::net::object::WrapperObjectT<TMap<FString, float>>", -684211188),
        Row<TMap<FString, FRotator3f>>("nolva::net::object::WrapperObjectT<TMap<FString, FRotator3f>>",
                                       1811204147),
        Row<TMap<FString, FRotator>>("nolva::net::object::WrapperObjectT<TMap<FString, FRotator>>",
                                     1912442043),
        Row<TMap<FString, FVector3f>>("nolva::net::object::WrapperObjectT<TMap<FString, FVector3f>>",
                                      -990688391),
        Row<TMap<FString, FVector>>("nolva::net::object::WrapperObjectT<TMap<FString, FVector>>", 1185573334),
        Row<TMap<FString, ObjectPtr>>(
            "nolva::net::object::WrapperObjectT<TMap<FString, std::shared_ptr<-21>>>", 1713456592),
        Row<TMap<FString, FString>>("nolva::net::object::WrapperObjectT<TMap<FString, FString>>", 104971410),
        Row<TMap<FString, bool>>("nolva::net::object::WrapperObjectT<TMap<FString, bool>>", 64870746),
        Row<TSet<uint8>>("nolva::net::object::WrapperObjectT<TSet<uint8_t>>", 1174482831),
        Row<TSet<int32>>("nolva::net::object::WrapperObjectT<TSet<int>>", -2138483172),
        Row<TSet<float>>("nolva::net::object::WrapperObjectT<TSet<float>>", -885956450),
        Row<TSet<FVector3f>>("nolva::net::object::WrapperObjectT<TSet<FVector3f>>", -2124419245),
        Row<TSet<FVector>>("nolva::net::object::WrapperObjectT<TSet<FVector>>", 72954536),
        Row<TSet<FString>>("nolva::net::object::WrapperObjectT<TSet<FString>>", 1225095340),
        Row<ObjectMap>(
            "nolva::net::object::WrapperObjectT<std::map<std::shared_ptr<-21>, std::shared_ptr<-21>>>",
            -1018111532),
        Row<ObjectVector>("nolva::net::object::WrapperObjectT<std::vector<std::shared_ptr<-21>>>",
                          -1817569736),
        Row<FString>("nolva::net::object::WrapperObjectT<FString>", -1777007996),
    };
    for (const Case& c : cases)
    {
        // Names the row in failure output, since all rows share the same assertions.
        SCOPED_TRACE(c.name);
        const MetaClass* wrapper = c.wrapper();
        EXPECT_EQ(wrapper->GetName(), c.name);
        EXPECT_EQ(wrapper->GetClassId(), c.classId);
        EXPECT_EQ(wrapper->GetDisplayName(), "WrapperObjectT");
        // Looking the id up must give this very object. Had another metaclass registered under the
        // same id first, the lookup would return that one and the comparison would fail.
        EXPECT_EQ(MetaClass::FindByClassId(c.classId), wrapper);
        // ASSERT rather than EXPECT, because the next line indexes the list and would read past
        // its end if it were empty.
        ASSERT_EQ(wrapper->GetBases().size(), 1u);
        EXPECT_EQ(wrapper->GetBases()[0].metaClass, MetaClassT<WrapperObject>::GetInstance());
        ASSERT_EQ(wrapper->GetProperties().size(), 1u);
        EXPECT_EQ(wrapper->GetProperties()[0]->GetName(), "m_value");
        // The property's value type must be the plain metaclass of X, compared by address, which
        // also shows that both routes share one instance.
        EXPECT_EQ(wrapper->GetProperties()[0]->GetValueMetaClass(), c.value());
        EXPECT_EQ(wrapper->CreateInstance(), nullptr); // abstract: only the concrete wrappers are made
    }
    // Whichever test built it first, the network id's nameless plain metaclass warned once at most.
    EXPECT_LE(capture.Count("Unknown type id, please specify NOLVA_CLASS_ID."), 1u);
}

// Body of the death-test child. Two paths can meet the nameless type: building its wrapper's
// metaclass, and asking for its type name directly. The FVector getter in between adds a type that
// has a name and so must add no warning. The count is turned into an exit status, the one result
// the parent checks.
[[noreturn]] void ExitWithOneWarning()
{
    nolva::test::LogCapture capture;
    MetaClassT<WrapperObjectT<FNolvaNetworkId>, 1>::GetInstance();
    MetaClassT<WrapperObjectT<FVector>, 1>::GetInstance();
    (void)GetTypeName<FNolvaNetworkId>(true);
    // Exactly one is required: zero would mean the warning is lost, two that it is repeated on a
    // later use of the type.
    std::exit(capture.Count("Unknown type id, please specify NOLVA_CLASS_ID.") == 1 ? 0 : 1);
}

// In a fresh process (the death-test child re-runs the program for this test alone): exactly one warning.
TEST(EngineWrapperMetaClassesDeathTest, TheNamelessNetworkIdWarnsOnceInAFreshProcess)
{
    // The default "fast" style forks the running program, so the child would inherit metaclasses
    // already built by earlier tests and might see no warning at all.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ExitWithOneWarning(), testing::ExitedWithCode(0), "");
}

// One row of the concrete-wrapper table: the fixed id and type name, plus getters for the three
// metaclasses that must fit together, namely wrapper, abstract base and plain value.
struct ValueRow
{
    // The fixed id is also the wrapper's whole name: -36 gives the name "-36".
    std::int32_t id;
    std::string typeName;
    std::int32_t baseId; // SuperFastHash of the composed base name, computed apart from the code under test
    const MetaClass* (*wrapper)();
    const MetaClass* (*base)();
    const MetaClass* (*value)();
};

// Id is a template argument because it is part of the wrapper's type, so two ids over one X would
// be two distinct classes with the same base.
template <class X, int Id>
ValueRow Wrapped(const char* typeName, std::int32_t baseId)
{
    return ValueRow{
        Id,
        typeName,
        baseId,
        [] {
            // Uses the default second argument of MetaClassT, while the base getter passes 1 and
            // the value getter 0.
            return static_cast<const MetaClass*>(
                MetaClassT<ComparableWrapperObjectImpl<X, Id>>::GetInstance());
        },
        [] { return static_cast<const MetaClass*>(MetaClassT<WrapperObjectT<X>, 1>::GetInstance()); },
        [] { return static_cast<const MetaClass*>(MetaClassT<X, 0>::GetInstance()); }};
}

// The value wrappers whose bases are named by their type names: each sits on the one abstract template, which
// holds the value, while the wrapper adds only its fixed id.
TEST(EngineWrapperMetaClassesTest, ValueWrappersStandOnTheOneAbstractTemplate)
{
    // Sees only what is logged from here on. A metaclass that another test in the same process
    // already built is not built again and logs nothing here.
    nolva::test::LogCapture capture;
    // Where an element type is itself a wrapper with a fixed id, the composed name carries that
    // id: TArray<FTextObject> is named "TArray<-34>", and its base
    // "nolva::net::object::WrapperObjectT<TArray<-34>>" hashes to 17407149.
    const ValueRow rows[] = {
        Wrapped<FRotator3f, -31>("FRotator3f", 2027625351),
        Wrapped<FRotator, -37>("FRotator", -904888100),
        Wrapped<FVector3f, -30>("FVector3f", 1191982993),
        Wrapped<FVector, -36>("FVector", -63342704),
        Wrapped<FNolvaNetworkId, -90>("unknown-type", -571462011),
        Wrapped<TArray<uint8>, -41>("TArray<uint8_t>", 95579276),
        Wrapped<TArray<int>, -42>("TArray<int>", -373141672),
        Wrapped<TArray<float>, -43>("TArray<float>", -1562288999),
        Wrapped<TArray<FQuat4f>, -48>("TArray<FQuat4f>", -1224881592),
        Wrapped<TArray<FQuat>, -83>("TArray<FQuat>", 382710041),
        Wrapped<TArray<FRotator3f>, -45>("TArray<FRotator3f>", -367011719),
        Wrapped<TArray<FRotator>, -82>("TArray<FRotator>", -1365756910),
        Wrapped<TArray<FVector3f>, -44>("TArray<FVector3f>", -1969004054),
        Wrapped<TArray<FVector>, -81>("TArray<FVector>", -968737489),
        Wrapped<TArray<ObjectPtr>, -46>("TArray<std::shared_ptr<-21>>", 226373831),
        Wrapped<TArray<FString>, -47>("TArray<FString>", -1948452417),
        Wrapped<TArray<FTextObject>, -80>("TArray<-34>", 17407149),
        Wrapped<TArray<FTransform3fObject>, -49>("TArray<-32>", 1793836906),
        Wrapped<TArray<FTransformObject>, -84>("TArray<-38>", 9904043),
        Wrapped<TArray<bool>, -40>("TArray<bool>", -1421374241),
        Wrapped<TMap<int32, uint8>, -61>("TMap<int, uint8_t>", 1655027339),
        Wrapped<TMap<int32, int32>, -62>("TMap<int, int>", 668028380),
        Wrapped<TMap<int32, float>, -63>("TMap<int, float>", 318808262),
        Wrapped<TMap<int32, FRotator3f>, -65>("TMap<int, FRotator3f>", -783016837),
        Wrapped<TMap<int32, FRotator>, -69>("TMap<int, FRotator>", -412621416),
        Wrapped<TMap<int32, FVector3f>, -64>("TMap<int, FVector3f>", -1761811903),
        Wrapped<TMap<int32, FVector>, -68>("TMap<int, FVector>", -1710110225),

    };
    const MetaClass* wrapperObject = MetaClassT<WrapperObject>::GetInstance();
    const MetaClass* object = MetaClassT<Object>::GetInstance();
    // A wrapper base that belongs to no row, since FString alone is not in the table. It therefore
    // works as the negative case for each of them.
    const MetaClass* otherBase = MetaClassT<WrapperObjectT<FString>, 1>::GetInstance();
    for (const ValueRow& r : rows)
    {
        SCOPED_TRACE(r.typeName);
        const MetaClass* wrapper = r.wrapper();
        const MetaClass* base = r.base();
        EXPECT_EQ(wrapper->GetName(), std::to_string(r.id));
        EXPECT_EQ(wrapper->GetDisplayName(), "ComparableWrapperObjectImpl");
        ASSERT_EQ(wrapper->GetBases().size(), 1u);
        // Compared by address, so a second metaclass with equal contents would not pass.
        EXPECT_EQ(wrapper->GetBases()[0].metaClass, base);
        // Offset 0 means that the base part starts at the wrapper's own address, so no adjustment
        // is needed when going from one to the other.
        EXPECT_EQ(wrapper->GetBases()[0].offset, 0);
        // The wrapper must not describe the value again. The property belongs to the base, and
        // lookup by name has to climb to it.
        EXPECT_TRUE(wrapper->GetProperties().empty());
        // "m_value" is found through the base: the very property record the template describes.
        ASSERT_EQ(base->GetProperties().size(), 1u);
        // Both sides are raw pointers to one record owned by the base; get() only borrows it.
        EXPECT_EQ(wrapper->FindProperty("m_value"), base->GetProperties()[0].get());
        EXPECT_EQ(base->GetProperties()[0]->GetValueMetaClass(), r.value());
        EXPECT_EQ(r.value()->GetName(), r.typeName);

        // For the FVector row this composes "nolva::net::object::WrapperObjectT<FVector>", the
        // same text that the first table spells out in full.
        EXPECT_EQ(base->GetName(), "nolva::net::object::WrapperObjectT<" + r.typeName + ">");
        EXPECT_EQ(base->GetClassId(), r.baseId);
        EXPECT_EQ(MetaClass::FindByClassId(r.baseId), base);
        EXPECT_EQ(base->GetDisplayName(), "WrapperObjectT");

        for (const MetaClass* m : {wrapper, base})
        {
            // For a wrapper the value type is the class itself, unlike a shared pointer, whose
            // value type would be what it points to.
            EXPECT_EQ(m->GetValueMetaClass(), m);
            EXPECT_FALSE(m->IsSharedPtr());
            // Metaclasses are objects too and have a metaclass of their own; wrapper and base
            // share the one with id -22.
            EXPECT_EQ(m->GetMetaClass()->GetClassId(), -22);
        }
        // The list starts with the wrapper itself, so a class must count as its own subclass, and
        // then goes up through the whole chain to Object.
        for (const MetaClass* ancestor : {wrapper, base, wrapperObject, object})
        {
            EXPECT_TRUE(wrapper->IsSubclassOf(ancestor));
        }
        EXPECT_FALSE(wrapper->IsSubclassOf(otherBase));
    }
    // A fixed id already held by another metaclass would have been refused with this text when the
    // getter ran.
    EXPECT_FALSE(capture.Contains("Could not register"));
}

// The kit's object vector and object map: fixed ids, their bases the abstract template over the container.
TEST(EngineWrapperMetaClassesTest, ObjectVectorAndObjectMap)
{
    // Holds metaclass pointers rather than getters, so both containers' metaclasses and their
    // bases are built while the table is filled in, before the loop starts.
    struct ContainerCase
    {
        std::int32_t id;
        const MetaClass* metaClass;
        const MetaClass* base;
        std::string baseName;
        std::int32_t baseId;
        std::string valueName;
        std::int32_t valueId;
        // The two containers have different C++ types, so each row brings its own way to reach
        // m_value. The dynamic_cast to a reference throws std::bad_cast if the instance is of the
        // wrong class.
        std::size_t (*sizeOf)(const Object&);
    };
    const ContainerCase cases[] = {
        {-17, MetaClassT<ObjectVectorObject>::GetInstance(),
         MetaClassT<WrapperObjectT<ObjectVector>, 1>::GetInstance(),
         "nolva::net::object::WrapperObjectT<std::vector<std::shared_ptr<-21>>>", -1817569736,
         "std::vector<std::shared_ptr<-21>>", 2075561367,
         [](const Object& o) { return dynamic_cast<const ObjectVectorObject&>(o).m_value.size(); }},
        {-20, MetaClassT<ObjectMapObject>::GetInstance(),
         MetaClassT<WrapperObjectT<ObjectMap>, 1>::GetInstance(),
         "nolva::net::object::WrapperObjectT<std::map<std::shared_ptr<-21>, std::shared_ptr<-21>>>",
         -1018111532, "std::map<std::shared_ptr<-21>, std::shared_ptr<-21>>", 41889674,
         [](const Object& o) { return dynamic_cast<const ObjectMapObject&>(o).m_value.size(); }},
    };
    for (const ContainerCase& c : cases)
    {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(c.metaClass->GetName(), std::to_string(c.id));
        EXPECT_EQ(c.metaClass->GetClassId(), c.id);
        EXPECT_EQ(c.metaClass->GetDisplayName(), "WrapperObjectImpl");
        EXPECT_EQ(MetaClass::FindByClassId(c.id), c.metaClass);
        ASSERT_EQ(c.metaClass->GetBases().size(), 1u);
        EXPECT_EQ(c.metaClass->GetBases()[0].metaClass, c.base);
        EXPECT_EQ(c.metaClass->GetBases()[0].offset, 0);
        EXPECT_TRUE(c.metaClass->GetProperties().empty());
        EXPECT_EQ(c.base->GetName(), c.baseName);
        EXPECT_EQ(c.base->GetClassId(), c.baseId);
        // The class has no properties of its own, so a result here must come from the base.
        const auto* value = c.metaClass->FindProperty("m_value");
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->GetValueMetaClass()->GetName(), c.valueName);
        EXPECT_EQ(value->GetValueMetaClass()->GetClassId(), c.valueId);
        EXPECT_EQ(c.metaClass->GetValueMetaClass(), c.metaClass);
        EXPECT_FALSE(c.metaClass->IsSharedPtr());
        // CreateInstance returns an untyped pointer that the caller owns; unique_ptr frees it even
        // if an assertion below leaves the test early.
        std::unique_ptr<Object> made(static_cast<Object*>(c.metaClass->CreateInstance()));
        ASSERT_NE(made, nullptr);
        // The new object must report the metaclass that made it, not that of its abstract base.
        EXPECT_EQ(made->GetMetaClass(), c.metaClass);
        EXPECT_EQ(c.sizeOf(*made), 0u);
    }
}

// A metaclass registered under an id before the class's own.
class StandIn final : public MetaClass
{
public:
    explicit StandIn(std::string name) { SetName(std::move(name)); }
    void* CreateInstance() const override { return nullptr; }
    const MetaClass* GetValueMetaClass() const override { return this; }
    bool IsSharedPtr() const override { return false; }
};

// The names registered, in order, of the lines that register them.
std::vector<std::string> RegisteredNames(const nolva::test::LogCapture& capture)
{
    std::vector<std::string> names;
    // The duplicate warning has "Duplicate" after "Register", so it does not match this text and
    // refused names are left out.
    const std::string front = "MetaClass::Register MetaClass name=";
    for (const std::string& line : capture.Lines())
    {
        const auto at = line.find(front);
        if (at != std::string::npos)
        {
            // Takes the text between the prefix and " classId=": a line ending in "name=-36
            // classId=-36" yields "-36". If the second marker is absent, find returns npos and the
            // huge length is cut to the rest of the line.
            const auto from = at + front.size();
            names.push_back(line.substr(from, line.find(" classId=", from) - from));
        }
    }
    return names;
}

// Runs in a fresh child process and in a strict order: build order first, then a refusal with
// warnings, then a refusal with the logger raised. Each part uses an id that the earlier parts
// have not touched, because a metaclass can be built for the first time only once per process.
[[noreturn]] void BuildOrderAndRefusals()
{
    int failures = 0;
    // Counts failures and carries on, so one run reports each broken check. The text goes to
    // stderr, and only the count decides the exit code.
    const auto expect = [&failures](bool ok, const char* what)
    {
        if (!ok)
        {
            ++failures;
            std::fprintf(stderr, "%s\n", what);
        }
    };
    nolva::test::LogCapture capture;
    // First use builds the value's plain metaclass, then the abstract base, then the wrapper, once.
    const MetaClass* vector = MetaClassT<ComparableWrapperObjectImpl<FVector, -36>>::GetInstance();
    std::vector<std::string> names = RegisteredNames(capture);
    // These two ancestors are registered along the way; dropping them leaves the three names whose
    // relative order matters here.
    std::erase_if(names, [](const std::string& n)
                  { return n == "-21" || n == "nolva::net::object::WrapperObject"; });
    expect(names == std::vector<std::string>{"FVector", "nolva::net::object::WrapperObjectT<FVector>", "-36"},
           "the first getter did not build base first");
    // Emptied so that the check for no lines covers the second call alone.
    capture.Clear();
    expect(MetaClassT<ComparableWrapperObjectImpl<FVector, -36>>::GetInstance() == vector,
           "a second metaclass");
    expect(capture.Lines().empty(), "the second call registered or logged");

    // An id taken first: both warnings, the first holder kept, the new metaclass still in use.
    static StandIn first("stand-in");
    expect(MetaClass::Register(&first, -37), "the stand-in was refused");
    capture.Clear();
    const MetaClass* rotator = MetaClassT<ComparableWrapperObjectImpl<FRotator, -37>>::GetInstance();
    // The message gives the id and then the name, which are the same text for a class named by its
    // id.
    expect(capture.Count("MetaClass::Register Duplicate MetaClass classId -37 -37") == 1,
           "no duplicate warning");
    expect(
        capture.Count(
            "Could not register metaclass for id -37, name -37, display name ComparableWrapperObjectImpl") ==
            1,
        "no refusal warning");
    expect(MetaClass::FindByClassId(-37) == &first, "the first holder lost its id");
    expect(rotator != &first && rotator->GetClassId() == -37 && rotator->GetName() == "-37",
           "the refused metaclass");
    // Instances are made by the metaclass itself and do not go through the registry, so the
    // refusal does not stop them.
    std::unique_ptr<Object> made(static_cast<Object*>(rotator->CreateInstance()));
    expect(made != nullptr && made->GetMetaClass() == rotator, "the refused class makes no instances");

    // With the object logger above WARN neither warning is written.
    static StandIn second("stand-in 2");
    expect(MetaClass::Register(&second, -30), "the second stand-in was refused");
    // Set only after the checks that need warnings to be written. It changes the shared logger and
    // is not put back, since the process ends here.
    nolva::net::object::GetObjectLogger()->SetLevel(nolva::net::logging::kError);
    capture.Clear();
    (void)MetaClassT<ComparableWrapperObjectImpl<FVector3f, -30>>::GetInstance();
    expect(!capture.Contains("Could not register") && !capture.Contains("Duplicate"),
           "a warning above the level");
    // Shows that the refusal did take place even though nothing was logged.
    expect(MetaClass::FindByClassId(-30) == &second, "the second holder lost its id");
    std::exit(failures == 0 ? 0 : 1);
}

TEST(EngineWrapperMetaClassesDeathTest, FirstUseBuildsBasesFirstAndRefusalsKeepTheFirstHolder)
{
    // The re-executed child starts with an empty registry, which both the build-order check and
    // the taking of -37 and -30 rely on.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(BuildOrderAndRefusals(), testing::ExitedWithCode(0), "");
}

} // namespace
