// A channel listener that hears only the close: a client whose state must go with its channel holds one and
// clears it before the client itself goes, so a late close never reaches a destroyed client.
#pragma once

#include "net/message/MessageChannelListener.h"

#include <functional>
#include <utility>

namespace nolva::net::message
{

// Same thread as the channel's processor.
class CloseMessageChannelListener final : public MessageChannelListener
{
public:
    explicit CloseMessageChannelListener(std::function<void()> onClose) : m_onClose(std::move(onClose)) {}

    void OnConnect(const MessageChannelEvent&) override {}
    void OnMessage(const MessageChannelMessageEvent&) override {}
    void OnSend(const MessageChannelMessageEvent&) override {}
    void OnClose(const MessageChannelEvent&) override
    {
        // A copy: the callback may end its owner, which clears this listener.
        if (const auto onClose = m_onClose)
        {
            onClose();
        }
    }
    void OnError(const MessageChannelErrorEvent&) override {}
    void OnDetach() override {}

    void Clear() { m_onClose = nullptr; }

private:
    std::function<void()> m_onClose;
};

} // namespace nolva::net::message
