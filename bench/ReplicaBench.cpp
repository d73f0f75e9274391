// The replica service's speed, each beside a baseline in this binary.
//
// "sets": one owner sends replica sets (1 and 50 int32 keys) to a room of 1 or 7 observers through the
// in-process devserver on loopback TCP, one at a time, each round ending when every observer has its
// notification and the owner its answer; beside it the owner relays the same payload (a set notification
// object carrying the same map) to the same room through the same server. Client and server are pumped on
// one thread. Prints p50 per round and notifications per second, with the ratios (targets: p50 within
// 1.25x of the relay's, notifications per second at least 80 % of the relay's).
//
// "merge": a replica client decodes a ReplicaSetNotification of 1, 50 and 500 int32 keys and merges it into
// its stored replica, beside the floor (building and freeing the objects such a decode makes, reading
// nothing) and msgpack-c unpacking the same keys and values as plain data (target: within 1.5x of the
// floor). Each case runs five times; the table reads the medians.
#include "RunCounters.h"
#include "client/core/auth/ApplicationIdCredentials.h"
#include "client/core/auth/message/LoginMessage.h"
#include "client/core/auth/message/LoginResponse.h"
#include "client/core/message/SetResponse.h"
#include "client/match/room/model/CustomizableMatchRoom.h"
#include "client/replica/ReplicaClient.h"
#include "client/replica/message/ReplicaCreateMessage.h"
#include "client/replica/message/ReplicaCreateResponse.h"
#include "client/replica/message/ReplicaSetMessage.h"
#include "client/replica/message/ReplicaSetNotification.h"
#include "client/replica/model/Replica.h"
#include "client/room/message/RoomCreateMessage.h"
#include "client/room/message/RoomCreateResponse.h"
#include "client/room/message/RoomJoinMessage.h"
#include "client/room/message/RoomJoinResponse.h"
#include "client/room/message/RoomRelayMessage.h"
#include "client/room/message/RoomRelayNotification.h"
#include "client/room/message/RoomRelayResponse.h"
#include "devserver/DevServer.h"
#include "net/io/msgpack/MessagePackDecoder.h"
#include "net/io/msgpack/MessagePackEncoder.h"
#include "net/logging/LogManager.h"
#include "net/message/MessageChannelListener.h"
#include "net/message/ProcessorFactory.h"
#include "net/object/NumberImpl.h"
#include "net/serialization/Serialization.h"
#include "net/stream/MemoryStream.h"

#include <benchmark/benchmark.h>

