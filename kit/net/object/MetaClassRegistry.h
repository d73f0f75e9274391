// The process-wide maps from wire name and class id to metaclass. Entries are never removed except
// when a registered metaclass moves to a new id.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>

namespace nolva::net::object
{

class MetaClass;

class MetaClassRegistry
{
public:
    static MetaClassRegistry& GetInstance();

    bool Register(MetaClass* metaClass, std::int32_t classId);
    const MetaClass* FindByClassId(std::int32_t classId) const;

    // Changes whenever an id is given or moves: a lookup remembered elsewhere is then stale.
    static std::uint64_t Generation() noexcept { return s_generation.load(std::memory_order_acquire); }

private:
    MetaClassRegistry() = default;

    std::map<std::string, MetaClass*> m_byName;
    std::map<std::int32_t, MetaClass*> m_byClassId;
    static inline std::atomic<std::uint64_t> s_generation{1};
};

} // namespace nolva::net::object
