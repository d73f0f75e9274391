// The devserver's table of engine value wire shapes against the plugin's own classes: objects that the
// plugin writes (empty, one, several elements, nested objects) are delimited to exactly their last byte,
// every cut-short one fails, and every registered engine value class has its row.
#include "devserver/wire/EngineValueShapes.h"

#include "Values/ComparableWrapperObjectImpl.h"
#include "devserver/wire/ValueExtent.h"

#include "support/EngineValueSamples.h"
#include "support/LogCapture.h"
#include "support/WireBytes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>

namespace
{

using namespace nolva::net::object;
using namespace nolva::test::engine_values;
using nolva::devserver::FindEngineValueShape;
using nolva::devserver::FindValueExtent;
using nolva::devserver::ValueExtent;
using nolva::net::io::DecodeFailure;
using nolva::net::io::DecodeFailureText;
using nolva::test::Bytes;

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
            for (const int n : kSampleSizes)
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
