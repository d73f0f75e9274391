#include "client/core/request/RequestMessageChannelListener.h"

namespace nolva::client::core::request
{

void RequestMessageChannelListener::OnMessage(const net::message::MessageChannelMessageEvent& event)
{
    // The event's references live only for this call; the dispatchers take copies where they keep them.
    if (m_requestDispatcher != nullptr && m_requestDispatcher->OnMessage(event.channel, event.message))
    {
        return;
    }
    if (m_messageDispatcher != nullptr)
    {
        m_messageDispatcher->Dispatch(event.channel, event.message);
    }
}

} // namespace nolva::client::core::request
