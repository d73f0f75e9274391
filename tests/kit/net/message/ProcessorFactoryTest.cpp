// The makers by protocol number and the multi-port processors: which processor each number gives, the
// processor without a socket processor, and the order of one multi-port Process.
#include "net/message/ProcessorFactory.h"

#include "net/channel/IOCPSocketProcessor.h"
#include "net/channel/RUDPServerChannel.h"
#include "support/MultiPortTestSupport.h"
#include "support/RUDPTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <typeinfo>

namespace nolva::net::message::test
{
namespace
{

enum class Kind
{
    kTcp,
    kReliableUdp,
    kMultiPort,
};

// Names the processor's type by trying casts in turn. The TCP type comes last and is checked by an
// expectation, so a null pointer or an unknown type still returns kTcp but fails the test.
Kind KindOf(const channel::SocketProcessor* processor)
{
    if (dynamic_cast<const channel::RUDPSocketProcessor*>(processor) != nullptr)
    {
        return Kind::kReliableUdp;
    }
    if (dynamic_cast<const channel::MultiPortSocketProcessor*>(processor) != nullptr)
    {
        return Kind::kMultiPort;
    }
    EXPECT_NE(dynamic_cast<const channel::IOCPSocketProcessor*>(processor), nullptr);
    return Kind::kTcp;
}

struct Case
{
    std::int32_t protocol;
    Kind kind;
};

// Only 1 and 2 select something other than TCP. The numbers outside 0 to 2, here 3, -1 and
// INT_MAX, fall back to TCP and never to a null processor.
const Case kCases[] = {
    {0, Kind::kTcp}, {1, Kind::kReliableUdp}, {2, Kind::kMultiPort},
    {3, Kind::kTcp}, {-1, Kind::kTcp},        {INT_MAX, Kind::kTcp},
};

TEST(ProcessorFactoryTest, SocketProcessorsByProtocol)
{
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.protocol);
        const std::unique_ptr<channel::SocketProcessor> processor = SocketProcessorFactory(c.protocol);
        ASSERT_NE(processor, nullptr);
        EXPECT_EQ(KindOf(processor.get()), c.kind);
    }
}

TEST(ProcessorFactoryTest, MessageChannelProcessorsByProtocol)
{
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.protocol);
        const std::unique_ptr<MessageChannelProcessor> processor = MessageChannelProcessorFactory(c.protocol);
        ASSERT_NE(processor, nullptr);
        // Protocol 2 has a message processor class of its own, so it is checked apart and the loop
        // goes on before the cast to the default class, which is meant for the other numbers.
        if (c.kind == Kind::kMultiPort)
        {
            const auto* multiPort = dynamic_cast<const MultiPortMessageChannelProcessor*>(processor.get());
            ASSERT_NE(multiPort, nullptr);
            EXPECT_EQ(KindOf(multiPort->GetSocketProcessor().get()), Kind::kMultiPort);
            continue;
        }
        const auto* plain = dynamic_cast<const DefaultMessageChannelProcessor*>(processor.get());
        ASSERT_NE(plain, nullptr);
        // The message processor must wrap the same kind of socket processor that
        // SocketProcessorFactory gives for the number; both tests therefore share one table.
        EXPECT_EQ(KindOf(plain->GetSocketProcessor().get()), c.kind);
    }
}

TEST(ProcessorFactoryTest, AMultiPortProcessorWithoutSocketProcessorDoesNothing)
{
    MultiPortMessageChannelProcessor processor(nullptr);
    EXPECT_EQ(processor.GetSocketProcessor(), nullptr);
    processor.Process();
    // The second call shows that the first left nothing behind that would make a repeated Process
    // fail.
    processor.Process();
}

// Records every server event with a marker into one shared order.
class OrderListener final : public channel::ServerSocketChannelListener
{
public:
    // The vector is held by reference, so it has to live until the last event has been recorded.
    explicit OrderListener(std::vector<std::string>& order) : m_order(order) {}
    // No client connects in this test, so no accepted channel ever needs a listener.
    std::shared_ptr<channel::SocketChannelListener> CreateChannelListener() override { return nullptr; }
    void OnListen(const channel::ServerSocketChannelEvent&) override { m_order.push_back("udp listen"); }
    void OnAccept(const channel::ServerSocketChannelAcceptEvent&) override {}
    void OnClose(const channel::ServerSocketChannelEvent&) override {}
    void OnError(const channel::ServerSocketChannelErrorEvent&) override {}
    void OnDetach() override { m_order.push_back("udp detach"); }

private:
    std::vector<std::string>& m_order;
};

TEST(ProcessorFactoryTest, OneMultiPortProcessRunsDueTimersBeforeAnySocketWork)
{
    util::ManualClock clock;
    channel::MultiPortSocketProcessor processor(ClockSettings(clock));
    std::vector<std::string> order;
    channel::ServerSocketChannelConfig config;
    config.m_host = "127.0.0.1";
    // Server channels are the reliable-UDP processor's.
    const std::shared_ptr<channel::ServerSocketChannel> server =
        processor.CreateServerChannel(config, std::make_shared<OrderListener>(order));
    ASSERT_NE(std::dynamic_pointer_cast<channel::RUDPServerChannel>(server), nullptr);
    // The timer has no delay and is due at once. It is scheduled after the server channel was
    // created, so its first place in the result comes from the order inside Process and not from
    // the order of these calls.
    processor.GetExecutor()->Schedule([&order] { order.push_back("timer"); }, 0);
    processor.Process();
    // As "udp listen" comes after "timer", it was raised during Process and not already by
    // CreateServerChannel.
    EXPECT_EQ(order, (std::vector<std::string>{"timer", "udp listen"}));
    EXPECT_TRUE(server->IsConnected());
    server->Close();
    // The detach may need further Process rounds after Close. The limit of ten makes a missing
    // detach fail the check below instead of hanging the test.
    for (int i = 0; i < 10 && order.back() != "udp detach"; ++i)
    {
        processor.Process();
    }
    EXPECT_EQ(order.back(), "udp detach");
}

} // namespace
} // namespace nolva::net::message::test
