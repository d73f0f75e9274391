// Writes one object and all it holds, driven by the class plans: the manager's WriteObject. E is the
// encoder: the Encoder interface, or the MessagePack encoder called directly. Members of the plain kinds are
// written here; anything else goes to its serializer through the Encoder interface.
#pragma once

#include "net/io/Encoder.h"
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
#include <string>
#include <type_traits>
#include <vector>

namespace nolva::net::serialization
{

// Turns an object into a stream of header, count and member values by walking its class plan, and
// recurses for the objects it refers to. Each object, top-level or nested, enters through
// WriteOwn, which puts a flat one into the memory stream in one piece and sends the rest to
// WriteObject. There the order is fixed: depth check, property count, header, then the plan's
// steps or the class's own serializer, then the end mark. Nested objects come back to WriteOwn
// from WriteMember, so they share one depth count. A false result stops the walk at once, and
// bytes already written stay in the stream.
inline io::Encoder& Interface(io::Encoder& encoder) { return encoder; }

// Lets the template hand either encoder to a serializer with the same call. Direct writes and
// writes through this interface alternate within one object, so both have to reach the same output
// in order.
inline io::Encoder& Interface(io::msgpack::DirectEncoder& encoder) { return encoder.Interface(); }

// Plans, encoder and depth are held by reference and must outlive the writer. The constructor
// dereferences the manager's instance, so that has to exist by then.
template <class E>
class ObjectWriter
{
public:
    // The depth counts the objects being written on this thread, across nested writers.
    ObjectWriter(ClassPlans& plans, E& encoder, int& depth)
        : m_plans(plans), m_encoder(encoder), m_depth(depth), m_manager(*SerializationManager::GetInstance())
    {
    }

    // The given class only decides between an object and a nil: when it is null, a nil is written
    // even for a live object. Otherwise the object's own class is used, so a derived object passed
    // with its base class is written in full as the derived one.
    bool Write(const object::MetaClass* metaClass, const object::Object* object)
    {
        return WriteOwn(metaClass != nullptr && object != nullptr ? object->GetMetaClass() : nullptr, object);
    }

private:
    // Tested with if constexpr, so code that asks for the memory stream is not compiled for the
    // plain Encoder interface.
    static constexpr bool kDirect = std::is_same_v<E, io::msgpack::DirectEncoder>;

    // A reference member or element: the object with its own class, or a nil.
    bool WriteNested(const object::Object* object)
    {
        return WriteOwn(object != nullptr ? object->GetMetaClass() : nullptr, object);
    }

    // An object of the class `own` (a nil when null).
    bool WriteOwn(const object::MetaClass* own, const object::Object* object)
    {
        if constexpr (kDirect)
        {
            // One level deeper is still within the limit, and nothing nests inside a flat object.
            if (own != nullptr && m_depth < DefaultSerializationManager::kMaxDepth)
            {
                const ClassPlan& plan = m_plans.For(own);
                stream::MemoryStream* memory = m_encoder.GetMemoryStream();
                // Zero flatBytes marks a class that can't be written in one piece. Without a
                // memory stream there is no buffer to fill in place, so a flat object then takes
                // the general path as well.
                if (plan.flatBytes != 0 && memory != nullptr)
                {
                    WriteFlat(plan, own, object, *memory);
                    return true;
                }
            }
        }
        return WriteObject(own, object);
    }

    // Writes an object of any class, or a nil when the class is null. The depth guard comes before
    // the null check, so a nil one level too deep fails just as an object would.
    bool WriteObject(const object::MetaClass* own, const object::Object* object)
    {
        const DepthGuard depth(m_depth);
        if (depth.TooDeep("WriteObject"))
        {
            return false;
        }
        if (own == nullptr)
        {
            return WriteNull();
        }
        // This reference stays in use while nested objects look up plans of their own, so a later
        // lookup must not move or drop a plan already handed out.
        const ClassPlan& plan = m_plans.For(own);
        std::int32_t count = 0;
        // The count precedes the properties in the stream, so it has to be known before the header
        // is written. A failure here leaves no bytes of this object behind.
        if (!plan.unheaded && !CountProperties(plan, own, object, count))
        {
            return false;
        }
        if (!WriteHeader(plan, own, object, count))
        {
            return false;
        }
        // A direct plan is written step by step here; for any other, the class's serializer writes
        // everything between the header and the end mark.
        if (plan.direct ? !WriteSteps(plan, object)
                        : !plan.serializer->Serialize(Interface(m_encoder), own, object))
        {
            return false;
        }
        return m_encoder.WriteObjectEnd();
    }

