// Object::Compare must be a strict weak ordering over every mix of classes, since sets and maps that
// peers fill are ordered by it: checked over all triples of a few mixed tables.
#include "net/object/WrapperObjectImpl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace nolva::net::object
{
namespace
{

// The pointer does not own its object, so the entry is valid only while the Table that made it, or
// an outside owner, keeps the object alive.
struct Entry
{
    std::string name;
    const Object* object;
};

// Two parallel stores: shared pointers that keep objects alive, and the raw entries that the law
// check walks. Unowned objects appear only in the second, so the two vectors can differ in length
// and must not be matched by index.
class Table
{
public:
    template <class T, class... Args>
    Table& Add(std::string name, Args&&... args)
    {
        // The raw pointer is read back from the stored shared pointer. Later growth of the vector
        // moves the shared pointers but not the objects, so earlier entries stay valid.
        m_owned.push_back(std::make_shared<T>(std::forward<Args>(args)...));
        m_entries.push_back({std::move(name), m_owned.back().get()});
        return *this;
    }
    // Takes an object that also sits inside containers of the same table, so the check meets one
    // object both on its own and as an element.
    Table& AddShared(std::string name, const ObjectPtr& object)
    {
        m_owned.push_back(object);
        m_entries.push_back({std::move(name), object.get()});
        return *this;
    }
    // For objects whose lifetime is managed elsewhere, such as metaclass instances handed out as
    // raw pointers. Wrapping one in a shared pointer would delete it along with the table.
    Table& AddUnowned(std::string name, const Object* object)
    {
        m_entries.push_back({std::move(name), object});
        return *this;
    }
    const std::vector<Entry>& Entries() const { return m_entries; }

private:
    std::vector<ObjectPtr> m_owned;
    std::vector<Entry> m_entries;
};

// Every failed law, named by its entries; empty when Compare is a strict weak ordering on the table.
std::string OrderingFaults(const std::vector<Entry>& entries)
{
    std::ostringstream faults;
    const auto compare = [](const Entry& a, const Entry& b) { return a.object->Compare(*b.object); };
    for (const Entry& a : entries)
    {
        if (compare(a, a) != 0)
        {
            faults << "not irreflexive: " << a.name << "\n";
        }
        for (const Entry& b : entries)
        {
            const std::int32_t ab = compare(a, b);
            // The result must be exactly -1, 0 or 1, not just carry the right sign. A comparison
            // that returned a difference, say 2 - 255 = -253, would be reported here.
            if (ab < -1 || ab > 1)
            {
                faults << "result " << ab << ": " << a.name << " / " << b.name << "\n";
            }
            // Swapping the operands must mirror the result: 1 becomes -1, and 0 stays 0. The loops
            // visit both orders of a pair, so a broken pair of two different entries is reported
            // twice.
            if (compare(b, a) != -ab)
            {
                faults << "not antisymmetric: " << a.name << " / " << b.name << "\n";
            }
            // The cost is cubic: a table of 24 entries runs through 13824 triples, so tables
            // should stay small.
            for (const Entry& c : entries)
            {
                const std::int32_t bc = compare(b, c);
                const std::int32_t ac = compare(a, c);
                // Chains of greater results need no check of their own, since a > b > c is met
                // again as c < b < a when the loops reach that order.
                if (ab < 0 && bc < 0 && ac >= 0)
                {
                    faults << "less not transitive: " << a.name << " < " << b.name << " < " << c.name << "\n";
                }
                // This is the law that NaN breaks when it is treated as equal to everything: 1 ~
                // NaN and NaN ~ 2, yet 1 < 2. Mixed chains such as a ~ b < c follow from the other
                // laws and are not tested separately.
                if (ab == 0 && bc == 0 && ac != 0)
                {
                    faults << "equivalence not transitive: " << a.name << " ~ " << b.name << " ~ " << c.name
                           << "\n";
                }
            }
        }
    }
    return faults.str();
}

// Built-in <, > and == are all false when an operand is NaN, so a comparison written with them
// alone falls through to whatever its last branch returns.
constexpr float kFloatNaN = std::numeric_limits<float>::quiet_NaN();
constexpr double kDoubleNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kDoubleInf = std::numeric_limits<double>::infinity();

TEST(CompareOrderingTest, NumbersOfSeveralClassesIncludingNaN)
{
    Table table;
    // The value 1 recurs in several classes, to mix ordering by class with ordering by value. The
    // low 32 bits of 4294967297 are 1, and 2147483648 cut to a signed 32-bit number is
    // -2147483648, so narrowing would confuse them with other values.
    table.Add<Int8Number>("int8 -1", static_cast<signed char>(-1))
        .Add<Int8Number>("int8 1", static_cast<signed char>(1))
        .Add<UInt8Number>("uint8 255", static_cast<unsigned char>(255))
        .Add<Int32Number>("int 1", 1)
        .Add<Int32Number>("int 1 again", 1)
        .Add<Int32Number>("int 2", 2)
        .Add<LongNumber>("long 1", 1L)
        .Add<LongNumber>("long 2^32+1", 4294967297L)
        .Add<LongNumber>("long 2^31", 2147483648L)
        .Add<ULongNumber>("unsigned long 1", 1UL)
        .Add<Int64Number>("int64 1", 1LL)
        .Add<UInt64Number>("uint64 max", std::numeric_limits<unsigned long long>::max())
        .Add<FloatNumber>("float NaN", kFloatNaN)
        .Add<FloatNumber>("float NaN again", kFloatNaN)
        .Add<FloatNumber>("float -0.0", -0.0f)
        .Add<FloatNumber>("float 0.0", 0.0f)
        .Add<FloatNumber>("float 1", 1.0f)
        .Add<FloatNumber>("float -inf", -std::numeric_limits<float>::infinity())
        .Add<DoubleNumber>("double NaN", kDoubleNaN)
        .Add<DoubleNumber>("double -NaN", -kDoubleNaN)
        .Add<DoubleNumber>("double -0.0", -0.0)
        .Add<DoubleNumber>("double 0.0", 0.0)
        .Add<DoubleNumber>("double inf", kDoubleInf)
        .Add<DoubleNumber>("double 1", 1.0);
    EXPECT_EQ(OrderingFaults(table.Entries()), "");
}

TEST(CompareOrderingTest, MixedValuesContainersAndPlainObjects)
{
    // Two distinct objects with equal value. Containers built from one or the other show whether
    // comparing elements by value or by address still fits the order of the bare numbers.
    const ObjectPtr one = std::make_shared<Int32Number>(1);
    const ObjectPtr otherOne = std::make_shared<Int32Number>(1);
    const ObjectPtr text = std::make_shared<StringObject>("a");
    const ObjectPtr nan = std::make_shared<DoubleNumber>(kDoubleNaN);

    Table table;
    // Byte 0x80 is -128 as a signed char but 128 unsigned, so it falls on either side of 0x7f
    // depending on the type compared. The bytes 7f ff are longer than 80 yet start lower, which
    // separates ordering by length from ordering by content. The two sets list the same elements
    // in opposite insertion order.
    table.Add<StringObject>("text empty", "")
        .Add<StringObject>("text a", "a")
        .Add<StringObject>("text a again", "a")
        .Add<StringObject>("text ab", "ab")
        .Add<StringObject>("text 0x80", "\x80")
        .Add<StringObject>("text 0x7f", "\x7f")
        .Add<ByteArrayObject>("bytes empty", ByteArray{})
        .Add<ByteArrayObject>("bytes 80", ByteArray{0x80})
        .Add<ByteArrayObject>("bytes 7f ff", ByteArray{0x7f, 0xff})
        .Add<ByteArrayObject>("bytes 7f ff again", ByteArray{0x7f, 0xff})
        .Add<BoolObject>("false", false)
        .Add<BoolObject>("true", true)
        .Add<CharObject>("char -1", '\xff')
        .Add<CharObject>("char 1", '\x01')
        .Add<TimePointObject>("time -1 tick", TimePoint(Ticks(-1)))
        .Add<TimePointObject>("epoch", TimePoint())
        .Add<ObjectVectorObject>("vector empty", ObjectVector{})
        .Add<ObjectVectorObject>("vector one", ObjectVector{one})
        .Add<ObjectVectorObject>("vector one again", ObjectVector{one})
        .Add<ObjectVectorObject>("vector other one", ObjectVector{otherOne})
        .Add<ObjectVectorObject>("vector one text", ObjectVector{one, text})
        .Add<ObjectListObject>("list one nan", ObjectList{one, nan})
        .Add<ObjectListObject>("list nan", ObjectList{nan})
        .Add<ObjectSetObject>("set one text", ObjectSet{one, text})
        .Add<ObjectSetObject>("set text one", ObjectSet{text, one})
        .Add<ObjectSetObject>("set nan", ObjectSet{nan})
        .Add<ObjectMapObject>("map one to text", ObjectMap{{one, text}})
        .Add<ObjectMapObject>("map one to nan", ObjectMap{{one, nan}})
        .Add<ObjectMapObject>("map text to one", ObjectMap{{text, one}})
        .AddShared("int 1", one)
        .AddShared("int 1 other", otherOne)
        .AddShared("double NaN", nan)
        .Add<DoubleNumber>("double -0.0", -0.0)
        .Add<FloatNumber>("float 0.0", 0.0f)
        .Add<Object>("plain object")
        .Add<Object>("another plain object")
        .AddUnowned("metaclass of int", MetaClassT<Int32Number>::GetInstance())
        .AddUnowned("metaclass of text", MetaClassT<StringObject>::GetInstance());
    EXPECT_EQ(OrderingFaults(table.Entries()), "");
}

TEST(CompareOrderingTest, SortedSetHoldsEachEquivalenceClassOnce)
{
    const std::vector<ObjectPtr> values = {
        std::make_shared<DoubleNumber>(kDoubleNaN),  std::make_shared<DoubleNumber>(1.0),
        std::make_shared<DoubleNumber>(-kDoubleNaN), std::make_shared<DoubleNumber>(-0.0),
        std::make_shared<DoubleNumber>(0.0),         std::make_shared<DoubleNumber>(-kDoubleInf),
        std::make_shared<FloatNumber>(kFloatNaN),    std::make_shared<FloatNumber>(kFloatNaN),
    };
    // Eight values shrink to five: the two double NaNs merge whatever their sign, as do the two
    // zeros and the two float NaNs. Float NaN and double NaN stay apart because their classes
    // differ.
    const ObjectSet set(values.begin(), values.end());
    // Double NaN, 1, 0 and -inf, and float NaN.
    ASSERT_EQ(set.size(), 5u);
    std::vector<ObjectPtr> doubles;
    // The copy keeps the set's order, so the indexes below are sort positions. Filtering by class
    // leaves open where the float NaN stands relative to the doubles, and makes the casts to
    // Number valid.
    std::copy_if(set.begin(), set.end(), std::back_inserter(doubles),
                 [](const ObjectPtr& o)
                 { return o->GetMetaClass() == MetaClassT<DoubleNumber>::GetInstance(); });
    ASSERT_EQ(doubles.size(), 4u);
    EXPECT_EQ(static_cast<const Number&>(*doubles[0]).ToDouble(), -kDoubleInf);
    // Since -0.0 == 0.0, this holds whichever of the two zeros the set kept.
    EXPECT_EQ(static_cast<const Number&>(*doubles[1]).ToDouble(), 0.0);
    EXPECT_EQ(static_cast<const Number&>(*doubles[2]).ToDouble(), 1.0);
    // NaN sorts after the other doubles, and needs isnan because it is unequal even to itself.
    EXPECT_TRUE(std::isnan(static_cast<const Number&>(*doubles[3]).ToDouble()));
}

} // namespace
} // namespace nolva::net::object
