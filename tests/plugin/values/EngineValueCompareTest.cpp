/*
 * Pins down the order that Compare defines on wrapped engine values. Most tests list cases built
 * by Pair, and ExpectOrders compares the two objects of a case both ways and each with itself.
 * Depending on the type, the expected result comes from the values, from raw bytes or from
 * addresses, and objects of different classes are ordered by their metaclasses. Separate tests
 * cover the custom comparator, random triples that must obey a strict weak ordering, and a decoded
 * object map in which two keys turn out equal.
 */
#include "Values/ComparableWrapperObjectImpl.h"

#include "net/object/WrapperObjectImpl.h"
#include "support/WireBytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{

using namespace nolva::net::object;
using ObjectPtr = std::shared_ptr<Object>;

// The id is part of the type, so it has to be the one that belongs to the value type, such as -36
// for FVector.
template <class X, int Id>
using Wrapper = ComparableWrapperObjectImpl<X, Id>;

// Plain < and == are both false for a NaN, even against itself, so these values expose a
// comparison that relies on the bare operators.
constexpr float kNanF = std::numeric_limits<float>::quiet_NaN();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Either operand order must agree: a sign of `expected` one way, the opposite the other.
constexpr int kByPosition = 2; // unequal, but ordered by where the wrappers live

// Owns both objects for as long as the case lives, so their addresses are distinct and stay fixed
// while ExpectOrders compares them.
struct Case
{
    std::string name;
    ObjectPtr a;
    ObjectPtr b;
    int expected; // -1, 0, 1 or kByPosition
};

// Makes two separate wrappers even when the values are equal, so an expected 0 has to come from
// the contents and not from comparing an object with itself.
template <class X, int Id>
Case Pair(std::string name, X a, X b, int expected)
{
    return Case{std::move(name), std::make_shared<Wrapper<X, Id>>(std::move(a)),
                std::make_shared<Wrapper<X, Id>>(std::move(b)), expected};
}

// Reduces a result to -1, 0 or 1 because only the direction counts in the tables; a comparator's
// 42, for instance, becomes 1.
int Sign(std::int32_t v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// Checks three things for each case: an object equals itself, swapping the operands flips the
// sign, and the first direction gives the expected sign. A case therefore needs to be listed in
// one direction only.
void ExpectOrders(const std::vector<Case>& cases)
{
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a->Compare(*c.a), 0);
        EXPECT_EQ(c.b->Compare(*c.b), 0);
        const int ab = Sign(c.a->Compare(*c.b));
        const int ba = Sign(c.b->Compare(*c.a));
        EXPECT_EQ(ab, -ba);
        if (c.expected == kByPosition)
        {
            // Even equal contents must not compare as 0 here; the sign has to be that of the two
            // wrapper addresses.
            EXPECT_NE(ab, 0);
            EXPECT_EQ(ab, Sign(CompareAddresses(c.a.get(), c.b.get())));
        }
        else
        {
            EXPECT_EQ(ab, c.expected);
        }
    }
}

// Components are compared one after another and the first difference decides: {1, 9, 9} sorts
// before {2, 0, 0} because 1 < 2, whatever follows. Zeros of either sign are equal, and a NaN
// equals a NaN and sorts after every number, infinity included.
TEST(EngineValueCompareTest, ThreeComponentsOrderByValueInWireOrder)
{
    ExpectOrders({
        Pair<FVector3f, -30>("equal", {1, 2, 3}, {1, 2, 3}, 0),
        Pair<FVector3f, -30>("first component decides", {1, 9, 9}, {2, 0, 0}, -1),
        Pair<FVector3f, -30>("last component", {1, 2, 4}, {1, 2, 3}, 1),
        Pair<FVector3f, -30>("0.0 and -0.0", {0, 0, 0}, {-0.0f, 0, -0.0f}, 0),
        Pair<FVector3f, -30>("NaN and NaN", {kNanF, 1, 2}, {kNanF, 1, 2}, 0),
        Pair<FVector3f, -30>("NaN after a number", {kNanF, 0, 0}, {3e38f, 0, 0}, 1),
        Pair<FRotator3f, -31>("pitch first", {1, 5, 5}, {2, 0, 0}, -1),
        Pair<FRotator3f, -31>("roll last", {1, 2, 3}, {1, 2, 2}, 1),
        Pair<FRotator3f, -31>("NaN yaw after -inf yaw", {0, kNanF, 0},
                              {0, -std::numeric_limits<float>::infinity(), 0}, 1),
        Pair<FVector, -36>("equal doubles", {1, 2, 3}, {1, 2, 3}, 0),
        Pair<FVector, -36>("differing doubles", {1, 2, 3}, {1, 2, 3.0000000001}, -1),
        Pair<FVector, -36>("-0.0 in each", {-0.0, -0.0, -0.0}, {0, 0, 0}, 0),
        Pair<FVector, -36>("NaN after inf", {kNan, 0, 0}, {kInf, 0, 0}, 1),
        Pair<FVector, -36>("NaN equal after equal prefix", {1, kNan, 0}, {1, kNan, 0}, 0),
        Pair<FRotator, -37>("rotator of doubles", {0, 0, -1}, {0, 0, 1}, -1),
        Pair<FRotator, -37>("rotator NaN roll", {0, 0, kNan}, {0, 0, kNan}, 0),
    });
}

