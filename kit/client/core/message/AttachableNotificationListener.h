// What every service's notification listener does with the dispatcher it is attached to: one held
// dispatcher, handlers registered on attach and removed on detach or on a move to another dispatcher.
#pragma once

#include "client/core/message/DefaultParameterMessageDispatcher.h"
#include "net/message/MessageChannel.h"

#include <functional>
#include <memory>
#include <utility>

namespace nolva::client::core::message
{

// The dispatcher's handlers hold the listener by plain pointer, so every derived destructor calls Detach:
// the handlers it removes are the derived class's, which this base's destructor can no longer reach.
// Game thread only.
class AttachableNotificationListener
{
public:
    virtual ~AttachableNotificationListener() = default;
    AttachableNotificationListener(const AttachableNotificationListener&) = delete;
    AttachableNotificationListener& operator=(const AttachableNotificationListener&) = delete;

    // A null dispatcher changes nothing. Another dispatcher than the held one first loses this listener's
    // handlers, so no old dispatcher keeps a pointer to it; the same one has them registered again.
    virtual void Attach(std::shared_ptr<DefaultParameterMessageDispatcher> dispatcher)
    {
        if (dispatcher == nullptr)
        {
            return;
        }
        if (m_dispatcher != nullptr && m_dispatcher != dispatcher)
        {
            UnregisterHandlers(*m_dispatcher);
        }
        m_dispatcher = std::move(dispatcher);
        RegisterHandlers(*m_dispatcher);
    }
    // Removes the handlers and lets the dispatcher go; nothing while detached.
    virtual void Detach()
    {
        if (m_dispatcher != nullptr)
        {
            UnregisterHandlers(*m_dispatcher);
        }
        m_dispatcher.reset();
    }

    const std::shared_ptr<DefaultParameterMessageDispatcher>& GetDispatcher() const { return m_dispatcher; }

protected:
    AttachableNotificationListener() = default;

    virtual void RegisterHandlers(DefaultParameterMessageDispatcher& dispatcher) = 0;
    virtual void UnregisterHandlers(DefaultParameterMessageDispatcher& dispatcher) = 0;

    // A handler that calls through the listener's virtual table, so the most derived override runs.
    template <class L, class T>
    static std::function<void(std::shared_ptr<net::message::MessageChannel>, std::shared_ptr<T>)>
    Forward(L* listener,
            void (L::*handler)(std::shared_ptr<net::message::MessageChannel>, std::shared_ptr<T>))
    {
        return [listener, handler](std::shared_ptr<net::message::MessageChannel> channel,
                                   std::shared_ptr<T> notification)
        { (listener->*handler)(std::move(channel), std::move(notification)); };
    }

private:
    std::shared_ptr<DefaultParameterMessageDispatcher> m_dispatcher;
};

} // namespace nolva::client::core::message