    // Needs a plan whose steps are all fixed-size kinds with a real offset: PutFixed stores
    // nothing for other kinds, which would leave fewer values than the header's count promises.
    // flatBytes has to cover the head and the largest form of each value, since room is checked
    // only once.
    void WriteFlat(const ClassPlan& plan, const object::MetaClass* own, const object::Object* object,
                   stream::MemoryStream& memory)
    {
        char* const start = memory.Prepare(plan.flatBytes);
        char* p = start + PutHead(start, plan, own, plan.fixedCount);
        const char* base = reinterpret_cast<const char*>(object);
        for (const PlanStep& step : plan.steps)
        {
            p += PutFixed(step, base + step.offset, p);
        }
        // Only the bytes really filled are committed, which may be fewer than were prepared.
        memory.Commit(static_cast<std::size_t>(p - start));
    }

    // The object header and, for a plain object, its count as one piece: up to 11 bytes.
    static std::size_t PutHead(char* p, const ClassPlan& plan, const object::MetaClass* own,
                               std::int32_t count)
    {
        namespace mp = io::msgpack::detail;
        std::size_t n = mp::PutObjectHeader(p, plan.tag, own->GetClassId());
        if (plan.tag == kTagObject)
        {
            n += mp::PutArrayHeader(p + n, static_cast<std::uint32_t>(count));
        }
        return n;
    }

    // A null normally becomes a nil, but a serializer registered for nulls takes over and is
    // called with neither class nor object. The end mark follows either way.
    bool WriteNull()
    {
        if (m_plans.IsPlainNull())
        {
            return m_encoder.WriteNil() && m_encoder.WriteObjectEnd();
        }
        return m_plans.NullSerializer()->Serialize(Interface(m_encoder), nullptr, nullptr) &&
               m_encoder.WriteObjectEnd();
    }

    // Writes tag and class id, then whatever the tag calls for: a plain object adds its property
    // count, a generic one its parameter class ids and then the count, and other tags add nothing.
    bool WriteHeader(const ClassPlan& plan, const object::MetaClass* own, const object::Object* object,
                     std::int32_t count)
    {
        if constexpr (kDirect)
        {
            stream::MemoryStream* memory = m_encoder.GetMemoryStream();
            // A generic object can't use the one-piece head, because its list of parameter
            // classes, of no fixed length, stands between the class id and the count.
            if (memory != nullptr && plan.tag != kTagGenericObject)
            {
                memory->Commit(PutHead(memory->Prepare(11), plan, own, count));
                return true;
            }
        }
        if (!m_encoder.WriteObjectBegin(plan.tag, own->GetClassId()))
        {
            return false;
        }
        if (plan.tag == kTagGenericObject)
        {
            const GenericClassInfo& info = plan.generic;
            const auto* parameters = static_cast<const std::vector<const object::MetaClass*>*>(
                info.parameterClasses->GetAccessor()->GetPointer(
                    const_cast<char*>(reinterpret_cast<const char*>(object)) + info.parameterClassesOffset));
            if (!m_encoder.WriteArrayBegin(static_cast<std::uint32_t>(parameters->size())))
            {
                return false;
            }
            for (const object::MetaClass* parameter : *parameters)
            {
                // An empty entry travels as class id 0, which the reader leaves empty.
                if (!m_encoder.WriteInt32(parameter != nullptr ? parameter->GetClassId() : 0))
                {
                    return false;
                }
            }
        }
        return (plan.tag != kTagObject && plan.tag != kTagGenericObject) ||
               m_encoder.WriteArrayBegin(static_cast<std::uint32_t>(count));
    }

    // A member of a fixed-size kind stored at p; returns its size.
    static std::size_t PutFixed(const PlanStep& step, const void* member, char* p)
    {
        namespace mp = io::msgpack::detail;
        switch (step.kind)
        {
        case StepKind::kBool: return mp::PutBool(p, *static_cast<const bool*>(member));
        // Bytes are written as unsigned: a member holding -1 goes out as 255.
        case StepKind::kInt8: return mp::PutInteger(p, Load<std::uint8_t>(member));
        case StepKind::kInt16: return mp::PutInteger(p, Load<std::int16_t>(member));
        case StepKind::kInt32: return mp::PutInteger(p, Load<std::int32_t>(member));
        case StepKind::kLong:
        case StepKind::kULong:
            // Keeps the low 32 bits and writes them as signed, so the output doesn't depend on how
            // wide long is on the platform. An unsigned long of 4294967295 goes out as -1, and
            // where long has 64 bits, 4294967297 goes out as 1.
            return mp::PutInteger(
                p, static_cast<std::int32_t>(static_cast<std::uint32_t>(Load<unsigned long>(member))));
        case StepKind::kInt64: return mp::PutInteger(p, Load<std::int64_t>(member));
        case StepKind::kFloat: return mp::PutFloat(p, Load<float>(member));
        case StepKind::kDouble: return mp::PutDouble(p, Load<double>(member));
        default: return 0;
        }
    }