// The cases fix the direction of the fold as well. "Z" against "_" gives 1 only when folding to
// lower case, since 'z' (0x7A) is above '_' (0x5F) while 'Z' (0x5A) is below it. Outside ASCII the
// code units stand as they are: U+00E9 is greater than U+00C9, so the two differ.
TEST(EngineValueCompareTest, StringsFoldAsciiCaseOnly)
{
    FString withStorage;
    withStorage.Reset(16);
    // The strings with an embedded NUL are given the length 3 explicitly; read as terminated text,
    // both would end after "a" and look equal.
    ExpectOrders({
        Pair<FString, -33>("equal", FString(u"Hi"), FString(u"Hi"), 0),
        Pair<FString, -33>("ASCII case", FString(u"HeLLo"), FString(u"hello"), 0),
        Pair<FString, -33>("differing", FString(u"abc"), FString(u"abd"), -1),
        Pair<FString, -33>("prefix first", FString(u"ab"), FString(u"abc"), -1),
        Pair<FString, -33>("folded before comparing", FString(u"B"), FString(u"a"), 1),
        Pair<FString, -33>("Z folds above _", FString(u"Z"), FString(u"_"), 1),
        Pair<FString, -33>("above 127 exact", FString(u"\u00e9"), FString(u"\u00c9"), 1),
        Pair<FString, -33>("above 127 equal", FString(u"\u00e9t\u00e9"), FString(u"\u00e9T\u00e9"), 0),
        Pair<FString, -33>("embedded NUL counts", FString(u"a\0b", 3), FString(u"a\0c", 3), -1),
        Pair<FString, -33>("empty with and without storage", withStorage, FString(), 0),
        Pair<FString, -33>("empty before anything", FString(), FString(u"\u0001"), -1),
    });
}

// Here the count decides first, so {9} sorts before {1, 1}, and then the bytes do. That is why the
// float cases differ from the vector tests: 0.0f and -0.0f have different sign bits and are
// unequal, while two NaNs with the same bits are equal.
TEST(EngineValueCompareTest, RawArraysByCountThenBytes)
{
    ExpectOrders({
        Pair<TArray<uint8>, -41>("equal", {1, 2}, {1, 2}, 0),
        Pair<TArray<uint8>, -41>("both empty", {}, {}, 0),
        Pair<TArray<uint8>, -41>("count first", {9}, {1, 1}, -1),
        Pair<TArray<uint8>, -41>("bytes unsigned", {0x80}, {0x7f}, 1),
        Pair<TArray<bool>, -40>("bools", {false, true}, {true, false}, -1),
        Pair<TArray<int>, -42>("ints equal", {1, -2}, {1, -2}, 0),
        Pair<TArray<int>, -42>("ints differ", {1, 2}, {1, 3}, -1),
        Pair<TArray<float>, -43>("0.0 and -0.0 differ", {0.0f}, {-0.0f}, -1),
        Pair<TArray<float>, -43>("NaN bits equal", {kNanF}, {kNanF}, 0),
    });
}

