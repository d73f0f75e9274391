// The road of an incoming message: answers of pending requests end at the request dispatcher, everything
// else reaches the message dispatcher, all through a channel that decodes real bytes.
#include "support/FakeMessageChannel.h"

#include "support/MessageClasses.h"

#include "client/core/message/DefaultParameterMessageDispatcher.h"
#include "client/core/request/RequestMessageChannelListener.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace nolva::client::core::test
{
namespace
{

using net::object::MetaClassT;
using net::object::Object;

// Sends each message down the path a received one takes: the channel raises it to the listener,
// which offers it to the request dispatcher first and passes on what that does not consume. The
// handlers registered here and the request's success callback write to the same events list, so
// its content shows where a message ended up. An empty list means that it was consumed without a
// callback or found no handler.
class RequestMessageChannelListenerTest : public testing::Test
{
protected:
    RequestMessageChannelListenerTest()
    {
        TouchMessageClasses();
        channel->AddListener(
            std::make_shared<request::RequestMessageChannelListener>(messageDispatcher, requestDispatcher));
        for (const net::object::MetaClass* metaClass :
             {MetaClassT<message::DefaultResponseMessage>::GetInstance(),
              MetaClassT<message::DefaultFailureMessage>::GetInstance(),
              MetaClassT<message::DefaultNotificationMessage>::GetInstance()})
        {
            // The handler captures metaClass by value, since the loop variable is gone by the time
            // a message arrives. ParameterNotificationMessage gets no handler, which the last case
            // of the test relies on.
            messageDispatcher->AddMessageHandler(
                metaClass,
                [this, metaClass](std::shared_ptr<net::message::MessageChannel> from, std::shared_ptr<Object>)
                {
                    EXPECT_EQ(from, channel) << "the channel that raised the notification";
                    events.push_back("dispatched " + metaClass->GetDisplayName());
                });
        }
    }

    // These initializers run before the constructor body, so both dispatchers and the channel
    // exist when the listener is built from them.
    std::shared_ptr<message::DefaultParameterMessageDispatcher> messageDispatcher =
        std::make_shared<message::DefaultParameterMessageDispatcher>();
    std::shared_ptr<request::RequestDispatcher> requestDispatcher =
        std::make_shared<request::RequestDispatcher>();
    std::shared_ptr<FakeMessageChannel> channel = std::make_shared<FakeMessageChannel>();
    std::vector<std::string> events;
};

TEST_F(RequestMessageChannelListenerTest, AnswersGoToTheRequestDispatcherAndTheRestOnward)
{
    const std::int32_t id = requestDispatcher->Send(
        channel, true, std::make_shared<TestRequest>(),
        [this](request::ResponseResult) { events.push_back("answered"); }, nullptr, nullptr);
    struct Case
    {
        const char* name;
        std::shared_ptr<Object> message;
        std::vector<std::string> events;
    };
    // The order of the first two cases matters: the first response ends the pending request, which
    // turns the identical second one into a late answer that is swallowed. An id of 0 marks a
    // message that answers no request, so those cases reach the handlers.
    const Case cases[] = {
        {"response of the pending request",
         std::make_shared<message::DefaultResponseMessage>(id),
         {"answered"}},
        {"late response for the same id: consumed, not dispatched",
         std::make_shared<message::DefaultResponseMessage>(id),
         {}},
        {"failure for an unknown id: consumed", std::make_shared<message::DefaultFailureMessage>(44, 2), {}},
        {"response with id 0: offered onward",
         std::make_shared<message::DefaultResponseMessage>(0),
         {"dispatched DefaultResponseMessage"}},
        {"failure with id 0: offered onward",
         std::make_shared<message::DefaultFailureMessage>(0, 9),
         {"dispatched DefaultFailureMessage"}},
        {"notification",
         std::make_shared<message::DefaultNotificationMessage>(),
         {"dispatched DefaultNotificationMessage"}},
        {"notification without handler: dropped",
         std::make_shared<message::ParameterNotificationMessage>(),
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        events.clear();
        channel->Deliver(c.message);
        EXPECT_EQ(events, c.events);
    }
}

} // namespace
} // namespace nolva::client::core::test