    // Writes the steps in plan order. The memory stream is null for the plain interface or when
    // the encoder has none, and then the members of a run are written one by one like any others.
    bool WriteSteps(const ClassPlan& plan, const object::Object* object)
    {
        const char* base = reinterpret_cast<const char*>(object);
        stream::MemoryStream* memory = nullptr;
        if constexpr (kDirect)
        {
            memory = m_encoder.GetMemoryStream();
        }
        const PlanStep* const end = plan.steps.data() + plan.steps.size();
        for (const PlanStep* next = plan.steps.data(); next != end; ++next)
        {
            const PlanStep& step = *next;
            // runLength counts from the step where the run starts. With 3 at step 4, last is step
            // 6; the inner loop stops on it without advancing, and the outer loop's increment
            // moves on to step 7. Nothing else may write to the stream between Prepare and Commit,
            // as p points into its buffer.
            if (memory != nullptr && step.runLength != 0)
            {
                // A run of small values goes in place at once: one room check for all of them.
                char* const start = memory->Prepare(step.runBytes);
                char* p = start;
                const PlanStep* const last = next + step.runLength - 1;
                for (;; ++next)
                {
                    p += PutFixed(*next, base + next->offset, p);
                    if (next == last)
                    {
                        break;
                    }
                }
                memory->Commit(static_cast<std::size_t>(p - start));
                continue;
            }
            // A base part with its own serializer writes its properties in place, from the address
            // where that part starts inside the object. No header is written for it here.
            if (step.kind == StepKind::kBase)
            {
                if (!step.baseSerializer->WriteProperties(Interface(m_encoder), step.metaClass,
                                                          base + step.partOffset))
                {
                    return false;
                }
                continue;
            }
            // A negative offset means the member's place isn't known in advance, so its accessor
            // finds it from the start of the part that declares it. The cast is there because the
            // accessor takes a non-const pointer; the member is only read.
            const void* member =
                step.offset >= 0
                    ? base + step.offset
                    : step.property->GetAccessor()->GetPointer(const_cast<char*>(base + step.partOffset));
            if (!m_encoder.WritePropertyBegin(step.index, step.property) || !WriteMember(step, member) ||
                !m_encoder.WritePropertyEnd(step.index, step.property))
            {
                return false;
            }
        }
        return true;
    }

    // Copies the bytes instead of casting the pointer, so a member may be read as another type of
    // the same size, such as a signed byte as unsigned. T must be trivially copyable.
    template <class T>
    static T Load(const void* member)
    {
        T value;
        std::memcpy(&value, member, sizeof(T));
        return value;
    }

    bool WriteText(const std::string& text)
    {
        return serializer::detail::WriteText(m_encoder, m_manager.GetEncodingConverter(), text);
    }

    // Writes one member by kind: numbers first, then strings, references and containers, and the
    // step's own serializer for the rest. Container elements and map values go through
    // WriteNested, so each is written with its own class, a null one as a nil, and the depth limit
    // covers them. String keys pass through the text converter just as string members do.
    bool WriteMember(const PlanStep& step, const void* member)
    {
        if (IsNumber(step.kind))
        {
            return WithNumber(step.kind, member,
                              [this](const auto& value)
                              { return serializer::detail::WriteNumber(m_encoder, value); });
        }
        auto nested = [this](const object::ObjectPtr& element) { return WriteNested(element.get()); };
        switch (step.kind)
        {
        case StepKind::kString: return WriteText(*static_cast<const std::string*>(member));
        case StepKind::kObject: return WriteNested(static_cast<const object::ObjectPtr*>(member)->get());
        case StepKind::kObjectVector:
            return serializer::detail::WriteSequence(
                m_encoder, *static_cast<const object::ObjectVector*>(member), nested);
        case StepKind::kObjectList:
            return serializer::detail::WriteSequence(m_encoder,
                                                     *static_cast<const object::ObjectList*>(member), nested);
        case StepKind::kObjectSet:
            return serializer::detail::WriteSequence(m_encoder,
                                                     *static_cast<const object::ObjectSet*>(member), nested);
        case StepKind::kObjectMap:
            return serializer::detail::WriteEntries(m_encoder, *static_cast<const object::ObjectMap*>(member),
                                                    nested, nested);
        case StepKind::kStringMap:
            return serializer::detail::WriteEntries(
                m_encoder, *static_cast<const std::map<std::string, object::ObjectPtr>*>(member),
                [this](const std::string& key) { return WriteText(key); }, nested);
        case StepKind::kIntMap:
            return serializer::detail::WriteEntries(
                m_encoder, *static_cast<const std::map<int, object::ObjectPtr>*>(member),
                [this](int key) { return m_encoder.WriteInt32(key); }, nested);
        default: break;
        }
        return step.serializer->Serialize(Interface(m_encoder), step.metaClass, member);
    }

    ClassPlans& m_plans;
    E& m_encoder;
    // Belongs to the caller, so a writer created by a serializer further down goes on counting
    // from the current level rather than from zero.
    int& m_depth;
    // Strings pass through its converter, as the serializers' WriteString passes them.
    SerializationManager& m_manager;
};

} // namespace nolva::net::serialization
