// Relay fan-out through the devserver on loopback TCP, beside the devserver raw-sending the same
// notification bytes to the same connections, in this one binary. A room holds a sender and 2, 8 or 32
// receivers; the sender relays payloads of 64 B and 1 KiB in windows of kWindow relays, each answered to
// it and forwarded to every receiver, which takes the notification bodies raw and counts them. The
// baseline writes the notification once per relay and hands it to each receiver's connection. Client and
// server are pumped on one thread. Prints notifications/s, the p50/p99 latency from the relay's send to a
// receiver's arrival (from the server's send, for the baseline), and the ratio (relay / baseline).
#include "Pump.h"
#include "RunCounters.h"
#include "SilentListener.h"
#include "client/core/UserUID.h"
#include "client/match/room/message/MatchRoomJoinMessage.h"
#include "client/match/room/model/CustomizableMatchRoom.h"
#include "client/room/message/RoomCreateMessage.h"
#include "client/room/message/RoomCreateResponse.h"
#include "client/room/message/RoomRelayMessage.h"
#include "devserver/DevServer.h"
#include "devserver/wire/RelayWire.h"
#include "net/logging/LogManager.h"
#include "net/message/MessageChannel.h"
#include "net/message/MessageChannelListener.h"
#include "net/message/ProcessorFactory.h"
#include "net/object/WrapperObjectImpl.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace nolva::bench
{
namespace
{

using Clock = std::chrono::steady_clock;
namespace room_message = client::room::message;

// Passed to WholeRuns for each case, so a table row is the median over these runs.
constexpr int kRepetitions = 3;
// Bounds what is in flight at once: with 32 receivers a full window is 64 * 32 = 2048
// notifications.
constexpr int kWindow = 64;
// Divides evenly by the receiver counts below (48 000, 12 000 and 3 000 relays), so the cases
// deliver the same total and their rates compare. A count that does not divide it would round the
// relays down.
constexpr std::size_t kNotificationsPerRun = 96'000;
// Limit of a single wait, not of a run: each window gets the full time again.
constexpr auto kGiveUp = std::chrono::seconds(30);
constexpr std::int64_t kPayloadSizes[] = {64, 1024};
constexpr std::int64_t kReceivers[] = {2, 8, 32};

// A string object whose encoding is exactly `bytes` long (at least 8).
std::shared_ptr<net::object::Object> PayloadOf(std::size_t bytes)
{
    // Header 6, then a str8 header of 2 (a fixstr of 1 below 32 characters).
    const std::size_t text = bytes - 6 - (bytes - 7 < 32 ? 1 : 2);
    // For 64 bytes the text is 64 - 6 - 2 = 56 characters, for 1024 it is 1016; the smallest size,
    // 8, leaves 1.
    return std::make_shared<net::object::StringObject>(std::string(text, 'p'));
}

// Encodes ahead of the timed loop, so that the loop sends ready bytes and measures no client-side
// encoding.
std::vector<char> Encoded(const std::shared_ptr<net::object::Object>& object)
{
    std::vector<char> bytes;
    devserver::EncodePayload(object.get(), bytes);
    return bytes;
}

// A server, a sender and the receivers in one room, every body a receiver gets counted with its arrival.
class Room
{
public:
    // Builds the room in dependent steps: connect, match each channel to its server connection,
    // give it a user, create, join, drain, then hook the arrivals. Returns false when the server
    // does not start, a wait times out, a connection has no match or the room is not created.
    bool Open(std::size_t receivers)
    {
        devserver::DevServerConfig config;
        config.m_master.m_enabled = false;
        config.m_roomReliableUdp.m_enabled = false;
        config.m_multiPortEnabled = false;
        m_server = devserver::DevServer::Create(config);
        if (!m_server->Start())
        {
            return false;
        }
        net::message::MessageChannelConfig channelConfig;
        channelConfig.m_host = "127.0.0.1";
        channelConfig.m_port = m_server->GetRoomTcpPort();
        // One channel more than receivers: index 0 is the sender, 1..n the receivers. m_channels,
        // m_connections and m_arrivals share this index.
        for (std::size_t i = 0; i <= receivers; ++i)
        {
            m_channels.push_back(m_clients->CreateChannel(channelConfig, std::make_shared<SilentListener>()));
        }
        // Both ends are checked because a client can see itself connected before the server has
        // listed the connection, and the matching below needs the complete list.
        if (!PumpUntil([&] { return m_server->GetConnectionCount() == m_channels.size() && AllConnected(); }))
        {
            return false;
        }
        // The server's connection of each channel, by the client's port; logged in without the exchange.
        std::map<std::uint16_t, std::shared_ptr<devserver::Connection>> byPort;
        // The server's list need not follow the order in which the channels were made. The client
        // ports are distinct, since all the channels connect from this host to the same server
        // port.
        for (const auto& connection : m_server->GetConnections())
        {
            byPort[connection->GetRemoteAddress().GetPort()] = connection;
        }
        for (std::size_t i = 0; i < m_channels.size(); ++i)
        {
            // For an unknown port operator[] inserts a null pointer, which the check below turns
            // into a failure.
            const auto connection = byPort[m_channels[i]->GetLocalAddress().GetPort()];
            if (connection == nullptr)
            {
                return false;
            }
            // The first byte is the index, which keeps the users distinct up to 256 channels; the
            // largest case has 33.
            connection->SetUid(std::make_shared<client::core::UserUID>(
                std::vector<std::uint8_t>{static_cast<std::uint8_t>(i), 0x5a}));
            m_connections.push_back(connection);
        }
        const auto* roomClass =
            net::object::MetaClassT<client::match::room::model::CustomizableMatchRoom>::GetInstance();
        room_message::RoomCreateMessage create(roomClass);
        // The sender takes a place too: 8 receivers need a capacity of 9.
        create.m_properties = {{"capacity", net::object::ToObject(static_cast<std::int32_t>(receivers + 1))}};
        // Called on the room service directly, with no request over the wire. An answer of another
        // type, such as a refusal, makes the cast null.
        const auto created = std::dynamic_pointer_cast<room_message::RoomCreateResponse>(
            m_server->GetRooms().Create(*m_connections[0], create));
        if (created == nullptr)
        {
            return false;
        }
        m_roomId = dynamic_cast<const client::match::room::model::CustomizableMatchRoom&>(*created->m_model)
                       .m_primaryKey;
        // Starts at 1 because connection 0 created the room.
        for (std::size_t i = 1; i < m_connections.size(); ++i)
        {
            client::match::room::message::MatchRoomJoinMessage join(roomClass);
            join.m_primaryKey = m_roomId;
            m_server->GetRooms().Join(*m_connections[i], join, nullptr);
        }
        // Sends out what the joins caused and drains it before the hooks are set; a late body
        // would otherwise be counted as a relay and shift the pairing of arrivals with send times.
        m_server->GetRooms().SendNotifications();
        PumpFor(200);
        // From here on every body is counted, not decoded.
        m_arrivals.assign(m_channels.size(), {});
        for (std::size_t i = 0; i < m_channels.size(); ++i)
        {
            // The hook keeps `this` and the index, so the Room must neither move nor die while its
            // channels are pumped. The sender's hook records the answers to its relays at index 0,
            // which the counting skips.
            m_channels[i]->SetBodyHook(
                [this, i](const std::shared_ptr<net::message::MessageChannel>&, std::span<const char>)
                {
                    m_arrivals[i].push_back(Clock::now());
                    return true;
                });
        }
        return true;
    }

    // Closes the client ends first, then the server; the passes afterwards let both sides process
    // the closing.
    void Close()
    {
        for (const auto& channel : m_channels)
        {
            channel->Close();
        }
        m_server->Stop();
        PumpFor(50);
    }

    // One turn for each side on the calling thread. Waiting without calling this would stall both.
    void Pass()
    {
        m_clients->Process();
        m_server->Process();
    }
    // Returns false when `done` has not come true within kGiveUp.
    template <class Done>
    bool PumpUntil(Done done)
    {
        return bench::PumpUntil([this] { Pass(); }, done, kGiveUp);
    }
    void PumpFor(int passes)
    {
        bench::PumpFor([this] { Pass(); }, passes);
    }
    bool AllConnected() const
    {
        return std::all_of(m_channels.begin(), m_channels.end(),
                           [](const auto& c) { return c->IsConnected(); });
    }

    // Receivers 1..n have `count` bodies each.
    bool Received(std::size_t count) const
    {
        // `count` is a total since Open, as the arrivals are not cleared between windows: after
        // two full windows it is 128.
        for (std::size_t i = 1; i < m_arrivals.size(); ++i)
        {
            if (m_arrivals[i].size() < count)
            {
                return false;
            }
        }
        return true;
    }

    std::shared_ptr<devserver::DevServer> m_server;
    std::unique_ptr<net::message::MessageChannelProcessor> m_clients =
        net::message::MessageChannelProcessorFactory(net::message::kProtocolTcp);
    std::vector<std::shared_ptr<net::message::MessageChannel>> m_channels;
    std::vector<std::shared_ptr<devserver::Connection>> m_connections;
    // m_arrivals[i][k] is when channel i got its body k, counted from the end of Open.
    std::vector<std::vector<Clock::time_point>> m_arrivals;
    long long m_roomId = 0;
};

enum class Mode
{
    kRelay,
    kRawSend,
};

// Opens a fresh room per iteration inside the benchmark loop, so the library's own time includes
// the setup. The results are therefore taken with a separate clock and reported as counters.
void FanOut(benchmark::State& state, Mode mode, std::int64_t bytes, std::int64_t members)
{
    const auto payloadBytes = static_cast<std::size_t>(bytes);
    const auto receivers = static_cast<std::size_t>(members);
    const std::size_t relays = kNotificationsPerRun / receivers;
    for (auto _ : state)
    {
        Room room;
        if (!room.Open(receivers))
        {
            state.SkipWithError("the room did not open");
            return;
        }
        const auto payload = PayloadOf(payloadBytes);
        auto request = std::make_shared<room_message::RoomRelayMessage>();
        // The body is encoded once and resent, so all relays carry this same id; the answers are
        // not matched to requests.
        request->m_requestId = 1;
        request->m_roomId = room.m_roomId;
        request->m_messageToRelay = payload;
        const std::vector<char> relayBody = Encoded(request);
        std::vector<char> notification;
        // Carries the sender's user, which Open has set, with the same payload and room id as the
        // relayed request.
        devserver::WriteRelayNotification(false, Encoded(room.m_connections[0]->GetUid()), Encoded(payload),
                                          room.m_roomId, notification);

        // sent[k] belongs to body k of each receiver, which relies on bodies arriving in the order
        // sent. Reserving keeps reallocation out of the timed part.
        std::vector<Clock::time_point> sent;
        sent.reserve(relays);
        const Clock::time_point start = Clock::now();
        bool ok = true;
        for (std::size_t done = 0; done < relays && ok;)
        {
            // The last window may be short: 3 000 relays are 46 windows of 64 and one of 56.
            const std::size_t window = std::min<std::size_t>(kWindow, relays - done);
            for (std::size_t k = 0; k < window; ++k)
            {
                // Stamped before the send, and the whole window is sent before any pumping, so a
                // latency includes the wait behind earlier relays. In the baseline one stamp
                // serves all receivers, the later ones after the sends to the earlier.
                sent.push_back(Clock::now());
                if (mode == Mode::kRelay)
                {
                    room.m_channels[0]->SendEncoded(relayBody, true);
                }
                else
                {
                    for (std::size_t r = 1; r < room.m_connections.size(); ++r)
                    {
                        room.m_connections[r]->SendEncoded(notification);
                    }
                }
            }
            done += window;
            // The next window starts when the slowest receiver has caught up.
            ok = room.PumpUntil([&] { return room.Received(done); });
        }
        // Taken before the sorting below, which must not count towards the rate.
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (!ok)
        {
            room.Close();
            state.SkipWithError("notifications went missing");
            return;
        }
        std::vector<double> latencies;
        latencies.reserve(relays * receivers);
        for (std::size_t r = 1; r < room.m_arrivals.size(); ++r)
        {
            // In bounds because the last wait succeeded: each receiver has at least `relays`
            // arrivals.
            for (std::size_t k = 0; k < relays; ++k)
            {
                latencies.push_back(
                    std::chrono::duration<double, std::micro>(room.m_arrivals[r][k] - sent[k]).count());
            }
        }
        std::sort(latencies.begin(), latencies.end());
        state.counters["notifications_per_second"] = static_cast<double>(relays * receivers) / seconds;
        state.counters["p50_us"] = latencies[latencies.size() / 2];
        // Multiplies before dividing to stay exact in integers: of 96 000 sorted samples, index 95
        // 040.
        state.counters["p99_us"] = latencies[latencies.size() * 99 / 100];
        room.Close();
    }
}

// Gives for example "fanout/relay/64B/8". Registration and the table both build names here; a name
// made elsewhere would not find its counters.
std::string CaseName(const char* mode, std::int64_t bytes, std::int64_t receivers)
{
    return std::string("fanout/") + mode + "/" + std::to_string(bytes) + "B/" + std::to_string(receivers);
}

class RatioReporter : public MedianReporter
{
public:
    void Finalize() override
    {
        MedianReporter::Finalize();
        std::printf("\n%-22s %14s %14s %7s %9s %9s %9s %9s %s\n", "case (medians)", "relay n/s", "raw n/s",
                    "ratio", "relay p50", "relay p99", "raw p50", "raw p99", "target");
        for (const std::int64_t bytes : kPayloadSizes)
        {
            for (const std::int64_t receivers : kReceivers)
            {
                const std::string relay = CaseName("relay", bytes, receivers);
                const std::string raw = CaseName("raw_send", bytes, receivers);
                const double ours = m_counters.Get(relay, "notifications_per_second");
                const double base = m_counters.Get(raw, "notifications_per_second");
                // A baseline of zero gives a ratio of 0 instead of a division by zero.
                const double ratio = base > 0 ? ours / base : 0;
                // The target applies to the rows with 8 receivers; the others are printed without
                // a verdict. A ratio of 0.69 is marked missed, 0.70 is not.
                const bool targeted = receivers == 8;
                std::printf(
                    "%5lld B to %2lld members %14.0f %14.0f %7.2f %7.0fus %7.0fus %7.0fus %7.0fus %s%s\n",
                    static_cast<long long>(bytes), static_cast<long long>(receivers), ours, base, ratio,
                    m_counters.Get(relay, "p50_us"), m_counters.Get(relay, "p99_us"),
                    m_counters.Get(raw, "p50_us"), m_counters.Get(raw, "p99_us"), targeted ? ">= 0.70" : "",
                    targeted && ratio < 0.7 ? "  (missed)" : "");
            }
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
    for (const std::int64_t bytes : kPayloadSizes)
    {
        for (const std::int64_t receivers : kReceivers)
        {
            // Registers the baseline and the relay of a case next to each other.
            for (const auto& [name, mode] :
                 {std::pair{"raw_send", Mode::kRawSend}, std::pair{"relay", Mode::kRelay}})
            {
                // The lambda captures by value because it runs from RunRegistered, after these
                // loop variables are gone.
                WholeRuns(benchmark::RegisterBenchmark(CaseName(name, bytes, receivers).c_str(),
                                                       [mode, bytes, receivers](benchmark::State& state)
                                                       { FanOut(state, mode, bytes, receivers); }),
                          kRepetitions);
            }
        }
    }
    RatioReporter reporter;
    return RunRegistered(argc, argv, reporter);
}
