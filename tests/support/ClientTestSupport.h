// What the request-client tests share: a model class, a server connection over an in-memory channel (its
// request dispatcher, message dispatcher and listener as the connection wires them), and a clock the tests
// move by hand.
#pragma once

#include "support/FakeMessageChannel.h"
#include "support/MessageClasses.h"

#include "client/core/message/DefaultParameterMessageDispatcher.h"
#include "client/core/model/Model.h"
#include "client/core/request/RequestDispatcher.h"
#include "client/ingame/network/ServerConnection.h"
#include "net/message/ProcessorFactory.h"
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

// One server connection over the in-memory channel, which lets a test deliver answers in any order.
struct TestConnection
{
    TestConnection()
    {
        TouchMessageClasses();
        net::object::MetaClassT<TestModel>::GetInstance();
        connection->SetChannel(channel, net::message::kProtocolTcp);
    }

    // The request id of the last message sent.
    std::int32_t LastRequestId() const
    {
        const auto request =
            std::dynamic_pointer_cast<message::RequestMessage>(channel->GetSent().back().message);
        return request != nullptr ? request->GetRequestId() : 0;
    }

    net::util::ManualClock clock;
    std::shared_ptr<FakeMessageChannel> channel = std::make_shared<FakeMessageChannel>();
    std::shared_ptr<ingame::network::ServerConnection> connection =
        std::make_shared<ingame::network::ServerConnection>(clock.GetClock());
    std::shared_ptr<request::RequestDispatcher> requestDispatcher = connection->GetRequestDispatcher();
    std::shared_ptr<message::DefaultParameterMessageDispatcher> messageDispatcher =
        connection->GetParameterMessageDispatcher();
};

} // namespace nolva::client::core::test
