/*
 * Checks that a property accessor, given only a member's offset, finds the member inside its
 * holder and copies a new value into it. Row covers the general case for many value types: set
 * from another value, then from the member itself. Two further tests count references, because
 * texts and object pointers share their data, and a wrong count would mean a leak or an early
 * release.
 */
#include "Values/EngineContainerSerializers.h"

#include "net/object/PropertyAccessor.h"
#include "net/object/WrapperObjectImpl.h"
#include "nolva/platform/engine/TextAccess.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{

using nolva::net::object::DefaultPropertyAccessor;
using nolva::net::object::Object;
using nolva::platform::engine::FTextAccess;
using ObjectPtr = std::shared_ptr<Object>;

// A member at a non-zero offset, as a wrapper's value follows its object header.
template <class X>
struct FHolder
{
    // Keeps m_value away from offset zero, so an accessor that ignored its offset would hit this
    // field and fail the pointer check.
    double Header = 0;
    X m_value{};
};

// The accessor stores no holder; the holder's address comes with each call, so one accessor serves
// any FHolder of the same X.
template <class X>
DefaultPropertyAccessor<X> AccessorOf()
{
    return DefaultPropertyAccessor<X>(nolva::net::object::MemberOffset(&FHolder<X>::m_value));
}

struct Case
{
    const char* name;
    std::function<void()> run;
};

// Sets the member from a value, then from itself, and checks both through Same.
template <class X, class S>
Case Row(const char* name, X initial, X value, S same)
{
    return Case{name, [=]
                {
                    FHolder<X> holder;
                    // The member starts with other contents, so the copy has to replace them: {1,
                    // 2, 3} set from an empty array must end up empty.
                    holder.m_value = initial;
                    const auto accessor = AccessorOf<X>();
                    EXPECT_EQ(accessor.GetPointer(&holder), &holder.m_value);
                    // Two calls must return the same serializer, not a new one each time.
                    EXPECT_EQ(accessor.GetSerializer(), accessor.GetSerializer());
                    accessor.SetValue(&holder, &value);
                    EXPECT_TRUE(same(holder.m_value, value));
                    // Source and destination are the same object here. A copy that cleared the
                    // destination first would lose the value.
                    accessor.SetValue(&holder, &holder.m_value);
                    EXPECT_TRUE(same(holder.m_value, value));
                }};
}

const auto kEqual = [](const auto& a, const auto& b) { return a == b; };

TEST(EnginePropertyAccessorsTest, SetValueTable)
{
    TMap<FString, FVector> places;
    places.Add(FString(u"a"), FVector(1, 2, 3));
    TMap<FString, FVector> oldPlaces;
    oldPlaces.Add(FString(u"z"), FVector());
    // FString's operator== ignores case, so the row for a plain string compares with CaseSensitive
    // instead. The map row makes use of the same rule for keys: looking up "A" must find the entry
    // stored as "a".
    const Case cases[] = {
        Row("FVector3f", FVector3f(), FVector3f(1, -0.0f, 3), kEqual),
        Row("FRotator", FRotator(9, 9, 9), FRotator(1, 2, 3), kEqual),
        Row("FString reusing storage", FString(u"a longer old text"), FString(u"new"),
            [](const FString& a, const FString& b) { return a.Equals(b, ESearchCase::CaseSensitive); }),
        Row("FString from empty", FString(u"old"), FString(),
            [](const FString& a, const FString&) { return a.IsEmpty(); }),
        Row("network id", FNolvaNetworkId(3), FNolvaNetworkId(-7),
            [](const FNolvaNetworkId& a, const FNolvaNetworkId& b)
            { return a.NumericId == b.NumericId && a.StringId == b.StringId; }),
        Row("raw array", TArray<FQuat4f>{FQuat4f(), FQuat4f()}, TArray<FQuat4f>{FQuat4f(0, 0, 0, 1)}, kEqual),
        Row("empty onto non-empty", TArray<int>{1, 2, 3}, TArray<int>(), kEqual),
        Row("strings", TArray<FString>{FString(u"x")}, TArray<FString>{FString(u"a"), FString(u"b")}, kEqual),
        Row("map", oldPlaces, places,
            [](const TMap<FString, FVector>& a, const TMap<FString, FVector>& b)
            { return a.Num() == b.Num() && a.FindRef(FString(u"A")) == b.FindRef(FString(u"a")); }),
        Row("set", TSet<int>{4}, TSet<int>{1, 2},
            [](const TSet<int>& a, const TSet<int>& b) { return a.Array() == b.Array(); }),
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.run();
    }
}

TEST(EnginePropertyAccessorsTest, TextsShareDataAndAlwaysCopyFlags)
{
    const auto accessor = AccessorOf<FText>();
    FHolder<FText> holder;
    FText value = FText::FromString(FString(u"Hi"));
    holder.m_value = value;
    // value and the member share one text data, hence a count of 2.
    EXPECT_EQ(FTextAccess::GetUseCount(value), 2);
    // Changes the flags of value alone; the member gets them only through the SetValue that
    // follows.
    FTextAccess::SetFlags(value, 0x40u);
    accessor.SetValue(&holder, &value); // the same data: no count changes, the flags still copied
    EXPECT_EQ(FTextAccess::GetUseCount(value), 2);
    EXPECT_EQ(FTextAccess::GetFlags(holder.m_value), 0x40u);
    const FText other = FText::FromString(FString(u"Yo"));
    accessor.SetValue(&holder, &other);
    EXPECT_TRUE(holder.m_value.IdenticalTo(other));
    // The member has let go of the old data, which leaves value as its one owner, and has taken a
    // reference to the new.
    EXPECT_EQ(FTextAccess::GetUseCount(value), 1);
    EXPECT_EQ(FTextAccess::GetUseCount(other), 2);
}

TEST(EnginePropertyAccessorsTest, ArraysOfObjectsShareAndRelease)
{
    const auto accessor = AccessorOf<TArray<ObjectPtr>>();
    FHolder<TArray<ObjectPtr>> holder;
    ObjectPtr onlyMember = std::make_shared<nolva::net::object::StringObject>();
    const std::weak_ptr<Object> watch = onlyMember;
    // Moving the pointer in leaves the member as sole owner; watch does not count as one, so it
    // can tell when the object is destroyed.
    holder.m_value.Add(std::move(onlyMember));
    const ObjectPtr shared = std::make_shared<nolva::net::object::StringObject>();
    const TArray<ObjectPtr> value{shared, nullptr};
    accessor.SetValue(&holder, &value);
    EXPECT_TRUE(watch.expired()); // the object only the member held is released
    ASSERT_EQ(holder.m_value.Num(), 2);
    EXPECT_EQ(holder.m_value[0], shared);
    EXPECT_EQ(shared.use_count(), 3); // here, in the value and in the member
    accessor.SetValue(&holder, &holder.m_value);
    EXPECT_EQ(shared.use_count(), 3); // from itself: nothing released, nothing taken
    const TArray<ObjectPtr> empty;
    accessor.SetValue(&holder, &empty);
    EXPECT_EQ(holder.m_value.Num(), 0);
    // Setting an empty array drops the member's reference, leaving shared itself and the entry in
    // value.
    EXPECT_EQ(shared.use_count(), 2);
}

} // namespace