// These arrays also go by count first, but then by element value, so signed zeros are equal again.
// FQuat4f takes its arguments as X, Y, Z, W, while W is compared first: {0, 0, 0, 1} has W = 1,
// {1, 0, 0, 0} has W = 0, and the result is 1. In the FQuat case both W are 0, so X decides with 1
// < 2.
TEST(EngineValueCompareTest, VectorAndQuaternionArraysByCountThenElements)
{
    ExpectOrders({
        Pair<TArray<FVector3f>, -44>("equal", {{1, 2, 3}}, {{1, 2, 3}}, 0),
        Pair<TArray<FVector3f>, -44>("signed zeros equal", {{0, 0, 0}}, {{-0.0f, 0, 0}}, 0),
        Pair<TArray<FVector3f>, -44>("count first", {{9, 9, 9}}, {{0, 0, 0}, {0, 0, 0}}, -1),
        Pair<TArray<FVector3f>, -44>("second element", {{1, 0, 0}, {5, 0, 0}}, {{1, 0, 0}, {2, 0, 0}}, 1),
        Pair<TArray<FRotator3f>, -45>("rotators", {{0, 1, 0}}, {{0, 2, 0}}, -1),
        Pair<TArray<FVector>, -81>("doubles NaN", {{kNan, 0, 0}}, {{kNan, 0, 0}}, 0),
        Pair<TArray<FVector>, -81>("doubles NaN last", {{kNan, 0, 0}}, {{1e308, 0, 0}}, 1),
        Pair<TArray<FRotator>, -82>("rotators of doubles", {{0, 0, 1}}, {{0, 0, 1}}, 0),
        Pair<TArray<FQuat4f>, -48>("W first", {{0, 0, 0, 1}}, {{1, 0, 0, 0}}, 1),
        Pair<TArray<FQuat4f>, -48>("quaternions equal", {{0.5f, -0.0f, 0, 1}}, {{0.5f, 0, 0, 1}}, 0),
        Pair<TArray<FQuat>, -83>("quaternion doubles", {{1, 0, 0, 0}}, {{2, 0, 0, 0}}, -1),
        Pair<TArray<FQuat>, -83>("both empty", {}, {}, 0),
    });
}

TEST(EngineValueCompareTest, StringAndObjectArrays)
{
    const ObjectPtr x = std::make_shared<Wrapper<FVector, -36>>(FVector(1, 2, 3));
    const ObjectPtr y = std::make_shared<Wrapper<FVector, -36>>(FVector(1, 2, 3));
    // x and y hold equal vectors in different objects. Which address is lower is known only at run
    // time, so the expected sign is computed instead of written down.
    const int xy = Sign(CompareAddresses(x.get(), y.get()));
    // The second-string case needs the fold: 'b' is below 'c', but unfolded 'b' (0x62) would be
    // above 'C' (0x43). In the object arrays the pointers are compared, not what they point to,
    // and a null pointer comes first.
    ExpectOrders({
        Pair<TArray<FString>, -47>("case", {FString(u"A")}, {FString(u"a")}, 0),
        Pair<TArray<FString>, -47>("count first", {FString(u"z")}, {FString(u"a"), FString(u"a")}, -1),
        Pair<TArray<FString>, -47>("second string folded", {FString(u"a"), FString(u"b")},
                                   {FString(u"a"), FString(u"C")}, -1),
        Pair<TArray<ObjectPtr>, -46>("same objects", {x, nullptr}, {x, nullptr}, 0),
        Pair<TArray<ObjectPtr>, -46>("equal contents, other objects", {x}, {y}, xy),
        Pair<TArray<ObjectPtr>, -46>("null first", {nullptr}, {x}, -1),
        Pair<TArray<ObjectPtr>, -46>("count first", {x, x}, {y}, 1),
    });
}

// For these types the contents play no part. Both wrappers of a case hold the same content, empty
// sets included, and still must not compare as equal.
TEST(EngineValueCompareTest, MapsSetsAndIdsOrderByPosition)
{
    TMap<int, int> pairs;
    pairs.Add(7, 9);
    TMap<FString, FString> texts;
    texts.Add(FString(u"k"), FString(u"v"));
    ExpectOrders({
        Pair<TMap<int, int>, -62>("equal maps", pairs, pairs, kByPosition),
        Pair<TMap<FString, FString>, -77>("equal string maps", texts, texts, kByPosition),
        Pair<TSet<int>, -51>("equal sets", TSet<int>{5}, TSet<int>{5}, kByPosition),
        Pair<TSet<float>, -52>("empty sets", TSet<float>{}, TSet<float>{}, kByPosition),
        Pair<FNolvaNetworkId, -90>("equal ids", FNolvaNetworkId(42), FNolvaNetworkId(42), kByPosition),
    });
}

