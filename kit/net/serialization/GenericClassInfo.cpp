#include "net/serialization/GenericClassInfo.h"

#include "net/object/MetaClass.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string_view>

namespace nolva::net::serialization
{

namespace
{

constexpr std::string_view kParameterClasses = "m_parameterClasses";

std::mutex& CacheMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<const object::MetaClass*, GenericClassInfo>& Cache()
{
    static std::map<const object::MetaClass*, GenericClassInfo> cache;
    return cache;
}

// A per-thread copy of recent entries in front of the shared cache. Entries never change once made, so a
// copy stays right; it spares the mutex and the map walk that every object written or read pays several
// times over (its tag, its count, each own-property walk).
struct FrontEntry
{
    const object::MetaClass* metaClass = nullptr;
    GenericClassInfo info;
};

constexpr std::size_t kFrontSize = 64;

FrontEntry& FrontSlot(const object::MetaClass* metaClass)
{
    thread_local FrontEntry front[kFrontSize];
    // Metaclasses are static objects of a few hundred bytes: the bits above the alignment spread them.
    const auto key = reinterpret_cast<std::uintptr_t>(metaClass);
    return front[(key >> 4 ^ key >> 10) % kFrontSize];
}

} // namespace

GenericClassInfo GetParameterClassesProperty(const object::MetaClass* metaClass)
{
    // Keyed by metaclass rather than class id: a refused registration can leave two classes with one id.
    auto& cache = Cache();
    const auto cached = cache.find(metaClass);
    if (cached != cache.end())
    {
        return cached->second;
    }
    GenericClassInfo info;
    const auto& own = metaClass->GetProperties();
    info.ownPropertyCount = static_cast<std::int32_t>(own.size());
    for (const auto& property : own)
    {
        if (property->GetName() == kParameterClasses)
        {
            info.parameterClasses = property.get();
            info.ownPropertyCount -= 1;
            break;
        }
    }
    if (info.parameterClasses == nullptr)
    {
        for (const auto& base : metaClass->GetBases())
        {
            if (base.metaClass == nullptr)
            {
                continue;
            }
            const GenericClassInfo inherited = GetParameterClassesProperty(base.metaClass);
            if (inherited.parameterClasses != nullptr)
            {
                info.parameterClasses = inherited.parameterClasses;
                info.parameterClassesOffset = base.offset + inherited.parameterClassesOffset;
                break;
            }
        }
    }
    cache.emplace(metaClass, info);
    return info;
}

GenericClassInfo GetParameterClassesPropertyLocked(const object::MetaClass* metaClass)
{
    if (metaClass == nullptr)
    {
        return {};
    }
    FrontEntry& slot = FrontSlot(metaClass);
    if (slot.metaClass == metaClass)
    {
        return slot.info;
    }
    std::lock_guard<std::mutex> lock(CacheMutex());
    slot.info = GetParameterClassesProperty(metaClass);
    slot.metaClass = metaClass;
    return slot.info;
}

} // namespace nolva::net::serialization
