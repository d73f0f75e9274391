/*
 * Starts the engine value classes in a child process and checks what ends up in the metaclass
 * registry. Value and Wire build the rows of the expected table, which StartUpClasses returns in
 * registration order. The child first makes sure that none of the ids is known yet, then runs
 * BuildEngineValueClasses under a log capture, compares the logged registrations with the table
 * and hands the rows to CheckClass. Failed checks collect in one Findings object, whose count
 * decides the exit code that the parent test waits for.
 */
#include "Values/EngineValueClasses.h"

#include "net/object/MetaClass.h"
#include "net/object/Property.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

using nolva::net::object::MetaClass;
using nolva::net::object::Object;

// What one of the 52 class ids must give after start-up. Every id and hash here was computed apart from the
// code under test; a value wrapper's "m_value" has the plain metaclass named by the value's type name.
struct Expected
{
    // Doubles as the registered name: CheckClass wants GetName() to be this number in decimal,
    // such as "-36".
    std::int32_t id;
    std::string displayName;
    std::string baseName;
    std::int32_t baseId;
    std::string valueName; // empty for the wire objects
    // Read only where valueName is set, so the zero of a wire row is not compared with anything.
    std::int32_t valueId = 0;
    // Compared as a whole vector, so the names and their order must both match GetProperties().
    std::vector<std::string> ownProperties;
};

// Derives the base name from the type name: Value(-36, "FVector", ...) expects the base
// "nolva::net::object::WrapperObjectT<FVector>". These rows share one display name, so the id and
// the base tell the classes apart. The empty property list says that the class itself adds none.
Expected Value(std::int32_t id, const char* typeName, std::int32_t baseId, std::int32_t valueId)
{
    return Expected{id,
                    "ComparableWrapperObjectImpl",
                    std::string("nolva::net::object::WrapperObjectT<") + typeName + ">",
                    baseId,
                    typeName,
                    valueId,
                    {}};
}

// Takes the base name in full and leaves valueName empty, which sends CheckClass down its struct
// wrapper branch.
Expected Wire(std::int32_t id, const char* displayName, const char* baseName, std::int32_t baseId,
              std::vector<std::string> ownProperties)
{
    return Expected{id, displayName, baseName, baseId, "", 0, std::move(ownProperties)};
}

const std::vector<std::string> kQuatFields{"m_rotW", "m_rotX", "m_rotY", "m_rotZ"};
const std::vector<std::string> kTransformFields{"m_rotW", "m_rotX",  "m_rotY",
                                                "m_rotZ", "m_scale", "m_translation"};
const std::vector<std::string> kTextFields{"m_text"};

