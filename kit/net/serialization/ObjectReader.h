// Reads one object and all it holds, driven by the class plans: the manager's ReadObject. D is the decoder:
// the Decoder interface, or the MessagePack decoder called directly. Objects that references hold are made
// in one allocation with their control block.
#pragma once

#include "net/io/DecodeFailure.h"
#include "net/io/Decoder.h"
#include "net/io/msgpack/MessagePackDirect.h"
#include "net/logging/Logger.h"
#include "net/object/PointerValueComparator.h"
#include "net/serialization/ClassPlan.h"
#include "net/serialization/SerializationLogger.h"
#include "net/serialization/SerializationManager.h"
#include "net/serialization/TypeTag.h"
#include "net/serialization/serializer/DynamicSerializerImpl.h"
#include "net/serialization/serializer/ObjectSerializer.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace nolva::net::serialization
{

inline io::Decoder& Interface(io::Decoder& decoder) { return decoder; }

inline io::Decoder& Interface(io::msgpack::DirectDecoder& decoder) { return decoder.Interface(); }

// The demangled class name of a serializer, for the failure warnings.
std::string TypeNameOf(const serializer::DynamicSerializer& serializer);

template <class D>
class ObjectReader
{
public:
    ObjectReader(ClassPlans& plans, D& decoder, int& depth)
        : m_plans(plans), m_decoder(decoder), m_depth(depth), m_manager(*SerializationManager::GetInstance())
    {
    }

    // Into the given instance, or into a new one that the caller then owns.
    bool Read(const object::MetaClass* expected, object::Object*& object)
    {
        return ReadGuarded(expected, object, nullptr);
    }

    // Into a new shared instance; unchanged when the read fails.
    bool ReadShared(const object::MetaClass* expected, object::ObjectPtr& object)
    {
        object::Object* raw = nullptr;
        object::ObjectPtr made;
        if (!ReadGuarded(expected, raw, &made))
        {
            return false;
        }
        if (made == nullptr && raw != nullptr)
        {
            // Given by a replaced null serializer.
            made = object::ObjectPtr(raw);
        }
        object = std::move(made);
        return true;
    }

private:
    static constexpr bool kDirect = std::is_same_v<D, io::msgpack::DirectDecoder>;

    bool ReadGuarded(const object::MetaClass* expected, object::Object*& object, object::ObjectPtr* shared)
    {
        const DepthGuard depth(m_depth);
        if (depth.TooDeep("ReadObject"))
        {
            return false;
        }
        return ReadUnchecked(expected, object, shared);
    }

    static const char* NameOf(const object::MetaClass* metaClass)
    {
        return metaClass != nullptr ? metaClass->GetName().c_str() : "null";
    }

    bool Failed(const serializer::DynamicSerializer& serializer, const object::MetaClass* metaClass)
    {
        NOLVA_LOG_WARN(GetSerializationLogger(),
                       "Serializer::Deserialize. failed serializer=" << TypeNameOf(serializer)
                                                                     << " metaClass=" << NameOf(metaClass));
        return false;
    }

    // With `shared`, a created object ends up owned there (the registry's metaclasses only referred to).
    bool ReadUnchecked(const object::MetaClass* expected, object::Object*& object, object::ObjectPtr* shared)
    {
        std::int32_t kind = 0;
        if (!m_decoder.GetNextType(kind))
        {
            return false;
        }
        const bool anyObject = expected == nullptr || expected == m_plans.ObjectClass();
        const object::MetaClass* metaClass = nullptr;
        const ClassPlan* plan = nullptr;
        std::int32_t tag = kind;
        bool hasParameters = false;
        // The header's property count, -1 for a value without one.
        std::int32_t count = -1;
        std::vector<const object::MetaClass*> parameters;
        if (kind == kTagObject)
        {
            if (!m_decoder.ReadObjectBegin(metaClass, tag))
            {
                NOLVA_LOG_WARN(GetSerializationLogger(), "ReadObjectBegin failed");
                return false;
            }
            if (metaClass != nullptr)
            {
                plan = &m_plans.For(metaClass);
                // Only Object classes may be made from the wire; a plain-type id must not reach a serializer.
                if (!plan->isObjectClass)
                {
                    io::NoteDecodeFailure(io::DecodeFailure::kWrongClass);
                    NOLVA_LOG_WARN(
                        GetSerializationLogger(),
                        "ReadObjectBegin failed. not an object class, classId=" << metaClass->GetClassId());
                    return false;
                }
            }
            if (tag == kTagGenericObject && !ReadParameters(plan, parameters))
            {
                return false;
            }
            hasParameters = tag == kTagGenericObject;
            if (tag == kTagObject || tag == kTagGenericObject)
            {
                if (!m_decoder.ReadArrayBegin(count))
                {
                    NOLVA_LOG_WARN(GetSerializationLogger(), "ReadArrayBegin for object failed");
                    return false;
                }
            }
        }
        else if (kind != kTagNull)
        {
            metaClass = anyObject ? BuiltInClassForTag(kind) : expected;
        }
        if (metaClass == nullptr)
        {
            return ReadNull(object) && (kind != kTagObject || EndObject(nullptr));
        }
        if (plan == nullptr)
        {
            plan = &m_plans.For(metaClass);
        }
        // A typed member gets an instance of its class or nothing; a metaclass is only a metaclass where one
        // is asked for, since it is a shared singleton that no holder may own.
        if ((!anyObject && !metaClass->IsSubclassOf(expected)) ||
            (plan->isMetaClass && expected != m_plans.MetaClassClass()) ||
            (object != nullptr && !object->IsInstanceOf(metaClass)))
        {
            io::NoteDecodeFailure(io::DecodeFailure::kWrongClass);
            NOLVA_LOG_WARN(GetSerializationLogger(),
                           "ReadObject class " << metaClass->GetName() << " is not the expected "
                                               << (expected != nullptr ? expected->GetName() : "null"));
            return false;
        }
        if (plan->direct)
        {
            object::Object* instance = object;
            if (instance == nullptr)
            {
                if (shared != nullptr)
                {
                    *shared = metaClass->CreateShared();
                    instance = shared->get();
                }
                else
                {
                    instance = static_cast<object::Object*>(metaClass->CreateInstance());
                }
                if (instance == nullptr)
                {
                    return Failed(*plan->serializer, metaClass);
                }
                if (!CountFits(*plan, metaClass, instance, count) || !ReadSteps(*plan, instance))
                {
                    if (shared != nullptr)
                    {
                        shared->reset();
                    }
                    else
                    {
                        delete instance;
                    }
                    return Failed(*plan->serializer, metaClass);
                }
            }
            else if (!CountFits(*plan, metaClass, instance, count) || !ReadSteps(*plan, instance))
            {
                return Failed(*plan->serializer, metaClass);
            }
            object = instance;
        }
        else
        {
            const bool create = object == nullptr;
            void* value = object;
            if (!plan->serializer->Deserialize(Interface(m_decoder), metaClass, value))
            {
                return Failed(*plan->serializer, metaClass);
            }
            object = static_cast<object::Object*>(value);
            // A serializer of its own reads its fields whatever the header said, so the count is held
            // against what was read.
            if (object != nullptr && !CountFits(*plan, metaClass, object, count))
            {
                // A given instance stays the caller's; one made here (never a registry metaclass) goes.
                if (create)
                {
                    if (object->GetMetaClass() != m_plans.MetaClassClass())
                    {
                        delete object;
                    }
                    object = nullptr;
                }
                return Failed(*plan->serializer, metaClass);
            }
            if (create && shared != nullptr && object != nullptr)
            {
                if (object->GetMetaClass() == m_plans.MetaClassClass())
                {
                    *shared = object::ObjectPtr(object::ObjectPtr(), object);
                }
                else
                {
                    *shared = object::ObjectPtr(object);
                }
            }
        }
        if (hasParameters && object != nullptr)
        {
            const GenericClassInfo& info = plan->generic;
            info.parameterClasses->GetAccessor()->SetValue(
                reinterpret_cast<char*>(object) + info.parameterClassesOffset, &parameters);
        }
        return kind != kTagObject || EndObject(metaClass);
    }

    // True for a value without a count, or a count that is the class's number of properties: a count is of
    // properties, not of MessagePack values, so a mismatch cannot be skipped over and the object is refused.
    static bool CountFits(const ClassPlan& plan, const object::MetaClass* metaClass,
                          const object::Object* object, std::int32_t count)
    {
        std::int32_t expected = 0;
        if (count < 0 || plan.unheaded || !CountProperties(plan, metaClass, object, expected) ||
            expected == count)
        {
            return true;
        }
        NOLVA_LOG_WARN(GetSerializationLogger(), "ReadObject class " << metaClass->GetName()
                                                                     << " property count " << count
                                                                     << " is not " << expected);
        return false;
    }

    bool EndObject(const object::MetaClass* metaClass)
    {
        if (!m_decoder.ReadObjectEnd())
        {
            NOLVA_LOG_WARN(GetSerializationLogger(), "ReadObjectEnd failed. metaClass=" << NameOf(metaClass));
            return false;
        }
        return true;
    }

    bool ReadNull(object::Object*& object)
    {
        if (m_plans.IsPlainNull())
        {
            if (!m_decoder.ReadNil())
            {
                return Failed(*m_plans.NullSerializer(), nullptr);
            }
            object = nullptr;
            return true;
        }
        serializer::DynamicSerializer& null = *m_plans.NullSerializer();
        void* value = object;
        if (!null.Deserialize(Interface(m_decoder), nullptr, value))
        {
            return Failed(null, nullptr);
        }
        object = static_cast<object::Object*>(value);
        return true;
    }

    bool ReadParameters(const ClassPlan* plan, std::vector<const object::MetaClass*>& parameters)
    {
        std::int32_t n = 0;
        if (plan == nullptr || plan->generic.parameterClasses == nullptr || !m_decoder.ReadArrayBegin(n) ||
            n < 0 || static_cast<std::size_t>(n) > m_decoder.Remaining())
        {
            return false;
        }
        parameters.reserve(static_cast<std::size_t>(n));
        for (std::int32_t i = 0; i < n; ++i)
        {
            std::int32_t id = 0;
            if (!m_decoder.ReadInt32(id))
            {
                return false;
            }
            const object::MetaClass* parameter = object::MetaClass::FindByClassId(id);
            if (parameter == nullptr)
            {
                NOLVA_LOG_WARN(GetSerializationLogger(),
                               "genericMetaClass is not registered for classId=" << id);
            }
            parameters.push_back(parameter);
        }
        return true;
    }

    bool ReadSteps(const ClassPlan& plan, object::Object* instance)
    {
        char* base = reinterpret_cast<char*>(instance);
        std::string name;
        for (const PlanStep& step : plan.steps)
        {
            if (step.kind == StepKind::kBase)
            {
                void* part = base + step.partOffset;
                if (!step.baseSerializer->ReadProperties(Interface(m_decoder), step.metaClass, part))
                {
                    return false;
                }
                continue;
            }
            void* member = step.offset >= 0
                               ? base + step.offset
                               : step.property->GetAccessor()->GetPointer(base + step.partOffset);
            if (!m_decoder.ReadPropertyBegin(step.index, name) || !ReadMember(step, member) ||
                !m_decoder.ReadPropertyEnd(step.index, name))
            {
                return false;
            }
        }
        return true;
    }

    // A member of a fixed-size kind taken whole from bytes in place, converted as ReadMember converts it;
    // returns its size, or 0 when ReadMember must read it.
    static std::size_t ParseFixed(const PlanStep& step, const unsigned char* p, std::size_t available,
                                  void* member)
    {
        namespace mp = io::msgpack::detail;
        std::uint64_t v = 0;
        std::size_t n = 0;
        switch (step.kind)
        {
        case StepKind::kBool: return mp::ParseBool(p, available, *static_cast<bool*>(member));
        case StepKind::kFloat: return mp::ParseFloat32(p, available, *static_cast<float*>(member));
        case StepKind::kDouble: return mp::ParseFloat64(p, available, *static_cast<double*>(member));
        default: break;
        }
        n = mp::ParseInteger(p, available, v);
        if (n == 0)
        {
            return 0;
        }
        switch (step.kind)
        {
        case StepKind::kInt8: Store(member, static_cast<std::uint8_t>(v)); break;
        case StepKind::kInt16: Store(member, static_cast<std::int16_t>(v)); break;
        case StepKind::kInt32: Store(member, static_cast<std::int32_t>(v)); break;
        case StepKind::kLong: Store(member, static_cast<long>(static_cast<std::int32_t>(v))); break;
        case StepKind::kULong:
            Store(member, static_cast<unsigned long>(static_cast<std::uint32_t>(v)));
            break;
        case StepKind::kInt64: Store(member, static_cast<std::int64_t>(v)); break;
        default: return 0;
        }
        return n;
    }

    // Tries the next value as a flat object (see ClassPlan::flatBytes) of any class: -1 when it is not one
    // or needs the general path's care, having read nothing; otherwise whether it was read into `reference`.
    int ReadFlat(object::ObjectPtr& reference)
    {
        std::size_t available = 0;
        const unsigned char* p = m_decoder.InPlace(available);
        std::int32_t tag = 0;
        std::int32_t classId = 0;
        std::size_t header =
            p != nullptr ? io::msgpack::detail::ParseObjectHeader(p, available, tag, classId) : 0;
        if (header == 0)
        {
            return -1;
        }
        const object::MetaClass* metaClass = nullptr;
        std::size_t count = 0;
        if (tag == kTagObject)
        {
            const std::size_t n = io::msgpack::detail::ParseFixArray(p + header, available - header, count);
            if (classId == 0 || n == 0 || count > available - header - n)
            {
                return -1;
            }
            metaClass = m_decoder.LookUpClass(classId);
            header += n;
        }
        else if (tag > kTagNull && tag <= kTagTime)
        {
            metaClass = io::msgpack::BuiltInMetaClass(tag);
        }
        if (metaClass == nullptr)
        {
            return -1;
        }
        const ClassPlan& plan = m_plans.For(metaClass);
        // Another count than the class's is refused on the general path, with its warning.
        if (plan.flatBytes == 0 || !plan.isObjectClass || plan.isMetaClass ||
            (tag == kTagObject && count != static_cast<std::size_t>(plan.fixedCount)))
        {
            return -1;
        }
        object::ObjectPtr made = metaClass->CreateShared();
        if (made == nullptr)
        {
            return -1;
        }
        // The values are taken from a local cursor and consumed at the end: stores into the object could
        // otherwise be any of the stream's own fields, which would be read again for every value.
        const unsigned char* bytes = p + header;
        std::size_t left = available - header;
        std::size_t taken = header;
        char* base = reinterpret_cast<char*>(made.get());
        for (const PlanStep& step : plan.steps)
        {
            void* member = base + step.offset;
            const std::size_t n = ParseFixed(step, bytes, left, member);
            if (n != 0)
            {
                bytes += n;
                left -= n;
                taken += n;
                continue;
            }
            if (taken != 0)
            {
                m_decoder.Consume(taken);
                taken = 0;
            }
            if (!ReadMember(step, member))
            {
                Failed(*plan.serializer, metaClass);
                return 0;
            }
            bytes = m_decoder.InPlace(left);
            if (bytes == nullptr)
            {
                left = 0;
            }
        }
        if (taken != 0)
        {
            m_decoder.Consume(taken);
        }
        const object::MetaClass* own = made->GetMetaClass();
        if (own == nullptr || (own != metaClass && !m_plans.For(own).isObjectClass))
        {
            return 0;
        }
        reference = std::move(made);
        return 1;
    }

    // A reference member or element expecting any object; unchanged when the read fails.
    bool ReadNested(object::ObjectPtr& reference)
    {
        if constexpr (kDirect)
        {
            // One level deeper is still within the limit, and nothing nests inside a flat object.
            if (m_depth < DefaultSerializationManager::kMaxDepth)
            {
                const int flat = ReadFlat(reference);
                if (flat >= 0)
                {
                    return flat == 1;
                }
            }
        }
        object::ObjectPtr object;
        if (!ReadShared(m_plans.ObjectClass(), object))
        {
            return false;
        }
        if (object != nullptr)
        {
            const object::MetaClass* own = object->GetMetaClass();
            if (own == nullptr || !m_plans.For(own).isObjectClass)
            {
                return false;
            }
        }
        reference = std::move(object);
        return true;
    }

    bool ReadText(std::string& text)
    {
        return serializer::detail::ReadText(m_decoder, m_manager.GetEncodingConverter(), text);
    }

    template <class T>
    static bool Store(void* member, T value)
    {
        std::memcpy(member, &value, sizeof(T));
        return true;
    }

    bool ReadMember(const PlanStep& step, void* member)
    {
        if (IsNumber(step.kind))
        {
            return WithNumber(step.kind, member,
                              [this](auto& value)
                              { return serializer::detail::ReadNumber(m_decoder, value); });
        }
        auto nested = [this](object::ObjectPtr& element) { return ReadNested(element); };
        switch (step.kind)
        {
        case StepKind::kString: return ReadText(*static_cast<std::string*>(member));
        case StepKind::kObject: return ReadNested(*static_cast<object::ObjectPtr*>(member));
        case StepKind::kObjectVector:
            return serializer::detail::ReadVector(m_decoder, *static_cast<object::ObjectVector*>(member),
                                                  nested);
        case StepKind::kObjectList:
            return serializer::detail::ReadList(m_decoder, *static_cast<object::ObjectList*>(member), nested);
        case StepKind::kObjectSet:
            return serializer::detail::ReadSet(m_decoder, *static_cast<object::ObjectSet*>(member), nested);
        case StepKind::kObjectMap:
            return serializer::detail::ReadEntries(
                m_decoder, *static_cast<object::ObjectMap*>(member),
                // The map orders its keys through them: an empty key cannot be stored.
                [this](object::ObjectPtr& key) { return ReadNested(key) && key != nullptr; }, nested);
        case StepKind::kStringMap:
            return serializer::detail::ReadEntries(
                m_decoder, *static_cast<std::map<std::string, object::ObjectPtr>*>(member),
                [this](std::string& key) { return ReadText(key); }, nested);
        case StepKind::kIntMap:
            return serializer::detail::ReadEntries(
                m_decoder, *static_cast<std::map<int, object::ObjectPtr>*>(member),
                [this](int& key) { return m_decoder.ReadInt32(key); }, nested);
        case StepKind::kWideKeyIntMap:
            return serializer::detail::ReadWideKeyEntries(
                m_decoder, *static_cast<std::map<int, object::ObjectPtr>*>(member), nested);
        default: break;
        }
        void* value = member;
        return step.serializer->Deserialize(Interface(m_decoder), step.metaClass, value);
    }

    ClassPlans& m_plans;
    D& m_decoder;
    int& m_depth;
    // Strings pass through its converter, as the serializers' ReadString passes them.
    SerializationManager& m_manager;
};

} // namespace nolva::net::serialization
