// The engine side of networked objects for the benchmarks: a sync property over a value, a network
// object of one type, and a spawner whose copies hold one scheduled group of numbered properties. A
// property may note the time of every value it is given, for the benchmarks that time arrivals.
#pragma once

#include "client/ingame/object/NetworkObject.h"
#include "client/ingame/object/NetworkObjectSpawner.h"
#include "client/ingame/sync/ScheduledSyncGroup.h"
#include "client/ingame/sync/SyncProperty.h"
#include "net/object/SuperFastHash.h"
#include "net/util/Clock.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace nolva::bench
{

using Arrivals = std::vector<std::chrono::steady_clock::time_point>;

// Named "p<index>", keyed by the hash of its name as the plugin's properties are.
class Property final : public client::ingame::sync::SyncProperty
{
public:
    explicit Property(int index, Arrivals* arrivals = nullptr)
        : m_name("p" + std::to_string(index)), m_id(net::object::SuperFastHash(m_name)), m_arrivals(arrivals)
    {
    }
    std::int32_t GetId() const override { return m_id; }
    std::string GetName() const override { return m_name; }
    net::object::ObjectPtr GetValue() const override { return value; }
    void SetValue(net::object::ObjectPtr v) override
    {
        value = std::move(v);
        if (m_arrivals != nullptr)
        {
            m_arrivals->push_back(std::chrono::steady_clock::now());
        }
    }

    std::string m_name;
    std::int32_t m_id;
    net::object::ObjectPtr value;

private:
    Arrivals* m_arrivals;
};

class Object final : public client::ingame::object::NetworkObject
{
public:
    static constexpr std::int32_t kType = 1;

    std::int32_t GetObjectType() const override { return kType; }
    bool ShouldReceiveDestroyEvents() const override { return true; }
    std::int32_t GetInstantiableBy() const override { return 4; }
    std::int32_t GetConnectionClosedBehaviour() const override { return 1; }
    bool IsCullable() const override { return false; }
    bool IsMainReplica() const override { return false; }
    void OnInit() override {}
    void OnSyncBegin() override {}
    void OnOwnershipReceived() override {}
};

// An object of one scheduled group (on the clock given) over properties p0 to p<properties - 1>.
inline std::shared_ptr<Object> MakeObject(const net::util::Clock& clock, int properties,
                                          Arrivals* arrivals = nullptr)
{
    auto object = std::make_shared<Object>();
    auto group = std::make_shared<client::ingame::sync::ScheduledSyncGroup>(clock);
    for (int i = 0; i < properties; ++i)
    {
        group->AddProperty(std::make_shared<Property>(i, arrivals));
    }
    object->AddSyncGroup(group);
    return object;
}

struct Spawner final : client::ingame::object::NetworkObjectSpawner
{
    Spawner(net::util::Clock clock, int properties, Arrivals* arrivals = nullptr)
        : clock(std::move(clock)), properties(properties), arrivals(arrivals)
    {
    }
    std::shared_ptr<client::ingame::object::NetworkObject> CreateInstance() override
    {
        return MakeObject(clock, properties, arrivals);
    }
    std::shared_ptr<client::ingame::object::NetworkObject> CreateDeferredInstance() override
    {
        return CreateInstance();
    }
    void CompleteInstance(std::shared_ptr<client::ingame::object::NetworkObject> object) override
    {
        object->InitializeFromReplica();
    }

    net::util::Clock clock;
    int properties;
    Arrivals* arrivals;
};

} // namespace nolva::bench
