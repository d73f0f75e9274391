// The TCP socket processor: makes completion-port client and server channels and drives them. Each Process
// first steps the queued socket operations (those queued during this Process wait for the next), then takes
// at most 2c + 1 completions from the port without waiting (c = sockets attached) and runs their callbacks.
// No thread is started; Process, the channels' calls and every event run on the owner's thread.
//
// Destroying the processor ends the channels it made that still exist (see IOCPProcessorCore).
#pragma once

#include "net/channel/IOCPProcessorCore.h"
#include "net/channel/SocketProcessor.h"
#include "net/socket/AddressResolver.h"

#include <cstdint>
#include <memory>

namespace nolva::net::channel
{

class IOCPSocketProcessor final : public SocketProcessor
{
public:
    // Uses the process-wide resolver.
    IOCPSocketProcessor();
    explicit IOCPSocketProcessor(std::shared_ptr<socket::AddressResolver> resolver);
    ~IOCPSocketProcessor() override;
    IOCPSocketProcessor(const IOCPSocketProcessor&) = delete;
    IOCPSocketProcessor& operator=(const IOCPSocketProcessor&) = delete;

    // A channel with a copy of the configuration; its connect starts at the next Process.
    std::shared_ptr<SocketChannel>
    CreateChannel(const SocketChannelConfig& config,
                  const std::shared_ptr<SocketChannelListener>& listener) override;
    // A server channel with a copy of the configuration; it starts listening at the next Process.
    std::shared_ptr<ServerSocketChannel>
    CreateServerChannel(const ServerSocketChannelConfig& config,
                        const std::shared_ptr<ServerSocketChannelListener>& listener) override;
    void Process() override;
    void Stop() override {}

    // Sockets attached to the port and counted (the bound of one Process), and operations waiting.
    std::int32_t GetAttachedCount() const { return m_core->AttachedCount(); }
    std::size_t GetQueuedOperationCount() const { return m_core->QueuedCount(); }

private:
    std::shared_ptr<IOCPProcessorCore> m_core;
};

} // namespace nolva::net::channel