#include <msgpack.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace nolva::bench
{
namespace
{

using Clock = std::chrono::steady_clock;
using net::object::MetaClassT;
using net::object::Object;
namespace replica_message = client::replica::message;
using client::replica::model::NumberedPropertyMap;
using client::replica::model::Replica;

// The server's accepted list and the members' logins both read this constant, so the two cannot
// drift apart.
const std::string kApplicationId = "replica-bench-application";
// Passes of client and server without the awaited messages before a round is given up.
constexpr int kMaxPasses = 200000;
// Each case runs this often; the ratio table reads the medians.
constexpr int kRepetitions = 5;

const net::object::MetaClass* ReplicaClass() { return MetaClassT<Replica>::GetInstance(); }
const net::object::MetaClass* RoomClass()
{
    return MetaClassT<client::match::room::model::CustomizableMatchRoom>::GetInstance();
}

// Makes one map entry and one Int32Number per key. Both the timed rounds and MergeFloor rely on
// this, so a change here shifts the figures of several benchmarks at once.
NumberedPropertyMap Values(int keys, int round)
{
    NumberedPropertyMap values;
    // Clear of the reserved keys 0 and 21 to 23.
    for (int key = 100; key < 100 + keys; ++key)
    {
        // The round is part of the value, so successive rounds carry different data under the same
        // keys: with two keys, round 3 gives 100 -> 3100 and 101 -> 3101. The product is plain int
        // arithmetic, so round must stay below about 2.1 million.
        values[key] = std::make_shared<net::object::Int32Number>(round * 1000 + key);
    }
    return values;
}

// Counts what one member's channel receives, by class, and keeps the last of each.
class Member : public net::message::MessageChannelListener
{
public:
    void OnConnect(const net::message::MessageChannelEvent&) override {}
    // No lock guards the two maps, because the conditions that read them run on the same thread
    // that pumps the channels.
    void OnMessage(const net::message::MessageChannelMessageEvent& event) override
    {
        // The class is read from the message itself, so a null one has to be passed over first.
        if (event.message != nullptr)
        {
            // Keyed by the class pointer the message reports, so Count<T> finds messages of
            // exactly T; one of a class derived from T is counted under its own class.
            ++counts[event.message->GetMetaClass()];
            last[event.message->GetMetaClass()] = event.message;
        }
    }
    void OnSend(const net::message::MessageChannelMessageEvent&) override {}
    void OnClose(const net::message::MessageChannelEvent&) override {}
    void OnError(const net::message::MessageChannelErrorEvent&) override {}
    void OnDetach() override {}

    // The count is a running total that nothing resets. A caller waiting for its third message
    // therefore waits for 3, not for one more.
    template <class T>
    std::size_t Count() const
    {
        const auto found = counts.find(MetaClassT<T>::GetInstance());
        return found != counts.end() ? found->second : 0;
    }
    // Null until a T has arrived. The callers dereference the result directly because they have
    // first pumped until Count<T>() was 1.
    template <class T>
    std::shared_ptr<T> Last() const
    {
        const auto found = last.find(MetaClassT<T>::GetInstance());
        return found != last.end() ? std::dynamic_pointer_cast<T>(found->second) : nullptr;
    }

    // Filled in after construction, since the member must exist before it can be passed as the
    // channel's listener.
    std::shared_ptr<net::message::MessageChannel> channel;
    std::map<const net::object::MetaClass*, std::size_t> counts;
    std::map<const net::object::MetaClass*, std::shared_ptr<Object>> last;
};

// A server and a room of one owner (first) and its observers, all logged in over TCP.
class Room
{
public:
    // Goes through connect, login, create and join, each stage waiting for the whole group before
    // the next begins. A stage that fails returns early instead of throwing, so the object still
    // exists, its destructor still runs, and the caller has to ask Ready() before using it.
    explicit Room(int observers)
    {
        devserver::DevServerConfig config;
        config.m_applicationIds = {kApplicationId};
        // The members below connect to the room's TCP port only, so the master, reliable UDP and
        // multi-port parts are switched off.
        config.m_master.m_enabled = false;
        config.m_roomReliableUdp.m_enabled = false;
        config.m_multiPortEnabled = false;
        m_server = devserver::DevServer::Create(config);
        if (!m_server->Start())
        {
            return;
        }
        // Runs to observers inclusive because index 0 is the owner: 7 observers make 8 members.
        for (int i = 0; i <= observers; ++i)
        {
            auto member = std::make_shared<Member>();
            net::message::MessageChannelConfig channelConfig;
            channelConfig.m_host = "127.0.0.1";
            // Asked of the server once it has started, as the config above sets no port.
            channelConfig.m_port = m_server->GetRoomTcpPort();
            member->channel = m_processor->CreateChannel(channelConfig, member);
            m_members.push_back(member);
        }
        if (!Pump(
                [&]
                {
                    return std::all_of(m_members.begin(), m_members.end(),
                                       [](const auto& m) { return m->channel->IsConnected(); });
                }))
        {
            return;
        }
        for (const auto& member : m_members)
        {
            auto login = std::make_shared<client::core::auth::message::LoginMessage>();
            login->m_credentials = client::core::auth::ApplicationIdCredentials::Create(
                kApplicationId, client::core::auth::ApplicationIdCredentials::kClientIdSize);
            login->SetRequestId(NextId());
            member->channel->Send(login, true);
        }
        // Waits for every login answer, so that neither the owner's create nor an observer's join
        // goes out ahead of its own login.
        if (!Pump(
                [&]
                {
                    return std::all_of(
                        m_members.begin(), m_members.end(),
                        [](const auto& m)
                        { return m->template Count<client::core::auth::message::LoginResponse>() == 1; });
                }))
        {
            return;
        }
        auto create = std::make_shared<client::room::message::RoomCreateMessage>(RoomClass());
        create->m_requestId = NextId();
        // Capacity counts the owner as well, so a room for 7 observers is created with 8 places.
        create->m_properties["capacity"] = std::make_shared<net::object::Int32Number>(observers + 1);
        Owner().channel->Send(create, true);
        if (!Pump([&] { return Owner().Count<client::room::message::RoomCreateResponse>() == 1; }))
        {
            return;
        }
        // Last() cannot be null here, as the pump has just seen one response. The model inside may
        // be missing or of another class; the cast turns both into null, and the check below
        // catches them together.
        const auto* room = dynamic_cast<const client::match::room::model::CustomizableMatchRoom*>(
            Owner().Last<client::room::message::RoomCreateResponse>()->m_model.get());
        if (room == nullptr)
        {
            return;
        }
        m_roomId = room->m_primaryKey;
        // Starts at 1 because the owner sends no join; its place comes with the create. The wait
        // below leaves it out for the same reason.
        for (std::size_t i = 1; i < m_members.size(); ++i)
        {
            auto join = std::make_shared<client::room::message::RoomJoinMessage>(RoomClass());
            join->m_requestId = NextId();
            join->m_primaryKey = m_roomId;
            m_members[i]->channel->Send(join, true);
        }
        if (!Pump(
                [&]
                {
                    return std::all_of(
                        m_members.begin() + 1, m_members.end(),
                        [](const auto& m)
                        { return m->template Count<client::room::message::RoomJoinResponse>() == 1; });
                }))
        {
            return;
        }
        // Set at this one place, so true means that every stage above got its answers.
        m_ready = true;
    }
    // Order matters: the channels close first and both sides are pumped so the closing can be
    // carried out, then the server stops and is pumped again. The passes are a fixed 20 each
    // rather than a wait on a condition, so teardown ends even if a side stays silent.
    ~Room()
    {
        for (const auto& member : m_members)
        {
            member->channel->Close();
        }
        for (int pass = 0; pass < 20; ++pass)
        {
            m_processor->Process();
            m_server->Process();
        }
        m_server->Stop();
        for (int pass = 0; pass < 20; ++pass)
        {
            m_server->Process();
            m_processor->Process();
        }
    }

    bool Ready() const { return m_ready; }
    // Needs at least one member, so it must not be called on a room whose server did not start.
    Member& Owner() { return *m_members.front(); }
    std::int64_t RoomId() const { return m_roomId; }
    // One counter serves all members, so no two requests in a room share an id; the first is 1.
    std::int32_t NextId() { return ++m_requestId; }
    // Unsigned: without members this would wrap around to a huge number, so it is meaningful only
    // once Ready() is true.
    std::size_t Observers() const { return m_members.size() - 1; }

    // Every observer has `count` messages of T and the owner `answers` answers of A.
    template <class T, class A>
    bool AllHave(std::size_t count, std::size_t answers) const
    {
        // Compares with "at least", since the counts are running totals. Notifications are looked
        // for in the observers alone; from the owner only the answer is required.
        if (m_members.front()->Count<A>() < answers)
        {
            return false;
        }
        for (std::size_t i = 1; i < m_members.size(); ++i)
        {
            if (m_members[i]->Count<T>() < count)
            {
                return false;
            }
        }
        return true;
    }

    // Calls `done` before every pass, so a condition that already holds costs no pass. It is
    // called very often and inside the timed part of a round, so it should be cheap and change
    // nothing.
    template <class F>
    bool Pump(F done)
    {
        for (int pass = 0; pass < kMaxPasses; ++pass)
        {
            if (done())
            {
                return true;
            }
            // The client goes first so that a request just sent can leave and be read by the
            // server within the same pass.
            m_processor->Process();
            m_server->Process();
        }
        // The last pass may have brought the awaited message, so the condition is asked once more
        // before giving up.
        return done();
    }

private:
    // Declared ahead of the processor and the members, and therefore destroyed after both of them.
    std::shared_ptr<devserver::DevServer> m_server;
    std::unique_ptr<net::message::MessageChannelProcessor> m_processor =
        net::message::MessageChannelProcessorFactory(net::message::kProtocolTcp);
    std::vector<std::shared_ptr<Member>> m_members;
    std::int64_t m_roomId = 0;
    std::int32_t m_requestId = 0;
    bool m_ready = false;
};

// One round per iteration: `make` builds the round's request (the round's number given), which the owner
// sends; the round ends when every observer has that many notifications N and the owner answers A.
template <class N, class A, class Make>
void Rounds(benchmark::State& state, Room& room, Make make)
{
    std::vector<double> rounds;
    // Serves both as the round's number and as the total every member must have reached. In the
    // third iteration the request is make(3), and the round ends once each observer holds 3 N and
    // the owner 3 A. This works only if the room has received no N or A before the loop.
    std::size_t done = 0;
    // This clock covers the whole loop, including the building of requests. The rate is therefore
    // slightly lower than the round times alone would give.
    const Clock::time_point start = Clock::now();
    for (auto _ : state)
    {
        const std::shared_ptr<Object> request = make(static_cast<int>(done) + 1);
        // Taken after the request is built, so a round's time begins with the send.
        const Clock::time_point sent = Clock::now();
        room.Owner().channel->Send(request, true);
        ++done;
        // SkipWithError does not leave the loop by itself, so the return is needed. It also keeps
        // figures of an incomplete run from being set.
        if (!room.Pump([&] { return room.AllHave<N, A>(done, done); }))
        {
            state.SkipWithError("a round did not end");
            return;
        }
        rounds.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
    }
    // Without this, an empty run would index an empty vector below.
    if (rounds.empty())
    {
        return;
    }
    // Read before the sort, so that sorting the samples does not count against the rate.
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::sort(rounds.begin(), rounds.end());
    // With an even number of rounds this is the upper of the two middle ones: of 4 sorted rounds,
    // the third.
    state.counters["p50_us"] = rounds[rounds.size() / 2];
    // Each round counts once per observer, the owner's answer not at all: 1000 rounds to 7
    // observers in 0.5 s give 14000 per second.
    state.counters["notes_per_s"] = static_cast<double>(rounds.size() * room.Observers()) / seconds;
}

void ReplicaSets(benchmark::State& state)
{
    const int keys = static_cast<int>(state.range(1));
    Room room(static_cast<int>(state.range(0)));
    if (!room.Ready())
    {
        state.SkipWithError("the room could not be set up");
        return;
    }
    // The replica is made before timing starts and holds the same keys as the later sets, with
    // round 0 values. Every timed set, numbered from 1, thus changes existing properties instead
    // of adding new ones.
    auto create = std::make_shared<replica_message::ReplicaCreateMessage>(ReplicaClass());
    create->m_requestId = room.NextId();
    create->m_roomId = room.RoomId();
    create->m_properties = Values(keys, 0);
    room.Owner().channel->Send(create, true);
    if (!room.Pump([&] { return room.Owner().Count<replica_message::ReplicaCreateResponse>() == 1; }))
    {
        state.SkipWithError("no replica");
        return;
    }
    // Null when the response carries no model or one of another class, which is how a refused
    // create shows up here.
    const auto made = std::dynamic_pointer_cast<Replica>(
        room.Owner().Last<replica_message::ReplicaCreateResponse>()->m_model);
    if (made == nullptr)
    {
        state.SkipWithError("the create was refused");
        return;
    }
    Rounds<replica_message::ReplicaSetNotification, client::core::message::SetResponse>(
        state, room,
        [&](int round)
        {
            auto set = std::make_shared<replica_message::ReplicaSetMessage>(ReplicaClass());
            set->m_requestId = room.NextId();
            // The key comes from the create's response, so the sets address the replica that the
            // server registered.
            set->m_primaryKey = made->m_primaryKey;
            set->m_properties = Values(keys, round);
            return set;
        });
}

void RoomRelays(benchmark::State& state)
{
    const int keys = static_cast<int>(state.range(1));
    Room room(static_cast<int>(state.range(0)));
    if (!room.Ready())
    {
        state.SkipWithError("the room could not be set up");
        return;
    }
    Rounds<client::room::message::RoomRelayNotification, client::room::message::RoomRelayResponse>(
        state, room,
        [&](int round)
        {
            // The payload is of the class observers receive in ReplicaSets and has the same number
            // of values, so the two cases differ in the path through the server and the relay's
            // wrapping. No replica exists in this room; the id only fills the field.
            auto payload = std::make_shared<replica_message::ReplicaSetNotification>(ReplicaClass());
            payload->m_replicaId = 1;
            payload->m_properties = Values(keys, round);
            auto relay = std::make_shared<client::room::message::RoomRelayMessage>();
            relay->m_requestId = room.NextId();
            relay->m_roomId = room.RoomId();
            relay->m_messageToRelay = payload;
            return relay;
        });
}

// ---- decode and merge

// Nanoseconds per iteration, as a counter the ratio table reads.
void CountNanoseconds(benchmark::State& state)
{
    // The rate flag divides by the elapsed time and the invert flag turns the result over:
    // 2,000,000 iterations in 1 s give 0.002, inverted 500 ns. Must be called after the loop, when
    // the iteration count is final.
    state.counters["ns"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1e-9,
                                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

std::vector<char> NotificationBytes(int keys)
{
    auto notification = std::make_shared<replica_message::ReplicaSetNotification>(ReplicaClass());
    // MergeOurs stores its replica under this same id; if the two differed, the notification would
    // not refer to that replica.
    notification->m_replicaId = 7;
    notification->m_properties = Values(keys, 1);
    net::stream::MemoryStream stream(64);
    net::io::msgpack::MessagePackEncoder encoder;
    encoder.SetStream(&stream);
    net::serialization::Serialize(encoder, notification->GetMetaClass(), notification.get());
    // Copied out because the stream ends with this function.
    return std::vector<char>(stream.Data(), stream.Data() + stream.Size());
}

// Decodes the notification's bytes once per iteration and hands each result to `use`: the merge, or nothing.
template <class Use>
void DecodeEach(benchmark::State& state, Use use)
{
    // Encoded once, outside the loop, so that only reading is timed.
    const std::vector<char> bytes = NotificationBytes(static_cast<int>(state.range(0)));
    net::stream::MemoryStream stream(bytes.size());
    stream.Write(bytes.data(), bytes.size());
    for (auto _ : state)
    {
        // The previous iteration left the read position behind the message, so each one rewinds to
        // decode the same bytes again.
        stream.SetReadPosition(0);
        // A new decoder per iteration carries no state over from the last one; its construction is
        // part of the measured time.
        net::io::msgpack::MessagePackDecoder decoder;
        decoder.SetStream(&stream);
        std::shared_ptr<Object> read;
        if (!net::serialization::DeserializeShared(decoder, MetaClassT<Object>::GetInstance(), read))
        {
            state.SkipWithError("decoding failed");
            // Leaves the loop at once, as `read` may not hold a notification for the cast below.
            break;
        }
        // The unchecked cast rests on the bytes coming from NotificationBytes, which writes
        // exactly this class.
        use(std::static_pointer_cast<replica_message::ReplicaSetNotification>(read));
    }
    CountNanoseconds(state);
}

void MergeOurs(benchmark::State& state)
{
    const auto client = client::replica::DefaultReplicaClient::Make();
    auto stored = std::make_shared<Replica>();
    stored->m_primaryKey = 7;
    // The stored replica already has every key the notification brings, so the merge replaces
    // values and the map does not grow. Key 100 starts at 100 and the first notification brings
    // 1100; later iterations bring 1100 again.
    stored->m_properties = Values(static_cast<int>(state.range(0)), 0);
    client->GetReplicaData()->Put(7, stored);
    DecodeEach(state,
               [&](std::shared_ptr<replica_message::ReplicaSetNotification> notification)
               {
                   client->OnReplicaSetNotification(nullptr, std::move(notification));
                   benchmark::DoNotOptimize(stored->m_properties.size());
               });
}

// The decode alone, for the share of the merge.
void DecodeOnly(benchmark::State& state)
{
    // Shares DecodeEach with MergeOurs, so the difference between the two times is the merge.
    DecodeEach(state, [](const std::shared_ptr<replica_message::ReplicaSetNotification>& notification)
               { benchmark::DoNotOptimize(notification.get()); });
}

void MergeFloor(benchmark::State& state)
{
    const int keys = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        auto notification = std::make_shared<replica_message::ReplicaSetNotification>(ReplicaClass());
        notification->m_replicaId = 7;
        // Values is called inside the loop on purpose: creating the map entries and numbers, and
        // freeing them when the iteration ends, is the very cost being measured.
        notification->m_properties = Values(keys, 1);
        benchmark::DoNotOptimize(notification.get());
    }
    CountNanoseconds(state);
}

void MergeBaseline(benchmark::State& state)
{
    const int keys = static_cast<int>(state.range(0));
    std::map<int, int> plain;
    for (int key = 1; key <= keys; ++key)
    {
        plain[key] = 1000 + key;
    }
    msgpack::sbuffer buffer;
    msgpack::pack(buffer, plain);
    for (auto _ : state)
    {
        // The handle owns the unpacked objects and is destroyed with each iteration, so freeing
        // them is timed here as it is in the other merge cases.
        msgpack::object_handle handle = msgpack::unpack(buffer.data(), buffer.size());
        benchmark::DoNotOptimize(handle.get());
    }
    CountNanoseconds(state);
}

// ---- the ratio table

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            // With repetitions, the median, reported after the runs it sums up: the last run alone would
            // be whichever the shared machine's load happened to favour.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (!run.error_occurred && (run.run_type == Run::RT_Iteration || median))
            {
                // Built from the function's name and arguments alone, without the suffixes the
                // library adds for settings such as repetitions or real time. That leaves names
                // like "ReplicaSets/7/50", which Finalize looks up. Single runs and their median
                // share one key.
                m_runs.Keep(run.run_name.function_name + "/" + run.run_name.args, run);
            }
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-26s %12s %12s %7s %14s %14s %7s\n", "sets (observers, keys)", "p50 replica",
                    "p50 relay", "ratio", "notes/s repl.", "notes/s relay", "share");
        // These lists and those of the merge table must match the arguments registered in main, or
        // a row would ask for a case that was not run.
        for (const int observers : {1, 7})
        {
            for (const int keys : {1, 50})
            {
                const std::string args = std::to_string(observers) + "/" + std::to_string(keys);
                const double p50 = m_runs.Get("ReplicaSets/" + args, "p50_us");
                const double p50Relay = m_runs.Get("RoomRelays/" + args, "p50_us");
                const double rate = m_runs.Get("ReplicaSets/" + args, "notes_per_s");
                const double rateRelay = m_runs.Get("RoomRelays/" + args, "notes_per_s");
                // A relay figure of zero gives 0 here and for the share rather than a division by
                // zero.
                const double ratio = p50Relay > 0 ? p50 / p50Relay : 0;
                const double share = rateRelay > 0 ? rate / rateRelay : 0;
                // Either target can set the mark: 120 us against 100 us is 1.20 and within bounds,
                // but 7000 against 10000 notifications is a share of 70 % and marks the row.
                std::printf("%-26s %10.1fus %10.1fus %7.2f %14.0f %14.0f %6.0f%%%s\n", args.c_str(), p50,
                            p50Relay, ratio, rate, rateRelay, share * 100,
                            ratio > 1.25 || share < 0.8 ? "  (off target: p50 1.25x, 80 %)" : "");
            }
        }
        std::printf("\n%-26s %12s %12s %12s %12s %7s\n", "merge (keys)", "ours ns", "decode ns", "floor ns",
                    "msgpack-c ns", "/floor");
        for (const int keys : {1, 50, 500})
        {
            const std::string args = std::to_string(keys);
            const double ours = Time("MergeOurs/" + args);
            const double floor = Time("MergeFloor/" + args);
            const double baseline = Time("MergeBaseline/" + args);
            const double decode = Time("DecodeOnly/" + args);
            // Only the floor decides the mark; the decode and msgpack-c columns are there for
            // comparison. 300 ns over a floor of 200 ns is exactly 1.50 and still passes.
            const double ratio = floor > 0 ? ours / floor : 0;
            std::printf("%-26s %12.0f %12.0f %12.0f %12.0f %7.2f%s\n", args.c_str(), ours, decode, floor,
                        baseline, ratio, ratio > 1.5 ? "  (over target 1.5)" : "");
        }
        std::fflush(stdout);
    }

private:
    double Time(const std::string& name) const { return m_runs.Get(name, "ns"); }

    RunCounters m_runs;
};

} // namespace
} // namespace nolva::bench

