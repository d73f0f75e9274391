// How the objects of one class travel, worked out once from its metaclass and the serializer table: the type
// tag, the serializer, and the members of the class and all its bases as one flat list in wire order. Each
// plan sits on its metaclass; a change to the serializer table makes every plan stale at once.
#pragma once

#include "net/object/MetaClass.h"
#include "net/serialization/GenericClassInfo.h"
#include "net/serialization/SerializationManager.h"

#include <atomic>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace nolva::net::serialization
{

namespace serializer
{
class DynamicSerializer;
class ObjectSerializer;
} // namespace serializer

// How the direct path handles one step. Numbers are named by their size on the wire; kOther goes through
// the member's serializer and kBase hands a base part to the base's registered serializer.
enum class StepKind : std::uint8_t
{
    kBool,
    kInt8,
    kInt16,
    kInt32,
    kLong,
    kULong,
    kInt64,
    kFloat,
    kDouble,
    kString,
    kObject,
    kObjectVector,
    kObjectList,
    kObjectSet,
    kObjectMap,
    kStringMap,
    kIntMap,
    // A member whose serializer reads wide-key entries (DynamicSerializer::ReadsWideKeyEntries); it writes
    // through its serializer.
    kWideKeyIntMap,
    kOther,
    kBase,
};

constexpr bool IsNumber(StepKind kind) { return kind <= StepKind::kDouble; }

// A member of a number kind as its own type, or the same type of the other signedness; M is void or const
// void.
template <class T, class M>
auto& NumberAs(M* member)
{
    return *static_cast<std::conditional_t<std::is_const_v<M>, const T, T>*>(member);
}

// Hands a member of a number kind to `use` typed.
template <class M, class Use>
bool WithNumber(StepKind kind, M* member, Use&& use)
{
    switch (kind)
    {
    case StepKind::kBool: return use(NumberAs<bool>(member));
    case StepKind::kInt8: return use(NumberAs<unsigned char>(member));
    case StepKind::kInt16: return use(NumberAs<short>(member));
    case StepKind::kInt32: return use(NumberAs<int>(member));
    case StepKind::kLong: return use(NumberAs<long>(member));
    case StepKind::kULong: return use(NumberAs<unsigned long>(member));
    case StepKind::kInt64: return use(NumberAs<long long>(member));
    case StepKind::kFloat: return use(NumberAs<float>(member));
    case StepKind::kDouble: return use(NumberAs<double>(member));
    default: return false;
    }
}

struct PlanStep
{
    StepKind kind = StepKind::kOther;
    // The member's index among the streamed properties of its own class (the structure markers count so).
    std::int32_t index = 0;
    // Offset of the subobject that declares the member, or of the base part.
    std::int64_t partOffset = 0;
    // Offset of the member from the start of the object; -1 when only its accessor can find it.
    std::int64_t offset = -1;
    const object::Property* property = nullptr;
    serializer::DynamicSerializer* serializer = nullptr;
    // kBase only.
    serializer::ObjectSerializer* baseSerializer = nullptr;
    // At the first of a run of members of fixed-size kinds: the most bytes the run can take on the wire and
    // the number of steps in it (0 elsewhere).
    std::uint32_t runBytes = 0;
    std::uint32_t runLength = 0;
    // The member's value metaclass, or the base class.
    const object::MetaClass* metaClass = nullptr;
};

struct ClassPlan
{
    const void* owner = nullptr;
    std::uint64_t generation = 0;
    const object::MetaClass* metaClass = nullptr;
    std::int32_t tag = 0;
    // The container and time wrappers carry a bare value after their header and report no property count.
    bool unheaded = false;
    bool isObjectClass = false;
    bool isMetaClass = false;
    serializer::DynamicSerializer* serializer = nullptr;
    // The class has the fallback serializer and every base part is reached through the steps: the manager
    // then writes and reads the object itself.
    bool direct = false;
    // Properties that the steps carry, besides what the kBase steps report.
    std::int32_t fixedCount = 0;
    bool hasBaseSteps = false;
    // Nonzero when the object is all header and members of fixed-size kinds: the most bytes it takes.
    std::uint32_t flatBytes = 0;
    GenericClassInfo generic;
    std::vector<PlanStep> steps;
};

// The number of properties an object of the plan's class (own, with `object` its instance) carries under
// its header: what the writer puts in the array header and what the reader holds that header against.
bool CountProperties(const ClassPlan& plan, const object::MetaClass* own, const object::Object* object,
                     std::int32_t& count);

// Counts one object being written or read; the depth counts them on this thread, across nested writers and
// readers.
class DepthGuard
{
public:
    explicit DepthGuard(int& depth) : m_depth(depth) { ++m_depth; }
    ~DepthGuard() { --m_depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

    // Past the limit, warns "<operation> nested deeper than" the limit.
    bool TooDeep(const char* operation) const
    {
        return m_depth > DefaultSerializationManager::kMaxDepth && WarnTooDeep(operation);
    }

private:
    static bool WarnTooDeep(const char* operation);

    int& m_depth;
};

// The plans of one serialization manager.
class ClassPlans
{
public:
    // The fallback is the serializer of every class without an entry of its own.
    ClassPlans(SerializationManager& manager, serializer::DynamicSerializer* fallback);
    ClassPlans(const ClassPlans&) = delete;
    ClassPlans& operator=(const ClassPlans&) = delete;

    // The current plan of a (non-null) class.
    [[gnu::always_inline]] const ClassPlan& For(const object::MetaClass* metaClass)
    {
        const auto* plan = static_cast<const ClassPlan*>(metaClass->GetStreamPlan());
        if (plan != nullptr && plan->owner == this &&
            plan->generation == m_generation.load(std::memory_order_acquire))
        {
            return *plan;
        }
        return Build(metaClass);
    }

    // The serializer table changed.
    void Invalidate();

    // The serializer of the null class, and whether it is the plain nil.
    serializer::DynamicSerializer* NullSerializer() const { return m_null.load(std::memory_order_acquire); }
    bool IsPlainNull() const { return m_plainNull.load(std::memory_order_acquire); }

    const object::MetaClass* ObjectClass() const { return m_objectClass; }
    const object::MetaClass* MetaClassClass() const { return m_metaClassClass; }

private:
    const ClassPlan& Build(const object::MetaClass* metaClass);
    bool AddSteps(ClassPlan& plan, const object::MetaClass* metaClass, std::int64_t partOffset);

    SerializationManager& m_manager;
    serializer::DynamicSerializer* m_fallback;
    const object::MetaClass* m_objectClass;
    const object::MetaClass* m_metaClassClass;
    std::atomic<std::uint64_t> m_generation;
    std::atomic<serializer::DynamicSerializer*> m_null{nullptr};
    std::atomic<bool> m_plainNull{false};
};

} // namespace nolva::net::serialization
