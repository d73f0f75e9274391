// The process-wide serialization manager: the serializer table, and the entry points that pick the direct
// MessagePack path or the interfaces for the object writer and reader.
#include "net/io/msgpack/BuiltInMetaClass.h"
#include "net/io/msgpack/MessagePackDirect.h"
#include "net/logging/LogManager.h"
#include "net/object/MetaClassT.h"
#include "net/object/NumberImpl.h"
#include "net/object/WrapperObjectImpl.h"
#include "net/serialization/ClassPlan.h"
#include "net/serialization/GenericClassInfo.h"
#include "net/serialization/ObjectReader.h"
#include "net/serialization/ObjectWriter.h"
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
    // Made on the first call and kept for the life of the process, so the returned reference stays
    // valid. The language guarantees one initialisation even when several threads log first at
    // once.
    static const std::shared_ptr<logging::Logger> logger =
        logging::LogManager::GetInstance().GetLogger("nolva.net.serialization");
    return logger;
}

namespace
{

// Nesting depth of the objects being written or read on this thread.
thread_local int t_depth = 0;

const MetaClass* MetaClassClass() { return MetaClassT<MetaClass>::GetInstance(); }

// The tag of each built-in value class; filled on first use.
const std::map<const MetaClass*, std::int32_t>& BuiltInTags()
{
    // Keys are exact metaclasses, so a subclass of a listed class misses. LongNumber shares
    // kTagInt32 with Int32Number: a long travels as 32 bits, and the tag alone cannot tell the two
    // apart on reading. ULongNumber has no entry and takes GetTypeTag's path for ordinary classes.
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

std::string TypeNameOf(const DynamicSerializer& serializer)
{
    // typeid on a reference to a polymorphic object gives its dynamic type, so a warning names the
    // concrete serializer and not DynamicSerializer.
    const char* mangled = typeid(serializer).name();
    int status = 0;
    // With no buffer passed in, the result is allocated with malloc and has to be released with
    // free, not delete. On failure it is null, the mangled name is used instead, and free does
    // nothing with a null pointer.
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = (status == 0 && demangled != nullptr) ? demangled : mangled;
    std::free(demangled);
    return name;
}

// The opposite direction to BuiltInTags, so the two tables must agree when a value class is added.
// ObjectReader asks here when a bare value arrives and any object will do; a null result sends it
// down its null path.
const MetaClass* BuiltInClassForTag(std::int32_t tag)
{
    // The decoder resolves object headers by the same table.
    return io::msgpack::BuiltInMetaClass(tag);
}

std::unique_ptr<SerializationManager>& SerializationManager::GetInstance()
{
    // Callers get the holder itself, so assigning to it replaces the manager and destroys the old
    // one along with its serializers. Nothing reached from DefaultSerializationManager's
    // constructor may call GetInstance, because this static is still being initialised then.
    static std::unique_ptr<SerializationManager> instance = std::make_unique<DefaultSerializationManager>();
    return instance;
}

SerializationManager::SerializationManager() : m_converter(util::EncodingConverter::Create()) {}

SerializationManager::~SerializationManager() = default;

bool SerializationManager::ReadSharedObject(io::Decoder& decoder, const MetaClass* expected,
                                            std::shared_ptr<Object>& object)
{
    // Null asks ReadObject for a new instance, whatever the caller's pointer already holds; that
    // pointer is assigned only after a successful read.
    Object* raw = nullptr;
    if (!ReadObject(decoder, expected, raw))
    {
        return false;
    }
    // The registry keeps its metaclasses: a holder only refers to one.
    if (raw != nullptr && raw->GetMetaClass() == MetaClassClass())
    {
        // The aliasing constructor with an empty owner gives a pointer that is not null, has a use
        // count of zero and never deletes. A plain shared_ptr would destroy the registry's
        // singleton when the last holder went.
        object = std::shared_ptr<Object>(std::shared_ptr<Object>(), raw);
    }
    else
    {
        object.reset(raw);
    }
    return true;
}

// The plans keep the fallback's raw pointer, so m_fallback has to be declared before m_plans in
// the class: members are initialised in declaration order, whatever the order here.
DefaultSerializationManager::DefaultSerializationManager()
    : m_fallback(std::make_unique<serializer::GenericObjectSerializer>()),
      m_plans(std::make_unique<ClassPlans>(*this, m_fallback.get()))
{
    // The null key is a real entry: GetSerializer(nullptr) finds this serializer and not the
    // fallback.
    m_serializers.emplace(nullptr, std::make_unique<serializer::NullSerializer>());
    // The pointer argument only carries the type T and is never dereferenced, which is why the
    // calls below pass typed nulls.
    auto plain = [this]<class T>(T*)
    {
        m_serializers.emplace(MetaClassT<T>::GetInstance(),
                              std::make_unique<serializer::DynamicSerializerImpl<T>>());
    };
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
    // One tag leads to one class, so the loop cannot register both classes that share kTagInt32,
    // and ULongNumber has no tag of its own in BuiltInTags. Both are therefore named outright.
    MetaClassT<object::LongNumber>::GetInstance();
    MetaClassT<object::ULongNumber>::GetInstance();
    // The plans were constructed while the table was still empty, so they are told of the change
    // once every entry is in.
    m_plans->Invalidate();
}

DefaultSerializationManager::~DefaultSerializationManager()
{
    // The plans go first because they refer to the fallback and the table's serializers by raw
    // pointer.
    m_plans.reset();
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
    // The search covers bases too: a class that only inherits m_parameterClasses still gets
    // kTagGenericObject. A null metaclass has no such property and gets kTagObject.
    return GetParameterClassesPropertyLocked(metaClass).parameterClasses != nullptr ? kTagGenericObject
                                                                                    : kTagObject;
}

bool DefaultSerializationManager::RegisterSerializer(const MetaClass* metaClass,
                                                     DynamicSerializer* serializer)
{
    // Ownership passes at once, even when registration is refused: the serializer is then
    // destroyed, and the caller must not use or delete it after a false result.
    std::unique_ptr<DynamicSerializer> owned(serializer);
    // emplace never replaces an entry. To change the serializer of a class that has one, such as
    // int, unregister it first.
    if (!m_serializers.emplace(metaClass, std::move(owned)).second)
    {
        return false;
    }
    m_plans->Invalidate();
    return true;
}

bool DefaultSerializationManager::UnregisterSerializer(const MetaClass* metaClass)
{
    // Erasing destroys the serializer, so pointers that GetSerializer gave out for this class end
    // here. Later lookups get the fallback.
    if (m_serializers.erase(metaClass) == 0)
    {
        return false;
    }
    m_plans->Invalidate();
    return true;
}

DynamicSerializer* DefaultSerializationManager::GetSerializer(const MetaClass* metaClass)
{
    // Only the exact class is looked up. A subclass of a registered class gets the fallback unless
    // it has its own entry.
    const auto it = m_serializers.find(metaClass);
    return it != m_serializers.end() ? it->second.get() : m_fallback.get();
}

bool DefaultSerializationManager::WriteObject(io::Encoder& encoder, const MetaClass* metaClass,
                                              const Object* object)
{
    // msgpack throws when a container or string is too long for its 32-bit length field; callers
    // see that as an ordinary failure. Unwinding runs each DepthGuard's destructor, so t_depth
    // returns to its earlier value. Nothing here takes back what was already written.
    try
    {
        // Exactly the MessagePack encoder: a subclass may have replaced any operation.
        if (typeid(encoder) == typeid(io::msgpack::MessagePackEncoder))
        {
            io::msgpack::DirectEncoder direct(static_cast<io::msgpack::MessagePackEncoder&>(encoder));
            // t_depth goes by reference, so when a serializer calls back into the manager for a
            // nested object, the new writer continues the count instead of starting again at zero.
            return ObjectWriter<io::msgpack::DirectEncoder>(*m_plans, direct, t_depth)
                .Write(metaClass, object);
        }
        return ObjectWriter<io::Encoder>(*m_plans, encoder, t_depth).Write(metaClass, object);
    }
    catch (const msgpack::container_size_overflow&)
    {
        return false;
    }
}

bool DefaultSerializationManager::ReadObject(io::Decoder& decoder, const MetaClass* expected, Object*& object)
{
    // The exact-type test makes the static_cast below valid and leaves subclasses to the interface
    // path, where their overrides still run. A non-null object is filled in place; a null one is
    // replaced by a new instance that the caller owns.
    if (typeid(decoder) == typeid(io::msgpack::MessagePackDecoder))
    {
        io::msgpack::DirectDecoder direct(static_cast<io::msgpack::MessagePackDecoder&>(decoder));
        return ObjectReader<io::msgpack::DirectDecoder>(*m_plans, direct, t_depth).Read(expected, object);
    }
    return ObjectReader<io::Decoder>(*m_plans, decoder, t_depth).Read(expected, object);
}

bool DefaultSerializationManager::ReadSharedObject(io::Decoder& decoder, const MetaClass* expected,
                                                   std::shared_ptr<Object>& object)
{
    if (typeid(decoder) == typeid(io::msgpack::MessagePackDecoder))
    {
        io::msgpack::DirectDecoder direct(static_cast<io::msgpack::MessagePackDecoder&>(decoder));
        // Unlike the base version, this lets the reader create the object through CreateShared on
        // the direct path, with no raw pointer to wrap afterwards. The caller's pointer is
        // unchanged on failure.
        return ObjectReader<io::msgpack::DirectDecoder>(*m_plans, direct, t_depth)
            .ReadShared(expected, object);
    }
    return ObjectReader<io::Decoder>(*m_plans, decoder, t_depth).ReadShared(expected, object);
}

bool Serialize(io::Encoder& encoder, const MetaClass* metaClass, const Object* object)
{
    // The manager is looked up on every call, so a replacement takes effect for the next one.
    return SerializationManager::GetInstance()->WriteObject(encoder, metaClass, object);
}

bool Deserialize(io::Decoder& decoder, const MetaClass* expected, Object*& object)
{
    return SerializationManager::GetInstance()->ReadObject(decoder, expected, object);
}

bool DeserializeShared(io::Decoder& decoder, const MetaClass* expected, std::shared_ptr<Object>& object)
{
    return SerializationManager::GetInstance()->ReadSharedObject(decoder, expected, object);
}

bool WriteString(io::Encoder& encoder, const std::string& text)
{
    // Text passes through the current manager's converter. ObjectReader uses the same one for
    // string members, so a string is converted alike whether it stands alone or inside an object.
    return serializer::detail::WriteText(encoder, SerializationManager::GetInstance()->GetEncodingConverter(),
                                         text);
}

bool ReadString(io::Decoder& decoder, std::string& text)
{
    return serializer::detail::ReadText(decoder, SerializationManager::GetInstance()->GetEncodingConverter(),
                                        text);
}

} // namespace nolva::net::serialization
