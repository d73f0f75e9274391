// The query classes on the wire: the worked byte examples, a round trip of every class as one table, the
// readings the reader must accept or refuse, and the metaclass facts the reader relies on.
#include "support/QueryTestSupport.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>

namespace nolva::client::test
{
namespace
{

using namespace filter;
using net::object::BoolObject;
using net::object::Int32Number;
using net::object::MetaClass;
using net::object::MetaClassT;

std::shared_ptr<Field> MakeField(const std::string& name) { return std::make_shared<Field>(name); }

// Takes any object pointer, null included, so the same helper builds empty values, values holding
// a field and values holding a number.
std::shared_ptr<Value> MakeValue(ObjectPtr value) { return std::make_shared<Value>(std::move(value)); }

// The condition that finds joinable rooms.
ObjectPtr JoinableRooms()
{
    // The order of the two conditions is part of the expected bytes, since the vector is written
    // front to back. The first has a Field as its right operand and the second a Value, so one
    // example covers both kinds.
    ConditionVector conditions;
    conditions.push_back(std::make_shared<NotEquals>(MakeField("capacity"), MakeField("memberCount")));
    conditions.push_back(
        std::make_shared<Equals>(MakeField("isJoinable"), MakeValue(std::make_shared<BoolObject>(true))));
    return std::make_shared<And>(std::move(conditions));
}

// The reader finds classes by the id in the stream, so they have to be registered before a test
// decodes anything. SetUp runs before each test, which means registration is repeated within one
// process and has to tolerate that.
class QueryWireTest : public ::testing::Test
{
protected:
    void SetUp() override { core::RegisterCoreClasses(); }

