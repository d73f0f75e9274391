// Network-object fan-out through the devserver on loopback TCP, beside room relays of the same maps through
// the same server, in this one binary. A room holds an owner and 1 or 7 members, each a logged-in server
// connection with a match-room client, a replica client and a network object manager; the owner has 100
// objects of ten properties, of which every member holds a copy. Each tick, 10 of the objects (10 %) have
// one property changed and the owner runs SyncOwnedObjects; the baseline sends the same ten maps, each as
// the ReplicaSetMessage the manager would build, with SendRoomRelay, and each member applies them to its
// copies' groups as the manager does. The next tick goes when every member's groups have this one's values
// and the owner has its answers: the owner's replica takes a set's values at its answer, and until then
// each tick sends them again. Client and server are pumped on one thread. Prints values/s reaching
// the groups, the p50/p99 latency from the tick to a member's group, the owner's time per tick to collect
// and send (or send), and the ratios (targets: p50 within 1.25x, throughput at least 80 % of the relays').
#include "NetworkObjectDoubles.h"
#include "Pump.h"
#include "RunCounters.h"
#include "client/core/auth/ApplicationIdCredentials.h"
#include "client/core/auth/AuthClient.h"
#include "client/core/auth/message/LoginMessage.h"
#include "client/core/auth/message/LoginResponse.h"
#include "client/core/message/CreateResponse.h"
#include "client/ingame/network/RegisterIngameClasses.h"
#include "client/ingame/network/ServerConnection.h"
#include "client/ingame/network/ServerConnector.h"
#include "client/ingame/object/NetworkObjectManager.h"
#include "client/match/CustomizableMatchRoomClient.h"
#include "client/replica/ReplicaClient.h"
#include "client/replica/message/ReplicaSetMessage.h"
#include "client/replica/model/Replica.h"
#include "client/room/message/RoomJoinResponse.h"
#include "client/room/message/RoomRelayNotification.h"
#include "devserver/DevServer.h"
#include "net/logging/LogManager.h"
#include "net/message/ProcessorFactory.h"
#include "net/object/NumberImpl.h"
#include "net/object/WrapperObjectImpl.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace nolva::bench
{
namespace
{

using Clock = std::chrono::steady_clock;
using namespace nolva::client;

constexpr int kObjects = 100;
constexpr int kProperties = 10;
constexpr int kChangedPerTick = kObjects / 10;
constexpr int kRepetitions = 5;
constexpr std::size_t kValuesPerRun = 42'000;
constexpr auto kGiveUp = std::chrono::seconds(30);
constexpr std::int64_t kMembers[] = {1, 7};
const std::string kApplicationId = "fan-out-bench-application";

// One member: its connection as the in-game client makes it, with the clients and the manager on it.
struct Member
{
    std::shared_ptr<ingame::network::ServerConnection> connection =
        std::make_shared<ingame::network::ServerConnection>();
    std::shared_ptr<match::CustomizableMatchRoomClient> rooms =
        std::make_shared<match::CustomizableMatchRoomClient>();
    std::shared_ptr<replica::DefaultReplicaClient> replicas = replica::DefaultReplicaClient::Make();
    std::shared_ptr<ingame::object::NetworkObjectManager> manager;
    Arrivals arrivals;
    bool answered = false;
};

enum class Mode
{
    kNetworkObjects,
    kRelay,
};

class Room
{
public:
    bool Open(std::size_t members)
    {
        devserver::DevServerConfig config;
        config.m_master.m_enabled = false;
        config.m_roomReliableUdp.m_enabled = false;
        config.m_multiPortEnabled = false;
        config.m_applicationIds = {kApplicationId};
        m_server = devserver::DevServer::Create(config);
        if (!m_server->Start())
        {
            return false;
        }
        m_members.resize(members + 1);
        // No login context: each logs in below, with the clients wired to its answer.
        for (Member& member : m_members)
        {
            m_clients.Connect(member.connection, "127.0.0.1", m_server->GetRoomTcpPort(),
                              net::message::kProtocolTcp, nullptr, nullptr, nullptr);
            m_clients.Track(member.connection);
        }
        if (!PumpUntil([&] { return AllConnected(); }) || !LogIn() || !Gather())
        {
            return false;
        }
        const net::util::Clock groups{[this] { return m_groupNow; }, {}};
        for (Member& member : m_members)
        {
            member.manager =
                std::make_shared<ingame::object::NetworkObjectManager>(member.rooms, member.replicas, false);
            member.manager->RegisterSpawner(Object::kType,
                                            std::make_shared<Spawner>(groups, kProperties, &member.arrivals));
        }
        for (int i = 0; i < kObjects; ++i)
        {
            auto object = MakeObject(groups, kProperties);
            for (const auto& property : object->GetSyncGroups()[0]->GetProperties())
            {
                static_cast<Property&>(*property).value = net::object::ToObject(0);
            }
            m_owned.push_back(object);
            Owner().manager->CreateNetworkObject(object);
        }
        if (!PumpUntil([&] { return EveryMemberHolds(kObjects); }))
        {
            return false;
        }
        // From here on a value's arrival is a tick's.
        for (Member& member : m_members)
        {
            member.arrivals.clear();
            member.rooms->AddRoomRelayNotificationHandler(
                [manager = std::weak_ptr(member.manager)](
                    core::NotificationEventArgs<std::shared_ptr<room::message::RoomRelayNotification>> event)
                { ApplyRelayed(manager.lock(), *event.message); });
        }
        return true;
    }

    void Close()
    {
        for (Member& member : m_members)
        {
            member.connection->Close();
        }
        m_server->Stop();
        PumpFor(50);
    }

    Member& Owner() { return m_members[0]; }

    // The tick's changed values on the owner's objects, and the maps of them for the relays.
    void ChangeValues(int tick, std::vector<std::pair<std::int64_t, ingame::sync::PropertyMap>>& maps)
    {
        maps.clear();
        m_groupNow += 1'000'000'000;
        for (int k = 0; k < kChangedPerTick; ++k)
        {
            const auto& object = m_owned[static_cast<std::size_t>((tick * kChangedPerTick + k) % kObjects)];
            auto& property = static_cast<Property&>(
                *object->GetSyncGroups()[0]->GetProperties()[static_cast<std::size_t>(tick % kProperties)]);
            property.value = net::object::ToObject(tick + 1);
            maps.push_back({object->GetInstanceId(), {{property.GetId(), property.value}}});
        }
        // The manager sends in ascending id; so do the relays, so that arrivals pair with sends alike.
        std::sort(maps.begin(), maps.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    }

    void SendRelays(const std::vector<std::pair<std::int64_t, ingame::sync::PropertyMap>>& maps)
    {
        for (const auto& [id, map] : maps)
        {
            auto message = std::make_shared<replica::message::ReplicaSetMessage>(
                net::object::MetaClassT<replica::model::Replica>::GetInstance());
            message->m_primaryKey = id;
            message->m_properties = map;
            Owner().rooms->SendRoomRelay(true, std::move(message), nullptr, nullptr, {});
        }
    }

    // Every member but the owner has `count` values in its groups.
    bool Received(std::size_t count) const
    {
        return std::all_of(m_members.begin() + 1, m_members.end(),
                           [&](const Member& member) { return member.arrivals.size() >= count; });
    }

    bool OwnerAnswered() { return Owner().connection->GetRequestDispatcher()->GetPendingCount() == 0; }

    template <class Done>
    bool PumpUntil(Done done)
    {
        return bench::PumpUntil([this] { Pass(); }, done, kGiveUp);
    }
    void PumpFor(int passes)
    {
        bench::PumpFor([this] { Pass(); }, passes);
    }

    std::vector<Member> m_members;

private:
    // As the manager applies a set notification.
    static void ApplyRelayed(const std::shared_ptr<ingame::object::NetworkObjectManager>& manager,
                             const room::message::RoomRelayNotification& notification)
    {
        const auto* set =
            dynamic_cast<const replica::message::ReplicaSetMessage*>(notification.m_messageToRelay.get());
        if (manager == nullptr || set == nullptr)
        {
            return;
        }
        if (const auto object = manager->FindByInstanceId(set->m_primaryKey))
        {
            object->ApplyProperties(set->m_properties, false);
        }
    }

    // The client's poll, then the server's.
    void Pass()
    {
        m_clients.Poll();
        m_server->Process();
    }

    bool AllConnected() const
    {
        return std::all_of(m_members.begin(), m_members.end(),
                           [](const Member& member) { return member.connection->IsConnected(); });
    }

    bool LogIn()
    {
        for (Member& member : m_members)
        {
            auto login = std::make_shared<core::auth::message::LoginMessage>();
            login->m_credentials = core::auth::ApplicationIdCredentials::Create(
                kApplicationId, core::auth::ApplicationIdCredentials::kClientIdSize);
            member.answered = false;
            member.connection->GetAuthClient()->Login(
                std::move(login), [&member](auto) { member.answered = true; }, nullptr, {});
            const auto& channel = member.connection->GetChannel();
            const auto& requests = member.connection->GetRequestDispatcher();
            const auto& messages = member.connection->GetParameterMessageDispatcher();
            member.rooms->Initialize(channel, requests);
            member.rooms->SetNotificationDispatcher(messages);
            member.replicas->Initialize(channel, requests);
            member.replicas->SetNotificationDispatcher(messages);
            member.replicas->SetRoomClient(member.rooms);
        }
        return PumpUntil([&] { return AllAnswered(); });
    }

    // The owner creates the room, the others join it.
    bool Gather()
    {
        const core::util::PropertyMap roomProperties{
            {"capacity", net::object::ToObject(static_cast<std::int32_t>(m_members.size()))}};
        Owner().answered = false;
        Owner().rooms->CreateRoom(roomProperties, "owner", [this](auto) { Owner().answered = true; }, nullptr,
                                  {});
        if (!PumpUntil([&] { return Owner().answered; }) ||
            Owner().rooms->GetRoomData()->GetRoom() == nullptr)
        {
            return false;
        }
        const std::int64_t roomId = Owner().rooms->GetRoomData()->GetRoom()->GetPrimaryKey();
        for (std::size_t i = 1; i < m_members.size(); ++i)
        {
            Member& member = m_members[i];
            member.answered = false;
            member.rooms->JoinRoom(roomId, "member" + std::to_string(i),
                                   [&member](auto) { member.answered = true; }, nullptr, {});
        }
        return PumpUntil([&] { return AllAnswered(); });
    }

    bool AllAnswered() const
    {
        return std::all_of(m_members.begin(), m_members.end(),
                           [](const Member& member) { return member.answered; });
    }

    bool EveryMemberHolds(std::size_t objects) const
    {
        return std::all_of(m_members.begin() + 1, m_members.end(),
                           [&](const Member& member)
                           { return member.manager->GetNetworkObjects().size() >= objects; });
    }

    std::shared_ptr<devserver::DevServer> m_server;
    ingame::network::ServerConnector m_clients;
    std::vector<std::shared_ptr<Object>> m_owned;
    std::int64_t m_groupNow = 1'000'000'000;
};

void FanOut(benchmark::State& state, Mode mode, std::int64_t members)
{
    const auto receivers = static_cast<std::size_t>(members);
    const int ticks = static_cast<int>(kValuesPerRun / kChangedPerTick / receivers);
    for (auto _ : state)
    {
        Room room;
        if (!room.Open(receivers))
        {
            state.SkipWithError("the room did not open");
            return;
        }
        std::vector<std::pair<std::int64_t, ingame::sync::PropertyMap>> maps;
        std::vector<Clock::time_point> tickStarts;
        tickStarts.reserve(static_cast<std::size_t>(ticks));
        const Clock::time_point start = Clock::now();
        Clock::duration sending{};
        bool ok = true;
        for (int tick = 0; tick < ticks && ok; ++tick)
        {
            room.ChangeValues(tick, maps);
            tickStarts.push_back(Clock::now());
            if (mode == Mode::kNetworkObjects)
            {
                room.Owner().manager->SyncOwnedObjects();
            }
            else
            {
                room.SendRelays(maps);
            }
            sending += Clock::now() - tickStarts.back();
            const std::size_t values = static_cast<std::size_t>(tick + 1) * kChangedPerTick;
            ok = room.PumpUntil([&] { return room.Received(values) && room.OwnerAnswered(); });
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (!ok)
        {
            room.Close();
            state.SkipWithError("values went missing");
            return;
        }
        std::vector<double> latencies;
        latencies.reserve(static_cast<std::size_t>(ticks) * kChangedPerTick * receivers);
        for (std::size_t m = 1; m < room.m_members.size(); ++m)
        {
            const Arrivals& arrivals = room.m_members[m].arrivals;
            for (std::size_t k = 0; k < arrivals.size(); ++k)
            {
                latencies.push_back(
                    std::chrono::duration<double, std::micro>(arrivals[k] - tickStarts[k / kChangedPerTick])
                        .count());
            }
        }
        std::sort(latencies.begin(), latencies.end());
        state.counters["values_per_second"] = static_cast<double>(latencies.size()) / seconds;
        state.counters["p50_us"] = latencies[latencies.size() / 2];
        state.counters["p99_us"] = latencies[latencies.size() * 99 / 100];
        // The owner's share of a tick: collecting and sending, or sending the prepared maps.
        state.counters["send_us_per_tick"] =
            std::chrono::duration<double, std::micro>(sending).count() / static_cast<double>(ticks);
        room.Close();
    }
}

std::string CaseName(const char* mode, std::int64_t members)
{
    return std::string("fanout/") + mode + "/" + std::to_string(members);
}

class RatioReporter : public MedianReporter
{
public:
    void Finalize() override
    {
        MedianReporter::Finalize();
        std::printf("\n%-16s %11s %11s %6s %9s %9s %9s %9s %6s %9s %9s %s\n", "case (medians)", "objects v/s",
                    "relay v/s", "ratio", "obj p50", "obj p99", "relay p50", "relay p99", "p50 x", "obj send",
                    "rly send", "targets");
        for (const std::int64_t members : kMembers)
        {
            const std::string objects = CaseName("objects", members);
            const std::string relay = CaseName("relay", members);
            const double ours = m_counters.Get(objects, "values_per_second");
            const double base = m_counters.Get(relay, "values_per_second");
            const double throughput = base > 0 ? ours / base : 0;
            const double oursP50 = m_counters.Get(objects, "p50_us");
            const double baseP50 = m_counters.Get(relay, "p50_us");
            const double latency = baseP50 > 0 ? oursP50 / baseP50 : 0;
            std::printf(
                "to %lld member%-5s %11.0f %11.0f %6.2f %7.0fus %7.0fus %7.0fus %7.0fus %6.2f %7.0fus "
                "%7.0fus >= 0.80, <= 1.25%s%s\n",
                static_cast<long long>(members), members == 1 ? "" : "s", ours, base, throughput, oursP50,
                m_counters.Get(objects, "p99_us"), baseP50, m_counters.Get(relay, "p99_us"), latency,
                m_counters.Get(objects, "send_us_per_tick"), m_counters.Get(relay, "send_us_per_tick"),
                throughput < 0.8 ? "  (throughput missed)" : "", latency > 1.25 ? "  (p50 missed)" : "");
        }
        std::fflush(stdout);
    }
};

} // namespace
} // namespace nolva::bench

int main(int argc, char** argv)
{
    using namespace nolva::bench;
    nolva::net::logging::LogManager::GetInstance().SetLevel(nolva::net::logging::kWarn);
    nolva::client::ingame::network::RegisterIngameClasses();
    for (const std::int64_t members : kMembers)
    {
        for (const auto& [name, mode] :
             {std::pair{"relay", Mode::kRelay}, std::pair{"objects", Mode::kNetworkObjects}})
        {
            WholeRuns(benchmark::RegisterBenchmark(CaseName(name, members).c_str(),
                                                   [mode, members](benchmark::State& state)
                                                   { FanOut(state, mode, members); }),
                      kRepetitions);
        }
    }
    RatioReporter reporter;
    return RunRegistered(argc, argv, reporter);
}
