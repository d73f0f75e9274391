/*
 * Moves a client's listeners along with the connection it is given. Initialize carries the one
 * close listener, made in the constructor, from channel to channel, and SetNotificationDispatcher
 * attaches the declared notification listeners or detaches them. Declaring only stores a listener,
 * so one declared after a dispatcher was set waits for the next SetNotificationDispatcher call.
 */
#include "client/core/ListeningCRUDClient.h"

#include "client/core/message/DefaultParameterMessageDispatcher.h"

#include <utility>

namespace nolva::client::core
{

ListeningCRUDClient::ListeningCRUDClient(const net::object::MetaClass* modelClass, Names names,
                                         std::function<void()> onChannelClosed)
    : CRUDClient(modelClass), m_names(std::move(names)),
      m_channelListener(
          std::make_shared<net::message::CloseMessageChannelListener>(std::move(onChannelClosed)))
{
}

ListeningCRUDClient::~ListeningCRUDClient()
{
    if (m_messageChannel != nullptr)
    {
        m_messageChannel->RemoveListener(m_channelListener);
    }
    m_channelListener->Clear();
    DetachNotificationListeners();
}

void ListeningCRUDClient::Initialize(std::shared_ptr<net::message::MessageChannel> messageChannel,
                                     std::shared_ptr<request::RequestDispatcher> requestDispatcher)
{
    // Added twice, the listener would hear every close twice.
    const bool anotherChannel = messageChannel != m_messageChannel;
    // This has to come before the base call, which overwrites the member that still names the old
    // channel.
    if (anotherChannel && m_messageChannel != nullptr)
    {
        m_messageChannel->RemoveListener(m_channelListener);
    }
    RequestClient::Initialize(std::move(messageChannel), std::move(requestDispatcher));
    // The member is tested because the parameter has been moved from; with no new channel the
    // listener stays unattached.
    if (anotherChannel && m_messageChannel != nullptr)
    {
        m_messageChannel->AddListener(m_channelListener);
    }
}

void ListeningCRUDClient::SetNotificationDispatcher(
    std::shared_ptr<message::MessageDispatcher> notificationDispatcher)
{
    if (notificationDispatcher == nullptr)
    {
        return;
    }
    // The cast comes before the move below, which would leave the parameter empty and make every
    // dispatcher look like the wrong kind.
    auto dispatcher =
        std::dynamic_pointer_cast<message::DefaultParameterMessageDispatcher>(notificationDispatcher);
    CRUDClient::SetNotificationDispatcher(std::move(notificationDispatcher));
    if (dispatcher == nullptr)
    {
        NOLVA_LOG_WARN(m_names.logger, m_names.client << ".SetNotificationDispatcher: not a "
                                                      << "DefaultParameterMessageDispatcher, no "
                                                      << m_names.notifications
                                                      << " notification listener attached");
        // The base already stores the new dispatcher, so listeners left attached would go on
        // following the previous one.
        DetachNotificationListeners();
        return;
    }
    for (const auto& listener : m_notificationListeners)
    {
        listener->Attach(dispatcher);
    }
}

void ListeningCRUDClient::ClearNotificationDispatcher() { DetachNotificationListeners(); }

void ListeningCRUDClient::DeclareNotificationListener(
    std::shared_ptr<message::AttachableNotificationListener> listener)
{
    m_notificationListeners.push_back(std::move(listener));
}

void ListeningCRUDClient::DetachNotificationListeners()
{
    for (auto listener = m_notificationListeners.rbegin(); listener != m_notificationListeners.rend();
         ++listener)
    {
        (*listener)->Detach();
    }
}

} // namespace nolva::client::core