int main(int argc, char** argv)
{
    using namespace nolva::bench;
    // Set before anything runs, so that messages below warning level are not written during timed
    // rounds.
    nolva::net::logging::LogManager::GetInstance().SetLevel(nolva::net::logging::kWarn);
    for (auto* bench : {benchmark::RegisterBenchmark("ReplicaSets", ReplicaSets),
                        benchmark::RegisterBenchmark("RoomRelays", RoomRelays)})
    {
        // Gives four cases in the order observers, keys, which is how the functions read range(0)
        // and range(1). Wall time is used because a round includes waiting on sockets. The library
        // calls the function anew for each repetition and trial length, so each call sets up its
        // own server and room.
        bench->ArgsProduct({{1, 7}, {1, 50}})
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond)
            ->MinTime(0.5)
            ->Repetitions(kRepetitions);
    }
    for (auto* bench : {benchmark::RegisterBenchmark("MergeOurs", MergeOurs),
                        benchmark::RegisterBenchmark("DecodeOnly", DecodeOnly),
                        benchmark::RegisterBenchmark("MergeFloor", MergeFloor),
                        benchmark::RegisterBenchmark("MergeBaseline", MergeBaseline)})
    {
        bench->Arg(1)->Arg(50)->Arg(500)->Repetitions(kRepetitions);
    }
    // Takes the library's own flags out of the arguments, so it has to come before the run for
    // filters and the like to apply.
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
