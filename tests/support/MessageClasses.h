// The message bases under test, and a few classes derived from them the way the services derive theirs.
#pragma once

#include "client/core/RegisterCoreClasses.h"
#include "client/core/message/DefaultFailureMessage.h"
#include "client/core/message/DefaultNotificationMessage.h"
#include "client/core/message/DefaultRequestMessage.h"
#include "client/core/message/DefaultResponseMessage.h"
#include "client/core/message/FailureMessage.h"
#include "client/core/message/LocalFailureMessage.h"
#include "client/core/message/NotificationMessage.h"
#include "client/core/message/ParameterFailureMessage.h"
#include "client/core/message/ParameterMessage.h"
#include "client/core/message/ParameterNotificationMessage.h"
#include "client/core/message/ParameterRequestMessage.h"
#include "client/core/message/ParameterResponseMessage.h"
#include "client/core/message/RequestMessage.h"
#include "client/core/message/ResponseMessage.h"
#include "net/object/MetaClassT.h"

#include <string>

namespace nolva::client::core::test
{

// A generic response as the CRUD and room services derive theirs.
class TestResponse : public message::ParameterResponseMessage
{
    NOLVA_OBJECT(TestResponse)

public:
    using ParameterResponseMessage::ParameterResponseMessage;
    std::string m_text;
};

inline void TestResponse::Describe(net::object::ClassDescription<TestResponse>& description)
{
    description.DisplayName("TestResponse")
        .Base<message::ParameterResponseMessage>()
        .WireName("test.client.TestResponse")
        .Property("m_text", &TestResponse::m_text);
}

// A plain request, as the login and relay requests derive from DefaultRequestMessage.
class TestRequest : public message::DefaultRequestMessage
{
    NOLVA_OBJECT(TestRequest)

public:
    std::string m_text;
};

inline void TestRequest::Describe(net::object::ClassDescription<TestRequest>& description)
{
    description.DisplayName("TestRequest")
        .Base<message::DefaultRequestMessage>()
        .WireName("test.client.TestRequest")
        .Property("m_text", &TestRequest::m_text);
}

// Makes (and so registers) every metaclass the object stream must find by class id: the kit's, the local
// failure (which never goes on the wire) and the test classes.
inline void TouchMessageClasses()
{
    using net::object::MetaClassT;
    RegisterCoreClasses();
    MetaClassT<message::LocalFailureMessage>::GetInstance();
    MetaClassT<TestResponse>::GetInstance();
    MetaClassT<TestRequest>::GetInstance();
}

} // namespace nolva::client::core::test
