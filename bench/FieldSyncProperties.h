// The plain side of the sync property benchmarks: kit sync properties over the plain C++ fields of an actor
// with the eight variables the plugin's benchmarks reflect, keyed by the hash of their names.
#pragma once

#include "Replication/UESyncValueKinds.h"
#include "client/ingame/sync/SyncGroup.h"
#include "client/ingame/sync/SyncProperty.h"
#include "net/object/SuperFastHash.h"

#include <cstdint>
#include <memory>
#include <string>

namespace nolva::bench
{

template <class T>
class FieldProperty final : public client::ingame::sync::SyncProperty
{
public:
    FieldProperty(T* field, std::string name)
        : m_field(field), m_name(std::move(name)), m_id(net::object::SuperFastHash(m_name))
    {
    }
    std::int32_t GetId() const override { return m_id; }
    std::string GetName() const override { return m_name; }
    std::shared_ptr<net::object::Object> GetValue() const override
    {
        return net::object::MakeSyncValue<T>(*m_field);
    }
    void SetValue(std::shared_ptr<net::object::Object> value) override
    {
        net::object::TryGetValue(value, *m_field);
    }

private:
    T* m_field;
    std::string m_name;
    std::int32_t m_id;
};

struct PlainActor
{
    int Health = 100;
    int Ammo = 30;
    float Speed = 600;
    float Stamina = 1;
    double Score = 0;
    bool bAlive = true;
    char Team = 2;
    long long Coins = 0;
};

// The eight fields as "<prefix><field>".
inline void AddFieldProperties(client::ingame::sync::SyncGroup& group, PlainActor& f,
                               const std::string& prefix)
{
    group.AddProperty(std::make_shared<FieldProperty<int>>(&f.Health, prefix + "Health"));
    group.AddProperty(std::make_shared<FieldProperty<int>>(&f.Ammo, prefix + "Ammo"));
    group.AddProperty(std::make_shared<FieldProperty<float>>(&f.Speed, prefix + "Speed"));
    group.AddProperty(std::make_shared<FieldProperty<float>>(&f.Stamina, prefix + "Stamina"));
    group.AddProperty(std::make_shared<FieldProperty<double>>(&f.Score, prefix + "Score"));
    group.AddProperty(std::make_shared<FieldProperty<bool>>(&f.bAlive, prefix + "bAlive"));
    group.AddProperty(std::make_shared<FieldProperty<char>>(&f.Team, prefix + "Team"));
    group.AddProperty(std::make_shared<FieldProperty<long long>>(&f.Coins, prefix + "Coins"));
}

} // namespace nolva::bench
