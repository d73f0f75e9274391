/*
 * Answers questions about classes at run time and keeps the registry that finds them. A metaclass
 * collects bases and properties while its class is described, sorts the properties, then registers
 * under its name and id. The registry stores plain pointers and owns none of them. Lookups by id
 * go through a per-thread table, which a generation counter invalidates whenever an id is
 * registered.
 */
#include "net/object/MetaClass.h"

#include "net/logging/LogManager.h"
#include "net/object/MetaClassRegistry.h"
#include "net/object/MetaClassT.h"

#include <algorithm>

namespace nolva::net::object
{

const std::shared_ptr<logging::Logger>& GetObjectLogger()
{
    static const std::shared_ptr<logging::Logger> logger =
        logging::LogManager::GetInstance().GetLogger("nolva.net.object");
    return logger;
}

const MetaClass* Object::GetMetaClass() const { return MetaClassT<Object>::GetInstance(); }

std::int32_t Object::Compare(const Object& other) const
{
    // Class address decides first and object address second, so the order is not one of contents
    // and can differ between runs.
    const std::int32_t byClass = CompareAddresses(GetMetaClass(), other.GetMetaClass());
    return byClass != 0 ? byClass : CompareAddresses(this, &other);
}

bool Object::IsInstanceOf(const MetaClass* metaClass) const
{
    const MetaClass* own = GetMetaClass();
    return own != nullptr && own->IsSubclassOf(metaClass);
}

const MetaClass* MetaClass::GetMetaClass() const { return MetaClassT<MetaClass>::GetInstance(); }

// The cast from void* relies on Object lying at offset 0 of the instance. A null from
// CreateInstance gives a null pointer here.
std::shared_ptr<Object> MetaClass::CreateShared() const
{
    // Instances of described object classes come from MetaClassT's own override; this serves any other
    // metaclass of an object class.
    return std::shared_ptr<Object>(static_cast<Object*>(CreateInstance()));
}

bool MetaClass::IsSubclassOf(const MetaClass* other) const
{
    // A class counts as a subclass of itself; a null argument matches nothing and ends in false.
    if (other == this)
    {
        return true;
    }
    for (const BaseClass& base : m_bases)
    {
        // The recursion reaches bases at every depth, whereas FindProperty stops at the direct
        // ones.
        if (base.metaClass != nullptr && base.metaClass->IsSubclassOf(other))
        {
            return true;
        }
    }
    return false;
}

const Property* MetaClass::FindOwnProperty(const std::string& name) const
{
    const auto it = m_propertyIndex.find(name);
    return it == m_propertyIndex.end() ? nullptr : m_properties[static_cast<std::size_t>(it->second)].get();
}

const Property* MetaClass::FindProperty(const std::string& name) const
{
    if (const Property* own = FindOwnProperty(name))
    {
        return own;
    }
    for (const BaseClass& base : m_bases)
    {
        if (base.metaClass == nullptr)
        {
            continue;
        }
        if (const Property* inherited = base.metaClass->FindOwnProperty(name))
        {
            return inherited;
        }
    }
    return nullptr;
}

void MetaClass::AddProperty(std::string name, const MetaClass* valueMetaClass,
                            std::shared_ptr<PropertyAccessor> accessor)
{
    // The name is copied here because the index entry below moves it away.
    m_properties.push_back(std::make_unique<Property>(name, valueMetaClass, std::move(accessor)));
    m_propertyIndex.emplace(std::move(name), static_cast<std::int32_t>(m_properties.size() - 1));
}

void MetaClass::SortProperties()
{
    // std::string compares through char_traits<char>, which orders bytes as unsigned and puts a prefix first.
    std::sort(m_properties.begin(), m_properties.end(),
              [](const std::unique_ptr<Property>& a, const std::unique_ptr<Property>& b)
              { return a->GetName() < b->GetName(); });
    // Sorting moved the properties, so the stored positions are rewritten: "port" added at 0 and
    // "host" at 1 become "host" 0 and "port" 1.
    for (std::size_t i = 0; i < m_properties.size(); ++i)
    {
        m_propertyIndex[m_properties[i]->GetName()] = static_cast<std::int32_t>(i);
    }
}

void MetaClass::SetClassId(std::int32_t classId)
{
    // A name set earlier, such as a wire name, is kept.
    if (m_name.empty())
    {
        m_name = std::to_string(classId);
    }
    m_classId = classId;
}

bool MetaClass::Register(MetaClass* metaClass, std::int32_t classId)
{
    return MetaClassRegistry::GetInstance().Register(metaClass, classId);
}

const MetaClass* MetaClass::FindByClassId(std::int32_t classId)
{
    return MetaClassRegistry::GetInstance().FindByClassId(classId);
}

MetaClassRegistry& MetaClassRegistry::GetInstance()
{
    static MetaClassRegistry registry;
    return registry;
}

bool MetaClassRegistry::Register(MetaClass* metaClass, std::int32_t classId)
{
    const auto& logger = GetObjectLogger();
    NOLVA_LOG_DEBUG(logger,
                    "MetaClass::Register MetaClass name=" << metaClass->GetName() << " classId=" << classId);
    // The first holder keeps an id. Even the same metaclass is refused when it registers again
    // under its present id.
    if (classId != 0 && m_byClassId.count(classId) != 0)
    {
        NOLVA_LOG_WARN(logger, "MetaClass::Register Duplicate MetaClass classId " << metaClass->GetName()
                                                                                  << " " << classId);
        return false;
    }
    // Both refusals come before the first change to either map, so a refused call leaves the
    // registry as it was.
    const auto named = m_byName.find(metaClass->GetName());
    if (named != m_byName.end() && named->second != metaClass)
    {
        NOLVA_LOG_WARN(logger, "MetaClass::Register Duplicate MetaClass classId " << metaClass->GetName()
                                                                                  << " " << classId);
        return false;
    }
    if (named == m_byName.end())
    {
        m_byName.emplace(metaClass->GetName(), metaClass);
    }
    // With id 0 only the name is recorded, and the generation stays the same.
    if (classId == 0)
    {
        return true;
    }
    const std::int32_t previous = metaClass->GetClassId();
    if (previous != 0)
    {
        const auto old = m_byClassId.find(previous);
        // The old entry may belong to another class: a metaclass refused id 5 still carries 5 in
        // its field, and moving it to 9 must not erase the real holder of 5.
        if (old != m_byClassId.end() && old->second == metaClass)
        {
            m_byClassId.erase(old);
        }
    }
    m_byClassId.emplace(classId, metaClass);
    metaClass->SetClassId(classId);
    // Raised after the map has changed, so that slots filled under the earlier generation no
    // longer match.
    s_generation.fetch_add(1, std::memory_order_acq_rel);
    return true;
}

const MetaClass* MetaClassRegistry::FindByClassId(std::int32_t classId) const
{
    // Every object read from the wire looks up its class: recent hits stay in a small table per thread.
    struct Entry
    {
        // The counter starts at 1, so an unused slot cannot pass for a hit, even for id 0.
        std::uint64_t generation = 0;
        std::int32_t classId = 0;
        MetaClass* metaClass = nullptr;
    };
    constexpr std::size_t kEntries = 64;
    thread_local Entry recent[kEntries];
    const auto key = static_cast<std::uint32_t>(classId);
    // Folding in higher bits spreads ids that share their low six: 64 goes to slot 1, not 0. Ids
    // that still collide overwrite each other, and the id check below tells them apart.
    Entry& entry = recent[(key ^ key >> 6 ^ key >> 17) % kEntries];
    const std::uint64_t generation = Generation();
    if (entry.generation == generation && entry.classId == classId)
    {
        return entry.metaClass;
    }
    const auto it = m_byClassId.find(classId);
    if (it == m_byClassId.end())
    {
        // A miss is not remembered, so an unknown id searches the map on each call.
        return nullptr;
    }
    entry = {generation, classId, it->second};
    return it->second;
}

} // namespace nolva::net::object