TEST(EngineValueCompareTest, ObjectVectorsByAddressesShorterFirst)
{
    const ObjectPtr a = std::make_shared<Wrapper<FVector, -36>>(FVector(1, 2, 3));
    const ObjectPtr b = std::make_shared<Wrapper<FVector, -36>>(FVector(4, 5, 6));
    // Has the same value as a but is another object, so the [a] and [c] case can tell address
    // order from value order.
    const ObjectPtr c = std::make_shared<Wrapper<FVector, -36>>(FVector(1, 2, 3));
    // Each call makes a new container, so the case with the same objects compares two different
    // vectors that hold the same pointers. Its 0 shows that the address of the container does not
    // count.
    const auto vector = [](ObjectVector v) { return std::make_shared<ObjectVectorObject>(std::move(v)); };
    const std::vector<Case> cases = {
        {"[a, b] after its prefix [a]", vector({a, b}), vector({a}), 1},
        {"[a] and [c] by addresses, not values", vector({a}), vector({c}),
         Sign(CompareAddresses(a.get(), c.get()))},
        {"the same objects", vector({a, b}), vector({a, b}), 0},
        {"empty first", vector({}), vector({a}), -1},
    };
    ExpectOrders(cases);
}

// The first two vectors carry the same numbers and the two texts the same letters, yet the results
// must follow the metaclass addresses. The expected signs are computed from those addresses at run
// time.
TEST(EngineValueCompareTest, OtherClassesOrderByMetaClassAlone)
{
    const ObjectPtr vector = std::make_shared<Wrapper<FVector, -36>>(FVector(1, 2, 3));
    const ObjectPtr vector3f = std::make_shared<Wrapper<FVector3f, -30>>(FVector3f(1, 2, 3));
    const ObjectPtr rotator = std::make_shared<Wrapper<FRotator, -37>>(FRotator(1, 2, 3));
    const ObjectPtr text = std::make_shared<Wrapper<FString, -33>>(FString(u"Hi"));
    const ObjectPtr kitText = std::make_shared<StringObject>(std::string("Hi"));
    const std::vector<Case> cases = {
        {"FVector and FVector3f", vector, vector3f,
         Sign(CompareAddresses(vector->GetMetaClass(), vector3f->GetMetaClass()))},
        {"FVector and FRotator", vector, rotator,
         Sign(CompareAddresses(vector->GetMetaClass(), rotator->GetMetaClass()))},
        {"FString and the kit's text", text, kitText,
         Sign(CompareAddresses(text->GetMetaClass(), kitText->GetMetaClass()))},
    };
    ExpectOrders(cases);
}

TEST(EngineValueCompareTest, ComparatorGetsACopyAndIsPassedThrough)
{
    Wrapper<FVector, -36> mine(FVector(1, 2, 3));
    const Wrapper<FVector, -36> other(FVector(7, 8, 9));
    FVector seen;
    // Stores its argument so that the test can see which value Compare passed: the one of the
    // other operand, (7, 8, 9), not mine's own (1, 2, 3).
    mine.m_comparator = [&seen](FVector value)
    {
        seen = value;
        return 42;
    };
    // Compared without Sign, because the comparator's result must come back unchanged.
    EXPECT_EQ(mine.Compare(other), 42);
    EXPECT_EQ(seen, FVector(7, 8, 9));
    // Even a comparison with itself goes through the comparator; a shortcut for equal addresses
    // would return 0 here.
    EXPECT_EQ(mine.Compare(mine), 42);

    // Another class is decided by class order; the comparator is not asked.
    const Wrapper<FRotator, -37> rotator(FRotator(1, 2, 3));
    // Clears the recorded value so that an unwanted call of the comparator would show up as
    // something other than a default FVector.
    seen = FVector();
    EXPECT_EQ(mine.Compare(rotator), CompareAddresses(mine.GetMetaClass(), rotator.GetMetaClass()));
    EXPECT_EQ(seen, FVector());

    Wrapper<TArray<FString>, -47> strings({FString(u"a")});
    // Separates the operands by count: mine would have one string and give 7, the other has two
    // and gives -7.
    strings.m_comparator = [](TArray<FString> value) { return value.Num() == 2 ? -7 : 7; };
    const Wrapper<TArray<FString>, -47> two({FString(u"x"), FString(u"y")});
    EXPECT_EQ(strings.Compare(two), -7);
}