// In the start-up order.
std::vector<Expected> StartUpClasses()
{
    // The position of a row is part of the expectation, because the logged registrations are
    // compared with this sequence. Inside a container's type name, a wire class appears under its
    // registered name, the id: "TArray<-38>" refers to the class of the first row.
    return {
        Wire(-38, "FTransformObject", "nolva::net::object::StructWrapperObjectT<FTransform>", -952068115,
             kTransformFields),
        Wire(-39, "FQuatObject", "nolva::net::object::StructWrapperObjectT<FQuat>", -1213897325, kQuatFields),
        Value(-36, "FVector", -63342704, -1425514042),
        Value(-37, "FRotator", -904888100, -1720954451),
        Value(-33, "FString", -1777007996, 1257989705),
        Wire(-34, "FTextObject", "nolva::net::object::StructWrapperObjectT<FText>", 957461239, kTextFields),
        Wire(-32, "FTransform3fObject", "nolva::net::object::StructWrapperObjectT<FTransform3f>", -2012067529,
             kTransformFields),
        Wire(-35, "FQuat4fObject", "nolva::net::object::StructWrapperObjectT<FQuat4f>", 1165278602,
             kQuatFields),
        Value(-30, "FVector3f", 1191982993, 1178655487),
        Value(-31, "FRotator3f", 2027625351, -333953452),
        Value(-90, "unknown-type", -571462011, -186831782),
        Value(-40, "TArray<bool>", -1421374241, 578462152),
        Value(-41, "TArray<uint8_t>", 95579276, -1329534540),
        Value(-42, "TArray<int>", -373141672, -1110073821),
        Value(-43, "TArray<float>", -1562288999, 1021895169),
        Value(-81, "TArray<FVector>", -968737489, -1570842218),
        Value(-83, "TArray<FQuat>", 382710041, -1077122305),
        Value(-82, "TArray<FRotator>", -1365756910, -178149557),
        Value(-84, "TArray<-38>", 9904043, 1099331534),
        Value(-46, "TArray<std::shared_ptr<-21>>", 226373831, -113610041),
        Value(-47, "TArray<FString>", -1948452417, -109709953),
        Value(-80, "TArray<-34>", 17407149, 1811684473),
        Value(-44, "TArray<FVector3f>", -1969004054, 1232069935),
        Value(-48, "TArray<FQuat4f>", -1224881592, 328384750),
        Value(-45, "TArray<FRotator3f>", -367011719, 948201797),
        Value(-49, "TArray<-32>", 1793836906, 480056478),
        Value(-50, "TSet<uint8_t>", 1174482831, -660893799),
        Value(-51, "TSet<int>", -2138483172, 1496759526),
        Value(-52, "TSet<float>", -885956450, -175586384),
        Value(-55, "TSet<FVector>", 72954536, 1440044258),
        Value(-54, "TSet<FString>", 1225095340, -781872642),
        Value(-53, "TSet<FVector3f>", -2124419245, 1232449217),
        Value(-60, "TMap<int, bool>", -827314736, 1113244426),
        Value(-61, "TMap<int, uint8_t>", 1655027339, 1064584965),
        Value(-62, "TMap<int, int>", 668028380, 2031856253),
        Value(-63, "TMap<int, float>", 318808262, -601295199),
        Value(-68, "TMap<int, FVector>", -1710110225, -1971408627),
        Value(-69, "TMap<int, FRotator>", -412621416, 1216451215),
        Value(-66, "TMap<int, std::shared_ptr<-21>>", -2081319930, -205231089),
        Value(-67, "TMap<int, FString>", -926908641, 1127251897),
        Value(-64, "TMap<int, FVector3f>", -1761811903, 1715350327),
        Value(-65, "TMap<int, FRotator3f>", -783016837, -2066101124),
        Value(-70, "TMap<FString, bool>", 64870746, 520112764),
        Value(-71, "TMap<FString, uint8_t>", 308647438, -1621159108),
        Value(-72, "TMap<FString, int>", 399961683, 103820111),
        Value(-73, "TMap<FString, float>", -684211188, 679217548),
        Value(-78, "TMap<FString, FVector>", 1185573334, -1259136466),
        Value(-79, "TMap<FString, FRotator>", 1912442043, 1767614791),
        Value(-76, "TMap<FString, std::shared_ptr<-21>>", 1713456592, -1493322833),
        Value(-77, "TMap<FString, FString>", 104971410, -943070579),
        Value(-74, "TMap<FString, FVector3f>", -990688391, -1314471879),
        Value(-75, "TMap<FString, FRotator3f>", 1811204147, -338832234),
    };
}

// Collects what a check in the child process found wrong; the child's exit code says whether anything did.
struct Findings
{
    int count = 0;
    // Records a failure and carries on, so one run reports many problems. It does not stop the
    // caller, which must return by itself before using a pointer or index that just failed. The
    // message is built by the caller even when the check passes, so its parts must be valid to
    // evaluate in either case.
    void Expect(bool ok, const std::string& what)
    {
        if (!ok)
        {
            ++count;
            std::fprintf(stderr, "%s\n", what.c_str());
        }
    }
};

