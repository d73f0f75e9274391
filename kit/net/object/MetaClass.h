// Run-time description of a class: wire name, class id, sorted properties and bases with their offsets.
// Metaclasses are process-wide singletons made by MetaClassT; the registry finds them by class id.
#pragma once

#include "net/object/Object.h"
#include "net/object/Property.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace nolva::net::logging
{
class Logger;
}

namespace nolva::net::object
{

class PropertyAccessor;

struct BaseClass
{
    const MetaClass* metaClass = nullptr;
    // Byte offset of the base subobject inside an instance of the derived class.
    std::int64_t offset = 0;
};

class MetaClass : public Object
{
public:
    const MetaClass* GetMetaClass() const override;
    ~MetaClass() override = default;

    // A new default-constructed instance owned by the caller, or null for an abstract type.
    virtual void* CreateInstance() const = 0;
    // For an object class: a new default-constructed instance in one allocation with its control block, or
    // null where CreateInstance gives null. Plain types are not objects and give null.
    virtual std::shared_ptr<Object> CreateShared() const;
    // For std::shared_ptr<X> the metaclass of X; otherwise this metaclass.
    virtual const MetaClass* GetValueMetaClass() const = 0;
    virtual bool IsSharedPtr() const = 0;

    const std::string& GetName() const { return m_name; }
    const std::string& GetDisplayName() const { return m_displayName; }
    std::int32_t GetClassId() const { return m_classId; }
    const std::vector<std::unique_ptr<Property>>& GetProperties() const { return m_properties; }
    const std::vector<BaseClass>& GetBases() const { return m_bases; }

    bool IsSubclassOf(const MetaClass* other) const;
    const Property* FindOwnProperty(const std::string& name) const;
    // Own properties first, then those of each direct base (not the bases' bases).
    const Property* FindProperty(const std::string& name) const;

    void AddProperty(std::string name, const MetaClass* valueMetaClass,
                     std::shared_ptr<PropertyAccessor> accessor);
    void SortProperties();
    // Names a nameless metaclass by the decimal id; does not touch the registry.
    void SetClassId(std::int32_t classId);

    static bool Register(MetaClass* metaClass, std::int32_t classId);
    static const MetaClass* FindByClassId(std::int32_t classId);

    // What the object stream works out once per class; the stream owns it, the metaclass only keeps it at
    // hand so that finding it costs one load.
    const void* GetStreamPlan() const noexcept { return m_streamPlan.load(std::memory_order_acquire); }
    void SetStreamPlan(const void* plan) const noexcept
    {
        m_streamPlan.store(plan, std::memory_order_release);
    }

    template <class Description>
    static void Describe(Description& description)
    {
        description.template Base<Object>();
        description.ClassId(-22);
    }

protected:
    MetaClass() = default;

    void SetName(std::string name) { m_name = std::move(name); }
    void SetDisplayName(std::string name) { m_displayName = std::move(name); }
    void SetClassIdField(std::int32_t classId) { m_classId = classId; }
    void AddBase(const MetaClass* base, std::int64_t offset) { m_bases.push_back({base, offset}); }

    template <class T>
    friend class ClassDescription;

private:
    std::string m_name;
    std::string m_displayName;
    std::int32_t m_classId = 0;
    std::vector<std::unique_ptr<Property>> m_properties;
    std::map<std::string, std::int32_t> m_propertyIndex;
    std::vector<BaseClass> m_bases;
    mutable std::atomic<const void*> m_streamPlan{nullptr};
};

// The logger "nolva.net.object" of the object model.
const std::shared_ptr<logging::Logger>& GetObjectLogger();

} // namespace nolva::net::object
