// Object serializers write what follows an object's header: the properties of its class and bases.
// Subclasses replace only the own-property operations to give a class a form of its own.
#pragma once

#include "net/serialization/serializer/DynamicSerializer.h"

#include <cstdint>

namespace nolva::net::serialization::serializer
{

class ObjectSerializer : public DynamicSerializer
{
public:
    ObjectSerializer* AsObjectSerializer() final { return this; }
    // The object pointer is the start of an object of the given class.
    virtual bool GetPropertyCount(const object::MetaClass* metaClass, const void* object,
                                  std::int32_t& count) = 0;
    virtual bool WriteProperties(io::Encoder& encoder, const object::MetaClass* metaClass,
                                 const void* object) = 0;
    virtual bool ReadProperties(io::Decoder& decoder, const object::MetaClass* metaClass, void*& object) = 0;
    virtual void* CreateInstance(const object::MetaClass* metaClass) = 0;
    virtual bool GetOwnPropertyCount(const object::MetaClass* metaClass, const void* object,
                                     std::int32_t& count) = 0;
    virtual bool WriteOwnProperties(io::Encoder& encoder, const object::MetaClass* metaClass,
                                    const void* object) = 0;
    virtual bool ReadOwnProperties(io::Decoder& decoder, const object::MetaClass* metaClass,
                                   void*& object) = 0;
};

class AbstractObjectSerializer : public ObjectSerializer
{
public:
    bool Serialize(io::Encoder& encoder, const object::MetaClass* metaClass, const void* value) override;
    // Reads into the given instance, or into a new one that is deleted again when the read fails.
    bool Deserialize(io::Decoder& decoder, const object::MetaClass* metaClass, void*& value) override;
    bool GetPropertyCount(const object::MetaClass* metaClass, const void* object,
                          std::int32_t& count) override;
    bool WriteProperties(io::Encoder& encoder, const object::MetaClass* metaClass,
                         const void* object) override;
    bool ReadProperties(io::Decoder& decoder, const object::MetaClass* metaClass, void*& object) override;
    void* CreateInstance(const object::MetaClass* metaClass) override;
};

// Every class, through its class description: own properties in sorted order, m_parameterClasses excluded.
class GenericObjectSerializer : public AbstractObjectSerializer
{
public:
    bool GetOwnPropertyCount(const object::MetaClass* metaClass, const void* object,
                             std::int32_t& count) override;
    bool WriteOwnProperties(io::Encoder& encoder, const object::MetaClass* metaClass,
                            const void* object) override;
    bool ReadOwnProperties(io::Decoder& decoder, const object::MetaClass* metaClass, void*& object) override;
};

// A metaclass travels as its class id; reading gives the registered metaclass, never a new one.
class MetaClassSerializer : public AbstractObjectSerializer
{
public:
    bool Deserialize(io::Decoder& decoder, const object::MetaClass* metaClass, void*& value) override;
    bool GetOwnPropertyCount(const object::MetaClass* metaClass, const void* object,
                             std::int32_t& count) override;
    bool WriteOwnProperties(io::Encoder& encoder, const object::MetaClass* metaClass,
                            const void* object) override;
    bool ReadOwnProperties(io::Decoder& decoder, const object::MetaClass* metaClass, void*& object) override;
};

// The empty object reference: a nil.
class NullSerializer : public DynamicSerializer
{
public:
    bool Serialize(io::Encoder& encoder, const object::MetaClass* metaClass, const void* value) override;
    bool Deserialize(io::Decoder& decoder, const object::MetaClass* metaClass, void*& value) override;
};

} // namespace nolva::net::serialization::serializer
