/*
 * Checks who owns what when wrapper objects are copied and destroyed, mostly by reading shared_ptr
 * use counts before and after. Held makes the counted objects; a test puts them in a vector, map,
 * array or comparator capture, destroys the holder and expects the count to fall back to the
 * test's own reference. Copying an object vector must share its elements, while copying an array
 * of engine strings must give separate storage. Since the expected counts are exact, one more
 * shared_ptr kept alive in a test body would make them fail.
 */
#include "Values/ComparableWrapperObjectImpl.h"

#include "net/object/WrapperObjectImpl.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace nolva::net::object;
using ObjectPtr = std::shared_ptr<Object>;

template <class X, int Id>
using Wrapper = ComparableWrapperObjectImpl<X, Id>;

// Successive calls give wrappers of equal value at different addresses, so the pointer comparisons
// in the tests can tell a shared element from a cloned one.
ObjectPtr Held() { return std::make_shared<Wrapper<FVector, -36>>(FVector(1, 2, 3)); }

TEST(WrapperLifeCycleTest, ObjectVectorCopiesShareTheirElements)
{
    const ObjectPtr a = Held();
    const ObjectPtr b = Held();
    const ObjectPtr c = Held();
    auto source = std::make_unique<ObjectVectorObject>(ObjectVector{a, b, c});
    {
        const ObjectVectorObject copy(*source);
        ASSERT_EQ(copy.m_value.size(), 3u);
        EXPECT_EQ(copy.m_value[0], a);
        EXPECT_EQ(copy.m_value[1], b);
        EXPECT_EQ(copy.m_value[2], c);
        for (const ObjectPtr* held : {&a, &b, &c})
        {
            EXPECT_EQ(held->use_count(), 3); // ours, the source's and the copy's
        }
        EXPECT_EQ(copy.Compare(*source), 0);
    }
    for (const ObjectPtr* held : {&a, &b, &c})
    {
        // The copy died at the end of the block above, so 3 falls to 2: the test's own reference
        // and the source's.
        EXPECT_EQ(held->use_count(), 2);
    }
    ASSERT_EQ(source->m_value.size(), 3u);
    source.reset();
    EXPECT_EQ(a.use_count(), 1);

    const ObjectVectorObject empty;
    const ObjectVectorObject emptyCopy(empty);
    EXPECT_TRUE(emptyCopy.m_value.empty());
    EXPECT_EQ(emptyCopy.m_value.capacity(), 0u);
}

TEST(WrapperLifeCycleTest, ObjectMapReleasesEveryKeyAndValue)
{
    const ObjectMapObject fresh;
    EXPECT_TRUE(fresh.m_value.empty());

    const ObjectPtr key = Held();
    const ObjectPtr value = Held();
    auto map = std::make_unique<ObjectMapObject>();
    map->m_value.emplace(key, value);
    EXPECT_EQ(key.use_count(), 2);
    EXPECT_EQ(value.use_count(), 2);
    map.reset();
    EXPECT_EQ(key.use_count(), 1);
    EXPECT_EQ(value.use_count(), 1);
}

// What a wrapper holds is released with it, the comparator's captures first.
TEST(WrapperLifeCycleTest, ValueWrappersReleaseWhatTheyHold)
{
    struct Case
    {
        const char* name;
        // Makes a wrapper that holds `held` (once, or twice for maps of key and value).
        std::function<std::unique_ptr<Object>(const ObjectPtr& held)> make;
        // References the wrapper alone must hold, without the test's own: two array slots give an
        // expected use count of 1 + 2 = 3.
        long heldBy;
    };
    const Case cases[] = {
        {"-46 elements",
         [](const ObjectPtr& held) {
             return std::make_unique<Wrapper<TArray<ObjectPtr>, -46>>(TArray<ObjectPtr>{held, held});
         },
         2},
        {"-66 values",
         [](const ObjectPtr& held)
         {
             TMap<int, ObjectPtr> map;
             map.Add(1, held);
             map.Add(2, held);
             return std::make_unique<Wrapper<TMap<int, ObjectPtr>, -66>>(map);
         },
         2},
        {"-76 values",
         [](const ObjectPtr& held)
         {
             TMap<FString, ObjectPtr> map;
             map.Add(FString(u"k"), held);
             return std::make_unique<Wrapper<TMap<FString, ObjectPtr>, -76>>(map);
         },
         1},
        {"the comparator's capture",
         [](const ObjectPtr& held)
         {
             auto wrapper = std::make_unique<Wrapper<FVector, -36>>(FVector(1, 2, 3));
             // The capture is by value, so the stored comparator itself owns one reference to
             // held.
             wrapper->m_comparator = [held](FVector) { return 0; };
             return wrapper;
         },
         1},
        {"a -17 inside a -46",
         [](const ObjectPtr& held)
         {
             // inner goes out of scope on return and leaves the outer array as its sole owner, so
             // destroying the wrapper must release the vector and, through it, held.
             const ObjectPtr inner = std::make_shared<ObjectVectorObject>(ObjectVector{held});
             return std::make_unique<Wrapper<TArray<ObjectPtr>, -46>>(TArray<ObjectPtr>{inner});
         },
         1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ObjectPtr held = Held();
        std::unique_ptr<Object> wrapper = c.make(held);
        EXPECT_EQ(held.use_count(), 1 + c.heldBy);
        wrapper.reset(); // through the root's virtual destructor
        EXPECT_EQ(held.use_count(), 1);
    }
}

TEST(WrapperLifeCycleTest, CopiesDeepCopyEngineValues)
{
    Wrapper<TArray<FString>, -47> source(TArray<FString>{FString(u"one"), FString(u"two")});
    Wrapper<TArray<FString>, -47> copy(source);
    copy.m_value[0] = FString(u"changed");
    EXPECT_EQ(source.m_value[0], FString(u"one"));
    // Distinct buffers show that the copy allocated its own storage.
    EXPECT_NE(source.m_value.GetData(), copy.m_value.GetData());
}

} // namespace
