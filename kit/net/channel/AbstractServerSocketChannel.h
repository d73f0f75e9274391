// The part every server socket channel shares above ChannelImpl: the listener and the configuration.
#pragma once

#include "net/channel/ServerSocketChannelConfig.h"
#include "net/channel/ServerSocketChannelListener.h"

#include <memory>

namespace nolva::net::channel
{

template <class Base>
class AbstractServerSocketChannel : public Base
{
public:
    ServerSocketChannelConfig* GetConfig() override { return m_config.get(); }
    std::shared_ptr<ServerSocketChannelListener> GetListener() override { return m_listener; }
    void SetListener(std::shared_ptr<ServerSocketChannelListener> listener) override
    {
        m_listener = std::move(listener);
    }

    void SetConfig(std::shared_ptr<ServerSocketChannelConfig> config) { m_config = std::move(config); }

    // The listener's OnDetach, after which the channel holds it no more.
    void ReleaseListener()
    {
        std::shared_ptr<ServerSocketChannelListener> listener = std::move(m_listener);
        m_listener.reset();
        if (listener != nullptr)
        {
            listener->OnDetach();
        }
    }

protected:
    std::shared_ptr<ServerSocketChannelListener> m_listener;
    std::shared_ptr<ServerSocketChannelConfig> m_config;
};

} // namespace nolva::net::channel
