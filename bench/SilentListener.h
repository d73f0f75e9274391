// A message-channel listener that ignores every event, for benchmark channels whose traffic is counted
// elsewhere (or not at all).
#pragma once

#include "net/message/MessageChannelListener.h"

namespace nolva::bench
{

class SilentListener final : public net::message::MessageChannelListener
{
public:
    void OnConnect(const net::message::MessageChannelEvent&) override {}
    void OnMessage(const net::message::MessageChannelMessageEvent&) override {}
    void OnSend(const net::message::MessageChannelMessageEvent&) override {}
    void OnClose(const net::message::MessageChannelEvent&) override {}
    void OnError(const net::message::MessageChannelErrorEvent&) override {}
    void OnDetach() override {}
};

} // namespace nolva::bench
