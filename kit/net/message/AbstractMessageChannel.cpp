/*
 * Keeps a message channel's listener list and answers its state queries from the socket channel
 * currently set. While none is set the channel counts as unconnected, Close does nothing and both
 * addresses are one shared empty address.
 */
#include "net/message/AbstractMessageChannel.h"

#include <algorithm>

namespace nolva::net::message
{

namespace
{

const socket::Address& EmptyAddress()
{
    // Static because the address getters return a reference, which must outlive the call.
    static const socket::Address empty;
    return empty;
}

} // namespace

AbstractMessageChannel::AbstractMessageChannel(std::shared_ptr<MessageChannelConfig> config,
                                               std::shared_ptr<ServerMessageChannel> server)
    : m_config(std::move(config)), m_serverChannel(std::move(server))
{
}

bool AbstractMessageChannel::IsConnected() const
{
    return m_socketChannel != nullptr && m_socketChannel->IsConnected();
}

const socket::Address& AbstractMessageChannel::GetLocalAddress() const
{
    return m_socketChannel != nullptr ? m_socketChannel->GetLocalAddress() : EmptyAddress();
}

const socket::Address& AbstractMessageChannel::GetRemoteAddress() const
{
    return m_socketChannel != nullptr ? m_socketChannel->GetRemoteAddress() : EmptyAddress();
}

void AbstractMessageChannel::Close()
{
    if (m_socketChannel != nullptr)
    {
        m_socketChannel->Close();
    }
}

void AbstractMessageChannel::AddListener(const std::shared_ptr<MessageChannelListener>& listener)
{
    m_listeners.push_back(listener);
}

void AbstractMessageChannel::RemoveListener(const std::shared_ptr<MessageChannelListener>& listener)
{
    // Removes every equal entry: a listener added twice goes with one call, and an unknown one
    // changes nothing.
    std::erase(m_listeners, listener);
}

} // namespace nolva::net::message
