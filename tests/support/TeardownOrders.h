// The orders in which a test may let go of a channel, close it and destroy its processor while the channel's
// listen, connect or close is still queued; whatever the order, the channel must end up with no owner.
#pragma once

#include "net/channel/Channel.h"
#include "net/channel/SocketProcessor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace nolva::net::test
{

enum class TeardownStep
{
    Process,       // one pass of the processor
    Close,         // the channel's Close
    DropChannel,   // the test lets go of its channel
    DropProcessor, // the processor is destroyed
};

struct TeardownOrder
{
    const char* name;
    std::vector<TeardownStep> steps;
};

inline const std::vector<TeardownOrder>& TeardownOrders()
{
    using enum TeardownStep;
    static const std::vector<TeardownOrder> orders = {
        {"dropped, then the processor before any pass", {DropChannel, DropProcessor}},
        {"the processor first, then the channel", {DropProcessor, DropChannel}},
        {"closed, dropped, then the processor", {Close, DropChannel, DropProcessor}},
        {"closed, the processor, then the channel", {Close, DropProcessor, DropChannel}},
        {"after a pass: closed, dropped, then the processor", {Process, Close, DropChannel, DropProcessor}},
        {"after a pass: dropped, then the processor", {Process, DropChannel, DropProcessor}},
    };
    return orders;
}

// A listener that keeps its channel alive until its OnDetach, as the message channels' adapters do: the
// channel then goes only when it lets go of its listener.
template <class Listener, class Held>
class HoldingListener : public Listener
{
public:
    void OnDetach() override
    {
        const std::shared_ptr<Held> last = std::move(held);
        Listener::OnDetach();
    }

    std::shared_ptr<Held> held;
};

// For every order: `make` builds a processor into `processor` and a channel on it; a pass is one Process.
// The channel must be gone once both the test and the processor have let go of it.
template <typename Processor>
void RunTeardownOrders(
    const std::function<std::shared_ptr<channel::Channel>(std::unique_ptr<Processor>&)>& make)
{
    for (const TeardownOrder& order : TeardownOrders())
    {
        SCOPED_TRACE(order.name);
        std::unique_ptr<Processor> processor;
        std::shared_ptr<channel::Channel> channel = make(processor);
        const std::weak_ptr<channel::Channel> weak = channel;
        for (const TeardownStep step : order.steps)
        {
            switch (step)
            {
            case TeardownStep::Process: processor->Process(); break;
            case TeardownStep::Close: channel->Close(); break;
            case TeardownStep::DropChannel: channel.reset(); break;
            case TeardownStep::DropProcessor: processor.reset(); break;
            }
        }
        EXPECT_TRUE(weak.expired()) << "the channel outlived every owner";
    }
}

template <class Config>
Config LoopbackConfig(std::int32_t port)
{
    Config config;
    config.m_host = "127.0.0.1";
    config.m_port = port;
    return config;
}

// Every order for the channel that `create` makes on a fresh Processor, held by its Listener.
template <class Processor, class Listener, class Create>
void RunHeldTeardownOrders(const Create& create)
{
    RunTeardownOrders<Processor>(
        [&create](std::unique_ptr<Processor>& processor) -> std::shared_ptr<channel::Channel>
        {
            processor = std::make_unique<Processor>();
            auto listener = std::make_shared<Listener>();
            listener->held = create(*processor, listener);
            return listener->held;
        });
}

// Every order for a server channel listening on 127.0.0.1 at `port`, held by its ServerListener.
template <class Processor, class ServerListener>
void RunServerTeardownOrders(std::int32_t port)
{
    RunHeldTeardownOrders<Processor, HoldingListener<ServerListener, channel::ServerSocketChannel>>(
        [port](Processor& processor, const auto& listener)
        {
            return processor.CreateServerChannel(LoopbackConfig<channel::ServerSocketChannelConfig>(port),
                                                 listener);
        });
}

// Every order for a client channel connecting to 127.0.0.1 at `port`, held by its ClientListener.
template <class Processor, class ClientListener>
void RunClientTeardownOrders(std::int32_t port)
{
    RunHeldTeardownOrders<Processor, HoldingListener<ClientListener, channel::SocketChannel>>(
        [port](Processor& processor, const auto& listener)
        { return processor.CreateChannel(LoopbackConfig<channel::SocketChannelConfig>(port), listener); });
}

} // namespace nolva::net::test
