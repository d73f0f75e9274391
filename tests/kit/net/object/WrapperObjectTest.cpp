// Wrapper objects: the nine built-in classes and their metaclasses, value comparison, the object form of
// plain values, and the set and map wrappers' deduplication.
#include "net/object/WrapperObjectImpl.h"

#include "net/object/SuperFastHash.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace nolva::net::object
{
namespace
{

// Checks the wrapper objects from both sides, as classes described by metaclasses and as values
// that are compared, converted and collected. One template helper walks from a concrete wrapper's
// metaclass to its typed base and on to WrapperObject, then creates an instance and reads it back
// through that same description. The comparison and conversion tests run tables of named cases
// through short loops, building their objects afresh for the test. The last test puts such objects
// into sets and maps, where the value order decides which elements count as duplicates.
template <class W>
void ExpectWrapperClass(const std::string& plainName, std::int32_t classId)
{
    using T = decltype(W::m_value);
    // The expectations below are shared by the calls for the different wrappers, so the trace is
    // what tells in a failure message which wrapped type was being checked.
    SCOPED_TRACE(plainName);
    // The chain runs impl, then typed, then wrapper. T comes from the declared type of m_value, so
    // the typed base is found from the wrapper itself and cannot be paired with the wrong one.
    const MetaClass* impl = MetaClassT<W>::GetInstance();
    const MetaClass* typed = MetaClassT<WrapperObjectT<T>>::GetInstance();
    const MetaClass* wrapper = MetaClassT<WrapperObject>::GetInstance();

    // Comparing pointers, not contents, shows that the id leads to the same metaclass instance
    // that MetaClassT hands out. The name is just the id in decimal, so BoolObject's is "-13".
    EXPECT_EQ(MetaClass::FindByClassId(classId), impl);
    EXPECT_EQ(impl->GetName(), std::to_string(classId));
    EXPECT_EQ(impl->GetDisplayName(), "WrapperObjectImpl");
    // A fatal assertion, because the next lines index the first base and would read past an empty
    // list.
    ASSERT_EQ(impl->GetBases().size(), 1u);
    EXPECT_EQ(impl->GetBases()[0].metaClass, typed);
    EXPECT_EQ(impl->GetBases()[0].offset, 0);
    // m_value is declared on the typed base, so it is described there once and the concrete
    // metaclass adds no property of its own.
    EXPECT_TRUE(impl->GetProperties().empty());
    EXPECT_EQ(W::kClassId, classId);

    const std::string typedName = "nolva::net::object::WrapperObjectT<" + plainName + ">";
    EXPECT_EQ(typed->GetName(), typedName);
    // Unlike the concrete wrapper's fixed number, this id is the hash of the full name. Any change
    // in how the name is spelt, even a space, therefore changes the id too.
    EXPECT_EQ(typed->GetClassId(), SuperFastHash(typedName));
    EXPECT_EQ(MetaClass::FindByClassId(typed->GetClassId()), typed);
    EXPECT_EQ(typed->GetDisplayName(), "WrapperObjectT");
    ASSERT_EQ(typed->GetBases().size(), 1u);
    EXPECT_EQ(typed->GetBases()[0].metaClass, wrapper);
    ASSERT_EQ(typed->GetProperties().size(), 1u);
    const Property& value = *typed->GetProperties()[0];
    EXPECT_EQ(value.GetName(), "m_value");
    EXPECT_EQ(value.GetValueMetaClass(), MetaClassT<T>::GetInstance());
    EXPECT_EQ(value.GetValueMetaClass()->GetName(), plainName);
    // Only the concrete wrapper is ever made.
    EXPECT_EQ(typed->CreateInstance(), nullptr);

    // CreateInstance hands over a raw pointer that the caller must delete. The unique_ptr takes it
    // at once, before a failing assertion can leave the function.
    std::unique_ptr<W> created(static_cast<W*>(impl->CreateInstance()));
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(created->m_value == T{});
    EXPECT_EQ(created->GetMetaClass(), impl);
    // Both routes must give the address of the member inside the object, not of a copy, so that
    // writing through them changes the wrapper. The accessor comes from the base's property yet
    // works on a concrete wrapper, whose base lies at offset 0.
    EXPECT_EQ(created->GetValuePointer(), &created->m_value);
    EXPECT_EQ(value.GetAccessor()->GetPointer(created.get()), &created->m_value);
    EXPECT_TRUE(created->IsInstanceOf(wrapper));
}

// The ids are written out here instead of being taken from kClassId, so that changing a constant
// by mistake fails the test. The sequence jumps from -20 to -23. The names must match to the
// character, spaces included, as the typed base's name and hash are built from them.
TEST(WrapperObjectTest, NineWrapperClassesHaveFixedIds)
{
    ExpectWrapperClass<BoolObject>("bool", -13);
    ExpectWrapperClass<CharObject>("char", -14);
    ExpectWrapperClass<StringObject>("std::string", -15);
    ExpectWrapperClass<ByteArrayObject>("std::vector<uint8_t>", -16);
    ExpectWrapperClass<ObjectVectorObject>("std::vector<std::shared_ptr<-21>>", -17);
    ExpectWrapperClass<ObjectListObject>("std::list<std::shared_ptr<-21>>", -18);
    ExpectWrapperClass<ObjectSetObject>("std::set<std::shared_ptr<-21>>", -19);
    ExpectWrapperClass<ObjectMapObject>("std::map<std::shared_ptr<-21>, std::shared_ptr<-21>>", -20);
    ExpectWrapperClass<TimePointObject>("std::chrono::system_clock::time_point", -23);
}

// These metaclasses can be found by id like the others, but asking them for an instance gives
// null, so a caller that creates by id has to check the result.
TEST(WrapperObjectTest, AbstractWrapperMetaClassesCreateNothing)
{
    const MetaClass* wrapper = MetaClassT<WrapperObject>::GetInstance();
    EXPECT_EQ(wrapper->GetName(), "nolva::net::object::WrapperObject");
    EXPECT_EQ(MetaClass::FindByClassId(SuperFastHash("nolva::net::object::WrapperObject")), wrapper);
    EXPECT_EQ(wrapper->GetDisplayName(), "WrapperObject");
    ASSERT_EQ(wrapper->GetBases().size(), 1u);
    EXPECT_EQ(wrapper->GetBases()[0].metaClass, MetaClassT<Object>::GetInstance());
    EXPECT_TRUE(wrapper->GetProperties().empty());
    EXPECT_EQ(wrapper->CreateInstance(), nullptr);

    // This template derives straight from Object, not from WrapperObject, and its name spells
    // signed char as int8_t. The id is again the hash of that spelling.
    const MetaClass* structure = MetaClassT<StructWrapperObjectT<signed char>>::GetInstance();
    EXPECT_EQ(structure->GetName(), "nolva::net::object::StructWrapperObjectT<int8_t>");
    EXPECT_EQ(MetaClass::FindByClassId(SuperFastHash(structure->GetName())), structure);
    EXPECT_EQ(structure->GetDisplayName(), "StructWrapperObjectT");
    ASSERT_EQ(structure->GetBases().size(), 1u);
    EXPECT_EQ(structure->GetBases()[0].metaClass, MetaClassT<Object>::GetInstance());
    EXPECT_TRUE(structure->GetProperties().empty());
    EXPECT_EQ(structure->CreateInstance(), nullptr);

    // Type-test metaclasses of types that no wrapper holds.
    EXPECT_EQ(MetaClassT<WrapperObjectT<int>>::GetInstance()->CreateInstance(), nullptr);
    EXPECT_EQ(MetaClassT<WrapperObjectT<double>>::GetInstance()->GetName(),
              "nolva::net::object::WrapperObjectT<double>");
}

// The expected result must be exactly -1, 0 or 1, since the loop tests for equality and negates it
// for the swapped call.
struct CompareCase
{
    const char* name;
    ObjectPtr a;
    ObjectPtr b;
    std::int32_t expected;
};

// Counts ticks from the clock's epoch, so a negative count gives a time before it and 0 equals
// TimePoint().
TimePoint AtTicks(long long ticks) { return TimePoint(Ticks(ticks)); }

TEST(WrapperObjectTest, CompareFollowsTheValueOrder)
{
    // one and otherOne hold the same value in separate objects. Containers compare their elements
    // by address, which depends on where the allocator put them, so those expectations are
    // computed at run time.
    const ObjectPtr one = std::make_shared<Int32Number>(1);
    const ObjectPtr otherOne = std::make_shared<Int32Number>(1);
    const ObjectPtr two = std::make_shared<Int32Number>(2);
    const std::int32_t oneVsOtherOne = CompareAddresses(one.get(), otherOne.get());
    const std::int32_t oneVsTwo = CompareAddresses(one.get(), two.get());

    // Single characters compare as signed and text as unsigned bytes: 0x80 is -128 as a CharObject
    // and comes before 0x7f, but as text it comes after. In sequences the first difference decides
    // before the length does, so {0x80} follows {0x7f, 0xff}. A map looks at a value's address
    // only when the key is the same object.
    const CompareCase cases[] = {
        {"false before true", std::make_shared<BoolObject>(false), std::make_shared<BoolObject>(true), -1},
        {"true equals true", std::make_shared<BoolObject>(true), std::make_shared<BoolObject>(true), 0},
        {"char -1 before char 1", std::make_shared<CharObject>('\xff'), std::make_shared<CharObject>('\x01'),
         -1},
        {"char 0x80 is -128", std::make_shared<CharObject>('\x80'), std::make_shared<CharObject>('\x7f'), -1},
        {"abc before abd", std::make_shared<StringObject>("abc"), std::make_shared<StringObject>("abd"), -1},
        {"abc before abcd", std::make_shared<StringObject>("abc"), std::make_shared<StringObject>("abcd"),
         -1},
        {"b after abc", std::make_shared<StringObject>("b"), std::make_shared<StringObject>("abc"), 1},
        {"bytes of 0x80 after ASCII", std::make_shared<StringObject>("\x80"),
         std::make_shared<StringObject>("\x7f"), 1},
        {"empty text first", std::make_shared<StringObject>(""), std::make_shared<StringObject>("a"), -1},
        {"equal texts", std::make_shared<StringObject>("same"), std::make_shared<StringObject>("same"), 0},
        {"bytes {0x80} after {0x7f, 0xff}", std::make_shared<ByteArrayObject>(ByteArray{0x80}),
         std::make_shared<ByteArrayObject>(ByteArray{0x7f, 0xff}), 1},
        {"empty bytes first", std::make_shared<ByteArrayObject>(ByteArray{}),
         std::make_shared<ByteArrayObject>(ByteArray{0}), -1},
        {"equal bytes", std::make_shared<ByteArrayObject>(ByteArray{1, 2}),
         std::make_shared<ByteArrayObject>(ByteArray{1, 2}), 0},
        {"time by ticks", std::make_shared<TimePointObject>(AtTicks(1)),
         std::make_shared<TimePointObject>(AtTicks(2)), -1},
        {"time before the epoch", std::make_shared<TimePointObject>(AtTicks(-15999)),
         std::make_shared<TimePointObject>(TimePoint()), -1},
        {"vectors sharing their elements", std::make_shared<ObjectVectorObject>(ObjectVector{one, two}),
         std::make_shared<ObjectVectorObject>(ObjectVector{one, two}), 0},
        {"vectors of equal but distinct elements", std::make_shared<ObjectVectorObject>(ObjectVector{one}),
         std::make_shared<ObjectVectorObject>(ObjectVector{otherOne}), oneVsOtherOne},
        {"vector prefix first", std::make_shared<ObjectVectorObject>(ObjectVector{one}),
         std::make_shared<ObjectVectorObject>(ObjectVector{one, two}), -1},
        {"empty vector first", std::make_shared<ObjectVectorObject>(ObjectVector{}),
         std::make_shared<ObjectVectorObject>(ObjectVector{one}), -1},
        {"lists sharing their elements", std::make_shared<ObjectListObject>(ObjectList{two, one}),
         std::make_shared<ObjectListObject>(ObjectList{two, one}), 0},
        {"lists by element address", std::make_shared<ObjectListObject>(ObjectList{one}),
         std::make_shared<ObjectListObject>(ObjectList{two}), oneVsTwo},
        {"sets sharing their elements", std::make_shared<ObjectSetObject>(ObjectSet{one, two}),
         std::make_shared<ObjectSetObject>(ObjectSet{two, one}), 0},
        {"sets of equal but distinct elements", std::make_shared<ObjectSetObject>(ObjectSet{one}),
         std::make_shared<ObjectSetObject>(ObjectSet{otherOne}), oneVsOtherOne},
        {"maps sharing keys and values", std::make_shared<ObjectMapObject>(ObjectMap{{one, two}}),
         std::make_shared<ObjectMapObject>(ObjectMap{{one, two}}), 0},
        {"maps by value address after the key", std::make_shared<ObjectMapObject>(ObjectMap{{one, one}}),
         std::make_shared<ObjectMapObject>(ObjectMap{{one, two}}), oneVsTwo},
        {"maps by key address first", std::make_shared<ObjectMapObject>(ObjectMap{{one, two}}),
         std::make_shared<ObjectMapObject>(ObjectMap{{otherOne, one}}), oneVsOtherOne},
    };
    // Each case is also run with its sides swapped and against itself, because an order that is
    // not antisymmetric, or in which an object differs from itself, would break sorted containers.
    for (const CompareCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a->Compare(*c.b), c.expected);
        EXPECT_EQ(c.b->Compare(*c.a), -c.expected);
        EXPECT_EQ(c.a->Compare(*c.a), 0);
    }
    // If this were 0, the cases with equal but distinct elements would expect equality and could
    // no longer tell address comparison from value comparison.
    ASSERT_NE(oneVsOtherOne, 0);

    // Different wrapper classes order by metaclass, whatever the values.
    const ObjectPtr text = std::make_shared<StringObject>("1");
    const ObjectPtr flag = std::make_shared<BoolObject>(true);
    // Metaclass addresses may fall either way round, so the sign is taken from the helper. What
    // must hold in any layout is that the result is not 0.
    EXPECT_EQ(text->Compare(*flag), CompareAddresses(text->GetMetaClass(), flag->GetMetaClass()));
    EXPECT_NE(text->Compare(*flag), 0);
}

struct ObjectFormCase
{
    const char* name;
    ObjectPtr produced;
    ObjectPtr expected;
};

TEST(WrapperObjectTest, PlainValuesBecomeTheObjectsOfTheirClasses)
{
    // The argument's static type picks the class, hence the casts for types that have no literal
    // of their own. Values such as 200, 65535 and 4000000000 would not survive in the signed type
    // of the same width. The text literal has its own case because a character pointer converts to
    // bool more readily than to std::string in overload resolution.
    const ObjectFormCase cases[] = {
        {"signed char", ToObject(static_cast<signed char>(-5)),
         std::make_shared<Int8Number>(static_cast<signed char>(-5))},
        {"unsigned char", ToObject(static_cast<unsigned char>(200)),
         std::make_shared<UInt8Number>(static_cast<unsigned char>(200))},
        {"short", ToObject(static_cast<short>(-300)),
         std::make_shared<Int16Number>(static_cast<short>(-300))},
        {"unsigned short", ToObject(static_cast<unsigned short>(65535)),
         std::make_shared<UInt16Number>(static_cast<unsigned short>(65535))},
        {"int", ToObject(-7), std::make_shared<Int32Number>(-7)},
        {"unsigned int", ToObject(4000000000u), std::make_shared<UInt32Number>(4000000000u)},
        {"long long", ToObject(-5LL), std::make_shared<Int64Number>(-5LL)},
        {"unsigned long long", ToObject(18446744073709551615ULL),
         std::make_shared<UInt64Number>(18446744073709551615ULL)},
        {"float", ToObject(2.5f), std::make_shared<FloatNumber>(2.5f)},
        {"double", ToObject(2.5), std::make_shared<DoubleNumber>(2.5)},
        {"bool", ToObject(true), std::make_shared<BoolObject>(true)},
        {"char", ToObject('x'), std::make_shared<CharObject>('x')},
        {"std::string", ToObject(std::string("text")), std::make_shared<StringObject>("text")},
        {"text literal", ToObject("text"), std::make_shared<StringObject>("text")},
    };
    for (const ObjectFormCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.produced, nullptr);
        // Class and value are checked apart, so a failure shows whether the wrong type was chosen
        // or the value was changed on the way.
        EXPECT_EQ(c.produced->GetMetaClass(), c.expected->GetMetaClass());
        EXPECT_EQ(c.produced->Compare(*c.expected), 0);
    }

    const ObjectPtr array = ToObject(std::vector<int>{3, -1, 3});
    // The unchecked cast on the next line is valid only for this class, so a mismatch has to stop
    // the test here.
    ASSERT_EQ(array->GetMetaClass(), MetaClassT<ObjectVectorObject>::GetInstance());
    const ObjectVector& elements = static_cast<const ObjectVectorObject&>(*array).m_value;
    ASSERT_EQ(elements.size(), 3u);
    const int values[] = {3, -1, 3};
    for (std::size_t i = 0; i < elements.size(); ++i)
    {
        EXPECT_EQ(elements[i]->Compare(Int32Number(values[i])), 0) << i;
    }
    // This compares pointers: the two 3s must become separate objects, with no sharing between
    // equal elements.
    EXPECT_NE(elements[0], elements[2]);

    const ObjectPtr texts = ToObject(std::vector<std::string>{"a", "b"});
    const ObjectVector& strings = static_cast<const ObjectVectorObject&>(*texts).m_value;
    ASSERT_EQ(strings.size(), 2u);
    EXPECT_EQ(strings[1]->Compare(StringObject("b")), 0);
}

