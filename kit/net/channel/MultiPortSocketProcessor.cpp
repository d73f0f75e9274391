/*
 * Puts two transports behind one SocketProcessor: client channels go through a TCP processor made
 * on the first CreateChannel, while server channels come straight from the reliable-UDP processor
 * made in the constructor. Process pumps the TCP side once it exists, so an object used just for
 * servers never makes one.
 */
#include "net/channel/MultiPortSocketProcessor.h"

#include "net/channel/MultiPortSocketChannel.h"
#include "net/channel/RUDPSocketProcessor.h"
#include "net/message/PortMessage.h"
#include "net/message/TcpProcessorFactory.h"
#include "net/object/MetaClassT.h"
#include "net/socket/WinsockGuard.h"

namespace nolva::net::channel
{

namespace
{

std::unique_ptr<SocketProcessor> MakeUdpProcessor(const RUDPSettings& settings)
{
    // The PortMessage class must be known before the first one can arrive.
    object::MetaClassT<PortMessage>::GetInstance();
    // The member initialiser calls this function, so the class registration and the guard are both
    // in place before the UDP processor is constructed.
    socket::WinsockGuard::GetProcessGuard();
    return std::make_unique<RUDPSocketProcessor>(settings);
}

} // namespace

MultiPortSocketProcessor::MultiPortSocketProcessor() : MultiPortSocketProcessor(RUDPSettings{}) {}

MultiPortSocketProcessor::MultiPortSocketProcessor(const RUDPSettings& settings)
    : m_udpProcessor(MakeUdpProcessor(settings)),
      m_executor(std::make_shared<util::concurrent::DefaultScheduledExecutor>(settings.clock.monotonic))
{
}

MultiPortSocketProcessor::~MultiPortSocketProcessor()
{
    // Stop comes first because the executor and UDP processor are shared with channels and may
    // outlive this object; the TCP processor is owned here alone and is destroyed last.
    m_udpProcessor->Stop();
    m_executor.reset();
    m_udpProcessor.reset();
    m_tcpProcessor.reset();
}

std::shared_ptr<SocketChannel>
MultiPortSocketProcessor::CreateChannel(const SocketChannelConfig& config,
                                        const std::shared_ptr<SocketChannelListener>& listener)
{
    // Connect receives this processor by reference: ownership stays here, and later calls reuse
    // it.
    if (m_tcpProcessor == nullptr)
    {
        m_tcpProcessor = message::TcpMessageChannelProcessorFactory();
    }
    return MultiPortSocketChannel::Connect(*m_tcpProcessor, m_udpProcessor, m_executor, config, listener);
}

std::shared_ptr<ServerSocketChannel>
MultiPortSocketProcessor::CreateServerChannel(const ServerSocketChannelConfig& config,
                                              const std::shared_ptr<ServerSocketChannelListener>& listener)
{
    return m_udpProcessor->CreateServerChannel(config, listener);
}

void MultiPortSocketProcessor::Process()
{
    // Held for the pass: a heartbeat's action may end what holds this processor's parts.
    const std::shared_ptr<util::concurrent::DefaultScheduledExecutor> executor = m_executor;
    const std::shared_ptr<SocketProcessor> udpProcessor = m_udpProcessor;
    executor->Poll();
    if (m_tcpProcessor != nullptr)
    {
        m_tcpProcessor->Process();
    }
    udpProcessor->Process();
}

void MultiPortSocketProcessor::Stop() { m_udpProcessor->Stop(); }

} // namespace nolva::net::channel