void CheckClass(Findings& f, const Expected& e)
{
    const std::string at = "class " + std::to_string(e.id) + ": ";
    const MetaClass* metaClass = MetaClass::FindByClassId(e.id);
    f.Expect(metaClass != nullptr, at + "not registered");
    // Expect has only counted the failure, and the lines below dereference the pointer.
    if (metaClass == nullptr)
    {
        return;
    }
    f.Expect(metaClass->GetName() == std::to_string(e.id), at + "name " + metaClass->GetName());
    f.Expect(metaClass->GetDisplayName() == e.displayName,
             at + "display name " + metaClass->GetDisplayName());
    f.Expect(metaClass->GetBases().size() == 1, at + "not one base");
    // Without exactly one base, the GetBases()[0] below could index an empty list.
    if (metaClass->GetBases().size() != 1)
    {
        return;
    }
    const MetaClass* base = metaClass->GetBases()[0].metaClass;
    f.Expect(metaClass->GetBases()[0].offset == 0, at + "base not at offset 0");
    f.Expect(base->GetName() == e.baseName, at + "base " + base->GetName());
    f.Expect(base->GetClassId() == e.baseId, at + "base id " + std::to_string(base->GetClassId()));
    // Compares pointers, not names: the lookup by hash must lead to the same metaclass object that
    // the class lists as its base.
    f.Expect(MetaClass::FindByClassId(e.baseId) == base, at + "base not registered under its id");
    f.Expect(base->CreateInstance() == nullptr, at + "the abstract base makes instances");

    std::vector<std::string> own;
    for (const auto& property : metaClass->GetProperties())
    {
        own.push_back(property->GetName());
    }
    // For a value row this must be an empty list, while the lookup of "m_value" further down must
    // succeed, so that property has to come from a base.
    f.Expect(own == e.ownProperties, at + "own properties differ");
    if (e.valueName.empty())
    {
        // Object is recognised by its registered name, "-21", the same text that stands inside the
        // shared_ptr element types of the table.
        f.Expect(base->GetBases().size() == 1 && base->GetBases()[0].metaClass->GetName() == "-21",
                 at + "the struct wrapper does not derive from Object");
    }
    else
    {
        f.Expect(base->GetBases().size() == 1 && base->GetBases()[0].metaClass->GetClassId() == 315003676,
                 at + "the wrapper does not derive from WrapperObject");
        const nolva::net::object::Property* value = metaClass->FindProperty("m_value");
        f.Expect(value != nullptr, at + "no m_value");
        if (value != nullptr)
        {
            // This is the metaclass of the wrapped type, not of the wrapper: for row -36 it is
            // named "FVector" and has the id -1425514042.
            const MetaClass* valueClass = value->GetValueMetaClass();
            f.Expect(valueClass->GetName() == e.valueName, at + "m_value of " + valueClass->GetName());
            f.Expect(valueClass->GetClassId() == e.valueId,
                     at + "m_value id " + std::to_string(valueClass->GetClassId()));
            f.Expect(MetaClass::FindByClassId(e.valueId) == valueClass,
                     at + "m_value's class not registered");
        }
    }
    f.Expect(metaClass->GetValueMetaClass() == metaClass && !metaClass->IsSharedPtr(),
             at + "value metaclass");
    // The instance must report the very metaclass that made it. The check tests for null before it
    // asks, and deleting a null pointer afterwards does nothing.
    auto* made = static_cast<Object*>(metaClass->CreateInstance());
    f.Expect(made != nullptr && made->GetMetaClass() == metaClass, at + "makes no instance of itself");
    delete made;
}

// Runs in the child and leaves through std::exit, so the verdict reaches the parent as an exit
// code: 0 when nothing was counted, otherwise 1.
[[noreturn]] void StartUpInAFreshProcess()
{
    Findings f;
    const std::vector<Expected> classes = StartUpClasses();
    // Has to run before the build. If a class were registered already, the capture below could
    // miss its registration line and the order check would fail for a misleading reason.
    for (const Expected& e : classes)
    {
        f.Expect(MetaClass::FindByClassId(e.id) == nullptr, "not a fresh process: " + std::to_string(e.id));
    }
    // Must be in place before the build so that it sees the registration lines.
    nolva::test::LogCapture capture;
    nolva::net::object::BuildEngineValueClasses();

    // The fixed-id classes registered in the start-up order, each once.
    std::vector<std::string> order;
    for (const std::string& line : capture.Lines())
    {
        for (const Expected& e : classes)
        {
            const std::string id = std::to_string(e.id);
            // Lines for the bases and the plain value types carry other names and are skipped. The
            // text may end in the middle of a log line, which is unambiguous here because each id
            // in the table has two digits and so none is a prefix of another.
            if (line.find("MetaClass::Register MetaClass name=" + id + " classId=" + id) != std::string::npos)
            {
                order.push_back(id);
            }
        }
    }
    std::vector<std::string> expectedOrder;
    for (const Expected& e : classes)
    {
        expectedOrder.push_back(std::to_string(e.id));
    }
    // Equality of the two lists covers sequence, gaps and repeats at once: a class logged twice is
    // pushed twice and makes the lists differ.
    f.Expect(order == expectedOrder, "registration order differs");
    f.Expect(capture.Count("Unknown type id, please specify NOLVA_CLASS_ID.") == 1,
             "not one unknown-type warning");
    f.Expect(!capture.Contains("Duplicate") && !capture.Contains("Could not register"),
             "a refused registration");
    for (const Expected& e : classes)
    {
        CheckClass(f, e);
    }

    // Drops the lines of the first start-up; otherwise they would trip the check after the second
    // call.
    capture.Clear();
    nolva::net::object::BuildEngineValueClasses();
    f.Expect(!capture.Contains("MetaClass::Register"), "a second start-up registered again");
    std::exit(f.count == 0 ? 0 : 1);
}

// The child re-runs this program for this test alone, so no other test has built a class before.
TEST(EngineValueClassesDeathTest, AfterStartUpEveryIdResolvesToItsClass)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The empty pattern accepts whatever the child printed, so the exit code alone decides.
    EXPECT_EXIT(StartUpInAFreshProcess(), testing::ExitedWithCode(0), "");
}

} // namespace
