#include "net/serialization/GenericClassInfo.h"

#include "net/object/MetaClass.h"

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
    std::lock_guard<std::mutex> lock(CacheMutex());
    return GetParameterClassesProperty(metaClass);
}

} // namespace nolva::net::serialization
