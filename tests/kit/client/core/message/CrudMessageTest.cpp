// The CRUD messages on the wire: the byte layout of every class both ways, the metaclass facts that let a
// reader make them from a class id, what a constructed request holds, and readings that must fail cleanly.
#include "support/CrudTestSupport.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>

namespace nolva::client::test
{
namespace
{

using namespace core::message;
using net::object::MetaClass;
using net::object::MetaClassT;

// The log capture is a member, so it covers the whole test body. GoogleTest makes a new fixture
// for each test, which means that registration runs again every time and has to bear being
// repeated.
class CrudMessageTest : public ::testing::Test
{
protected:
    void SetUp() override { RegisterCrudClasses(); }

    ::nolva::test::LogCapture m_log;
};

// Each layout both ways: the bytes written, and a reading of them that gives the same class with the model
// class back in its type-parameter slot (the members read are checked by the round trips).
TEST_F(CrudMessageTest, LayoutsBothWays)
{
    // The same table feeds EveryTruncationFails below, so a layout added to it is checked both for
    // its exact bytes and for every shortened form.
    for (const LayoutCase& c : Layouts())
    {
        SCOPED_TRACE(c.name);
        const ObjectPtr read = ExpectBothWays(*c.make(), c.bytes);
        ASSERT_NE(read, nullptr);
        const auto* parameters = dynamic_cast<const ParameterMessage*>(read.get());
        ASSERT_NE(parameters, nullptr);
        // A created instance starts with one null slot, as MetaClasses below checks. Finding the
        // model class here shows that the reader filled the slot from the bytes.
        EXPECT_EQ(parameters->m_parameterClasses, std::vector<const MetaClass*>{Model()});
    }
}

TEST_F(CrudMessageTest, ReadMembersLandInTheirPlaces)
{
    // The numbers 9, 10 and 20 all differ, so a reader that swaps the request id, the limit and
    // the offset is caught. A writer and a reader that swap them alike would pass here, and the
    // fixed bytes of the layouts catch that.
    const auto search = Message<SearchMessage>(9);
    search->m_limit = 10;
    search->m_offset = 20;
    search->m_condition = NameIsNull();
    search->m_order = std::make_shared<filter::Order>("name", filter::OrderType::Ascending);
    const Decoded read = Decode(Encode(search));
    ASSERT_TRUE(read.ok);
    const auto* copy = dynamic_cast<const SearchMessage*>(read.object.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetRequestId(), 9);
    EXPECT_EQ(copy->m_limit, 10);
    EXPECT_EQ(copy->m_offset, 20);
    ASSERT_NE(copy->m_condition, nullptr);
    // Reading builds new filter objects, so the condition and the order are compared by content.
    // Their addresses could not be equal.
    EXPECT_EQ(copy->m_condition->Compare(*search->m_condition), 0);
    ASSERT_NE(copy->m_order, nullptr);
    EXPECT_EQ(copy->m_order->Compare(*search->m_order), 0);

    const auto failure = Failure<DeleteFailedResponse>(1004, 3);
    // This key needs more than 32 bits, so a narrowing anywhere on the way would lose it. The LL
    // suffix matters because shifting a 32-bit int by 50 is undefined.
    failure->m_primaryKey = 1LL << 50;
    const Decoded readFailure = Decode(Encode(failure));
    ASSERT_TRUE(readFailure.ok);
    // The code and the id are read through the failure interface, which is how code that does not
    // know the concrete class would read them. The key belongs to the concrete class and needs the
    // second cast.
    const auto* failureCopy = dynamic_cast<const FailureMessage*>(readFailure.object.get());
    ASSERT_NE(failureCopy, nullptr);
    EXPECT_EQ(failureCopy->GetErrorCode(), 1004);
    EXPECT_EQ(failureCopy->GetRequestId(), 3);
    EXPECT_EQ(dynamic_cast<const DeleteFailedResponse*>(failureCopy)->m_primaryKey, 1LL << 50);
}

// One row of the metaclass table. The name on the wire and the display name are kept apart because
// they can differ: GetMessage on the wire is GetMessage_ as a C++ class.
struct ClassCase
{
    const char* wireShortName;
    const char* displayName;
    const MetaClass* metaClass;
    const MetaClass* base;
};

TEST_F(CrudMessageTest, MetaClasses)
{
    // These three bases also serve as the kind of each row: the loop below compares a row's base
    // with them to work out which interface its instances must have.
    const MetaClass* request = MetaClassT<ParameterRequestMessage>::GetInstance();
    const MetaClass* response = MetaClassT<ParameterResponseMessage>::GetInstance();
    const MetaClass* failure = MetaClassT<ParameterFailureMessage>::GetInstance();
    const ClassCase cases[] = {
        {"CreateMessage", "CreateMessage", MetaClassT<CreateMessage>::GetInstance(), request},
        {"CreateResponse", "CreateResponse", MetaClassT<CreateResponse>::GetInstance(), response},
        {"CreateFailedResponse", "CreateFailedResponse", MetaClassT<CreateFailedResponse>::GetInstance(),
         failure},
        {"GetMessage", "GetMessage_", MetaClassT<GetMessage_>::GetInstance(), request},
        {"GetResponse", "GetResponse", MetaClassT<GetResponse>::GetInstance(), response},
        {"GetCountMessage", "GetCountMessage", MetaClassT<GetCountMessage>::GetInstance(), request},
        {"GetCountResponse", "GetCountResponse", MetaClassT<GetCountResponse>::GetInstance(), response},
        {"SetMessage", "SetMessage", MetaClassT<SetMessage>::GetInstance(), request},
        {"SetResponse", "SetResponse", MetaClassT<SetResponse>::GetInstance(), response},
        {"SetFailedResponse", "SetFailedResponse", MetaClassT<SetFailedResponse>::GetInstance(), failure},
        {"SetByMessage", "SetByMessage", MetaClassT<SetByMessage>::GetInstance(), request},
        {"SetByResponse", "SetByResponse", MetaClassT<SetByResponse>::GetInstance(), response},
        {"SetByFailedResponse", "SetByFailedResponse", MetaClassT<SetByFailedResponse>::GetInstance(),
         failure},
        {"DeleteMessage", "DeleteMessage", MetaClassT<DeleteMessage>::GetInstance(), request},
        {"DeleteResponse", "DeleteResponse", MetaClassT<DeleteResponse>::GetInstance(), response},
        {"DeleteFailedResponse", "DeleteFailedResponse", MetaClassT<DeleteFailedResponse>::GetInstance(),
         failure},
        {"DeleteByMessage", "DeleteByMessage", MetaClassT<DeleteByMessage>::GetInstance(), request},
        {"DeleteByResponse", "DeleteByResponse", MetaClassT<DeleteByResponse>::GetInstance(), response},
        {"DeleteByFailedResponse", "DeleteByFailedResponse",
         MetaClassT<DeleteByFailedResponse>::GetInstance(), failure},
        {"SearchMessage", "SearchMessage", MetaClassT<SearchMessage>::GetInstance(), request},
        {"SearchResponse", "SearchResponse", MetaClassT<SearchResponse>::GetInstance(), response},
        {"SearchFailedResponse", "SearchFailedResponse", MetaClassT<SearchFailedResponse>::GetInstance(),
         failure},
    };
    const MetaClass* requestInterface = MetaClassT<RequestMessage>::GetInstance();
    const MetaClass* responseInterface = MetaClassT<ResponseMessage>::GetInstance();
    const MetaClass* failureInterface = MetaClassT<FailureMessage>::GetInstance();
    for (const ClassCase& c : cases)
    {
        SCOPED_TRACE(c.displayName);
        const std::string wireName = std::string("kestrune.nolva.server.core.message.") + c.wireShortName;
        EXPECT_EQ(c.metaClass->GetName(), wireName);
        EXPECT_EQ(c.metaClass->GetDisplayName(), c.displayName);
        // The class id is the hash of the full name, prefix included. Renaming a class on the wire
        // therefore changes its id, and a peer using the old name would no longer match it.
        EXPECT_EQ(c.metaClass->GetClassId(), net::object::SuperFastHash(wireName));
        EXPECT_EQ(MetaClass::FindByClassId(c.metaClass->GetClassId()), c.metaClass);
        // An ASSERT, because the next line reads element 0 and must not do so on an empty list.
        ASSERT_EQ(c.metaClass->GetBases().size(), 1u);
        EXPECT_EQ(c.metaClass->GetBases()[0].metaClass, c.base);

        // CreateInstance hands over a new object, and the unique pointer deletes it through the
        // Object base at the end of each round.
        std::unique_ptr<net::object::Object> instance(
            static_cast<net::object::Object*>(c.metaClass->CreateInstance()));
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(instance->GetMetaClass(), c.metaClass);
        // For CreateMessage the base is the request class, so the three lines expect true, false
        // and false. A class given the wrong base, or one with two interfaces, fails at least one
        // of them.
        EXPECT_EQ(instance->IsInstanceOf(requestInterface), c.base == request);
        EXPECT_EQ(instance->IsInstanceOf(responseInterface), c.base == response);
        EXPECT_EQ(instance->IsInstanceOf(failureInterface), c.base == failure);
        const auto* parameters = dynamic_cast<const ParameterMessage*>(instance.get());
        ASSERT_NE(parameters, nullptr);
        // The braces make a vector with one null element, not an empty vector. A reader needs this
        // slot to exist before it can put the model class into it.
        EXPECT_EQ(parameters->m_parameterClasses, std::vector<const MetaClass*>{nullptr})
            << "a reader's instance has one empty type-parameter slot";
    }
}

TEST_F(CrudMessageTest, ConstructedRequestsStartEmpty)
{
    // Constructing with a class fills the slot at once, unlike creation through the metaclass,
    // which leaves it null. The remaining members keep their zero or null defaults until the
    // caller sets them.
    const SearchMessage search(Model());
    EXPECT_EQ(search.m_parameterClasses, std::vector<const MetaClass*>{Model()});
    EXPECT_EQ(search.m_requestId, 0);
    EXPECT_EQ(search.m_limit, 0);
    EXPECT_EQ(search.m_offset, 0);
    EXPECT_EQ(search.m_condition, nullptr);
    EXPECT_EQ(search.m_order, nullptr);
    const SetMessage set(Model());
    EXPECT_EQ(set.m_primaryKey, 0);
    EXPECT_TRUE(set.m_properties.empty());
}

// One reading that must fail. The bytes are hex text and pass through FromHex before they are
// decoded.
struct RefusedCase
{
    const char* name;
    std::string bytes;
};

TEST_F(CrudMessageTest, RefusedReadings)
{
    // Taken together, the SearchMessage rows show the order of its five values: request id,
    // condition, limit, offset, order. Each row breaks one position and leaves the others well
    // formed, so the failure can only come from that position. The last two rows announce
    // 0x7fffffff entries and then end, so a reader must not reserve memory on the strength of the
    // announced count.
    const RefusedCase cases[] = {
        {"an order where the condition belongs",
         Header("SearchMessage") + " 95 2a d6 0f " + FilterIdHex("Order") + " 92 a0 00 0a 00 c0"},
        {"a condition where the order belongs", Header("SearchMessage") + " 95 2a c0 0a 00 " + kNameIsNull},
        {"a string where the limit belongs", Header("SearchMessage") + " 95 2a c0 a1 61 00 c0"},
        {"a property map with a number key", Header("SetMessage") + " 93 2a 07 81 01 c0"},
        {"a key vector given as nil", Header("DeleteByResponse") + " 92 2a c0"},
        {"a key vector of strings", Header("DeleteByResponse") + " 92 2a 91 a1 61"},
        {"a record collection of the wrong kind", Header("SearchResponse") + " 92 2a d6 10 ff ff ff ef 90"},
        {"a huge property map", Header("CreateMessage") + " 92 2a df 7f ff ff ff"},
        {"a huge key vector", Header("DeleteByResponse") + " 92 2a dd 7f ff ff ff"},
    };
    for (const RefusedCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A refusal is an ordinary false result. An exception leaving Decode would fail the test
        // as well.
        EXPECT_FALSE(Decode(FromHex(c.bytes)).ok);
    }
}

TEST_F(CrudMessageTest, EveryTruncationFails)
{
    // These are the valid layouts from above, so each prefix fails because it is short and not
    // because its content is wrong.
    for (const LayoutCase& c : Layouts())
    {
        SCOPED_TRACE(c.name);
        ExpectEveryPrefixFails(FromHex(c.bytes));
    }
}

} // namespace
} // namespace nolva::client::test
