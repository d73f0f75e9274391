// Two layers, connecting and accepting, joined by a simulated link that drops, duplicates, delays and
// reorders datagrams with a seeded generator: every reliable payload must arrive exactly once, in order.
#include "net/channel/ReliabilityLayer.h"

#include "support/ReliabilityTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace nolva::net::channel::test
{
namespace
{

using Layer = ReliabilityLayer;

// Runs a connecting and an accepting layer against each other over two lossy one-way links on a
// simulated clock. In each one-millisecond tick the sides may send one message, timers are polled,
// queued packets go onto the links, and datagrams that are due are handed to the other side.
// Received payloads are collected per side and compared with the generated messages at the end.
// Losses and delays come from seeded generators, so a failing case can be run again by its seed.
struct LinkSettings
{
    double loss;
    double duplicate;
    int maxDelay; // ms; a random delay of 1..maxDelay reorders datagrams
};

// One direction of the link. Datagrams are copied at send, as a socket would.
class Link
{
public:
    // The generator is seeded per link and drawn from in a fixed order, so adding or moving a draw
    // in Send changes the course of the seeded cases.
    Link(std::uint32_t seed, const LinkSettings& settings) : m_random(seed), m_settings(settings) {}

    void Send(const RUDPPacketPtr& packet, std::int64_t now)
    {
        std::uniform_real_distribution<double> chance(0.0, 1.0);
        std::uniform_int_distribution<int> delay(1, m_settings.maxDelay);
        // The draw lies in [0, 1), so a loss of 0.0 drops nothing.
        if (chance(m_random) < m_settings.loss)
        {
            return;
        }
        const int copies = chance(m_random) < m_settings.duplicate ? 2 : 1;
        for (int i = 0; i < copies; ++i)
        {
            // Each copy draws its own delay, so a duplicate may overtake the first copy. The bytes
            // are taken now because the layer rewrites the acknowledgement field of a kept packet
            // when it resends it, which must not alter a datagram already under way.
            m_inFlight.push_back({now + delay(m_random), ToBytes(packet)});
        }
    }

    // The datagrams that have arrived by now, in arrival order.
    std::vector<Bytes> Arrived(std::int64_t now)
    {
        std::vector<Bytes> out;
        // The index moves on only when an entry stays. Erasing shifts the next entry into place i,
        // and a step there would skip it.
        for (std::size_t i = 0; i < m_inFlight.size();)
        {
            if (m_inFlight[i].first <= now)
            {
                out.push_back(std::move(m_inFlight[i].second));
                m_inFlight.erase(m_inFlight.begin() + static_cast<std::ptrdiff_t>(i));
            }
            else
            {
                ++i;
            }
        }
        return out;
    }

private:
    std::mt19937 m_random;
    LinkSettings m_settings;
    std::vector<std::pair<std::int64_t, Bytes>> m_inFlight;
};

// One end of the connection: its layer, the payloads delivered to it in order, and how often its
// callbacks ran.
struct Side
{
    std::unique_ptr<Layer> layer;
    std::vector<std::string> received;
    int closes = 0;
    int connects = 0;
};

std::string Message(int index)
{
    // Sizes from 1 to 1264 bytes; the content names the message.
    const std::size_t size = 1 + static_cast<std::size_t>(index * 97) % RUDPPacket::kMaxPayload;
    std::string text = std::to_string(index) + ":";
    // Index 14 gives 1 + 1358 % 1264 = 95 bytes: "14:" and then 92 times 'o'. The max keeps the
    // prefix whole when the computed size is shorter, as for index 0, which asks for 1 byte but
    // needs 2 for "0:".
    text.resize(std::max(size, text.size()), static_cast<char>('a' + index % 26));
    return text;
}

TEST(ReliabilityLayerPair, EveryReliablePayloadArrivesOnceInOrderOverALossyLink)
{
    struct Case
    {
        const char* name;
        LinkSettings link;
        std::uint32_t seed;
    };
    const Case cases[] = {
        {"clean", {0.0, 0.0, 1}, 1},
        {"5% loss, duplicates, reordering", {0.05, 0.05, 30}, 7},
        {"20% loss, duplicates, reordering", {0.20, 0.10, 40}, 11},
        {"20% loss, other seed", {0.20, 0.10, 40}, 12345},
    };
    constexpr int kMessages = 300;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.name << ", seed " << c.seed);
        util::ManualClock clock;
        Side client;
        Side server;
        client.layer = std::make_unique<Layer>(
            Layer::kConnectingMode, [&] { ++client.closes; }, [&] { ++client.connects; }, clock.GetClock());
        server.layer = std::make_unique<Layer>(
            Layer::kAcceptingMode, [&] { ++server.closes; }, [&] { ++server.connects; }, clock.GetClock());
        client.layer->SetConnectTimeout(0, nullptr);
        Link toServer(c.seed, c.link);
        // A different seed from the other direction, so that the two links do not lose and delay
        // in step.
        Link toClient(c.seed + 1, c.link);
        std::int64_t now = 0;
        // The build calls return their packet without queuing it, so the test must put it on the
        // link itself; flush carries just what the layer queued.
        toServer.Send(client.layer->BuildSyn(false), now);

        const auto flush = [&now](Side& side, Link& link)
        {
            for (const RUDPPacketPtr& packet : side.layer->GetSendQueue())
            {
                link.Send(packet, now);
            }
            side.layer->GetSendQueue().clear();
        };
        const auto receive = [&now](Side& side, Link& link)
        {
            for (const Bytes& datagram : link.Arrived(now))
            {
                const RUDPPacketPtr packet = FromBytes(datagram);
                if (side.layer->OnReceive(packet))
                {
                    // The packet just received comes before those it released from the
                    // out-of-order store, so it must be recorded first to keep the order.
                    side.received.push_back(Unread(packet));
                    for (const RUDPPacketPtr& next : side.layer->GetDeliveryQueue())
                    {
                        side.received.push_back(Unread(next));
                    }
                    side.layer->GetDeliveryQueue().clear();
                }
            }
        };

        int sentByClient = 0;
        int sentByServer = 0;
        // The limit of 120000 ticks, two simulated minutes, ends a run that makes no progress, and
        // the checks after the loop then report it.
        for (int tick = 0; tick < 120'000; ++tick)
        {
            ++now;
            // Both clocks must advance together: the link delivers by now, while the layers time
            // their resends by the manual clock.
            clock.AdvanceMilliseconds(1);
            if (client.layer->IsConnected() && sentByClient < kMessages)
            {
                const std::string m = Message(sentByClient++);
                toServer.Send(client.layer->BuildPacket(m.data(), m.size(), true, false), now);
            }
            if (server.layer->IsConnected() && sentByServer < kMessages && tick % 3 == 0)
            {
                const std::string m = Message(sentByServer++);
                // Every third tick is used, so the parity changes from one message to the next and
                // fragments alternate with whole packets.
                toClient.Send(server.layer->BuildPacket(m.data(), m.size(), true, tick % 2 == 0), now);
            }
            // Timers run before the flush, so what they queue leaves in the same tick. The least
            // delay is 1 ms, so nothing arrives in the tick in which it was sent.
            client.layer->PollTimers();
            server.layer->PollTimers();
            flush(client, toServer);
            flush(server, toClient);
            receive(server, toServer);
            receive(client, toClient);
            // Waits for the kept stores to empty too, since the last acknowledgements may still be
            // under way when the last payload has arrived.
            if (server.received.size() >= kMessages && client.received.size() >= kMessages &&
                client.layer->GetUnacknowledgedCount() == 0 && server.layer->GetUnacknowledgedCount() == 0)
            {
                break;
            }
        }
        // Repeated handshake datagrams must not report the connection twice.
        EXPECT_EQ(client.connects, 1);
        EXPECT_EQ(server.connects, 1);
        EXPECT_EQ(client.closes, 0);
        EXPECT_EQ(server.closes, 0);
        // Stops the test before the loop indexes past the end, and also catches a payload
        // delivered twice.
        ASSERT_EQ(server.received.size(), static_cast<std::size_t>(kMessages));
        ASSERT_EQ(client.received.size(), static_cast<std::size_t>(kMessages));
        for (int i = 0; i < kMessages; ++i)
        {
            ASSERT_EQ(server.received[static_cast<std::size_t>(i)], Message(i)) << i;
            ASSERT_EQ(client.received[static_cast<std::size_t>(i)], Message(i)) << i;
        }
        EXPECT_EQ(client.layer->GetUnacknowledgedCount(), 0u)
            << "everything sent was acknowledged in the end";
        EXPECT_EQ(server.layer->GetUnacknowledgedCount(), 0u);
    }
}

} // namespace
} // namespace nolva::net::channel::test
