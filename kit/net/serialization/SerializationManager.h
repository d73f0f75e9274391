// The process-wide service that writes objects to the object stream and reads them back: the table of
// serializers by metaclass, the fallback serializer, and the optional text converter.
#pragma once

#include "net/io/Decoder.h"
#include "net/io/Encoder.h"
#include "net/util/EncodingConverter.h"

#include <cstdint>
#include <map>
#include <memory>

namespace nolva::net::object
{
class MetaClass;
class Object;
} // namespace nolva::net::object

namespace nolva::net::serialization
{

namespace serializer
{
class DynamicSerializer;
class GenericObjectSerializer;
} // namespace serializer

class ClassPlans;

class SerializationManager
{
public:
    static std::unique_ptr<SerializationManager>& GetInstance();

    SerializationManager();
    virtual ~SerializationManager();

    virtual std::int32_t GetTypeTag(const object::MetaClass* metaClass) = 0;
    // Takes ownership; a second serializer for one metaclass is deleted and refused.
    virtual bool RegisterSerializer(const object::MetaClass* metaClass,
                                    serializer::DynamicSerializer* serializer) = 0;
    virtual bool UnregisterSerializer(const object::MetaClass* metaClass) = 0;
    virtual bool WriteObject(io::Encoder& encoder, const object::MetaClass* metaClass,
                             const object::Object* object) = 0;
    virtual bool ReadObject(io::Decoder& decoder, const object::MetaClass* expected,
                            object::Object*& object) = 0;
    // Reads into a new shared instance; unchanged on failure. This default wraps what ReadObject creates.
    virtual bool ReadSharedObject(io::Decoder& decoder, const object::MetaClass* expected,
                                  std::shared_ptr<object::Object>& object);
    // Never null: the registered serializer, else the fallback; the null metaclass gives the nil serializer.
    virtual serializer::DynamicSerializer* GetSerializer(const object::MetaClass* metaClass) = 0;

    util::EncodingConverter* GetEncodingConverter() const { return m_converter.get(); }
    // Null removes the converter: strings then pass unchanged and must be UTF-8.
    void SetEncodingConverter(std::unique_ptr<util::EncodingConverter> converter)
    {
        m_converter = std::move(converter);
    }

private:
    std::unique_ptr<util::EncodingConverter> m_converter;
};

class DefaultSerializationManager final : public SerializationManager
{
public:
    // Objects and containers nest at most this deep; deeper input fails the read.
    static constexpr int kMaxDepth = 64;

    DefaultSerializationManager();
    ~DefaultSerializationManager() override;

    std::int32_t GetTypeTag(const object::MetaClass* metaClass) override;
    bool RegisterSerializer(const object::MetaClass* metaClass,
                            serializer::DynamicSerializer* serializer) override;
    bool UnregisterSerializer(const object::MetaClass* metaClass) override;
    bool WriteObject(io::Encoder& encoder, const object::MetaClass* metaClass,
                     const object::Object* object) override;
    bool ReadObject(io::Decoder& decoder, const object::MetaClass* expected,
                    object::Object*& object) override;
    bool ReadSharedObject(io::Decoder& decoder, const object::MetaClass* expected,
                          std::shared_ptr<object::Object>& object) override;
    serializer::DynamicSerializer* GetSerializer(const object::MetaClass* metaClass) override;

private:
    std::map<const object::MetaClass*, std::unique_ptr<serializer::DynamicSerializer>> m_serializers;
    std::unique_ptr<serializer::GenericObjectSerializer> m_fallback;
    // What each class's objects need, worked out once per class and serializer table.
    std::unique_ptr<ClassPlans> m_plans;
};

} // namespace nolva::net::serialization
