// The message dispatcher of a server connection: handlers keyed by the message's class id followed by the
// class ids of its parameter classes, so that the notification of a generic message reaches the listener
// made for its model class. No locks: registration and dispatch run on the pumping thread.
#pragma once

#include "client/core/message/MessageDispatcher.h"
#include "net/object/MetaClassT.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace nolva::client::core::message
{

class DefaultParameterMessageDispatcher : public MessageDispatcher
{
public:
    using HandlerKey = std::vector<std::int32_t>;

    struct HandlerKeyHash
    {
        std::size_t operator()(const HandlerKey& key) const;
    };

    DefaultParameterMessageDispatcher() = default;
    ~DefaultParameterMessageDispatcher() override = default;

    void AddMessageHandler(const net::object::MetaClass* messageClass,
                           const MessageHandler& handler) override;
    // For a generic message class with one parameter class.
    void AddMessageHandler(const net::object::MetaClass* messageClass,
                           const net::object::MetaClass* parameterClass, const MessageHandler& handler);
    void RemoveMessageHandler(const net::object::MetaClass* messageClass) override;
    void RemoveMessageHandler(const net::object::MetaClass* messageClass,
                              const net::object::MetaClass* parameterClass);
    MessageHandler GetMessageHandler(const net::object::MetaClass* messageClass) const override;
    bool Dispatch(const std::shared_ptr<net::message::MessageChannel>& channel,
                  const std::shared_ptr<net::object::Object>& message) override;

    // Registers a handler of the concrete message class T under (T, parameter class). A message of another
    // class under the same key, which the registry's unique ids rule out, is dropped rather than cast.
    template <class T>
    void AddTypedMessageHandler(
        const net::object::MetaClass* parameterClass,
        std::function<void(std::shared_ptr<net::message::MessageChannel>, std::shared_ptr<T>)> handler)
    {
        AddMessageHandler(net::object::MetaClassT<T>::GetInstance(), parameterClass,
                          Typed<T>(std::move(handler)));
    }

    // The same under T alone, for a plain message class.
    template <class T>
    void AddTypedMessageHandler(
        std::function<void(std::shared_ptr<net::message::MessageChannel>, std::shared_ptr<T>)> handler)
    {
        AddMessageHandler(net::object::MetaClassT<T>::GetInstance(), Typed<T>(std::move(handler)));
    }

    std::size_t GetHandlerCount() const { return m_handlers.size(); }

private:
    template <class T>
    static MessageHandler
    Typed(std::function<void(std::shared_ptr<net::message::MessageChannel>, std::shared_ptr<T>)> handler)
    {
        return [handler = std::move(handler)](std::shared_ptr<net::message::MessageChannel> channel,
                                              std::shared_ptr<net::object::Object> message)
        {
            if (auto typed = std::dynamic_pointer_cast<T>(std::move(message)))
            {
                handler(std::move(channel), std::move(typed));
            }
        };
    }

    void Insert(HandlerKey key, const MessageHandler& handler, const net::object::MetaClass* messageClass,
                const net::object::MetaClass* parameterClass);

    std::unordered_map<HandlerKey, MessageHandler, HandlerKeyHash> m_handlers;
};

} // namespace nolva::client::core::message