    // Refused readings log why; kept off the console.
    ::nolva::test::LogCapture m_log;
};

// The make function gives a new object for the row, and bytes is spaced hex that serves as the
// expected output and as the input to read back.
struct GoldenCase
{
    const char* name;
    std::function<ObjectPtr()> make;
    std::string bytes;
};

TEST_F(QueryWireTest, GoldenBytesBothWays)
{
    const std::string field = FilterIdHex("Field");
    // Each object starts with d6 0f and its four id bytes, then an array header with the number of
    // its properties and their values in order. A Field named "a" is thus d6 0f, the id, 91 for
    // one value, and a1 61 for a one-byte string. A null reference is c0 and an empty list is 90,
    // so the two stay distinct. The integer 300 is 0x012c and appears as cd 01 2c.
    const GoldenCase cases[] = {
        {"joinable rooms", JoinableRooms,
         "d6 0f " + FilterIdHex("And") + " 91 92" +                          //
             " d6 0f " + FilterIdHex("NotEquals") + " 92" +                  //
             " d6 0f " + field + " 91 a8 63 61 70 61 63 69 74 79" +          // capacity
             " d6 0f " + field + " 91 ab 6d 65 6d 62 65 72 43 6f 75 6e 74" + // memberCount
             " d6 0f " + FilterIdHex("Equals") + " 92" +                     //
             " d6 0f " + field + " 91 aa 69 73 4a 6f 69 6e 61 62 6c 65" +    // isJoinable
             " d6 0f " + FilterIdHex("Value") + " 91 d6 01 ff ff ff f3 c3"},
        {"literal filter abc", [] { return std::make_shared<TextFilter>(TextFilterType::Literal, "abc"); },
         "d6 0f " + FilterIdHex("TextFilter") + " 92 00 a3 61 62 63"},
        {"any-text filter", [] { return std::make_shared<TextFilter>(TextFilterType::AnyText, ""); },
         "d6 0f " + FilterIdHex("TextFilter") + " 92 02 a0"},
        {"ascending order", [] { return std::make_shared<Order>("capacity", OrderType::Ascending); },
         "d6 0f " + FilterIdHex("Order") + " 92 a8 63 61 70 61 63 69 74 79 00"},
        {"descending order", [] { return std::make_shared<Order>("capacity", OrderType::Descending); },
         "d6 0f " + FilterIdHex("Order") + " 92 a8 63 61 70 61 63 69 74 79 01"},
        {"empty And", [] { return std::make_shared<And>(ConditionVector{}); },
         "d6 0f " + FilterIdHex("And") + " 91 90"},
        {"empty right operand", [] { return std::make_shared<LessThan>(MakeField("a"), nullptr); },
         "d6 0f " + FilterIdHex("LessThan") + " 92 d6 0f " + field + " 91 a1 61 c0"},
        {"empty value", [] { return MakeValue(nullptr); }, "d6 0f " + FilterIdHex("Value") + " 91 c0"},
        {"IsNull without field", [] { return std::make_shared<IsNull>(nullptr); },
         "d6 0f " + FilterIdHex("IsNull") + " 91 c0"},
        {"Like with an empty filter entry",
         []
         {
             // The null entry has to keep its place: the list is written as 92 c0 followed by the
             // filter, two elements with nil first. Dropping it would change the count and make
             // the object read back compare as shorter.
             return std::make_shared<Like>(
                 MakeField("n"),
                 TextFilterList{nullptr, std::make_shared<TextFilter>(TextFilterType::AnyText, "")});
         },
         "d6 0f " + FilterIdHex("Like") + " 92 d6 0f " + field + " 91 a1 6e 92 c0 d6 0f " +
             FilterIdHex("TextFilter") + " 92 02 a0"},
        {"value holding a field", [] { return MakeValue(MakeField("x")); },
         "d6 0f " + FilterIdHex("Value") + " 91 d6 0f " + field + " 91 a1 78"},
        {"value holding an int", [] { return MakeValue(std::make_shared<Int32Number>(300)); },
         "d6 0f " + FilterIdHex("Value") + " 91 d6 04 ff ff ff fb cd 01 2c"},
    };
    for (const GoldenCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ObjectPtr written = c.make();
        const ObjectPtr read = ExpectBothWays(*written, c.bytes);
        // An assertion rather than an expectation, because the pointer is dereferenced next. A
        // failure here ends the whole test, so later rows are not run.
        ASSERT_NE(read, nullptr);
        // Matching bytes alone would not show that the reader put each value into the right
        // member, so the object read is also compared with the one written.
        EXPECT_EQ(read->Compare(*written), 0) << Show(read) << " vs " << Show(written);
    }
}

// The sum is 8 for the And with its list header, 7 for NotEquals, 16 for capacity, 19 for
// memberCount, 7 for Equals, 18 for isJoinable and 14 for the Value with its bool, which makes 89.
TEST_F(QueryWireTest, WorkedExampleIsEightyNineBytes) { EXPECT_EQ(Encode(JoinableRooms()).size(), 89u); }

TEST_F(QueryWireTest, UnknownTextFilterTypeIsKept)
{
    // The type is 5, while the enumerators written in the golden rows are 0 and 2. The reader has
    // to keep the number as it is instead of refusing it or replacing it with a default.
    const auto read = Decode(FromHex("d6 0f " + FilterIdHex("TextFilter") + " 92 05 a1 7a"));
    ASSERT_TRUE(read.ok);
    // The cast checks the class that was created and gives access to its members. The result is
    // only a view, and read.object still owns the filter.
    const auto* textFilter = dynamic_cast<const TextFilter*>(read.object.get());
    ASSERT_NE(textFilter, nullptr);
    EXPECT_EQ(static_cast<std::int32_t>(textFilter->m_type), 5);
    EXPECT_EQ(textFilter->m_value, "z");
}

TEST_F(QueryWireTest, NilTextFiltersReadAsAnEmptyList)
{
    // The two nils land differently: the field becomes a null reference, while the list has no
    // null state and becomes empty. An And treats nil in place of its conditions as an error, as
    // the refused rows show, so the rule for the two containers must not be merged.
    const auto read = Decode(FromHex("d6 0f " + FilterIdHex("Like") + " 92 c0 c0"));
    ASSERT_TRUE(read.ok);
    const auto* like = dynamic_cast<const Like*>(read.object.get());
    ASSERT_NE(like, nullptr);
    EXPECT_EQ(like->m_field, nullptr);
    EXPECT_TRUE(like->m_textFilters.empty());
}

struct RefusedCase
{
    const char* name;
    std::string bytes;
};

TEST_F(QueryWireTest, RefusedReadings)
{
    const std::string field = FilterIdHex("Field");
    // Each row is complete MessagePack with the right number of values, so a refusal has to come
    // from the kind of value or class found and not from running out of bytes. Several rows nest a
    // known, creatable class in the wrong place, such as a Value for m_left, which shows that a
    // registered id is not enough and that the declared property type counts as well.
    const RefusedCase cases[] = {
        {"And with nil conditions", "d6 0f " + FilterIdHex("And") + " 91 c0"},
        {"Or with nil conditions", "d6 0f " + FilterIdHex("Or") + " 91 c0"},
        {"Like with a string for its filters", "d6 0f " + FilterIdHex("Like") + " 92 c0 a1 61"},
        {"an abstract Condition", "d6 0f " + FilterIdHex("Condition") + " 90"},
        {"an abstract ValueType", "d6 0f " + FilterIdHex("ValueType") + " 90"},
        {"a Value where m_left wants a Field",
         "d6 0f " + FilterIdHex("Equals") + " 92 d6 0f " + FilterIdHex("Value") + " 91 c0 c0"},
        {"an Order where a condition belongs",
         "d6 0f " + FilterIdHex("And") + " 91 91 d6 0f " + FilterIdHex("Order") + " 92 a0 00"},
        {"a Field where a text filter belongs",
         "d6 0f " + FilterIdHex("Like") + " 92 c0 91 d6 0f " + field + " 91 a1 61"},
        {"a number where a field name belongs", "d6 0f " + field + " 91 05"},
        {"a bool value object for m_right", "d6 0f " + FilterIdHex("Equals") + " 92 c0 d6 01 ff ff ff f3 c3"},
    };
    for (const RefusedCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Only the result flag is looked at, so the rows do not fix at which value the reader
        // gives up.
        EXPECT_FALSE(Decode(FromHex(c.bytes)).ok);
    }
}

TEST_F(QueryWireTest, EveryTruncationOfTheWorkedExampleFails)
{
    // The input is the encoder's own output. The first golden row ties those bytes to the
    // written-out hex, so the two tests together cover cuts in the documented form.
    ExpectEveryPrefixFails(Encode(JoinableRooms()));
}

TEST_F(QueryWireTest, AHugeConditionCountFailsWithoutAllocating)
{
    // An array header claiming 2^32 - 1 conditions, with nothing behind it.
    EXPECT_FALSE(Decode(FromHex("d6 0f " + FilterIdHex("And") + " 91 dd ff ff ff ff")).ok);
    // The same for the list container, with 2^31 - 1, the largest count that fits a signed 32-bit
    // integer. The count above has its top bit set and would turn negative in such an integer, so
    // the two values reach different edge cases.
    EXPECT_FALSE(Decode(FromHex("d6 0f " + FilterIdHex("Like") + " 92 c0 dd 7f ff ff ff")).ok);
}

// The name serves twice, as the display name and as the last part of the wire name. The creates
// flag is false for the abstract classes, which can be named as a property type but not
// instantiated.
struct ClassCase
{
    const char* name;
    const MetaClass* metaClass;
    const MetaClass* base;
    bool creates;
};

TEST_F(QueryWireTest, MetaClasses)
{
    // Metaclasses are compared by address throughout this test, which relies on GetInstance
    // handing out the same object for a type each time.
    const MetaClass* condition = MetaClassT<Condition>::GetInstance();
    const MetaClass* valueType = MetaClassT<ValueType>::GetInstance();
    const MetaClass* object = MetaClassT<net::object::Object>::GetInstance();
    const ClassCase cases[] = {
        {"Condition", condition, object, false},
        {"ValueType", valueType, object, false},
        {"And", MetaClassT<And>::GetInstance(), condition, true},
        {"Or", MetaClassT<Or>::GetInstance(), condition, true},
        {"Equals", MetaClassT<Equals>::GetInstance(), condition, true},
        {"NotEquals", MetaClassT<NotEquals>::GetInstance(), condition, true},
        {"GreaterThan", MetaClassT<GreaterThan>::GetInstance(), condition, true},
        {"GreaterThanEquals", MetaClassT<GreaterThanEquals>::GetInstance(), condition, true},
        {"LessThan", MetaClassT<LessThan>::GetInstance(), condition, true},
        {"LessThanEquals", MetaClassT<LessThanEquals>::GetInstance(), condition, true},
        {"IsNull", MetaClassT<IsNull>::GetInstance(), condition, true},
        {"IsNotNull", MetaClassT<IsNotNull>::GetInstance(), condition, true},
        {"Like", MetaClassT<Like>::GetInstance(), condition, true},
        {"NotLike", MetaClassT<NotLike>::GetInstance(), condition, true},
        {"Field", MetaClassT<Field>::GetInstance(), valueType, true},
        {"Value", MetaClassT<Value>::GetInstance(), valueType, true},
        {"TextFilter", MetaClassT<TextFilter>::GetInstance(), object, true},
        {"Order", MetaClassT<Order>::GetInstance(), object, true},
    };
    for (const ClassCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The wire name has its own prefix, unrelated to the C++ namespace. Moving a class in the
        // source must leave this string alone, because the id in each object header is hashed from
        // it.
        const std::string wireName = std::string("kestrune.nolva.server.core.model.manager.filter.") + c.name;
        EXPECT_EQ(c.metaClass->GetName(), wireName);
        EXPECT_EQ(c.metaClass->GetDisplayName(), c.name);
        EXPECT_EQ(c.metaClass->GetClassId(), net::object::SuperFastHash(wireName));
        // Looks the class up the way a reader has to, starting from nothing but the id. Two names
        // hashing to the same id would show here, as one of them could not find itself.
        EXPECT_EQ(MetaClass::FindByClassId(c.metaClass->GetClassId()), c.metaClass);
        // Must stop the test on failure, since the next lines index the first base.
        ASSERT_EQ(c.metaClass->GetBases().size(), 1u);
        EXPECT_EQ(c.metaClass->GetBases()[0].metaClass, c.base);
        // At offset 0 the base part starts where the object does, so a pointer to one needs no
        // shifting to serve as the other.
        EXPECT_EQ(c.metaClass->GetBases()[0].offset, 0);
        // The raw instance is owned from here on and freed at the end of each round. Abstract
        // classes give null, which leaves the holder empty and is why the class check below is
        // guarded.
        std::unique_ptr<net::object::Object> instance(
            static_cast<net::object::Object*>(c.metaClass->CreateInstance()));
        EXPECT_EQ(instance != nullptr, c.creates);
        if (instance != nullptr)
        {
            EXPECT_EQ(instance->GetMetaClass(), c.metaClass);
        }
    }
}

TEST_F(QueryWireTest, DefaultInstancesAreEmpty)
{
    // Without arguments the type is 0, which is Literal, and the text is empty, hence 00 a0. The
    // default Order gives a0 00 by the same logic: an empty field name, then 0 for Ascending.
    const auto textFilter = std::make_shared<TextFilter>();
    EXPECT_EQ(Encode(textFilter), FromHex("d6 0f " + FilterIdHex("TextFilter") + " 92 00 a0"));
    const auto order = std::make_shared<Order>();
    EXPECT_EQ(Encode(order), FromHex("d6 0f " + FilterIdHex("Order") + " 92 a0 00"));
    EXPECT_EQ(Encode(std::make_shared<GreaterThanEquals>()),
              FromHex("d6 0f " + FilterIdHex("GreaterThanEquals") + " 92 c0 c0"));
    // The null field is written as nil but the empty list as 90, so a default instance never
    // relies on the reader turning nil into a list.
    EXPECT_EQ(Encode(std::make_shared<NotLike>()), FromHex("d6 0f " + FilterIdHex("NotLike") + " 92 c0 90"));
}

TEST_F(QueryWireTest, PropertyTypesAreNamedAfterTheirClasses)
{
    const std::string prefix = "kestrune.nolva.server.core.model.manager.filter.";
    // Gives the metaclass of a property's declared type. The property has to exist under exactly
    // that name, because the lookup result is used without a check.
    const auto typeOf = [](const MetaClass* metaClass, const char* property)
    { return metaClass->FindProperty(property)->GetValueMetaClass(); };
    const MetaClass* left = typeOf(MetaClassT<Equals>::GetInstance(), "m_left");
    EXPECT_EQ(left->GetName(), "std::shared_ptr<" + prefix + "Field>");
    EXPECT_TRUE(left->IsSharedPtr());
    // For a shared pointer the value metaclass is the class pointed to, which links the property
    // type back to Field itself.
    EXPECT_EQ(left->GetValueMetaClass(), MetaClassT<Field>::GetInstance());
    // Two classes with the same kind of member share one pointer metaclass, so address comparison
    // works for property types as well.
    EXPECT_EQ(typeOf(MetaClassT<IsNull>::GetInstance(), "m_field"), left);
    // The right operand is declared with the wider base, which is what lets it hold either a Field
    // or a Value, while m_left takes a Field alone.
    EXPECT_EQ(typeOf(MetaClassT<Equals>::GetInstance(), "m_right")->GetName(),
              "std::shared_ptr<" + prefix + "ValueType>");
    EXPECT_EQ(typeOf(MetaClassT<Like>::GetInstance(), "m_textFilters")->GetName(),
              "std::list<std::shared_ptr<" + prefix + "TextFilter>>");
    EXPECT_EQ(typeOf(MetaClassT<Or>::GetInstance(), "m_conditions")->GetName(),
              "std::vector<std::shared_ptr<" + prefix + "Condition>>");
    // Both enumerations are described as plain int, so the metaclass holds no list of permitted
    // values. This agrees with the unlisted type 5 being kept when read.
    EXPECT_EQ(typeOf(MetaClassT<TextFilter>::GetInstance(), "m_type"), MetaClassT<int>::GetInstance());
    EXPECT_EQ(typeOf(MetaClassT<Order>::GetInstance(), "m_orderType"), MetaClassT<int>::GetInstance());
}

} // namespace
} // namespace nolva::client::test
