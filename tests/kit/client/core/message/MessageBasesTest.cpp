// The message bases: their metaclasses (names, ids, bases, properties, creation), the type tests the
// dispatchers rely on, the parameter slots, and their bytes on the wire in both directions.
#include "support/ClientWireBytes.h"
#include "support/MessageClasses.h"

#include "client/core/request/RequestResult.h"
#include "net/object/MetaClassRegistry.h"
#include "net/object/NumberImpl.h"
#include "net/object/SuperFastHash.h"
#include "net/object/WrapperObjectImpl.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nolva::client::core::test
{
namespace
{

using namespace nolva::client::core::message;
using net::object::MetaClass;
using net::object::MetaClassT;
using net::object::Object;

// Put before a short class name, this gives the full name that is hashed into the class id.
const std::string kWire = "kestrune.nolva.server.core.message.";

// What one message base must report about itself. The single name serves as both the end of the
// wire name and the display name, since the two agree for every class in this table.
struct ClassCase
{
    const char* name;
    const MetaClass* metaClass;
    // Direct bases only, in declared order. The vectors are compared whole, so a swapped pair
    // fails just as a missing base does.
    std::vector<const MetaClass*> bases;
    // Own properties in the order the object stream writes them.
    std::vector<std::string> properties;
    // False where the metaclass must return null instead of an instance, as for the four
    // interfaces and for DefaultRequestMessage.
    bool creatable;
};

// The table is a function and not a global, so the metaclasses are fetched when a test runs and do
// not depend on the order in which static objects are initialised.
std::vector<ClassCase> ClassCases()
{
    const MetaClass* object = MetaClassT<Object>::GetInstance();
    const MetaClass* parameter = MetaClassT<ParameterMessage>::GetInstance();
    // The properties are those a class adds itself. LocalFailureMessage lists none although it
    // inherits an error code and a request id, and the golden bytes below show that both are still
    // written. The error code comes before the request id in each failure class, which fixes their
    // order on the wire.
    return {
        {"RequestMessage", MetaClassT<RequestMessage>::GetInstance(), {}, {}, false},
        {"ResponseMessage", MetaClassT<ResponseMessage>::GetInstance(), {}, {}, false},
        {"FailureMessage", MetaClassT<FailureMessage>::GetInstance(), {}, {}, false},
        {"NotificationMessage", MetaClassT<NotificationMessage>::GetInstance(), {}, {}, false},
        {"DefaultRequestMessage",
         MetaClassT<DefaultRequestMessage>::GetInstance(),
         {object, MetaClassT<RequestMessage>::GetInstance()},
         {"m_requestId"},
         false},
        {"DefaultResponseMessage",
         MetaClassT<DefaultResponseMessage>::GetInstance(),
         {object, MetaClassT<ResponseMessage>::GetInstance()},
         {"m_requestId"},
         true},
        {"DefaultFailureMessage",
         MetaClassT<DefaultFailureMessage>::GetInstance(),
         {object, MetaClassT<FailureMessage>::GetInstance()},
         {"m_errorCode", "m_requestId"},
         true},
        {"LocalFailureMessage",
         MetaClassT<LocalFailureMessage>::GetInstance(),
         {MetaClassT<DefaultFailureMessage>::GetInstance()},
         {},
         true},
        {"ParameterMessage", parameter, {object}, {"m_parameterClasses"}, true},
        {"ParameterRequestMessage",
         MetaClassT<ParameterRequestMessage>::GetInstance(),
         {parameter, MetaClassT<RequestMessage>::GetInstance()},
         {"m_requestId"},
         true},
        {"ParameterResponseMessage",
         MetaClassT<ParameterResponseMessage>::GetInstance(),
         {parameter, MetaClassT<ResponseMessage>::GetInstance()},
         {"m_requestId"},
         true},
        {"ParameterFailureMessage",
         MetaClassT<ParameterFailureMessage>::GetInstance(),
         {parameter, MetaClassT<FailureMessage>::GetInstance()},
         {"m_errorCode", "m_requestId"},
         true},
        {"DefaultNotificationMessage",
         MetaClassT<DefaultNotificationMessage>::GetInstance(),
         {object, MetaClassT<NotificationMessage>::GetInstance()},
         {},
         true},
        {"ParameterNotificationMessage",
         MetaClassT<ParameterNotificationMessage>::GetInstance(),
         {parameter, MetaClassT<NotificationMessage>::GetInstance()},
         {},
         true},
    };
}

TEST(MessageBasesTest, MetaClassesCarryTheWireNamesBasesAndPropertiesOfTheTable)
{
    for (const ClassCase& c : ClassCases())
    {
        SCOPED_TRACE(c.name);
        const MetaClass* metaClass = c.metaClass;
        EXPECT_EQ(metaClass->GetName(), kWire + c.name);
        EXPECT_EQ(metaClass->GetDisplayName(), c.name);
        EXPECT_EQ(metaClass->GetClassId(), net::object::SuperFastHash(kWire + c.name));
        EXPECT_EQ(MetaClass::FindByClassId(metaClass->GetClassId()), metaClass) << "registered under its id";

        // The entries of GetBases are records around a metaclass pointer. Collecting the pointers
        // first allows one comparison that covers number, order and identity, and prints both
        // lists when it fails.
        std::vector<const MetaClass*> bases;
        for (const auto& base : metaClass->GetBases())
        {
            bases.push_back(base.metaClass);
        }
        EXPECT_EQ(bases, c.bases);
        std::vector<std::string> properties;
        for (const auto& property : metaClass->GetProperties())
        {
            properties.push_back(property->GetName());
        }
        EXPECT_EQ(properties, c.properties);

        // For a class that cannot be created the pointer is null, which is the expected result for
        // some rows. That is why the metaclass is checked only inside the condition below.
        std::unique_ptr<Object> instance(static_cast<Object*>(metaClass->CreateInstance()));
        EXPECT_EQ(instance != nullptr, c.creatable);
        if (instance != nullptr)
        {
            EXPECT_EQ(instance->GetMetaClass(), metaClass);
        }
    }
}

TEST(MessageBasesTest, CreatedInstancesStartWithZeroIdsAndOneEmptyParameterSlot)
{
    std::unique_ptr<Object> response(
        static_cast<Object*>(MetaClassT<DefaultResponseMessage>::GetInstance()->CreateInstance()));
    // The casts in this test are to references, so an instance of the wrong type throws and fails
    // the test instead of being read through a null pointer.
    EXPECT_EQ(dynamic_cast<DefaultResponseMessage&>(*response).GetRequestId(), 0);

    std::unique_ptr<Object> failure(
        static_cast<Object*>(MetaClassT<ParameterFailureMessage>::GetInstance()->CreateInstance()));
    const auto& typedFailure = dynamic_cast<ParameterFailureMessage&>(*failure);
    EXPECT_EQ(typedFailure.GetRequestId(), 0);
    EXPECT_EQ(typedFailure.GetErrorCode(), 0);

    // All five classes that carry parameters are checked, because a reader creates the instance
    // before it knows which classes belong in the slots.
    for (const MetaClass* metaClass :
         {MetaClassT<ParameterMessage>::GetInstance(), MetaClassT<ParameterRequestMessage>::GetInstance(),
          MetaClassT<ParameterResponseMessage>::GetInstance(),
          MetaClassT<ParameterFailureMessage>::GetInstance(),
          MetaClassT<ParameterNotificationMessage>::GetInstance()})
    {
        SCOPED_TRACE(metaClass->GetDisplayName());
        std::unique_ptr<Object> instance(static_cast<Object*>(metaClass->CreateInstance()));
        EXPECT_EQ(dynamic_cast<ParameterMessage&>(*instance).m_parameterClasses,
                  std::vector<const MetaClass*>{nullptr});
    }
}

TEST(MessageBasesTest, ParameterSlotsFollowTheConstructor)
{
    // Any metaclass would do as the parameter here. The test only compares its address.
    const MetaClass* model = MetaClassT<net::object::Int32Number>::GetInstance();
    struct Case
    {
        const char* name;
        ParameterMessage message;
        std::vector<const MetaClass*> slots;
    };
    // The constructor takes either a count or a class. A literal 0 matches the integer parameter
    // exactly, so it means no slots and not one null class. A count of -3 also gives no slots,
    // where an unchecked conversion to an unsigned size would ask for an enormous vector.
    const Case cases[] = {
        {"count 0", ParameterMessage(0), {}},
        {"count 2", ParameterMessage(2), {nullptr, nullptr}},
        {"negative count", ParameterMessage(-3), {}},
        {"one class", ParameterMessage(model), {model}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.message.m_parameterClasses, c.slots);
    }
    // The derived request must pass its class on to the base constructor. Without that its slot
    // would stay null.
    EXPECT_EQ(ParameterRequestMessage(model).m_parameterClasses, std::vector<const MetaClass*>{model});
}

TEST(MessageBasesTest, InterfacesReadAndWriteTheMessagesOwnMembers)
{
    // The constructor takes the request id first and the error code second, which is the reverse
    // of their order on the wire. The values 42 and 5 differ so that a mix-up shows.
    DefaultFailureMessage failure(42, 5);
    FailureMessage& asFailure = failure;
    EXPECT_EQ(asFailure.GetRequestId(), 42);
    EXPECT_EQ(asFailure.GetErrorCode(), 5);
    // Values are set through the interface and read from the members, the opposite direction to
    // the lines above. Together they show that the interface keeps no copy of its own.
    asFailure.SetRequestId(7);
    asFailure.SetErrorCode(1004);
    EXPECT_EQ(failure.m_requestId, 7);
    EXPECT_EQ(failure.m_errorCode, 1004);

    ParameterRequestMessage request;
    RequestMessage& asRequest = request;
    asRequest.SetRequestId(-9);
    EXPECT_EQ(request.m_requestId, -9);

    // TestResponse inherits its request id, so this checks that the interface still reaches the
    // member from one class further down.
    TestResponse response;
    ResponseMessage& asResponse = response;
    asResponse.SetRequestId(3);
    EXPECT_EQ(response.m_requestId, 3);
}

TEST(MessageBasesTest, TypeTestsFollowTheMetaclassBases)
{
    const MetaClass* request = MetaClassT<RequestMessage>::GetInstance();
    const MetaClass* response = MetaClassT<ResponseMessage>::GetInstance();
    const MetaClass* failure = MetaClassT<FailureMessage>::GetInstance();
    const MetaClass* notification = MetaClassT<NotificationMessage>::GetInstance();
    const MetaClass* parameter = MetaClassT<ParameterMessage>::GetInstance();
    // The flags stand in the order in which the loop tests them. Parameter is independent of the
    // other four, so a message can be both a request and a parameter message.
    struct Case
    {
        const char* name;
        std::shared_ptr<Object> message;
        bool isRequest, isResponse, isFailure, isNotification, isParameter;
    };
    // Each row has exactly one of the four kinds set, so a dispatcher that asks for them in turn
    // gets the same answer in whatever order it asks. LocalFailureMessage is a failure only
    // through DefaultFailureMessage, and TestResponse is a parameter message only through its
    // base, so these two rows show that the test follows indirect bases.
    const Case cases[] = {
        {"TestRequest", std::make_shared<TestRequest>(), true, false, false, false, false},
        {"ParameterRequestMessage", std::make_shared<ParameterRequestMessage>(), true, false, false, false,
         true},
        {"DefaultResponseMessage", std::make_shared<DefaultResponseMessage>(), false, true, false, false,
         false},
        {"subclass of ParameterResponseMessage", std::make_shared<TestResponse>(), false, true, false, false,
         true},
        {"DefaultFailureMessage", std::make_shared<DefaultFailureMessage>(), false, false, true, false,
         false},
        {"LocalFailureMessage", std::make_shared<LocalFailureMessage>(), false, false, true, false, false},
        {"ParameterFailureMessage", std::make_shared<ParameterFailureMessage>(), false, false, true, false,
         true},
        {"DefaultNotificationMessage", std::make_shared<DefaultNotificationMessage>(), false, false, false,
         true, false},
        {"ParameterNotificationMessage", std::make_shared<ParameterNotificationMessage>(), false, false,
         false, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.message->IsInstanceOf(request), c.isRequest);
        EXPECT_EQ(c.message->IsInstanceOf(response), c.isResponse);
        EXPECT_EQ(c.message->IsInstanceOf(failure), c.isFailure);
        EXPECT_EQ(c.message->IsInstanceOf(notification), c.isNotification);
        EXPECT_EQ(c.message->IsInstanceOf(parameter), c.isParameter);
        EXPECT_TRUE(c.message->IsInstanceOf(MetaClassT<Object>::GetInstance()));
    }
    // A handler for DefaultFailureMessage therefore also receives local failures, and has to test
    // for the narrower class first if it wants to tell them apart.
    EXPECT_TRUE(LocalFailureMessage().IsInstanceOf(MetaClassT<DefaultFailureMessage>::GetInstance()));
}

// ---- wire bytes -------------------------------------------------------------------------------------------

struct GoldenCase
{
    const char* name;
    // A function and not a finished object, so each test that uses the table gets a fresh message
    // it cannot have changed elsewhere.
    std::function<std::shared_ptr<Object>()> make;
    // Hex text with spaces for reading. It goes through FromHex or NormalHex before it is used.
    std::string bytes;
};

// Gives the start of an object on the wire: a marker byte, the tag and the class id. Tag 15 is 0f
// in hex and is used for classes without parameters. Tag 21 is 15 in hex and is used for those
// whose parameter ids follow. Any other argument is written as 21, so callers pass only these two.
template <class T>
std::string Header(int tag)
{
    return (tag == 15 ? "d6 0f " : "d6 15 ") + IdHexOf<T>();
}

std::vector<GoldenCase> GoldenCases()
{
    // Done before any row is built, so a test that goes through this table need not do it. The
    // tests below that decode bytes of their own make the same call themselves.
    TouchMessageClasses();
    // The lambdas below capture these pointers by value, and they must: they run after this
    // function has returned, when a reference to its locals would dangle.
    const MetaClass* int32Class = MetaClassT<net::object::Int32Number>::GetInstance();
    const MetaClass* stringClass = MetaClassT<net::object::StringObject>::GetInstance();
    // The first row shows how to read the bytes: 92 opens two values, then 05 is the error code
    // and 2a is the request id 42. Numbers take the shortest form that fits. So -7 is the single
    // byte f9, 300 is cd 01 2c, and 70000 is ce 00 01 11 70, since 0x11170 is 70000. A writer that
    // always used a fixed width would fail these rows.
    return {
        {"DefaultFailureMessage: error code before request id",
         [] { return std::make_shared<DefaultFailureMessage>(42, 5); },
         Header<DefaultFailureMessage>(15) + " 92 05 2a"},
        {"LocalFailureMessage: the same values under its own id",
         [] { return std::make_shared<LocalFailureMessage>(42, 5); },
         Header<LocalFailureMessage>(15) + " 92 05 2a"},
        {"DefaultFailureMessage with negative and wide values",
         [] { return std::make_shared<DefaultFailureMessage>(70000, -7); },
         Header<DefaultFailureMessage>(15) + " 92 f9 ce 00 01 11 70"},
        {"DefaultResponseMessage", [] { return std::make_shared<DefaultResponseMessage>(300); },
         Header<DefaultResponseMessage>(15) + " 91 cd 01 2c"},
        {"TestRequest: base values first",
         []
         {
             // The inherited request id 3 is written before the text the class adds itself. The
             // text is a2, for two characters, followed by 68 69.
             auto request = std::make_shared<TestRequest>();
             request->m_requestId = 3;
             request->m_text = "hi";
             return request;
         },
         Header<TestRequest>(15) + " 92 03 a2 68 69"},
        {"ParameterRequestMessage: parameter ids in the header",
         [=]
         {
             // After the class id come two lists: 91 fb holds the one parameter id, here that of
             // Int32Number, and 91 09 holds the one value, the request id.
             auto request = std::make_shared<ParameterRequestMessage>(int32Class);
             request->m_requestId = 9;
             return request;
         },
         Header<ParameterRequestMessage>(21) + " 91 fb 91 09"},
        {"ParameterFailureMessage with two parameter classes",
         [=]
         {
             // The constructor makes two null slots, and the assignment then replaces the whole
             // vector. The request id is set before the error code, yet the bytes have 1004, as cd
             // 03 ec, ahead of 01: the order on the wire comes from the class and not from the
             // assignments.
             auto failure = std::make_shared<ParameterFailureMessage>(2);
             failure->m_parameterClasses = {int32Class, stringClass};
             failure->m_requestId = 1;
             failure->m_errorCode = 1004;
             return failure;
         },
         Header<ParameterFailureMessage>(21) + " 92 fb f1 92 cd 03 ec 01"},
        {"TestResponse: generic through its base",
         [=]
         {
             // TestResponse gets its parameter slot from its base and still needs the header with
             // tag 21. Its values are again the inherited id first and then its own text.
             auto response = std::make_shared<TestResponse>(int32Class);
             response->m_requestId = 2;
             response->m_text = "ok";
             return response;
         },
         Header<TestResponse>(21) + " 91 fb 92 02 a2 6f 6b"},
        {"DefaultNotificationMessage: no values",
         [] { return std::make_shared<DefaultNotificationMessage>(); },
         Header<DefaultNotificationMessage>(15) + " 90"},
        {"ParameterNotificationMessage: no values, still its parameter ids",
         [=] { return std::make_shared<ParameterNotificationMessage>(int32Class); },
         Header<ParameterNotificationMessage>(21) + " 91 fb 90"},
        {"ParameterMessage with no parameter classes", [] { return std::make_shared<ParameterMessage>(0); },
         Header<ParameterMessage>(21) + " 90 90"},
    };
}

TEST(MessageBasesTest, GoldenBytesBothWays)
{
    for (const GoldenCase& c : GoldenCases())
    {
        SCOPED_TRACE(c.name);
        // The message made here lives until the end of this statement, long enough for the call
        // that takes it by reference. The returned object is a separate one built from the bytes.
        const std::shared_ptr<Object> read = ExpectBothWays(*c.make(), c.bytes);
        ASSERT_NE(read, nullptr);
        // Writing what was read gives the same bytes: every value, parameter classes included, came back.
        EXPECT_EQ(ToHex(Encode(read)), NormalHex(c.bytes));
    }
}

TEST(MessageBasesTest, DecodedFailureKeepsItsValues)
{
    TouchMessageClasses();
    // The same bytes as the golden row with two parameter classes. Checking the members by name
    // ties each value to its meaning: the first is the error code 1004 and the second the request
    // id 1.
    const Decoded decoded = Decode(FromHex(Header<ParameterFailureMessage>(21) + " 92 fb f1 92 cd 03 ec 01"));
    ASSERT_TRUE(decoded.ok);
    const auto failure = std::dynamic_pointer_cast<ParameterFailureMessage>(decoded.object);
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->GetErrorCode(), 1004);
    EXPECT_EQ(failure->GetRequestId(), 1);
    // The order of the two classes counts as well, since a slot is known only by its position.
    EXPECT_EQ(failure->m_parameterClasses,
              (std::vector<const MetaClass*>{MetaClassT<net::object::Int32Number>::GetInstance(),
                                             MetaClassT<net::object::StringObject>::GetInstance()}));
}

TEST(MessageBasesTest, AbstractRequestCannotBeRead)
{
    // Named so that it lives until the end of the test. An unnamed temporary would be destroyed at
    // the end of its own statement, before anything is decoded.
    const nolva::test::LogCapture quiet;
    TouchMessageClasses();
    // Both ids are registered, as the metaclass table shows, but neither class can be created. A
    // reader can thus find the class and still get no instance, and it must end with a failure and
    // a null object instead of storing values through a null pointer.
    for (const std::string& bytes :
         {Header<DefaultRequestMessage>(15) + " 91 01", "d6 0f " + IdHexOf<RequestMessage>() + " 90"})
    {
        SCOPED_TRACE(bytes);
        const Decoded decoded = Decode(FromHex(bytes));
        EXPECT_FALSE(decoded.ok);
        EXPECT_EQ(decoded.object, nullptr);
    }
}

TEST(MessageBasesTest, EveryTruncationFailsCleanly)
{
    const nolva::test::LogCapture quiet;
    // Each row is a complete, valid message, so a prefix that is accepted would mean that the
    // reader took missing data for a finished object.
    for (const GoldenCase& c : GoldenCases())
    {
        SCOPED_TRACE(c.name);
        ExpectEveryPrefixFails(FromHex(c.bytes));
    }
}

TEST(MessageBasesTest, RequestResultCopiesShareTheThreeObjects)
{
    using Result = request::RequestResult<std::shared_ptr<ResponseMessage>>;
    auto request = std::make_shared<TestRequest>();
    auto response = std::make_shared<DefaultResponseMessage>(4);
    // Held by pointer so that the original can be destroyed while its copy lives on. The request
    // and the response are converted to pointers to their interfaces, which share the reference
    // counts of the locals above.
    auto original = std::make_unique<Result>(nullptr, request, response);
    const Result copy = *original;
    EXPECT_EQ(copy.request.get(), original->request.get());
    EXPECT_EQ(copy.message.get(), original->message.get());
    // The three owners are the local variable, the original and the copy. Cloning the request
    // instead of sharing it would leave the count at 2.
    EXPECT_EQ(request.use_count(), 3);
    original.reset();
    // One owner has gone with the original. The next line then reads through the copy to show that
    // its message is still alive.
    EXPECT_EQ(request.use_count(), 2);
    EXPECT_EQ(copy.message->GetRequestId(), 4);
    // The interface pointer shares ownership of the whole request object.
    EXPECT_EQ(dynamic_cast<TestRequest*>(copy.request.get()), request.get());
}

} // namespace
} // namespace nolva::client::core::test
