// What the request-client tests share: a model class, a connection made of an in-memory channel with its
// request dispatcher, message dispatcher and listener, and a clock the tests move by hand.
#pragma once

#include "support/MessageClasses.h"
#include "support/FakeMessageChannel.h"

#include "client/core/message/DefaultParameterMessageDispatcher.h"
#include "client/core/model/Model.h"
#include "client/core/request/RequestDispatcher.h"
#include "client/core/request/RequestMessageChannelListener.h"
#include "net/util/ManualClock.h"

#include <cstdint>
#include <memory>
#include <string>

namespace nolva::client::core::test
{

class TestModel : public model::Model
{
    NOLVA_OBJECT(TestModel)

public:
    std::int64_t GetPrimaryKey() const override { return m_primaryKey; }
    void SetPrimaryKey(std::int64_t primaryKey) override { m_primaryKey = primaryKey; }

    long long m_primaryKey = 0;
    std::string m_name;
};

inline void TestModel::Describe(net::object::ClassDescription<TestModel>& description)
{
    description.DisplayName("TestModel")
        .Base<model::Model>()
        .WireName("test.client.TestModel")
        .Property("m_primaryKey", &TestModel::m_primaryKey)
        .Property("m_name", &TestModel::m_name);
}

// One server connection as the in-game layer builds it.
struct TestConnection
{
    TestConnection()
    {
        TouchMessageClasses();
        net::object::MetaClassT<TestModel>::GetInstance();
        channel->AddListener(
            std::make_shared<request::RequestMessageChannelListener>(messageDispatcher, requestDispatcher));
    }

    // The request id of the last message sent.
    std::int32_t LastRequestId() const
    {
        const auto request =
            std::dynamic_pointer_cast<message::RequestMessage>(channel->GetSent().back().message);
        return request != nullptr ? request->GetRequestId() : 0;
    }

    net::util::ManualClock clock;
    std::shared_ptr<request::RequestDispatcher> requestDispatcher =
        std::make_shared<request::RequestDispatcher>(clock.GetClock());
    std::shared_ptr<message::DefaultParameterMessageDispatcher> messageDispatcher =
        std::make_shared<message::DefaultParameterMessageDispatcher>();
    std::shared_ptr<FakeMessageChannel> channel = std::make_shared<FakeMessageChannel>();
};

} // namespace nolva::client::core::test
