// The query builders: the tree each of the 45 builds, with the classes of its constants; the bytes a server
// reads for a few of them; and the edge cases of text, bounds and junctions.
#include "NolvaBlueprintFunctionLibrary.h"

#include "net/serialization/SerializationManager.h"
#include "net/util/EncodingConverter.h"
#include "support/QueryTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace nolva::client::test
{
namespace
{

using namespace filter;
using L = UNolvaBlueprintFunctionLibrary;

// The class ids of the constants of a tree, in the order Show writes them.
void CollectValueIds(const net::object::Object* Node, std::vector<int32>& Ids)
{
    // A null node fails every cast below and adds nothing, so an empty entry of a junction leaves
    // no id behind. The three branches are the kinds of node that can lead to a constant; a null
    // test adds no id.
    if (const auto* Junction = dynamic_cast<const JunctionCondition*>(Node))
    {
        // Children are visited in stored order, so a between from 1 to 200 gives the id of its
        // lower bound first and that of its upper bound second.
        for (const auto& Element : Junction->m_conditions)
            CollectValueIds(Element.get(), Ids);
    }
    else if (const auto* Comparison = dynamic_cast<const ComparisonCondition*>(Node))
    {
        // Only the right side is followed. When it is a plain field, as in Equals(n, a), the
        // recursion finds no Value there and the list stays empty; that is how the table tells a
        // field operand from a constant.
        CollectValueIds(Comparison->m_right.get(), Ids);
    }
    else if (const auto* Constant = dynamic_cast<const Value*>(Node))
    {
        // A Value is a leaf here even when it wraps a Field: the id of the wrapped object is taken
        // and the walk stops. A Value holding nothing is recorded as 0 instead of being
        // dereferenced, and so shows up as a mismatch with an expected id such as -5.
        Ids.push_back(Constant->m_value == nullptr ? 0 : Constant->m_value->GetMetaClass()->GetClassId());
    }
}

// One row of the tree test. The condition is built by a function rather than stored, so that each
// builder runs inside the trace of its own row and a failure carries the row's name.
struct Case
{
    const char* name;
    std::function<FNolvaCondition()> make;
    // The expected text in the notation of Show. It tells apart a constant, Value(1), a field, a,
    // and a quoted text constant, Value("a").
    std::string tree;
    // One id for each constant in the tree, left to right. The text alone can't tell an int 1 from
    // a byte 1, since both print as Value(1); the ids -5 and -2 can.
    std::vector<int32> valueIds;
};

// The serialization manager is one instance for the whole process, so what SetUp changes would
// reach later tests. Each test therefore starts without a converter and TearDown installs one
// again.
class NolvaLibraryConditionsTest : public ::testing::Test
{
protected:
    // The facade sends text as the UTF-8 it already is: it removes the kit's text converter.
    void SetUp() override
    {
        core::RegisterCoreClasses();
        net::serialization::SerializationManager::GetInstance()->SetEncodingConverter(nullptr);
    }
    void TearDown() override
    {
        // This is a newly created converter, not the one that was installed before SetUp, which
        // isn't kept.
        net::serialization::SerializationManager::GetInstance()->SetEncodingConverter(
            net::util::EncodingConverter::Create());
    }
};

// Each row is checked twice, by the shape of its tree and by the classes of its constants. A new
// builder needs a row with both, because neither check covers what the other sees.
TEST_F(NolvaLibraryConditionsTest, EveryBuilderMakesItsTree)
{
    // N is the field under test. A and B serve as other field names, as bounds and, in the string
    // rows, as plain text, so the same "a" is expected as a field in one row and as quoted text in
    // another.
    const FString N(u"n");
    const FString A(u"a");
    const FString B(u"b");
    // A between makes two comparisons and so needs its id twice. Fields uses the count
    // constructor, two copies of one id; with braces it would be a list of the number 2 and the
    // id. That id is asked of the meta class, while the others are written out.
    const std::vector<int32> Bool{-13}, Byte{-2}, Bytes{-2, -2}, Int{-5}, Ints{-5, -5}, Real{-12},
        Reals{-12, -12}, Text{-15}, Fields(2, net::object::MetaClassT<Field>::GetInstance()->GetClassId()),
        None{};
    // First holds one int constant and Second holds none, so any junction of the two expects just
    // one -5, whatever their order.
    const FNolvaCondition First = L::CreateNolvaIntEqualsCondition(A, 1);
    const FNolvaCondition Second = L::CreateNolvaFieldIsNullCondition(B);
    const Case Cases[] = {
        {"And",
         [&] {
             return L::CreateNolvaAndCondition({First, Second});
         },
         "And[Equals(a, Value(1)), IsNull(b)]", Int},
        {"BoolEquals", [&] { return L::CreateNolvaBoolEqualsCondition(N, true); }, "Equals(n, Value(true))",
         Bool},
        {"BoolNotEquals", [&] { return L::CreateNolvaBoolNotEqualsCondition(N, false); },
         "NotEquals(n, Value(false))", Bool},
        {"ByteBetweenExclusive", [&] { return L::CreateNolvaByteBetweenExclusiveCondition(N, 1, 200); },
         "And[GreaterThan(n, Value(1)), LessThan(n, Value(200))]", Bytes},
        {"ByteBetweenInclusive", [&] { return L::CreateNolvaByteBetweenInclusiveCondition(N, 1, 200); },
         "And[GreaterThanEquals(n, Value(1)), LessThanEquals(n, Value(200))]", Bytes},
        {"ByteEquals", [&] { return L::CreateNolvaByteEqualsCondition(N, 200); }, "Equals(n, Value(200))",
         Byte},
        {"ByteGreaterThan", [&] { return L::CreateNolvaByteGreaterThanCondition(N, 2); },
         "GreaterThan(n, Value(2))", Byte},
        {"ByteGreaterThanEquals", [&] { return L::CreateNolvaByteGreaterThanEqualsCondition(N, 3); },
         "GreaterThanEquals(n, Value(3))", Byte},
        {"ByteLessThan", [&] { return L::CreateNolvaByteLessThanCondition(N, 4); }, "LessThan(n, Value(4))",
         Byte},
        {"ByteLessThanEquals", [&] { return L::CreateNolvaByteLessThanEqualsCondition(N, 5); },
         "LessThanEquals(n, Value(5))", Byte},
        {"ByteNotEquals", [&] { return L::CreateNolvaByteNotEqualsCondition(N, 255); },
         "NotEquals(n, Value(255))", Byte},
        {"FieldBetweenExclusive", [&] { return L::CreateNolvaFieldBetweenExclusiveCondition(N, A, B); },
         "And[GreaterThan(n, Value(a)), LessThan(n, Value(b))]", Fields},
        {"FieldBetweenInclusive", [&] { return L::CreateNolvaFieldBetweenInclusiveCondition(N, A, B); },
         "And[GreaterThanEquals(n, Value(a)), LessThanEquals(n, Value(b))]", Fields},
        {"FieldEquals", [&] { return L::CreateNolvaFieldEqualsCondition(N, A); }, "Equals(n, a)", None},
        {"FieldGreaterThan", [&] { return L::CreateNolvaFieldGreaterThanCondition(N, A); },
         "GreaterThan(n, a)", None},
        {"FieldGreaterThanEquals", [&] { return L::CreateNolvaFieldGreaterThanEqualsCondition(N, A); },
         "GreaterThanEquals(n, a)", None},
        {"FieldIsNotNull", [&] { return L::CreateNolvaFieldIsNotNullCondition(N); }, "IsNotNull(n)", None},
        {"FieldIsNull", [&] { return L::CreateNolvaFieldIsNullCondition(N); }, "IsNull(n)", None},
        {"FieldLessThan", [&] { return L::CreateNolvaFieldLessThanCondition(N, A); }, "LessThan(n, a)", None},
        {"FieldLessThanEquals", [&] { return L::CreateNolvaFieldLessThanEqualsCondition(N, A); },
         "LessThanEquals(n, a)", None},
        {"FieldNotEquals", [&] { return L::CreateNolvaFieldNotEqualsCondition(N, A); }, "NotEquals(n, a)",
         None},
        {"FloatBetweenExclusive",
         [&] { return L::CreateNolvaFloatBetweenExclusiveCondition(N, -1.0f, 2.0f); },
         "And[GreaterThan(n, Value(-1)), LessThan(n, Value(2))]", Reals},
        {"FloatBetweenInclusive",
         [&] { return L::CreateNolvaFloatBetweenInclusiveCondition(N, -1.0f, 2.0f); },
         "And[GreaterThanEquals(n, Value(-1)), LessThanEquals(n, Value(2))]", Reals},
        {"FloatEquals", [&] { return L::CreateNolvaFloatEqualsCondition(N, 3.0f); }, "Equals(n, Value(3))",
         Real},
        {"FloatGreaterThan", [&] { return L::CreateNolvaFloatGreaterThanCondition(N, 4.0f); },
         "GreaterThan(n, Value(4))", Real},
        {"FloatGreaterThanEquals", [&] { return L::CreateNolvaFloatGreaterThanEqualsCondition(N, 5.0f); },
         "GreaterThanEquals(n, Value(5))", Real},
        {"FloatLessThan", [&] { return L::CreateNolvaFloatLessThanCondition(N, 6.0f); },
         "LessThan(n, Value(6))", Real},
        {"FloatLessThanEquals", [&] { return L::CreateNolvaFloatLessThanEqualsCondition(N, 7.0f); },
         "LessThanEquals(n, Value(7))", Real},
        {"FloatNotEquals", [&] { return L::CreateNolvaFloatNotEqualsCondition(N, 8.0f); },
         "NotEquals(n, Value(8))", Real},
        {"IntBetweenExclusive", [&] { return L::CreateNolvaIntBetweenExclusiveCondition(N, -10, 10); },
         "And[GreaterThan(n, Value(-10)), LessThan(n, Value(10))]", Ints},
        {"IntBetweenInclusive, bounds not swapped",
         [&] { return L::CreateNolvaIntBetweenInclusiveCondition(N, 5, 3); },
         "And[GreaterThanEquals(n, Value(5)), LessThanEquals(n, Value(3))]", Ints},
        {"IntEquals", [&] { return L::CreateNolvaIntEqualsCondition(N, -2147483647 - 1); },
         "Equals(n, Value(-2147483648))", Int},
        {"IntGreaterThan", [&] { return L::CreateNolvaIntGreaterThanCondition(N, 1); },
         "GreaterThan(n, Value(1))", Int},
        {"IntGreaterThanEquals", [&] { return L::CreateNolvaIntGreaterThanEqualsCondition(N, 2); },
         "GreaterThanEquals(n, Value(2))", Int},
        {"IntLessThan", [&] { return L::CreateNolvaIntLessThanCondition(N, 3); }, "LessThan(n, Value(3))",
         Int},
        {"IntLessThanEquals", [&] { return L::CreateNolvaIntLessThanEqualsCondition(N, 4); },
         "LessThanEquals(n, Value(4))", Int},
        {"IntNotEquals", [&] { return L::CreateNolvaIntNotEqualsCondition(N, 5); }, "NotEquals(n, Value(5))",
         Int},
        {"Or",
         [&] {
             // The elements are given in the opposite order to the And row, and the expected text
             // follows, so a builder that sorted or reversed its entries would fail one of the two
             // rows.
             return L::CreateNolvaOrCondition({Second, First});
         },
         "Or[IsNull(b), Equals(a, Value(1))]", Int},
        {"StringContains", [&] { return L::CreateNolvaStringContainsCondition(N, A); },
         "Like(n, [any, 'a', any])", None},
        {"StringContains of the empty text",
         [&] { return L::CreateNolvaStringContainsCondition(N, FString()); }, "Like(n, [any, '', any])",
         None},
        {"StringEndsWith", [&] { return L::CreateNolvaStringEndsWithCondition(N, A); }, "Like(n, [any, 'a'])",
         None},
        {"StringEquals", [&] { return L::CreateNolvaStringEqualsCondition(N, A); }, "Equals(n, Value(\"a\"))",
         Text},
        {"StringNotEquals", [&] { return L::CreateNolvaStringNotEqualsCondition(N, A); },
         "NotEquals(n, Value(\"a\"))", Text},
        {"StringStartsWith", [&] { return L::CreateNolvaStringStartsWithCondition(N, A); },
         "Like(n, ['a', any])", None},
        {"an empty field name", [&] { return L::CreateNolvaIntEqualsCondition(FString(), 1); },
         "Equals(, Value(1))", Int},
        {"a junction of nothing", [&] { return L::CreateNolvaAndCondition({}); }, "And[]", None},
        {"an empty handle stays an empty entry",
         [&] {
             // A default handle has no condition behind it. It must keep its place as null and not
             // be dropped, while the id list still has one entry because null adds none.
             return L::CreateNolvaOrCondition({FNolvaCondition(), First});
         },
         "Or[null, Equals(a, Value(1))]", Int},
        {"nested junctions stay nested",
         [&] {
             return L::CreateNolvaAndCondition({L::CreateNolvaOrCondition({First}), Second});
         },
         "And[Or[Equals(a, Value(1))], IsNull(b)]", Int},
    };
    for (const Case& C : Cases)
    {
        SCOPED_TRACE(C.name);
        const FNolvaCondition Built = C.make();
        // A fatal check, since the tree is walked next. It ends the whole test, so the rows after
        // a null result aren't run.
        ASSERT_NE(Built.Condition, nullptr);
        EXPECT_EQ(Show(Built.Condition), C.tree);
        std::vector<int32> Ids;
        CollectValueIds(Built.Condition.get(), Ids);
        EXPECT_EQ(Ids, C.valueIds);
    }
}

TEST_F(NolvaLibraryConditionsTest, OrdersNameTheFieldAndTheDirection)
{
    const FNolvaOrder Up = L::CreateNolvaAscendingOrder(FString(u"capacity"));
    // The escapes put two letters outside ASCII into the name, so the expectation below also
    // covers the conversion to UTF-8.
    const FNolvaOrder Down = L::CreateNolvaDescendingOrder(FString(u"Gr\u00fc\u00dfe"));
    ASSERT_NE(Up.Order, nullptr);
    ASSERT_NE(Down.Order, nullptr);
    EXPECT_EQ(Up.Order->m_fieldName, "capacity");
    EXPECT_EQ(Up.Order->m_orderType, OrderType::Ascending);
    // The literal is split before the last letter because a hex escape takes every hex digit that
    // follows: written together, \x9f and e would be read as the single escape \x9fe.
    EXPECT_EQ(Down.Order->m_fieldName, "Gr\xc3\xbc\xc3\x9f"
                                       "e");
    EXPECT_EQ(Down.Order->m_orderType, OrderType::Descending);
}

// The function gives a plain object pointer and not a condition, so that orders can stand in the
// same table as conditions.
struct GoldenCase
{
    const char* name;
    std::function<ObjectPtr()> make;
    // Hex pairs separated by single spaces. The expectations are joined from pieces, so each piece
    // has to bring or be given its own separating space.
    std::string bytes;
};

TEST_F(NolvaLibraryConditionsTest, GoldenBytesAServerReads)
{
    const std::string FieldN = "d6 0f " + FilterIdHex("Field") + " 91 a1 6e";
    // A prefix that ends in a space and waits for the constant to be appended. Inside this test
    // the name hides the filter class Value.
    const std::string Value = "d6 0f " + FilterIdHex("Value") + " 91 ";
    // The four bytes ff ff ff fb are -5, the id the tree test expects for an int, and 05 is the
    // constant itself. The string is used again below as an entry of a junction, which shows that
    // a nested condition is written just as it is alone.
    const std::string IntFive =
        "d6 0f " + FilterIdHex("Equals") + " 92 " + FieldN + " " + Value + "d6 04 ff ff ff fb 05";
    const GoldenCase Cases[] = {
        {"an int equals", [] { return L::CreateNolvaIntEqualsCondition(FString(u"n"), 5).Condition; },
         IntFive},
        {"the byte 200, unsigned under -2",
         [] { return L::CreateNolvaByteEqualsCondition(FString(u"n"), 200).Condition; },
         "d6 0f " + FilterIdHex("Equals") + " 92 " + FieldN + " " + Value + "d6 06 ff ff ff fe cc c8"},
        {"the float 0.1, its exact double under -12",
         [] { return L::CreateNolvaFloatEqualsCondition(FString(u"n"), 0.1f).Condition; },
         "d6 0f " + FilterIdHex("Equals") + " 92 " + FieldN + " " + Value +
             "d6 0b ff ff ff f4 cb 3f b9 99 99 a0 00 00 00"},
        {"a string outside ASCII, as UTF-8",
         [] { return L::CreateNolvaStringEqualsCondition(FString(u"n"), FString(u"\u00e4")).Condition; },
         "d6 0f " + FilterIdHex("Equals") + " 92 " + FieldN + " " + Value + "d6 0d ff ff ff f1 a2 c3 a4"},
        {"starts with",
         [] { return L::CreateNolvaStringStartsWithCondition(FString(u"n"), FString(u"ab")).Condition; },
         "d6 0f " + FilterIdHex("Like") + " 92 " + FieldN + " 92 d6 0f " + FilterIdHex("TextFilter") +
             " 92 00 a2 61 62 d6 0f " + FilterIdHex("TextFilter") + " 92 02 a0"},
        {"a field between, each bound a Value of a Field",
         []
         {
             // Both comparisons write the tested field again, then a Value around the bound's
             // field: 61 for a under GreaterThan, then 62 for b under LessThan.
             return L::CreateNolvaFieldBetweenExclusiveCondition(FString(u"n"), FString(u"a"), FString(u"b"))
                 .Condition;
         },
         "d6 0f " + FilterIdHex("And") + " 91 92 d6 0f " + FilterIdHex("GreaterThan") + " 92 " + FieldN +
             " " + Value + "d6 0f " + FilterIdHex("Field") + " 91 a1 61 d6 0f " + FilterIdHex("LessThan") +
             " 92 " + FieldN + " " + Value + "d6 0f " + FilterIdHex("Field") + " 91 a1 62"},
        {"an or with an empty entry",
         []
         {
             // The empty handle comes first, so its c0 has to appear before the bytes of the int
             // condition and count as one of the two entries.
             return L::CreateNolvaOrCondition(
                        {FNolvaCondition(), L::CreateNolvaIntEqualsCondition(FString(u"n"), 5)})
                 .Condition;
         },
         "d6 0f " + FilterIdHex("Or") + " 91 92 c0 " + IntFive},
        {"a descending order", [] { return ObjectPtr(L::CreateNolvaDescendingOrder(FString(u"n")).Order); },
         "d6 0f " + FilterIdHex("Order") + " 92 a1 6e 01"},
    };
    for (const GoldenCase& C : Cases)
    {
        SCOPED_TRACE(C.name);
        const ObjectPtr Made = C.make();
        ASSERT_NE(Made, nullptr);
        const ObjectPtr Read = ExpectBothWays(*Made, C.bytes);
        // A null result isn't compared here, so the failure of such a case has to come from
        // ExpectBothWays itself.
        if (Read != nullptr)
        {
            // Read and Made are different objects, so they are compared by their text and not by
            // pointer.
            EXPECT_EQ(Show(Read), Show(Made));
        }
    }
}

TEST_F(NolvaLibraryConditionsTest, ConstantsHoldTheExactValues)
{
    // The casts are unchecked, so this fits only conditions that are a comparison with a Value on
    // the right. The pointer is returned by copy, which keeps the constant alive after the
    // temporary condition passed in is gone.
    const auto ValueOf = [](const FNolvaCondition& Built)
    {
        return static_cast<const Value&>(*static_cast<const ComparisonCondition&>(*Built.Condition).m_right)
            .m_value;
    };
    // The cast gives null for a constant of another class, so the check after it tests the class
    // as well as the presence.
    const auto Real = std::dynamic_pointer_cast<net::object::DoubleNumber>(
        ValueOf(L::CreateNolvaFloatEqualsCondition(FString(u"n"), 0.1f)));
    ASSERT_NE(Real, nullptr);
    // Widening a float to double is exact, so equality is the right test. The value is that of
    // 0.1f; the double nearest to 0.1 is a different number and would fail.
    EXPECT_EQ(Real->m_value, 0.100000001490116119384765625);
    const auto Byte = std::dynamic_pointer_cast<net::object::UInt8Number>(
        ValueOf(L::CreateNolvaByteEqualsCondition(FString(u"n"), 200)));
    ASSERT_NE(Byte, nullptr);
    // 200 lies above the signed 8-bit range; taken as signed it would come out as -56.
    EXPECT_EQ(Byte->m_value, 200);
    // The character takes two UTF-16 units in the source text but has to become one sequence of
    // four UTF-8 bytes, not two sequences of three.
    const auto Text = std::dynamic_pointer_cast<net::object::StringObject>(
        ValueOf(L::CreateNolvaStringEqualsCondition(FString(u"Gr\u00fc\u00dfe"), FString(u"\U0001F600"))));
    ASSERT_NE(Text, nullptr);
    EXPECT_EQ(Text->m_value, "\xf0\x9f\x98\x80");
}

TEST_F(NolvaLibraryConditionsTest, NonAsciiFieldNamesTravelAsUtf8)
{
    const FNolvaCondition Built = L::CreateNolvaFieldIsNullCondition(FString(u"Gr\u00fc\u00dfe"));
    // A null test keeps its field as an object of its own, so the name is read through m_field.
    // The literal is split for the same reason as in the order test.
    EXPECT_EQ(static_cast<const NullTestCondition&>(*Built.Condition).m_field->m_fieldName,
              "Gr\xc3\xbc\xc3\x9f"
              "e");
}

// The same handle is passed twice. Comparing the pointers proves that the junction refers to the
// given object without cloning it, and the size of 2 proves that duplicates aren't merged.
TEST_F(NolvaLibraryConditionsTest, JunctionsShareTheirElementsObjects)
{
    const FNolvaCondition Element = L::CreateNolvaIntEqualsCondition(FString(u"n"), 1);
    const FNolvaCondition Both = L::CreateNolvaAndCondition({Element, Element});
    const auto& Entries = static_cast<const JunctionCondition&>(*Both.Condition).m_conditions;
    // Fatal, because the two lines after it index the entries.
    ASSERT_EQ(Entries.size(), 2u);
    EXPECT_EQ(Entries[0], Element.Condition);
    EXPECT_EQ(Entries[1], Element.Condition);
}

} // namespace
} // namespace nolva::client::test
