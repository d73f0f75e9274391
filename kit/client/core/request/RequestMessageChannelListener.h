// The listener that a server connection adds to its channel: every decoded message goes to the request
// dispatcher first (answers of pending requests end there) and everything else to the message dispatcher.
#pragma once

#include "client/core/message/DefaultParameterMessageDispatcher.h"
#include "client/core/request/RequestDispatcher.h"
#include "net/message/MessageChannelListener.h"

#include <memory>

namespace nolva::client::core::request
{

class RequestMessageChannelListener : public net::message::MessageChannelListener
{
public:
    // Keeps both dispatchers alive for as long as the channel keeps the listener.
    RequestMessageChannelListener(
        std::shared_ptr<message::DefaultParameterMessageDispatcher> messageDispatcher,
        std::shared_ptr<RequestDispatcher> requestDispatcher)
        : m_messageDispatcher(std::move(messageDispatcher)), m_requestDispatcher(std::move(requestDispatcher))
    {
    }

    void OnConnect(const net::message::MessageChannelEvent&) override {}
    void OnMessage(const net::message::MessageChannelMessageEvent& event) override;
    void OnSend(const net::message::MessageChannelMessageEvent&) override {}
    void OnClose(const net::message::MessageChannelEvent&) override {}
    void OnError(const net::message::MessageChannelErrorEvent&) override {}
    void OnDetach() override {}

private:
    std::shared_ptr<message::DefaultParameterMessageDispatcher> m_messageDispatcher;
    std::shared_ptr<RequestDispatcher> m_requestDispatcher;
};

} // namespace nolva::client::core::request