// Keys of object maps come from peers: a comparison that is not a strict weak ordering breaks the map.
template <class Make>
void ExpectStrictWeakOrdering(const char* family, Make make)
{
    SCOPED_TRACE(family);
    // The fixed seed lets a failing round be repeated with the same build. The engine's sequence
    // is set by the standard, but the distributions and the order in which call arguments draw
    // from it may differ between toolchains.
    std::mt19937 random(20261219);
    for (int round = 0; round < 3000; ++round)
    {
        const ObjectPtr a = make(random);
        const ObjectPtr b = make(random);
        const ObjectPtr c = make(random);
        const int ab = Sign(a->Compare(*b));
        const int bc = Sign(b->Compare(*c));
        const int ac = Sign(a->Compare(*c));
        // Checked first because the rules below look at one direction only and rely on the other
        // being its mirror.
        ASSERT_EQ(ab, -Sign(b->Compare(*a))) << "round " << round;
        // From a <= b and b <= c must follow a <= c, and strictly so if either step is strict.
        // With ab = 0 and bc = -1, for example, ac must be -1, so an object equal to a has the
        // same neighbours as a.
        if (ab <= 0 && bc <= 0)
        {
            ASSERT_LE(ac, 0) << "round " << round;
            if (ab < 0 || bc < 0)
            {
                ASSERT_LT(ac, 0) << "round " << round;
            }
        }
        // Equality must carry over too. If a NaN compared equal to everything, then a = 1, b =
        // NaN, c = 2 would give ab = 0 and bc = 0 but ac = -1; the <= check above would let that
        // pass and this one catches it.
        if (ab == 0 && bc == 0)
        {
            ASSERT_EQ(ac, 0) << "round " << round;
        }
    }
}

TEST(EngineValueCompareTest, RandomTriplesAreOrderedTransitively)
{
    // A small pool makes ties frequent. Without them the comparison would seldom get past the
    // first component, and the rules about equal objects would hardly be exercised.
    const double numbers[] = {0.0, -0.0, 1.0, -1.0, kNan, -kNan, kInf, -kInf, 2.5};
    const auto number = [&numbers](std::mt19937& random)
    { return numbers[std::uniform_int_distribution<std::size_t>(0, std::size(numbers) - 1)(random)]; };
    ExpectStrictWeakOrdering("FVector",
                             [&](std::mt19937& random) -> ObjectPtr {
                                 return std::make_shared<Wrapper<FVector, -36>>(
                                     FVector(number(random), number(random), number(random)));
                             });
    ExpectStrictWeakOrdering(
        "TArray<FQuat4f>",
        [&](std::mt19937& random) -> ObjectPtr
        {
            TArray<FQuat4f> quats;
            // Zero to two elements bring in empty arrays, differing counts and a second element
            // that matters after a tie.
            const int count = std::uniform_int_distribution<int>(0, 2)(random);
            for (int i = 0; i < count; ++i)
            {
                // Z stays 0, so the random part lies in X, Y and W, and equal quaternions turn up
                // more often.
                quats.Add(FQuat4f(float(number(random)), float(number(random)), 0, float(number(random))));
            }
            return std::make_shared<Wrapper<TArray<FQuat4f>, -48>>(quats);
        });
    // Mixes letters that fold together, '_', which lies between the upper and lower case letters,
    // and two accented letters that must stay distinct.
    const char16_t letters[] = {u'a', u'A', u'b', u'B', u'_', u'\u00e9', u'\u00c9', u'z'};
    const auto text = [&letters](std::mt19937& random)
    {
        FString s;
        const int length = std::uniform_int_distribution<int>(0, 3)(random);
        for (int i = 0; i < length; ++i)
        {
            s.AppendChar(
                letters[std::uniform_int_distribution<std::size_t>(0, std::size(letters) - 1)(random)]);
        }
        return s;
    };
    ExpectStrictWeakOrdering("FString",
                             [&](std::mt19937& random) -> ObjectPtr
                             { return std::make_shared<Wrapper<FString, -33>>(text(random)); });
    ExpectStrictWeakOrdering("TArray<FString>",
                             [&](std::mt19937& random) -> ObjectPtr
                             {
                                 TArray<FString> strings;
                                 const int count = std::uniform_int_distribution<int>(0, 2)(random);
                                 for (int i = 0; i < count; ++i)
                                 {
                                     strings.Add(text(random));
                                 }
                                 return std::make_shared<Wrapper<TArray<FString>, -47>>(strings);
                             });
    ExpectStrictWeakOrdering("TArray<float>",
                             [&](std::mt19937& random) -> ObjectPtr
                             {
                                 TArray<float> floats;
                                 const int count = std::uniform_int_distribution<int>(0, 2)(random);
                                 for (int i = 0; i < count; ++i)
                                 {
                                     // Unlike the vector families, this one orders signed zeros
                                     // and NaNs by their bits, so transitivity is tested on that
                                     // rule as well.
                                     floats.Add(float(number(random)));
                                 }
                                 return std::make_shared<Wrapper<TArray<float>, -43>>(floats);
                             });
    // Mixed classes: class order first, then each family's own order.
    ExpectStrictWeakOrdering(
        "mixed",
        [&](std::mt19937& random) -> ObjectPtr
        {
            // A triple may hold two objects of one class and one of another. The third must then
            // fall on the same side of both, or the transitivity checks fail. The vectors vary in
            // X alone, which keeps ties likely.
            switch (std::uniform_int_distribution<int>(0, 2)(random))
            {
            case 0: return std::make_shared<Wrapper<FVector, -36>>(FVector(number(random), 0, 0));
            case 1: return std::make_shared<Wrapper<FVector3f, -30>>(FVector3f(float(number(random)), 0, 0));
            default: return std::make_shared<Wrapper<FString, -33>>(text(random));
            }
        });
}

