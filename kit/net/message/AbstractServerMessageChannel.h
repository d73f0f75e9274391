// The state every server message channel shares: listeners, configuration and the attachment.
#pragma once

#include "net/message/ServerMessageChannel.h"

#include <algorithm>
#include <memory>

namespace nolva::net::message
{

// Stores what callers set and hands it back without acting on it; derived classes reach the same
// fields directly.
class AbstractServerMessageChannel : public ServerMessageChannel
{
public:
    void* GetAttachment() const override { return m_attachment; }
    void SetAttachment(void* attachment) override { m_attachment = attachment; }
    // Null until SetConfig has been called with a configuration.
    ServerMessageChannelConfig* GetConfig() override { return m_config.get(); }
    // Returned by value, so a caller may loop over its copy while listeners are added or removed.
    ServerMessageChannelListenerList GetListeners() const override { return m_listeners; }
    void AddListener(const std::shared_ptr<ServerMessageChannelListener>& listener) override
    {
        m_listeners.push_back(listener);
    }
    void RemoveListener(const std::shared_ptr<ServerMessageChannelListener>& listener) override
    {
        // Takes out every entry for this listener, however often it was added.
        std::erase(m_listeners, listener);
    }

    void SetConfig(std::shared_ptr<ServerMessageChannelConfig> config) { m_config = std::move(config); }
    void ClearListeners() { m_listeners.clear(); }

protected:
    ServerMessageChannelListenerList m_listeners;
    std::shared_ptr<ServerMessageChannelConfig> m_config;
    // Not owned: nothing here deletes it.
    void* m_attachment = nullptr;
};

} // namespace nolva::net::message
