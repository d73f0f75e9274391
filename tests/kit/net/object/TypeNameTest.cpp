// Type names of plain and composed member types, and the plain metaclasses named and hashed from them.
#include "net/object/TypeName.h"

#include "net/object/MetaClassT.h"
#include "net/object/NumberImpl.h"
#include "net/object/SuperFastHash.h"
#include "net/object/WrapperObjectImpl.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace nolva::net::object
{
namespace
{

// A described class with a text name, set beside the number classes whose registered names are
// digits such as "-5".
class Sample final : public Object
{
public:
    NOLVA_OBJECT(Sample)
};

void Sample::Describe(ClassDescription<Sample>& description)
{
    description.DisplayName("Sample").Base<Object>().WireName("test.typename.Sample");
}

// One type reduced to its expected name and two plain function pointers, so that types with
// nothing else in common can share a table.
struct NameCase
{
    std::string expected;
    // The flag asks for the registered name of a described class. A call through a function
    // pointer has to pass it explicitly.
    std::string (*name)(bool);
    const MetaClass* (*metaClass)();
};

// Fills a row for T. The lambda captures nothing and so converts to a function pointer. It also
// delays GetInstance until the row is checked, when the log capture of the test is already in
// place.
template <class T>
NameCase Named(std::string expected)
{
    return {std::move(expected), &GetTypeName<T>,
            []() -> const MetaClass* { return MetaClassT<T>::GetInstance(); }};
}

void ExpectNamedMetaClass(const NameCase& c)
{
    const MetaClass* metaClass = c.metaClass();
    EXPECT_EQ(metaClass->GetName(), c.expected);
    // The class id must be the hash of the very name reported, and the lookup by that id must lead
    // back to the same object. Two types with one id could not both pass.
    EXPECT_EQ(metaClass->GetClassId(), SuperFastHash(c.expected));
    EXPECT_EQ(MetaClass::FindByClassId(metaClass->GetClassId()), metaClass);
}

TEST(TypeNameTest, PlainTypesHaveFixedNamesAndMetaClasses)
{
    // signed char, unsigned char and char are three distinct types in C++, and each needs its own
    // row. The byte vector is listed as a plain type, though its name has the form of a composed
    // one.
    const NameCase cases[] = {
        Named<signed char>("int8_t"),
        Named<unsigned char>("uint8_t"),
        Named<char>("char"),
        Named<short>("short"),
        Named<unsigned short>("unsigned short"),
        Named<int>("int"),
        Named<unsigned int>("unsigned int"),
        Named<long>("long"),
        Named<unsigned long>("unsigned long"),
        Named<long long>("long long"),
        Named<unsigned long long>("unsigned long long"),
        Named<float>("float"),
        Named<double>("double"),
        Named<bool>("bool"),
        Named<std::string>("std::string"),
        Named<TimePoint>("std::chrono::system_clock::time_point"),
        Named<ByteArray>("std::vector<uint8_t>"),
    };
    test::LogCapture log;
    for (const NameCase& c : cases)
    {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(c.name(false), c.expected);
        EXPECT_EQ(c.name(true), c.expected);
        ExpectNamedMetaClass(c);
        const MetaClass* metaClass = c.metaClass();
        EXPECT_EQ(metaClass->GetDisplayName(), "");
        EXPECT_TRUE(metaClass->GetProperties().empty());
        EXPECT_TRUE(metaClass->GetBases().empty());
        EXPECT_FALSE(metaClass->IsSharedPtr());
        // A type that is not a shared pointer names itself as its value metaclass, so callers get
        // a usable result without testing for that case.
        EXPECT_EQ(metaClass->GetValueMetaClass(), metaClass);
    }
    // Read after the loop, so a message from any row counts, whether the name or the metaclass
    // caused it.
    EXPECT_FALSE(log.Contains("Unknown type id"));
    EXPECT_FALSE(log.Contains("Duplicate"));
}

TEST(TypeNameTest, ComposedNamesUseTheRegisteredNamesOfTheirParts)
{
    // Parts appear under their registered names: Object is -21 and Int32Number is -5, so ObjectPtr
    // becomes "std::shared_ptr<-21>" and a vector of it "std::vector<std::shared_ptr<-21>>".
    // Changing the id of a class therefore changes the names, and with them the hashed ids, of the
    // composed types built on it.
    const NameCase cases[] = {
        Named<ObjectPtr>("std::shared_ptr<-21>"),
        Named<std::shared_ptr<Int32Number>>("std::shared_ptr<-5>"),
        Named<std::shared_ptr<Sample>>("std::shared_ptr<test.typename.Sample>"),
        Named<ObjectVector>("std::vector<std::shared_ptr<-21>>"),
        Named<ObjectList>("std::list<std::shared_ptr<-21>>"),
        Named<ObjectSet>("std::set<std::shared_ptr<-21>>"),
        Named<std::set<int>>("std::set<int>"),
        Named<ObjectMap>("std::map<std::shared_ptr<-21>, std::shared_ptr<-21>>"),
        Named<std::map<std::string, int>>("std::map<std::string, int>"),
        Named<std::map<int, std::vector<std::string>>>("std::map<int, std::vector<std::string>>"),
        Named<std::vector<ByteArray>>("std::vector<std::vector<uint8_t>>"),
        Named<std::list<std::shared_ptr<Sample>>>("std::list<std::shared_ptr<test.typename.Sample>>"),
        Named<std::vector<const MetaClass*>>("std::vector<const nolva::net::object::MetaClass*>"),
        Named<NumberT<unsigned long>>("nolva::net::object::NumberT<unsigned long>"),
        Named<NumberT<long>>("nolva::net::object::NumberT<long>"),
        Named<NumberT<bool>>("nolva::net::object::NumberT<bool>"),
        Named<WrapperObjectT<TimePoint>>(
            "nolva::net::object::WrapperObjectT<std::chrono::system_clock::time_point>"),
        Named<StructWrapperObjectT<signed char>>("nolva::net::object::StructWrapperObjectT<int8_t>"),
        Named<Number>("nolva::net::object::Number"),
        Named<WrapperObject>("nolva::net::object::WrapperObject"),
    };
    test::LogCapture log;
    for (const NameCase& c : cases)
    {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(c.name(true), c.expected);
        // The flag makes no difference here, because parts use their registered names even when
        // false is passed. For a described class on its own it does, as the next test shows.
        EXPECT_EQ(c.name(false), c.expected);
        ExpectNamedMetaClass(c);
    }
    EXPECT_FALSE(log.Contains("Unknown type id"));
    EXPECT_FALSE(log.Contains("Duplicate"));
}

// With true these classes give their registered name in silence. With false they give
// "unknown-type" and log one message.
TEST(TypeNameTest, DescribedClassesAreNamedOnlyWhenRegisteredNameIsAsked)
{
    struct Case
    {
        std::string expected;
        std::string (*name)(bool);
    };
    const Case cases[] = {
        {"-5", &GetTypeName<Int32Number>},
        {"-15", &GetTypeName<StringObject>},
        {"-21", &GetTypeName<Object>},
        {"test.typename.Sample", &GetTypeName<Sample>},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        // A fresh capture for each row keeps the count below at exactly 1. The quiet call has to
        // come first, since the second one writes the message whose absence is checked.
        test::LogCapture log;
        EXPECT_EQ(c.name(true), c.expected);
        EXPECT_FALSE(log.Contains("Unknown type id"));
        EXPECT_EQ(c.name(false), "unknown-type");
        EXPECT_EQ(log.Count("Unknown type id, please specify NOLVA_CLASS_ID."), 1u);
    }
}

TEST(TypeNameTest, PlainMetaClassesCreateValueInitialisedValues)
{
    const MetaClass* longClass = MetaClassT<long>::GetInstance();
    // The caller owns what CreateInstance returns. The cast must name the exact type of the
    // metaclass, because unique_ptr deletes through it.
    std::unique_ptr<long> zero(static_cast<long*>(longClass->CreateInstance()));
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(*zero, 0);
    EXPECT_EQ(longClass->GetClassId(), SuperFastHash("long"));
    // The two types stay apart even on platforms where they have the same width, so members of
    // either kind keep their own name and id.
    EXPECT_NE(longClass, MetaClassT<long long>::GetInstance());

    std::unique_ptr<TimePoint> epoch(
        static_cast<TimePoint*>(MetaClassT<TimePoint>::GetInstance()->CreateInstance()));
    ASSERT_NE(epoch, nullptr);
    // A value-initialised time point lies at the clock's epoch, so its count is 0.
    EXPECT_EQ(epoch->time_since_epoch().count(), 0);

    std::unique_ptr<ObjectSet> set(
        static_cast<ObjectSet*>(MetaClassT<ObjectSet>::GetInstance()->CreateInstance()));
    ASSERT_NE(set, nullptr);
    EXPECT_TRUE(set->empty());

    std::unique_ptr<bool> flag(static_cast<bool*>(MetaClassT<bool>::GetInstance()->CreateInstance()));
    ASSERT_NE(flag, nullptr);
    // Reading the flag is meaningful only because the new value is initialised. A bool left
    // uninitialised could hold anything.
    EXPECT_FALSE(*flag);

    const MetaClass* intClass = MetaClassT<int>::GetInstance();
    EXPECT_FALSE(intClass->IsSharedPtr());
    EXPECT_EQ(intClass->GetValueMetaClass(), intClass);
}

} // namespace
} // namespace nolva::net::object