// Two keys of equal value are one key: the map keeps the first pair and releases the second.
TEST(EngineValueCompareTest, ObjectMapReadKeepsTheFirstOfEqualKeys)
{
    (void)MetaClassT<Wrapper<FVector, -36>>::GetInstance();
    ObjectMap map;
    // The keys must differ at first, since the map would refuse a second equal key. The duplicate
    // is therefore produced in the encoded bytes afterwards.
    map.emplace(std::make_shared<Wrapper<FVector, -36>>(FVector(1, 2, 3)), ToObject(1));
    map.emplace(std::make_shared<Wrapper<FVector, -36>>(FVector(1, 2, 4)), ToObject(2));
    ASSERT_EQ(map.size(), 2u);
    std::string hex =
        nolva::test::ToHex(nolva::test::Encode(std::make_shared<ObjectMapObject>(std::move(map))));
    // The second key's last component 4.0 becomes 3.0.
    const std::string four = "cb 40 10 00 00 00 00 00 00";
    const std::size_t at = hex.find(four);
    ASSERT_NE(at, std::string::npos);
    // The pattern must occur exactly once, or the replacement might hit something other than the
    // second key's last component.
    ASSERT_EQ(hex.find(four, at + 1), std::string::npos);
    // As big-endian doubles, 40 10 followed by zeros is 4.0 and 40 08 followed by zeros is 3.0.
    // Both texts have the same length, so the rest of the encoding stays where it was.
    hex.replace(at, four.size(), "cb 40 08 00 00 00 00 00 00");

    const auto decoded = nolva::test::Decode(nolva::test::FromHex(hex));
    // A repeated key is not a decoding error; the read must succeed and yield a smaller map.
    ASSERT_TRUE(decoded.ok);
    const auto* read = dynamic_cast<const ObjectMapObject*>(decoded.object.get());
    ASSERT_NE(read, nullptr);
    // Has to hold before the next line, which dereferences begin().
    ASSERT_EQ(read->m_value.size(), 1u);
    const auto& [key, value] = *read->m_value.begin();
    const auto* vectorKey = dynamic_cast<const Wrapper<FVector, -36>*>(key.get());
    ASSERT_NE(vectorKey, nullptr);
    EXPECT_EQ(vectorKey->m_value, FVector(1, 2, 3));
    ASSERT_NE(value, nullptr);
    // Both keys now read (1, 2, 3), so the key cannot show which pair survived. The value does: 1
    // belongs to the first pair and 2 to the second.
    EXPECT_EQ(value->Compare(*ToObject(1)), 0);
}

} // namespace
