// The master-server connection on an in-memory channel: what each search and the count send, what their
// answers become (nodes, node rooms paired with nodes, failures with their WARN line and the client
// category), the joinable condition, which channel errors fail pending requests, the closed event, and
// callbacks that outlive or release the connection.
#include "client/ingame/network/MasterServerConnection.h"

#include "support/FakeMessageChannel.h"
#include "support/LogCapture.h"

#include "client/core/RegisterCoreClasses.h"
#include "client/core/ServerUID.h"
#include "client/core/message/GetCountMessage.h"
#include "client/core/message/GetCountResponse.h"
#include "client/core/message/SearchFailedResponse.h"
#include "client/core/message/SearchMessage.h"
#include "client/core/message/SearchResponse.h"
#include "client/core/model/manager/filter/And.h"
#include "client/core/model/manager/filter/Equals.h"
#include "client/core/model/manager/filter/NotEquals.h"
#include "client/ingame/network/NolvaClient.h"
#include "client/ingame/network/RoomContext.h"
#include "client/ingame/network/data/NodeRoomInfo.h"
#include "client/match/RegisterMatchClasses.h"
#include "client/node/error/NodeErrorCode.h"
#include "client/node/message/NodeRoomSearchResponse.h"
#include "net/object/MetaClassT.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace nolva::client::ingame::network
{
namespace
{

using core::error::ErrorCategory;
using core::message::SearchMessage;
using core::model::manager::filter::And;
using core::model::manager::filter::Equals;
using core::model::manager::filter::NotEquals;
using match::node::model::CustomizableMatchServerNode;
using match::node::model::CustomizableMatchServerNodeRoom;
using net::object::MetaClassT;

// A flat copy of the failure arguments that can be compared. `hasContext` is worked out while the
// callback runs, because the arguments hold the connection weakly and a later lock could give a
// different answer. The defaulted comparison lets whole vectors be checked at once.
struct Failure
{
    std::int32_t code;
    ErrorCategory category;
    bool hasContext;
    bool operator==(const Failure&) const = default;
};

// Builds a node with just a uid and a host. The uid is what a room's m_nodeUid is matched against;
// a test that needs a protocol sets it afterwards.
std::shared_ptr<CustomizableMatchServerNode> Node(std::int32_t uid, const std::string& host)
{
    auto node = std::make_shared<CustomizableMatchServerNode>();
    node->m_uid = std::make_shared<core::ServerUID>(uid);
    node->m_host = host;
    return node;
}

// Each test issues a request on the connection, inspects what the fake channel was given, and
// delivers an answer carrying the same request id. The answer then comes back through the
// callbacks into `failures` or into locals of the test.
class MasterServerConnectionTest : public testing::Test
{
protected:
    MasterServerConnectionTest()
    {
        match::RegisterMatchClasses();
        connection->SetChannel(channel, 0);
        // Drops any lines logged during the setup, so that each test counts from zero.
        capture.Clear();
    }

    // The returned callback captures the fixture and not the connection, so keeping it does not
    // extend the connection's life. It must not run after the fixture is gone.
    MasterServerConnection::FailureCallback RecordFailure()
    {
        return [this](ContextualFailureEventArgs<MasterServerConnection> f) {
            failures.push_back({f.m_errorCode, f.m_category, f.m_context.lock() != nullptr});
        };
    }
    // Null when the last message sent is not a SearchMessage, so tests check the pointer first
    // where the type is in question.
    std::shared_ptr<SearchMessage> LastSearch() const
    {
        return std::dynamic_pointer_cast<SearchMessage>(channel->DecodeLastSent());
    }
    // Needs at least one sent message, since back() on an empty list is undefined. Yields 0 when
    // the last message is not a request.
    std::int32_t LastRequestId() const
    {
        const auto request =
            std::dynamic_pointer_cast<core::message::RequestMessage>(channel->GetSent().back().message);
        return request != nullptr ? request->GetRequestId() : 0;
    }
    // Answers only the most recent request, because the id is taken from the last message sent. It
    // therefore has to be called right after the search it is meant to refuse.
    void Refuse(std::int32_t code, const net::object::MetaClass* modelClass)
    {
        auto refusal = std::make_shared<core::message::SearchFailedResponse>(modelClass);
        refusal->m_requestId = LastRequestId();
        refusal->SetErrorCode(code);
        channel->Deliver(refusal);
    }

    // Declared first, so it exists while the channel and the connection are built and is destroyed
    // after them.
    nolva::test::LogCapture capture;
    std::shared_ptr<core::test::FakeMessageChannel> channel =
        std::make_shared<core::test::FakeMessageChannel>();
    std::shared_ptr<MasterServerConnection> connection = std::make_shared<MasterServerConnection>();
    std::vector<Failure> failures;
};

// Follows one search both ways. The limit 5 and offset 2 must arrive in the message unchanged, and
// the answer must be reduced to its nodes before the caller sees it.
TEST_F(MasterServerConnectionTest, ANodeSearchSendsItsArgumentsAndHandsBackOnlyTheNodes)
{
    std::vector<std::string> hosts;
    connection->SearchNode(
        5, 2,
        [&](NodeSearchEventArgs args)
        {
            for (const auto& node : args.m_nodes)
            {
                hosts.push_back(node->m_host);
            }
        },
        RecordFailure(), nullptr);
    const auto search = LastSearch();
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->m_parameterClasses, (std::vector<const net::object::MetaClass*>{
                                              MetaClassT<CustomizableMatchServerNode>::GetInstance()}));
    EXPECT_EQ(search->m_limit, 5);
    EXPECT_EQ(search->m_offset, 2);
    EXPECT_EQ(search->m_condition, nullptr);
    EXPECT_EQ(search->m_order, nullptr);
    // Counted before the answer is delivered, because the success line checked later also contains
    // this text.
    EXPECT_EQ(capture.Count("SearchNode"), 1u);

    auto response = std::make_shared<core::message::SearchResponse>(
        MetaClassT<CustomizableMatchServerNode>::GetInstance());
    response->m_requestId = LastRequestId();
    // A room is placed between the two nodes. The expected hosts "a" and "b" show that it is left
    // out and that the remaining order is kept.
    response->m_modelCollection.m_value = {Node(1, "a"), std::make_shared<CustomizableMatchServerNodeRoom>(),
                                           Node(2, "b")};
    channel->Deliver(response);
    EXPECT_EQ(hosts, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(capture.Count("SearchNode success"), 1u);
    EXPECT_TRUE(failures.empty());
}

// Each search is refused with the same code. The expected line holds the code's symbolic name,
// while the callback receives the number, 4000, with the client category and a connection that can
// still be locked.
TEST_F(MasterServerConnectionTest, AFailedSearchLogsTheCodesNameAndReportsItWithTheClientCategory)
{
    const struct Case
    {
        const char* name;
        // Held as a function so that the search runs only when the loop calls it, after the
        // failures and the log have been cleared for the row.
        std::function<void()> search;
        const net::object::MetaClass* modelClass;
        const char* line;
    } cases[] = {
        {"node search", [this] { connection->SearchNode(10, 0, nullptr, RecordFailure(), nullptr); },
         MetaClassT<CustomizableMatchServerNode>::GetInstance(),
         "SearchNode failed. error = NodeErrorCode::NoNodesAvailable"},
        {"node-room search", [this] { connection->SearchNodeRoom(10, 0, nullptr, RecordFailure(), nullptr); },
         MetaClassT<CustomizableMatchServerNodeRoom>::GetInstance(),
         "SearchNodeRoom failed. error = NodeErrorCode::NoNodesAvailable"},
        {"joinable node-room search",
         [this] { connection->SearchJoinableNodeRoom(10, 0, nullptr, RecordFailure(), nullptr); },
         MetaClassT<CustomizableMatchServerNodeRoom>::GetInstance(),
         "SearchNodeRoom failed. error = NodeErrorCode::NoNodesAvailable"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        failures.clear();
        capture.Clear();
        c.search();
        // The success callback is null in all three searches, so a refusal has to work without
        // one.
        Refuse(client::node::error::NoNodesAvailable, c.modelClass);
        EXPECT_EQ(failures, (std::vector<Failure>{{4000, ErrorCategory::Client, true}}));
        EXPECT_EQ(capture.Count(c.line), 1u);
    }
}

// With no condition from the caller, the message carries And[NotEquals, Equals]. With one, that
// pair is kept whole as the first element of an outer And and the caller's condition comes second:
// And[And[NotEquals, Equals], own]. The search targets node rooms in both cases.
TEST_F(MasterServerConnectionTest, JoinableSearchesPutTheJoinableConditionFirst)
{
    auto own = std::make_shared<Equals>();
    connection->SearchJoinableNodeRoom(nullptr, nullptr, 3, 0, nullptr, nullptr, nullptr);
    const auto plain = std::dynamic_pointer_cast<And>(LastSearch()->m_condition);
    ASSERT_NE(plain, nullptr);
    ASSERT_EQ(plain->m_conditions.size(), 2u);
    EXPECT_NE(std::dynamic_pointer_cast<NotEquals>(plain->m_conditions[0]), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<Equals>(plain->m_conditions[1]), nullptr);
    EXPECT_EQ(LastSearch()->m_parameterClasses[0],
              MetaClassT<CustomizableMatchServerNodeRoom>::GetInstance());

    connection->SearchJoinableNodeRoom(own, nullptr, 3, 0, nullptr, nullptr, nullptr);
    const auto combined = std::dynamic_pointer_cast<And>(LastSearch()->m_condition);
    ASSERT_NE(combined, nullptr);
    // Two elements and not three: the joinable pair is nested, not merged with the caller's
    // condition.
    ASSERT_EQ(combined->m_conditions.size(), 2u);
    const auto joinable = std::dynamic_pointer_cast<And>(combined->m_conditions[0]);
    ASSERT_NE(joinable, nullptr);
    EXPECT_EQ(joinable->m_conditions.size(), 2u);
    // Compares the type and not the pointer, so this does not prove that the very object passed in
    // was sent.
    EXPECT_NE(std::dynamic_pointer_cast<Equals>(combined->m_conditions[1]), nullptr);
    EXPECT_EQ(capture.Count("SearchNodeRoom"), 2u) << "empty callbacks still send and log";
}

// Sends the same payload twice and changes only the order of the type parameters. Node then room
// gives one paired entry; room then node gives an empty list and one log line. The second answer
// still counts as a success, so no failure is recorded.
TEST_F(MasterServerConnectionTest, ANodeRoomAnswerIsPairedAndWrongTypeParametersGiveAnEmptyList)
{
    std::vector<NodeRoomSearchEventArgs> answers;
    // Performs one full search and answer. The request must be sent before the response is filled
    // in, because LastRequestId reads the id from the message just sent.
    auto answer = [&](std::vector<const net::object::MetaClass*> parameters)
    {
        connection->SearchNodeRoom(
            10, 0, [&](NodeRoomSearchEventArgs a) { answers.push_back(a); }, RecordFailure(), nullptr);
        auto response = std::make_shared<client::node::message::NodeRoomSearchResponse>();
        response->m_parameterClasses = std::move(parameters);
        response->m_requestId = LastRequestId();
        auto room = std::make_shared<CustomizableMatchServerNodeRoom>();
        // The uid 7 matches the node in the same response, which is how the room ends up with
        // "host-7" as the host of its node.
        room->m_nodeUid = std::make_shared<core::ServerUID>(7);
        response->m_nodes.m_value = {Node(7, "host-7")};
        response->m_nodeRooms.m_value = {room};
        channel->Deliver(response);
    };
    answer({MetaClassT<CustomizableMatchServerNode>::GetInstance(),
            MetaClassT<CustomizableMatchServerNodeRoom>::GetInstance()});
    answer({MetaClassT<CustomizableMatchServerNodeRoom>::GetInstance(),
            MetaClassT<CustomizableMatchServerNode>::GetInstance()});
    // Both searches must have called the success callback before their contents can be indexed.
    ASSERT_EQ(answers.size(), 2u);
    ASSERT_EQ(answers[0].m_nodeRooms.size(), 1u);
    ASSERT_NE(answers[0].m_nodeRooms[0]->m_node, nullptr);
    EXPECT_EQ(answers[0].m_nodeRooms[0]->m_node->m_host, "host-7");
    EXPECT_TRUE(answers[1].m_nodeRooms.empty());
    EXPECT_EQ(capture.Count("Expected NodeRoomSearchResponse<"), 1u);
    EXPECT_TRUE(failures.empty());
}

// Each row leaves a search and a count pending and then reports the channel error. Codes 1001,
// 1006 and 1010 fail both requests; 1004, 1003 and 0 leave both waiting.
TEST_F(MasterServerConnectionTest, OnlyChannelErrors1001And1006And1010FailPendingRequests)
{
    const struct Case
    {
        std::int32_t error;
        bool fails;
    } cases[] = {{1001, true}, {1006, true}, {1010, true}, {1004, false}, {1003, false}, {0, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.error);
        failures.clear();
        // The count's callback refers to this variable, which ends with the row. No request may
        // therefore stay pending into the next row, where failing it would write to a dead local.
        int counts = 0;
        connection->SearchNode(10, 0, nullptr, RecordFailure(), nullptr);
        connection->GetNodeCount(
            nullptr, [&](core::request::FailureResult) { ++counts; }, nullptr);
        connection->OnError(c.error);
        // The repeat shows that a failed request is removed: the second error finds nothing
        // pending, so each callback has run once and not twice.
        connection->OnError(c.error);
        if (c.fails)
        {
            // The search failure carries the channel's own code, but the client category and not
            // the network one.
            EXPECT_EQ(failures, (std::vector<Failure>{{c.error, ErrorCategory::Client, true}})) << "once";
            EXPECT_EQ(counts, 1);
        }
        else
        {
            EXPECT_TRUE(failures.empty());
            EXPECT_EQ(counts, 0);
            connection->OnError(1001); // clears them for the next row
        }
    }
}

// The request names the node class and has no condition, so nothing narrows the count. The
// answer's m_count reaches the caller through the message inside the result.
TEST_F(MasterServerConnectionTest, TheCountAsksForEveryNode)
{
    // Starts at -1, a value the answer does not use, so a callback that never ran cannot pass for
    // a result.
    std::int64_t count = -1;
    connection->GetNodeCount([&](auto result) { count = result.message->m_count; }, nullptr, nullptr);
    const auto sent = std::dynamic_pointer_cast<core::message::GetCountMessage>(channel->DecodeLastSent());
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->m_parameterClasses, (std::vector<const net::object::MetaClass*>{
                                            MetaClassT<CustomizableMatchServerNode>::GetInstance()}));
    EXPECT_EQ(sent->m_condition, nullptr);
    auto response = std::make_shared<core::message::GetCountResponse>(
        MetaClassT<CustomizableMatchServerNode>::GetInstance());
    response->m_requestId = LastRequestId();
    response->m_count = 3;
    channel->Deliver(response);
    EXPECT_EQ(count, 3);
}

// Covers registration, removal and order first, then a listener that drops the last strong
// reference while the event is still being delivered.
TEST_F(MasterServerConnectionTest, TheClosedEventReachesEachListenerInOrderAndMayReleaseTheConnection)
{
    std::vector<std::string> heard;
    // The returned id is kept for the removal below. The listener records "1" only if the weak
    // reference in the event locks to this same connection.
    const auto first =
        connection->AddClosedListener([&](MasterServerConnectionClosedEventArgs a)
                                      { heard.push_back(a.m_connection.lock() == connection ? "1" : "?"); });
    connection->AddClosedListener([&](MasterServerConnectionClosedEventArgs) { heard.push_back("2"); });
    EXPECT_EQ(first, 1u);
    // Removing an id that was never handed out must leave both registered listeners in place.
    connection->RemoveClosedListener(99);
    connection->OnClosed();
    EXPECT_EQ(heard, (std::vector<std::string>{"1", "2"}));

    connection->RemoveClosedListener(first);
    // Runs after the second listener and resets the only strong reference the test has. OnClosed
    // must keep the connection alive itself until it returns, or it would go on working on a
    // destroyed object and its listener list.
    connection->AddClosedListener([&](MasterServerConnectionClosedEventArgs) { connection.reset(); });
    std::weak_ptr<MasterServerConnection> weak = connection;
    // A raw pointer adds no ownership, so the test is not what keeps the connection alive during
    // the call.
    const auto raw = connection.get();
    raw->OnClosed();
    EXPECT_EQ(weak.lock(), nullptr) << "released after OnClosed returned, safely (ASan)";
}

// Neither callback may run once the connection is released, even when the dispatcher that took the
// request is still there and is told to fail everything.
TEST_F(MasterServerConnectionTest, RequestsPendingWhenTheConnectionIsReleasedAreNeverAnswered)
{
    // The request layer outlives the connection: the dispatcher is held, the connection released.
    const auto dispatcher = connection->GetRequestDispatcher();
    connection->SearchNode(
        10, 0,
        [&](NodeSearchEventArgs) {
            // A success is recorded in the same list as failures, under code 0, so the one
            // emptiness check below covers both callbacks.
            failures.push_back({0, ErrorCategory::Client, false});
        },
        RecordFailure(), nullptr);
    // Has to come before FailAll: while the connection was still alive, the pending search would
    // be failed and reported.
    connection.reset();
    dispatcher->FailAll(1006);
    EXPECT_TRUE(failures.empty());
    EXPECT_TRUE(channel->GetListeners().empty()) << "the released connection left its channel";
}

// An object on the stack has no shared owner, so asking it for a shared pointer to itself throws
// std::bad_weak_ptr. SearchNode and OnClosed need such a pointer; Close on a connection that is
// not connected does not.
TEST(MasterServerConnectionOwnershipTest, OperationsThatNeedASharedOwnerThrowWithoutOne)
{
    match::RegisterMatchClasses();
    MasterServerConnection unowned;
    EXPECT_THROW(unowned.SearchNode(1, 0, nullptr, nullptr, nullptr), std::bad_weak_ptr);
    EXPECT_THROW(unowned.OnClosed(), std::bad_weak_ptr);
    EXPECT_NO_THROW(unowned.Close()) << "not connected: nothing to hold";
}

// Counts the room processors a connect asks for: none means no connect was tried.
class CountingClient final : public NolvaClient
{
public:
    int roomProcessors = 0;

protected:
    std::unique_ptr<net::message::MessageChannelProcessor> CreateRoomProcessor(int protocol) override
    {
        // Counted before the base class is called, so an attempt shows even if creating the
        // processor fails.
        ++roomProcessors;
        return NolvaClient::CreateRoomProcessor(protocol);
    }
};

// Keeps the joinable search's arguments and callback, so that the test answers it after the connection
// is gone (a socket cannot order that).
class HeldSearchConnection final : public MasterServerConnection
{
public:
    using MasterServerConnection::MasterServerConnection;
    using MasterServerConnection::SearchJoinableNodeRoom;

    // Sends nothing and drops the condition, the failure callback and the timeout. Overriding one
    // overload hides the others of that name, which the using-declaration above makes visible
    // again.
    void SearchJoinableNodeRoom(std::shared_ptr<Condition>, std::shared_ptr<Order> order, std::int32_t limit,
                                std::int32_t offset, NodeRoomSearchCallback onSuccess, FailureCallback,
                                Timeout) override
    {
        heldOrder = std::move(order);
        heldLimit = limit;
        heldOffset = offset;
        held = std::move(onSuccess);
    }

    std::shared_ptr<Order> heldOrder;
    // Starts at -1, as the offset does, so the expected limit 1 and offset 0 can only come from a
    // real call.
    std::int32_t heldLimit = -1;
    std::int32_t heldOffset = -1;
    NodeRoomSearchCallback held;
};

// Keeps the selected callback until the test chooses.
class HeldStrategy final : public node::NodeSelectionStrategy
{
public:
    // Plays no part in the test, which goes through SearchAndSelect; it exists because the
    // interface requires it.
    node::NodePtr Select(const std::vector<node::NodePtr>&) override { return nullptr; }
    // Neither searches nor reports a failure. The test plays the part of the selection by calling
    // `held` with a node.
    void SearchAndSelect(const std::shared_ptr<core::CRUDClient>&, SelectCallback onSelected,
                         FailureCallback) override
    {
        held = std::move(onSelected);
    }
    SelectCallback held;
};

// Runs two operations that finish only after their connection has been destroyed: a random join
// waiting for its search, and a connect waiting for a node to be chosen. In both, the late answer
// must neither start a connect nor call the caller back.
TEST(MasterServerConnectionGoneTest, AnswersReachingAGoneConnectionConnectNothingAndCallNoCallback)
{
    match::RegisterMatchClasses();
    nolva::test::LogCapture capture;
    auto client = std::make_shared<CountingClient>();
    auto node = Node(3, "127.0.0.1");
    // Gives the node a protocol as well as a host, so a missing protocol is not what keeps the
    // connect from being tried.
    node->m_protocol = "TCP";
    int callbacks = 0;
    // The generic parameter lets one lambda serve callbacks of different argument types, so a
    // single counter covers them all.
    auto count = [&callbacks](auto) { ++callbacks; };

    // A random node-room join whose search answers after the connection went.
    auto joining = std::make_shared<HeldSearchConnection>(client);
    joining->JoinRandomNodeRoom({}, nullptr, false, count, count, count, nullptr, nullptr);
    // A random join asks for just one room, from the start and with no order.
    EXPECT_EQ(joining->heldLimit, 1);
    EXPECT_EQ(joining->heldOffset, 0);
    EXPECT_EQ(joining->heldOrder, nullptr);
    // Moved out because the connection owns `held` and is about to be destroyed; the callback has
    // to outlive it.
    const auto answer = std::move(joining->held);
    // Calling an empty std::function would throw, so this stops the test with a clear failure
    // instead.
    ASSERT_TRUE(answer);
    joining.reset();
    auto info = std::make_shared<data::NodeRoomInfo>();
    info->m_node = node;
    info->m_nodeRoom = std::make_shared<CustomizableMatchServerNodeRoom>();
    // The answer is a complete one, with a node and a room, so it is the missing connection and
    // not an empty result that ends the join.
    answer(NodeRoomSearchEventArgs({info}));
    EXPECT_EQ(capture.Count("SearchJoinableRoom success, but MasterServerConnection was deleted"), 1U);
    // The check for a gone connection has to come before the success line is logged.
    EXPECT_EQ(capture.Count("SearchJoinableNodeRoom success"), 0U);

    // A node chosen after the connection went.
    auto selecting = std::make_shared<MasterServerConnection>(client);
    // The test keeps its own reference, so the strategy and the callback it holds are still there
    // after the connection is reset.
    auto strategy = std::make_shared<HeldStrategy>();
    selecting->SetNodeSelectionStrategy(strategy);
    selecting->ConnectToSelectedNode(count, count);
    ASSERT_TRUE(strategy->held);
    selecting.reset();
    strategy->held(node);

    // Checked once for both operations, so this also covers the failure callbacks handed to each.
    EXPECT_EQ(callbacks, 0);
    EXPECT_EQ(client->roomProcessors, 0) << "no connect was tried";
}

} // namespace
} // namespace nolva::client::ingame::network
