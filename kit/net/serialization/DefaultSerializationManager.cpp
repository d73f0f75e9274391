#include "net/io/msgpack/BuiltInMetaClass.h"
#include "net/logging/LogManager.h"
#include "net/object/MetaClassT.h"
#include "net/object/NumberImpl.h"
#include "net/object/WrapperObjectImpl.h"
#include "net/serialization/GenericClassInfo.h"
#include "net/serialization/SerializationLogger.h"
#include "net/serialization/SerializationManager.h"
#include "net/serialization/TypeTag.h"
#include "net/serialization/serializer/ObjectSerializer.h"

#include <cxxabi.h>
#include <msgpack/adaptor/check_container_size.hpp>
#include <typeinfo>

namespace nolva::net::serialization
{

using object::MetaClass;
using object::MetaClassT;
using object::Object;
using serializer::DynamicSerializer;

const std::shared_ptr<logging::Logger>& GetSerializationLogger()
{
    static const std::shared_ptr<logging::Logger> logger =
        logging::LogManager::GetInstance().GetLogger("nolva.net.serialization");
    return logger;
}

namespace
{

// Nesting depth of the object being written or read on this thread.
thread_local int t_depth = 0;

class DepthGuard
{
public:
    DepthGuard() { ++t_depth; }
    ~DepthGuard() { --t_depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
    bool TooDeep() const { return t_depth > DefaultSerializationManager::kMaxDepth; }
};

std::string TypeNameOf(const DynamicSerializer& serializer)
{
    const char* mangled = typeid(serializer).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = (status == 0 && demangled != nullptr) ? demangled : mangled;
    std::free(demangled);
    return name;
}

const MetaClass* ObjectClass()
{
    return MetaClassT<Object>::GetInstance();
}

const MetaClass* MetaClassClass()
{
    return MetaClassT<MetaClass>::GetInstance();
}

// The container and time wrappers carry a bare value after their header and report no property count.
bool IsUnheadedContainer(const MetaClass* metaClass)
{
    static const MetaClass* const kUnheaded[] = {
        MetaClassT<object::ObjectVectorObject>::GetInstance(), MetaClassT<object::ObjectListObject>::GetInstance(),
        MetaClassT<object::ObjectSetObject>::GetInstance(), MetaClassT<object::ObjectMapObject>::GetInstance(),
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

// The tag of each built-in value class; filled on first use.
const std::map<const MetaClass*, std::int32_t>& BuiltInTags()
{
    static const std::map<const MetaClass*, std::int32_t> tags = {
        {MetaClassT<object::BoolObject>::GetInstance(), kTagBool},
        {MetaClassT<object::Int8Number>::GetInstance(), kTagInt8},
        {MetaClassT<object::Int16Number>::GetInstance(), kTagInt16},
        {MetaClassT<object::Int32Number>::GetInstance(), kTagInt32},
        {MetaClassT<object::LongNumber>::GetInstance(), kTagInt32},
        {MetaClassT<object::Int64Number>::GetInstance(), kTagInt64},
        {MetaClassT<object::UInt8Number>::GetInstance(), kTagUInt8},
        {MetaClassT<object::UInt16Number>::GetInstance(), kTagUInt16},
        {MetaClassT<object::UInt32Number>::GetInstance(), kTagUInt32},
        {MetaClassT<object::UInt64Number>::GetInstance(), kTagUInt64},
        {MetaClassT<object::FloatNumber>::GetInstance(), kTagFloat},
        {MetaClassT<object::DoubleNumber>::GetInstance(), kTagDouble},
        {MetaClassT<object::CharObject>::GetInstance(), kTagChar},
        {MetaClassT<object::StringObject>::GetInstance(), kTagString},
        {MetaClassT<object::ObjectVectorObject>::GetInstance(), kTagVector},
        {MetaClassT<object::ObjectListObject>::GetInstance(), kTagList},
        {MetaClassT<object::ObjectSetObject>::GetInstance(), kTagSet},
        {MetaClassT<object::ObjectMapObject>::GetInstance(), kTagMap},
        {MetaClassT<object::TimePointObject>::GetInstance(), kTagTime},
    };
    return tags;
}

} // namespace

const MetaClass* BuiltInClassForTag(std::int32_t tag)
{
    // The decoder resolves object headers by the same table.
    return io::msgpack::BuiltInMetaClass(tag);
}

std::unique_ptr<SerializationManager>& SerializationManager::GetInstance()
{
    static std::unique_ptr<SerializationManager> instance = std::make_unique<DefaultSerializationManager>();
    return instance;
}

SerializationManager::SerializationManager() : m_converter(util::EncodingConverter::Create()) {}

SerializationManager::~SerializationManager() = default;

DefaultSerializationManager::DefaultSerializationManager()
    : m_fallback(std::make_unique<serializer::GenericObjectSerializer>())
{
    m_serializers.emplace(nullptr, std::make_unique<serializer::NullSerializer>());
    auto plain = [this]<class T>(T*)
    { m_serializers.emplace(MetaClassT<T>::GetInstance(), std::make_unique<serializer::DynamicSerializerImpl<T>>()); };
    plain(static_cast<bool*>(nullptr));
    plain(static_cast<signed char*>(nullptr));
    plain(static_cast<unsigned char*>(nullptr));
    plain(static_cast<short*>(nullptr));
    plain(static_cast<unsigned short*>(nullptr));
    plain(static_cast<int*>(nullptr));
    plain(static_cast<unsigned int*>(nullptr));
    plain(static_cast<long long*>(nullptr));
    plain(static_cast<unsigned long long*>(nullptr));
    plain(static_cast<float*>(nullptr));
    plain(static_cast<double*>(nullptr));
    plain(static_cast<std::string*>(nullptr));
    plain(static_cast<object::ByteArray*>(nullptr));
    m_serializers.emplace(MetaClassClass(), std::make_unique<serializer::MetaClassSerializer>());
    // Built-in classes register on first use, but the wire names some of them by class id alone (the byte
    // array and unsigned long as tag 15, generic parameters, metaclass values): a process that has written
    // nothing yet must still find them.
    for (std::int32_t tag = kTagBool; tag <= kTagTime; ++tag)
    {
        BuiltInClassForTag(tag);
    }
    MetaClassT<object::LongNumber>::GetInstance();
    MetaClassT<object::ULongNumber>::GetInstance();
}

DefaultSerializationManager::~DefaultSerializationManager()
{
    m_fallback.reset();
    m_serializers.clear();
}

std::int32_t DefaultSerializationManager::GetTypeTag(const MetaClass* metaClass)
{
    const auto& tags = BuiltInTags();
    const auto it = tags.find(metaClass);
    if (it != tags.end())
    {
        return it->second;
    }
    return GetParameterClassesPropertyLocked(metaClass).parameterClasses != nullptr ? kTagGenericObject : kTagObject;
}

bool DefaultSerializationManager::RegisterSerializer(const MetaClass* metaClass, DynamicSerializer* serializer)
{
    std::unique_ptr<DynamicSerializer> owned(serializer);
    return m_serializers.emplace(metaClass, std::move(owned)).second;
}

bool DefaultSerializationManager::UnregisterSerializer(const MetaClass* metaClass)
{
    return m_serializers.erase(metaClass) != 0;
}

DynamicSerializer* DefaultSerializationManager::GetSerializer(const MetaClass* metaClass)
{
    const auto it = m_serializers.find(metaClass);
    return it != m_serializers.end() ? it->second.get() : m_fallback.get();
}

bool DefaultSerializationManager::WriteObject(io::Encoder& encoder, const MetaClass* metaClass, const Object* object)
{
    DepthGuard depth;
    if (depth.TooDeep())
    {
        NOLVA_LOG_WARN(GetSerializationLogger(), "WriteObject nested deeper than " << kMaxDepth);
        return false;
    }
    try
    {
        return WriteObjectUnchecked(encoder, metaClass, object);
    }
    catch (const msgpack::container_size_overflow&)
    {
        return false;
    }
}

bool DefaultSerializationManager::WriteObjectUnchecked(io::Encoder& encoder, const MetaClass* metaClass,
                                                       const Object* object)
{
    if (metaClass == nullptr || object == nullptr || object->GetMetaClass() == nullptr)
    {
        return GetSerializer(nullptr)->Serialize(encoder, nullptr, nullptr) && encoder.WriteObjectEnd();
    }
    const MetaClass* own = object->GetMetaClass();
    const std::int32_t tag = GetTypeTag(own);
    DynamicSerializer* serializer = GetSerializer(own);
    std::int32_t count = 0;
    if (!IsUnheadedContainer(own))
    {
        serializer::ObjectSerializer* objectSerializer = serializer->AsObjectSerializer();
        if (objectSerializer == nullptr || !objectSerializer->GetPropertyCount(own, object, count))
        {
            return false;
        }
    }
    if (!encoder.WriteObjectBegin(tag, own->GetClassId()))
    {
        return false;
    }
    if (tag == kTagGenericObject)
    {
        const GenericClassInfo info = GetParameterClassesPropertyLocked(own);
        const auto* parameters = static_cast<const std::vector<const MetaClass*>*>(info.parameterClasses->GetAccessor()->GetPointer(
            const_cast<char*>(reinterpret_cast<const char*>(object)) + info.parameterClassesOffset));
        if (!encoder.WriteArrayBegin(static_cast<std::uint32_t>(parameters->size())))
        {
            return false;
        }
        for (const MetaClass* parameter : *parameters)
        {
            // An empty entry travels as class id 0, which the reader leaves empty.
            if (!encoder.WriteInt32(parameter != nullptr ? parameter->GetClassId() : 0))
            {
                return false;
            }
        }
    }
    if ((tag == kTagObject || tag == kTagGenericObject) && !encoder.WriteArrayBegin(static_cast<std::uint32_t>(count)))
    {
        return false;
    }
    if (!serializer->Serialize(encoder, own, object))
    {
        return false;
    }
    return encoder.WriteObjectEnd();
}

bool DefaultSerializationManager::ReadObject(io::Decoder& decoder, const MetaClass* expected, Object*& object)
{
    DepthGuard depth;
    if (depth.TooDeep())
    {
        NOLVA_LOG_WARN(GetSerializationLogger(), "ReadObject nested deeper than " << kMaxDepth);
        return false;
    }
    return ReadObjectUnchecked(decoder, expected, object);
}

bool DefaultSerializationManager::ReadObjectUnchecked(io::Decoder& decoder, const MetaClass* expected,
                                                      Object*& object)
{
    const auto& logger = GetSerializationLogger();
    std::int32_t kind = 0;
    if (!decoder.GetNextType(kind))
    {
        return false;
    }
    const bool anyObject = expected == nullptr || expected == ObjectClass();
    const MetaClass* metaClass = nullptr;
    std::int32_t tag = kind;
    bool hasParameters = false;
    std::vector<const MetaClass*> parameters;
    GenericClassInfo info;
    if (kind == kTagObject)
    {
        if (!decoder.ReadObjectBegin(metaClass, tag))
        {
            NOLVA_LOG_WARN(logger, "ReadObjectBegin failed");
            return false;
        }
        // Only Object classes may be made from the wire; a plain-type id must not reach a serializer.
        if (metaClass != nullptr && !metaClass->IsSubclassOf(ObjectClass()))
        {
            NOLVA_LOG_WARN(logger, "ReadObjectBegin failed. not an object class, classId=" << metaClass->GetClassId());
            return false;
        }
        if (tag == kTagGenericObject)
        {
            info = GetParameterClassesPropertyLocked(metaClass);
            std::int32_t n = 0;
            if (metaClass == nullptr || info.parameterClasses == nullptr || !decoder.ReadArrayBegin(n) || n < 0 ||
                static_cast<std::size_t>(n) > decoder.Remaining())
            {
                return false;
            }
            parameters.reserve(static_cast<std::size_t>(n));
            for (std::int32_t i = 0; i < n; ++i)
            {
                std::int32_t id = 0;
                if (!decoder.ReadInt32(id))
                {
                    return false;
                }
                const MetaClass* parameter = MetaClass::FindByClassId(id);
                if (parameter == nullptr)
                {
                    NOLVA_LOG_WARN(logger, "genericMetaClass is not registered for classId=" << id);
                }
                parameters.push_back(parameter);
            }
            hasParameters = true;
        }
        if (tag == kTagObject || tag == kTagGenericObject)
        {
            std::int32_t count = 0;
            if (!decoder.ReadArrayBegin(count))
            {
                NOLVA_LOG_WARN(logger, "ReadArrayBegin for object failed");
                return false;
            }
        }
    }
    else if (kind != kTagNull)
    {
        metaClass = anyObject ? BuiltInClassForTag(kind) : expected;
    }
    if (metaClass != nullptr)
    {
        // A typed member gets an instance of its class or nothing; a metaclass is only a metaclass where one
        // is asked for, since it is a shared singleton that no holder may own.
        const bool isMetaClass = metaClass == MetaClassClass();
        if ((!anyObject && !metaClass->IsSubclassOf(expected)) || (isMetaClass && expected != MetaClassClass()) ||
            (object != nullptr && !object->IsInstanceOf(metaClass)))
        {
            NOLVA_LOG_WARN(logger, "ReadObject class " << metaClass->GetName() << " is not the expected "
                                                       << (expected != nullptr ? expected->GetName() : "null"));
            return false;
        }
    }
    DynamicSerializer* serializer = GetSerializer(metaClass);
    void* value = object;
    if (!serializer->Deserialize(decoder, metaClass, value))
    {
        NOLVA_LOG_WARN(logger, "Serializer::Deserialize. failed serializer="
                                   << TypeNameOf(*serializer)
                                   << " metaClass=" << (metaClass != nullptr ? metaClass->GetName() : "null"));
        return false;
    }
    object = static_cast<Object*>(value);
    if (hasParameters && object != nullptr)
    {
        info.parameterClasses->GetAccessor()->SetValue(reinterpret_cast<char*>(object) + info.parameterClassesOffset,
                                                       &parameters);
    }
    if (kind == kTagObject && !decoder.ReadObjectEnd())
    {
        NOLVA_LOG_WARN(logger, "ReadObjectEnd failed. metaClass=" << (metaClass != nullptr ? metaClass->GetName() : "null"));
        return false;
    }
    return true;
}

bool Serialize(io::Encoder& encoder, const MetaClass* metaClass, const Object* object)
{
    return SerializationManager::GetInstance()->WriteObject(encoder, metaClass, object);
}

bool Deserialize(io::Decoder& decoder, const MetaClass* expected, Object*& object)
{
    return SerializationManager::GetInstance()->ReadObject(decoder, expected, object);
}

bool WriteString(io::Encoder& encoder, const std::string& text)
{
    util::EncodingConverter* converter = SerializationManager::GetInstance()->GetEncodingConverter();
    if (converter == nullptr)
    {
        return encoder.WriteString(text);
    }
    return encoder.WriteString(converter->ToUtf8(text.data(), text.size()));
}

bool ReadString(io::Decoder& decoder, std::string& text)
{
    util::EncodingConverter* converter = SerializationManager::GetInstance()->GetEncodingConverter();
    if (converter == nullptr)
    {
        return decoder.ReadString(text);
    }
    std::string utf8;
    if (!decoder.ReadString(utf8))
    {
        return false;
    }
    text = converter->FromUtf8(utf8.data(), utf8.size());
    return true;
}

} // namespace nolva::net::serialization