// The cast is unchecked, so the object must be non-null and a Number. The callers here pass
// Int32Number objects.
int ValueOf(const ObjectPtr& object) { return static_cast<const Number&>(*object).ToInt32(); }

TEST(WrapperObjectTest, SetAndMapKeepOneOfEqualElements)
{
    // Kept in a variable so that the test can later tell by address which of two equal objects the
    // set holds.
    const ObjectPtr firstOne = std::make_shared<Int32Number>(1);
    ObjectSetObject set;
    for (const ObjectPtr& element :
         ObjectVector{std::make_shared<Int32Number>(3), firstOne, std::make_shared<Int32Number>(2)})
    {
        set.m_value.insert(element);
    }
    // A second 1, in a new object, is refused and the element already there stays. The set was
    // filled as 3, 1, 2 and is read back below as 1, 2, 3, with firstOne still in front.
    EXPECT_FALSE(set.m_value.insert(std::make_shared<Int32Number>(1)).second);
    ASSERT_EQ(set.m_value.size(), 3u);
    auto it = set.m_value.begin();
    EXPECT_EQ(*it, firstOne);
    EXPECT_EQ(ValueOf(*it++), 1);
    EXPECT_EQ(ValueOf(*it++), 2);
    EXPECT_EQ(ValueOf(*it), 3);

    // Equal values of different classes are different elements.
    ObjectSet mixed{std::make_shared<Int32Number>(1), std::make_shared<LongNumber>(1L)};
    EXPECT_EQ(mixed.size(), 2u);

    ObjectMap map;
    map[std::make_shared<StringObject>("key")] = firstOne;
    // The key is a new object with equal text, so the lookup finds the existing entry and the
    // assignment replaces its value, 1 by 9, instead of adding a second entry.
    map[std::make_shared<StringObject>("key")] = std::make_shared<Int32Number>(9);
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(ValueOf(map.begin()->second), 9);

    // The lookup is asserted first because the next statement calls through its result, which must
    // also be the set wrapper for the cast to be valid.
    ASSERT_EQ(MetaClass::FindByClassId(-19), MetaClassT<ObjectSetObject>::GetInstance());
    std::unique_ptr<ObjectSetObject> empty(
        static_cast<ObjectSetObject*>(MetaClass::FindByClassId(-19)->CreateInstance()));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->m_value.empty());
}

} // namespace
} // namespace nolva::net::object
