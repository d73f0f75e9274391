// Building the plans: the same walk over bases and properties that the fallback serializer makes, done
// once per class.
#include "net/serialization/ClassPlan.h"

#include "net/io/DecodeFailure.h"
#include "net/object/MetaClassT.h"
#include "net/object/PointerValueComparator.h"
#include "net/object/WrapperObjectImpl.h"
#include "net/serialization/SerializationLogger.h"
#include "net/serialization/SerializationManager.h"
#include "net/serialization/TypeTag.h"
#include "net/serialization/serializer/DynamicSerializerImpl.h"
#include "net/serialization/serializer/ObjectSerializer.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeinfo>

namespace nolva::net::serialization
{

namespace
{

using object::MetaClass;
using object::MetaClassT;
using serializer::DynamicSerializer;
using serializer::DynamicSerializerImpl;

// Distinct across all managers, so that a plan never passes for one of another manager.
std::atomic<std::uint64_t> g_generations{0};

// The first number handed out is 1. Relaxed order is enough because the counter only has to give
// distinct values; it guards no other data.
std::uint64_t NextGeneration() { return g_generations.fetch_add(1, std::memory_order_relaxed) + 1; }

// Builds and invalidations of every manager take turns.
std::mutex& BuildMutex()
{
    // The mutex is not recursive, so Build and Invalidate, which both hold it, must not call each
    // other.
    static std::mutex mutex;
    return mutex;
}

// Plans stay valid memory for the life of the process: a reader on another thread may still hold a stale
// one while a new one is made. Reachable from here, so leak checkers do not count them.
std::vector<std::unique_ptr<ClassPlan>>& Store()
{
    // Holding the plans by unique_ptr keeps their addresses fixed when the vector grows. Build
    // appends under BuildMutex.
    static auto* store = new std::vector<std::unique_ptr<ClassPlan>>();
    return *store;
}

// Tests for exactly one of five wrapper classes by metaclass address. The bool, char, string and
// byte array wrappers are not among them.
bool IsUnheadedContainer(const MetaClass* metaClass)
{
    static const MetaClass* const kUnheaded[] = {MetaClassT<object::ObjectVectorObject>::GetInstance(),
                                                 MetaClassT<object::ObjectListObject>::GetInstance(),
                                                 MetaClassT<object::ObjectSetObject>::GetInstance(),
                                                 MetaClassT<object::ObjectMapObject>::GetInstance(),
                                                 MetaClassT<object::TimePointObject>::GetInstance()};
    for (const MetaClass* unheaded : kUnheaded)
    {
        if (metaClass == unheaded)
        {
            return true;
        }
    }
    return false;
}

template <class T>
bool Is(const DynamicSerializer& serializer)
{
    // Exactly the built-in serializer: a subclass may write its own form.
    return typeid(serializer) == typeid(DynamicSerializerImpl<T>);
}

// Maps a member's serializer to a step kind. Signed and unsigned types of one width share a kind,
// except long and unsigned long, which have one each. A serializer derived from a built-in one
// fails the exact type tests, so its own form is not bypassed.
StepKind KindOf(const DynamicSerializer& s)
{
    if (Is<bool>(s))
    {
        return StepKind::kBool;
    }
    if (Is<char>(s) || Is<signed char>(s) || Is<unsigned char>(s))
    {
        return StepKind::kInt8;
    }
    if (Is<short>(s) || Is<unsigned short>(s))
    {
        return StepKind::kInt16;
    }
    if (Is<int>(s) || Is<unsigned int>(s))
    {
        return StepKind::kInt32;
    }
    if (Is<long>(s))
    {
        return StepKind::kLong;
    }
    if (Is<unsigned long>(s))
    {
        return StepKind::kULong;
    }
    if (Is<long long>(s) || Is<unsigned long long>(s))
    {
        return StepKind::kInt64;
    }
    if (Is<float>(s))
    {
        return StepKind::kFloat;
    }
    if (Is<double>(s))
    {
        return StepKind::kDouble;
    }
    if (Is<std::string>(s))
    {
        return StepKind::kString;
    }
    if (Is<object::ObjectPtr>(s))
    {
        return StepKind::kObject;
    }
    if (Is<object::ObjectVector>(s))
    {
        return StepKind::kObjectVector;
    }
    if (Is<object::ObjectList>(s))
    {
        return StepKind::kObjectList;
    }
    if (Is<object::ObjectSet>(s))
    {
        return StepKind::kObjectSet;
    }
    if (Is<object::ObjectMap>(s))
    {
        return StepKind::kObjectMap;
    }
    if (Is<std::map<std::string, object::ObjectPtr>>(s))
    {
        return StepKind::kStringMap;
    }
    if (Is<std::map<int, object::ObjectPtr>>(s))
    {
        return StepKind::kIntMap;
    }
    // This asks the serializer itself instead of testing its type, so it comes after the exact
    // matches.
    if (s.ReadsWideKeyEntries())
    {
        return StepKind::kWideKeyIntMap;
    }
    return StepKind::kOther;
}

// The most bytes a member of a fixed-size kind takes on the wire; 0 for every other kind.
std::uint32_t MaxBytes(const PlanStep& step)
{
    // A step with a negative offset has no fixed place in the object, so it counts as 0 and ends a
    // run.
    if (step.offset < 0)
    {
        return 0;
    }
    switch (step.kind)
    {
    case StepKind::kBool: return 1;
    case StepKind::kInt8: return 2;
    case StepKind::kInt16: return 3;
    // Four bytes of value and one more. The long kinds have the same bound, although a long takes
    // eight bytes in memory on 64-bit Linux.
    case StepKind::kInt32:
    case StepKind::kLong:
    case StepKind::kULong:
    case StepKind::kFloat: return 5;
    case StepKind::kInt64:
    case StepKind::kDouble: return 9;
    default: return 0;
    }
}

// Finds the longest stretches of fixed-size steps and records each stretch's byte bound and length
// on its first step only. For int, bool, string, double, step 0 gets 6 bytes and length 2, the
// string is passed over, and step 3 gets 9 bytes and length 1.
void MarkRuns(std::vector<PlanStep>& steps)
{
    for (std::size_t i = 0; i < steps.size();)
    {
        std::size_t end = i;
        std::uint32_t bytes = 0;
        while (end < steps.size() && MaxBytes(steps[end]) != 0)
        {
            bytes += MaxBytes(steps[end]);
            ++end;
        }
        // No run starts here; stepping over this member keeps the loop moving.
        if (end == i)
        {
            ++i;
            continue;
        }
        steps[i].runBytes = bytes;
        steps[i].runLength = static_cast<std::uint32_t>(end - i);
        i = end;
    }
}

} // namespace

// Looks up the two metaclasses once, so that later checks are plain pointer comparisons. The
// generation comes from the shared counter and thus differs from that of every other manager.
ClassPlans::ClassPlans(SerializationManager& manager, DynamicSerializer* fallback)
    : m_manager(manager), m_fallback(fallback), m_objectClass(MetaClassT<object::Object>::GetInstance()),
      m_metaClassClass(MetaClassT<MetaClass>::GetInstance()), m_generation(NextGeneration())
{
}

// Makes all plans of this manager stale without touching them: their generation no longer matches,
// and Build replaces each one when next asked for it. The serializer for null is looked up again
// as well.
void ClassPlans::Invalidate()
{
    std::lock_guard<std::mutex> lock(BuildMutex());
    DynamicSerializer* null = m_manager.GetSerializer(nullptr);
    m_null.store(null, std::memory_order_release);
    // Only the exact class counts as plain, since a subclass may write null in another form.
    m_plainNull.store(null != nullptr && typeid(*null) == typeid(serializer::NullSerializer),
                      std::memory_order_release);
    // Stored last with release order, so a thread that reads the new generation with acquire also
    // sees the null serializer stored above.
    m_generation.store(NextGeneration(), std::memory_order_release);
}

// Appends the steps of one class: bases first, in declared order, then its own properties.
// partOffset is where this class's part starts in the whole object; with a part at 8, a base at 16
// inside it starts at 24, and that base's member at 4 lies at 28. False means the class cannot be
// planned, and Build then drops the steps added so far.
bool ClassPlans::AddSteps(ClassPlan& plan, const MetaClass* metaClass, std::int64_t partOffset)
{
    for (const object::BaseClass& base : metaClass->GetBases())
    {
        // The root class adds no steps, so it is passed over.
        if (base.metaClass == nullptr || base.metaClass == m_objectClass)
        {
            continue;
        }
        DynamicSerializer* serializer = m_manager.GetSerializer(base.metaClass);
        // A base that uses the fallback is flattened: its steps join this plan directly, and its
        // own bases are handled by the same recursion.
        if (serializer == m_fallback)
        {
            if (!AddSteps(plan, base.metaClass, partOffset + base.offset))
            {
                return false;
            }
            continue;
        }
        serializer::ObjectSerializer* objectSerializer = serializer->AsObjectSerializer();
        if (objectSerializer == nullptr)
        {
            // The serializers' own walk fails on such a base; it keeps that case.
            return false;
        }
        // A base with its own object serializer becomes a single step that hands over the whole
        // part. How many properties it has is not known here, so CountProperties asks for it per
        // object.
        PlanStep step;
        step.kind = StepKind::kBase;
        step.partOffset = partOffset + base.offset;
        step.baseSerializer = objectSerializer;
        step.metaClass = base.metaClass;
        plan.steps.push_back(step);
        plan.hasBaseSteps = true;
    }
    const GenericClassInfo info = GetParameterClassesPropertyLocked(metaClass);
    std::int32_t index = 0;
    for (const auto& property : metaClass->GetProperties())
    {
        // Skipped before the index is taken, so the indexes of the remaining properties have no
        // gap.
        if (property.get() == info.parameterClasses)
        {
            continue;
        }
        const auto& accessor = property->GetAccessor();
        PlanStep step;
        // Counts within the declaring class, not within the plan: it starts again at 0 for each
        // flattened base.
        step.index = index++;
        step.partOffset = partOffset;
        step.property = property.get();
        step.serializer = accessor->GetSerializer();
        step.metaClass = property->GetValueMetaClass();
        const std::int32_t memberOffset = accessor->GetFixedOffset();
        // Only a member at a fixed offset gets a specialized kind. Any other keeps the step's
        // default kind and needs its accessor.
        if (memberOffset >= 0)
        {
            step.offset = partOffset + memberOffset;
            step.kind = KindOf(*step.serializer);
        }
        plan.steps.push_back(step);
        // Covers the properties of this class and of flattened bases, but not those behind base
        // steps.
        ++plan.fixedCount;
    }
    return true;
}

// Returns the plan for a class, making it if there is no current one. The plan is cached on the
// metaclass, which has one slot for all managers, so both owner and generation must match before
// it is reused.
const ClassPlan& ClassPlans::Build(const MetaClass* metaClass)
{
    std::lock_guard<std::mutex> lock(BuildMutex());
    const std::uint64_t generation = m_generation.load(std::memory_order_acquire);
    const auto* current = static_cast<const ClassPlan*>(metaClass->GetStreamPlan());
    // Checked under the lock because another thread may have finished the same plan while this one
    // waited.
    if (current != nullptr && current->owner == this && current->generation == generation)
    {
        return *current;
    }
    auto plan = std::make_unique<ClassPlan>();
    plan->owner = this;
    plan->generation = generation;
    plan->metaClass = metaClass;
    plan->tag = m_manager.GetTypeTag(metaClass);
    plan->unheaded = IsUnheadedContainer(metaClass);
    plan->isObjectClass = metaClass->IsSubclassOf(m_objectClass);
    plan->isMetaClass = metaClass == m_metaClassClass;
    plan->serializer = m_manager.GetSerializer(metaClass);
    plan->generic = GetParameterClassesPropertyLocked(metaClass);
    // Only the fallback's walk can be replaced by steps. A class with a serializer of its own gets
    // none and is left to that serializer.
    if (plan->serializer == m_fallback)
    {
        plan->direct = AddSteps(*plan, metaClass, 0);
        MarkRuns(plan->steps);
        // The first step's run must span all steps; a class without any also qualifies.
        const bool oneRun = plan->steps.empty() || plan->steps.front().runLength == plan->steps.size();
        // A flat plan has one upper bound for the whole object. With tag kTagObject, an int and a
        // double, that is 6 + 5 + (5 + 9) = 25 bytes.
        if (plan->direct && oneRun && !plan->hasBaseSteps && !plan->unheaded &&
            plan->tag != kTagGenericObject)
        {
            // The object header, an array header for tag 15, and the run.
            plan->flatBytes = 6 + (plan->tag == kTagObject ? 5 : 0) +
                              (plan->steps.empty() ? 0 : plan->steps.front().runBytes);
        }
    }
    // AddSteps may have failed halfway, so the partial steps and counts are removed together.
    if (!plan->direct)
    {
        plan->steps.clear();
        plan->fixedCount = 0;
        plan->hasBaseSteps = false;
    }
    // The raw pointer is taken before the move empties the unique_ptr. The metaclass gets it last,
    // once the plan is complete and owned by the store.
    const ClassPlan* made = plan.get();
    Store().push_back(std::move(plan));
    metaClass->SetStreamPlan(made);
    return *made;
}

// Works out how many properties an object has on the wire. A count of 3 fixed properties and a
// base step reporting 2 gives 5. When it returns false, count may hold a partial sum and must not
// be used.
bool CountProperties(const ClassPlan& plan, const object::MetaClass* own, const object::Object* object,
                     std::int32_t& count)
{
    // Without steps the class's serializer has to count, and one that is no object serializer
    // makes the call fail.
    if (!plan.direct)
    {
        serializer::ObjectSerializer* objectSerializer = plan.serializer->AsObjectSerializer();
        return objectSerializer != nullptr && objectSerializer->GetPropertyCount(own, object, count);
    }
    count = plan.fixedCount;
    if (!plan.hasBaseSteps)
    {
        return true;
    }
    // partOffset is in bytes, hence the char pointer; the object pointer must be the start of the
    // class the plan was made for.
    const char* base = reinterpret_cast<const char*>(object);
    for (const PlanStep& step : plan.steps)
    {
        std::int32_t part = 0;
        if (step.kind == StepKind::kBase)
        {
            if (!step.baseSerializer->GetPropertyCount(step.metaClass, base + step.partOffset, part))
            {
                return false;
            }
            count += part;
        }
    }
    return true;
}

// Records the depth failure, then logs the limit. It returns true unconditionally, so a depth
// check can pass the result straight on.
bool DepthGuard::WarnTooDeep(const char* operation)
{
    io::NoteDecodeFailure(io::DecodeFailure::kDepth);
    NOLVA_LOG_WARN(GetSerializationLogger(),
                   operation << " nested deeper than " << DefaultSerializationManager::kMaxDepth);
    return true;
}

} // namespace nolva::net::serialization
