// The devserver's table of engine value wire shapes against the plugin's own classes: objects that the
// plugin writes (empty, one, several elements, nested objects) are delimited to exactly their last byte,
// every cut-short one fails, and every registered engine value class has its row.
#include "devserver/EngineValueShapes.h"

#include "Values/ComparableWrapperObjectImpl.h"
#include "Values/StructWrapperObjects.h"
#include "devserver/ValueExtent.h"

#include "support/LogCapture.h"
#include "support/WireBytes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>

namespace
{

using namespace nolva::net::object;
using nolva::devserver::FindEngineValueShape;
using nolva::devserver::FindValueExtent;
using nolva::devserver::ValueExtent;
using nolva::net::io::DecodeFailure;
using nolva::net::io::DecodeFailureText;
using nolva::test::Bytes;
using ObjectPtr = std::shared_ptr<Object>;
using uint8 = unsigned char;

template <class X, int Id>
using Wrapper = ComparableWrapperObjectImpl<X, Id>;

// Distinct element values for index i, in several MessagePack forms.
template <class E>
E Element(int i);

template <>
uint8 Element<uint8>(int i)
{
    return static_cast<uint8>(i * 97 + 3);
}
template <>
int Element<int>(int i)
{
    return i * 100003 - 7;
}
template <>
float Element<float>(int i)
{
    return 0.5f * static_cast<float>(i) - 1.0f;
}
template <>
bool Element<bool>(int i)
{
    return i % 2 == 0;
}
template <>
FString Element<FString>(int i)
{
    // The empty string, a two-byte character, an astral one, and one long enough for a str 8 header.
    const char16_t* texts[] = {u"", u"\u00e9", u"A\U0001F600", u"a string of more than thirty-one bytes"};
    return FString(texts[i % 4]);
}
template <>
FVector3f Element<FVector3f>(int i)
{
    return FVector3f(static_cast<float>(i), 0.5f, -static_cast<float>(i));
}
template <>
FRotator3f Element<FRotator3f>(int i)
{
    return FRotator3f(static_cast<float>(i), 0.25f, 2.0f);
}
template <>
FVector Element<FVector>(int i)
{
    return FVector(i, 0.5, -i);
}
template <>
FRotator Element<FRotator>(int i)
{
    return FRotator(i, 0.25, 2);
}
template <>
FQuat4f Element<FQuat4f>(int i)
{
    return FQuat4f(static_cast<float>(i), 0, 0, 1);
}
template <>
FQuat Element<FQuat>(int i)
{
    return FQuat(i, 0, 0, 1);
}
template <>
FNolvaNetworkId Element<FNolvaNetworkId>(int i)
{
    return FNolvaNetworkId(i * 300 - 1);
}
template <>
FTextObject Element<FTextObject>(int i)
{
    return FTextObject(FText::FromString(Element<FString>(i)));
}
template <>
FTransformObject Element<FTransformObject>(int i)
{
    return FTransformObject(FTransform(FQuat(0.1, 0.2, 0.3, 0.9), FVector(i, 5, 6), FVector(1, 2, 3)));
}
template <>
FTransform3fObject Element<FTransform3fObject>(int i)
{
    FTransform3fObject element;
    element.m_rotW = 1;
    element.m_rotZ = static_cast<float>(i);
    element.m_scale = FVector3f(1, 1, 1);
    element.m_translation = Element<FVector3f>(i);
    return element;
}
// Objects nested in objects: a vector, a null, and an array of objects holding wire-object arrays.
template <>
ObjectPtr Element<ObjectPtr>(int i)
{
    switch (i % 3)
    {
    case 0: return std::make_shared<Wrapper<FVector, -36>>(Element<FVector>(i));
    case 1: return nullptr;
    default:
    {
        TArray<ObjectPtr> inner;
        inner.Add(std::make_shared<Wrapper<TArray<FTextObject>, -80>>(
            TArray<FTextObject>{Element<FTextObject>(1), Element<FTextObject>(3)}));
        inner.Add(std::make_shared<FTransformObject>(Element<FTransformObject>(i)));
        inner.Add(std::make_shared<Wrapper<TArray<ObjectPtr>, -46>>(
            TArray<ObjectPtr>{std::make_shared<Wrapper<FString, -33>>(Element<FString>(2))}));
        return std::make_shared<Wrapper<TArray<ObjectPtr>, -46>>(inner);
    }
    }
}

template <>
FQuat4fObject Element<FQuat4fObject>(int i)
{
    FQuat4fObject q;
    q.m_rotW = 1;
    q.m_rotX = static_cast<float>(i);
    return q;
}
template <>
FQuatObject Element<FQuatObject>(int i)
{
    return FQuatObject(Element<FQuat>(i));
}

// A value with n elements (a single value for n > 0 differs from the default).
template <class X>
struct Sample
{
    static X Make(int n) { return n == 0 ? X() : Element<X>(n); }
};
template <>
struct Sample<FString>
{
    static FString Make(int n) { return Element<FString>(n); }
};
// Arrays and sets: n elements.
template <class C, class E>
struct Filled
{
    static C Make(int n)
    {
        C elements;
        for (int i = 0; i < n; ++i)
        {
            elements.Add(Element<E>(i));
        }
        return elements;
    }
};
template <class E>
struct Sample<TArray<E>> : Filled<TArray<E>, E>
{
};
template <class E>
struct Sample<TSet<E>> : Filled<TSet<E>, E>
{
};
template <class K, class V>
struct Sample<TMap<K, V>>
{
    static TMap<K, V> Make(int n)
    {
        TMap<K, V> pairs;
        for (int i = 0; i < n; ++i)
        {
            pairs.Add(Element<K>(i), Element<V>(i + 1));
        }
        return pairs;
    }
};

template <class X, int Id>
struct WrapperClass
{
    static constexpr int kId = Id;
    static const MetaClass* Class() { return MetaClassT<Wrapper<X, Id>>::GetInstance(); }
    static ObjectPtr Make(int n) { return std::make_shared<Wrapper<X, Id>>(Sample<X>::Make(n)); }
};

template <class W>
struct WireClass
{
    static constexpr int kId = W::kClassId;
    static const MetaClass* Class() { return MetaClassT<W>::GetInstance(); }
    static ObjectPtr Make(int n)
    {
        return n == 0 ? std::make_shared<W>() : std::make_shared<W>(Element<W>(n));
    }
};

// The plugin's 52 engine value classes.
using Classes =
    std::tuple<WrapperClass<FVector3f, -30>, WrapperClass<FRotator3f, -31>, WrapperClass<FString, -33>,
               WrapperClass<FVector, -36>, WrapperClass<FRotator, -37>, WrapperClass<TArray<bool>, -40>,
               WrapperClass<TArray<uint8>, -41>, WrapperClass<TArray<int>, -42>,
               WrapperClass<TArray<float>, -43>, WrapperClass<TArray<FVector3f>, -44>,
               WrapperClass<TArray<FRotator3f>, -45>, WrapperClass<TArray<ObjectPtr>, -46>,
               WrapperClass<TArray<FString>, -47>, WrapperClass<TArray<FQuat4f>, -48>,
               WrapperClass<TArray<FTransform3fObject>, -49>, WrapperClass<TSet<uint8>, -50>,
               WrapperClass<TSet<int>, -51>, WrapperClass<TSet<float>, -52>,
               WrapperClass<TSet<FVector3f>, -53>, WrapperClass<TSet<FString>, -54>,
               WrapperClass<TSet<FVector>, -55>, WrapperClass<TMap<int, bool>, -60>,
               WrapperClass<TMap<int, uint8>, -61>, WrapperClass<TMap<int, int>, -62>,
               WrapperClass<TMap<int, float>, -63>, WrapperClass<TMap<int, FVector3f>, -64>,
               WrapperClass<TMap<int, FRotator3f>, -65>, WrapperClass<TMap<int, ObjectPtr>, -66>,
               WrapperClass<TMap<int, FString>, -67>, WrapperClass<TMap<int, FVector>, -68>,
               WrapperClass<TMap<int, FRotator>, -69>, WrapperClass<TMap<FString, bool>, -70>,
               WrapperClass<TMap<FString, uint8>, -71>, WrapperClass<TMap<FString, int>, -72>,
               WrapperClass<TMap<FString, float>, -73>, WrapperClass<TMap<FString, FVector3f>, -74>,
               WrapperClass<TMap<FString, FRotator3f>, -75>, WrapperClass<TMap<FString, ObjectPtr>, -76>,
               WrapperClass<TMap<FString, FString>, -77>, WrapperClass<TMap<FString, FVector>, -78>,
               WrapperClass<TMap<FString, FRotator>, -79>, WrapperClass<TArray<FTextObject>, -80>,
               WrapperClass<TArray<FVector>, -81>, WrapperClass<TArray<FRotator>, -82>,
               WrapperClass<TArray<FQuat>, -83>, WrapperClass<TArray<FTransformObject>, -84>,
               WrapperClass<FNolvaNetworkId, -90>, WireClass<FQuat4fObject>, WireClass<FQuatObject>,
               WireClass<FTextObject>, WireClass<FTransform3fObject>, WireClass<FTransformObject>>;

template <class F>
void ForEachClass(F&& visit)
{
    std::apply([&](auto... classes) { (visit(classes), ...); }, Classes{});
}

void RegisterAll()
{
    ForEachClass([](auto c) { (void)decltype(c)::Class(); });
}

// Whether a class is one of the plugin's engine value classes: a concrete wrapper or a wire object.
bool IsEngineValueClass(const MetaClass& metaClass)
{
    if (metaClass.GetDisplayName() == "ComparableWrapperObjectImpl")
    {
        return true;
    }
    const auto& bases = metaClass.GetBases();
    return !bases.empty() && bases[0].metaClass != nullptr &&
           bases[0].metaClass->GetDisplayName() == "StructWrapperObjectT";
}

// The fixed ids of the registered engine value classes. Fixed ids are small negative numbers; the hashed
// ids of plain and abstract classes are never engine value classes.
std::set<std::int32_t> RegisteredEngineValueIds()
{
    std::set<std::int32_t> ids;
    for (std::int32_t id = -65536; id < 0; ++id)
    {
        const MetaClass* metaClass = MetaClass::FindByClassId(id);
        if (metaClass != nullptr && IsEngineValueClass(*metaClass))
        {
            ids.insert(id);
        }
    }
    return ids;
}

void ExpectDelimited(const Bytes& bytes)
{
    const ValueExtent whole = FindValueExtent(bytes.data(), bytes.size(), 0);
    EXPECT_TRUE(whole.ok) << DecodeFailureText(whole.failure) << " at " << whole.end << ": "
                          << nolva::test::ToHex(bytes);
    EXPECT_EQ(whole.end, bytes.size());
    Bytes followed = bytes;
    followed.push_back(0xc0);
    EXPECT_EQ(FindValueExtent(followed.data(), followed.size(), 0).end, bytes.size());
    for (std::size_t cut = 0; cut < bytes.size(); ++cut)
    {
        const Bytes prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        const ValueExtent extent = FindValueExtent(prefix.data(), prefix.size(), 0);
        EXPECT_FALSE(extent.ok) << "cut at " << cut;
        EXPECT_TRUE(extent.failure == DecodeFailure::kTruncated || extent.failure == DecodeFailure::kCount)
            << "cut at " << cut << ": " << DecodeFailureText(extent.failure);
    }
}

TEST(EngineValueShapesTest, PluginWrittenObjectsDelimitedToTheirLastByte)
{
    nolva::test::LogCapture capture;
    RegisterAll();
    ForEachClass(
        [](auto c)
        {
            using C = decltype(c);
            for (const int n : {0, 1, 3})
            {
                SCOPED_TRACE(std::to_string(C::kId) + " with " + std::to_string(n));
                const ObjectPtr object = C::Make(n);
                const Bytes bytes = nolva::test::Encode(object);
                // The plugin reads them back whole, so they are what a peer sends.
                const auto decoded = nolva::test::Decode(bytes);
                ASSERT_TRUE(decoded.ok && decoded.object != nullptr);
                EXPECT_EQ(decoded.remaining, 0u);
                ExpectDelimited(bytes);
            }
        });
}

TEST(EngineValueShapesTest, EveryClassHasItsRowAndEveryRowItsClass)
{
    nolva::test::LogCapture capture;
    RegisterAll();
    std::set<std::int32_t> listed;
    ForEachClass([&](auto c) { listed.insert(decltype(c)::kId); });
    ASSERT_EQ(listed.size(), 52u);

    const std::set<std::int32_t> registered = RegisteredEngineValueIds();
    EXPECT_EQ(registered, listed);
    std::set<std::int32_t> rows;
    for (const auto& shape : nolva::devserver::EngineValueShapes())
    {
        rows.insert(shape.classId);
        EXPECT_EQ(FindEngineValueShape(shape.classId), &shape);
        // The row's count is the class's own property count.
        const MetaClass* metaClass = MetaClass::FindByClassId(shape.classId);
        ASSERT_NE(metaClass, nullptr) << shape.name;
        std::int32_t count = 0;
        for (const MetaClass* part = metaClass; part != nullptr;
             part = part->GetBases().empty() ? nullptr : part->GetBases()[0].metaClass)
        {
            count += static_cast<std::int32_t>(part->GetProperties().size());
        }
        EXPECT_EQ(count, shape.propertyCount) << shape.name;
    }
    EXPECT_EQ(rows, registered);

    // A class added without its row is found by the walk.
    (void)MetaClassT<Wrapper<FVector, -91>>::GetInstance();
    std::set<std::int32_t> missing;
    for (const std::int32_t id : RegisteredEngineValueIds())
    {
        if (FindEngineValueShape(id) == nullptr)
        {
            missing.insert(id);
        }
    }
    EXPECT_EQ(missing, std::set<std::int32_t>{-91});
}

} // namespace
