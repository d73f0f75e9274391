// The bound on what one join makes the devserver send the joiner: the create notifications of the room's
// replicas. A join whose notifications pass the bound is refused with 5000 before anything is sent (no
// answer beyond the failure, no notification to anyone, no membership); at the bound and below it the
// joiner hears of every replica.
#include "support/ReplicaMemberSupport.h"

#include "client/core/message/CreateResponse.h"
#include "client/core/message/DeleteMessage.h"
#include "client/core/message/DeleteResponse.h"
#include "client/core/message/SetResponse.h"
#include "client/replica/message/ReplicaCreateMessage.h"
#include "client/replica/message/ReplicaCreateResponse.h"
#include "client/replica/message/ReplicaSetMessage.h"
#include "client/replica/model/Replica.h"
#include "client/room/error/RoomErrorCode.h"
#include "client/room/message/RoomJoinResponse.h"
#include "devserver/replica/ReplicaService.h"
#include "devserver/wire/ReplicaWire.h"
#include "support/LogCapture.h"
#include "support/ReplicaTestSupport.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nolva::e2e::test
{
namespace
{

namespace core_message = client::core::message;
namespace replica_message = client::replica::message;
using client::replica::model::NumberedPropertyMap;
using client::replica::model::Replica;
using client::room::error::RoomErrorCode;
using namespace nolva::replica::test;

// Drives a room owner and a joiner over TCP against a server with a small join bound, and brings
// the size of the join to one byte below, exactly at, or one byte above it. The owner creates a
// room with three replicas, the fixture measures their create notifications with the server's own
// wire code, and one set request pads the last replica by the difference. The padding is computed
// from the total, so it has to follow the last create. Only then does the joiner ask to join, and
// what both channels receive from that moment on decides the case.
constexpr std::size_t kJoinBound = 4096;
constexpr std::size_t kReplicas = 3;
// Long enough to be a str16 whatever is added to it below, so that each added character adds one byte.
constexpr std::size_t kTextLength = 300;

// The listener is shared because the channel is given it while the test goes on reading the
// recorded names.
struct Member : ReplicaMember
{
    std::shared_ptr<Arrivals> arrivals = std::make_shared<Arrivals>();
};

// One size of join and its expected outcome; the name becomes part of the test's name, so it must
// be unique and made of letters, digits or underscores.
struct Case
{
    const char* name;
    // The join's notification bytes minus the bound.
    long long past;
    bool joins;
};

class ReplicaJoinBoundTest : public E2eTest, public ::testing::WithParamInterface<Case>
{
protected:
    // Both members log in before any room exists. The listener is added ahead of the login, so the
    // recorded names already hold earlier traffic when the join starts, which is why the test
    // compares from a saved position. Binding comes last because it needs the uid from the login
    // response.
    void SetUp() override
    {
        devserver::DevServerConfig config = DefaultConfig();
        config.m_replicas.m_maxJoinBytes = kJoinBound;
        StartServer(config);
        for (Member* member : {&m_owner, &m_joiner})
        {
            ClientConnection& connection = ConnectRoom(net::message::kProtocolTcp);
            connection.channel->AddListener(member->arrivals);
            const auto login = Login(connection, MakeLogin(kApplicationId));
            ASSERT_NE(login.response, nullptr);
            member->Bind(connection, login.response->m_uid);
        }
    }

    // Sends one request through the given function and pumps until either callback has marked the
    // outcome done. It returns a value, so it can't use ASSERT: if the pump gives up, the failure
    // is recorded and the outcome is still returned, and callers must check the response before
    // using it.
    template <class T>
    std::shared_ptr<Outcome<T>> Run(const std::function<void(Outcome<T>&)>& send)
    {
        auto outcome = std::make_shared<Outcome<T>>();
        send(*outcome);
        EXPECT_TRUE(PumpUntil([&] { return outcome->done; }));
        return outcome;
    }

    // Creates a replica with a single text property, numbered 1, and returns its key, or -1 after
    // recording a failure. The padding later sets the same property number, so it replaces this
    // text instead of adding a second one.
    std::int64_t NewReplica(std::int64_t roomId)
    {
        auto message = std::make_shared<replica_message::ReplicaCreateMessage>(ReplicaClass());
        message->m_roomId = roomId;
        message->m_objectType = 11;
        message->m_properties = NumberedPropertyMap{{1, Text(std::string(kTextLength, 'r'))}};
        const auto created = Run<replica_message::ReplicaCreateResponse>(
            [&](auto& o)
            { m_owner.replicas->CreateReplica(message, o.OnSuccess(), o.OnFailure(), nullptr); });
        const auto* replica = created->response != nullptr
                                  ? dynamic_cast<const Replica*>(created->response->m_model.get())
                                  : nullptr;
        EXPECT_NE(replica, nullptr) << "code " << created->code;
        return replica != nullptr ? replica->m_primaryKey : -1;
    }

    // What a join of the room sends the joiner, as the server writes it.
    std::size_t JoinBytes(const std::vector<std::int64_t>& replicas) const
    {
        std::size_t bytes = 0;
        for (const std::int64_t id : replicas)
        {
            // Building the notification from the server's live record keeps the wire layout out of
            // the test. A key without a record fails the expectation and adds 0 bytes, so the sum
            // stays defined.
            const devserver::replica_wire::ReplicaRecord* record = m_server->GetReplicas().Find(id);
            EXPECT_NE(record, nullptr);
            bytes += record != nullptr
                         ? devserver::replica_wire::CreateNotification(*record)->GetBytes().size()
                         : 0;
        }
        return bytes;
    }

    Member m_owner;
    Member m_joiner;
};

TEST_P(ReplicaJoinBoundTest, AJoinPastTheBoundIsRefusedBeforeAnythingIsSent)
{
    const Case& c = GetParam();
    const auto created = Run<core_message::CreateResponse>(
        [&](auto& o) { m_owner.rooms->CreateRoom({}, "owner", o.OnSuccess(), o.OnFailure(), nullptr); });
    ASSERT_NE(created->response, nullptr);
    const std::int64_t roomId = m_owner.rooms->GetRoomData()->GetRoom()->GetPrimaryKey();
    std::vector<std::int64_t> replicas;
    for (std::size_t i = 0; i < kReplicas; ++i)
    {
        replicas.push_back(NewReplica(roomId));
    }
    // The last replica's text grows until the join's bytes stand where the case wants them.
    const long long wanted = static_cast<long long>(kJoinBound) + c.past;
    // If the three notifications came to 1200 bytes, the case one past the bound would want 4097,
    // miss 2897 and set a text of 300 + 2897 = 3197 characters. The difference must be positive:
    // the text can only grow, and a negative value would wrap in the cast to size_t below.
    const long long missing = wanted - static_cast<long long>(JoinBytes(replicas));
    ASSERT_GT(missing, 0);
    auto set = std::make_shared<replica_message::ReplicaSetMessage>(ReplicaClass());
    set->m_primaryKey = replicas.back();
    set->m_properties =
        NumberedPropertyMap{{1, Text(std::string(kTextLength + static_cast<std::size_t>(missing), 's'))}};
    ASSERT_NE(Run<core_message::SetResponse>(
                  [&](auto& o) { m_owner.replicas->SetReplica(set, o.OnSuccess(), o.OnFailure(), nullptr); })
                  ->response,
              nullptr);
    // Measured again after the set, because a size off by even one byte would turn one case into
    // another.
    ASSERT_EQ(JoinBytes(replicas), static_cast<std::size_t>(wanted));
    // Lets notifications still under way from the setup arrive before the positions below are
    // saved, so they aren't taken for results of the join.
    PumpFor(30);

    nolva::test::LogCapture capture;
    const std::size_t ownerSaw = m_owner.arrivals->names.size();
    const std::size_t joinerSaw = m_joiner.arrivals->names.size();
    const auto joined = Run<client::room::message::RoomJoinResponse>(
        [&](auto& o) { m_joiner.rooms->JoinRoom(roomId, "joiner", o.OnSuccess(), o.OnFailure(), nullptr); });
    // The outcome is done as soon as the answer is in; the extra pumping gives later
    // notifications, wanted or not, time to arrive.
    PumpFor(30);
    const std::vector<std::string> toJoiner(m_joiner.arrivals->names.begin() +
                                                static_cast<std::ptrdiff_t>(joinerSaw),
                                            m_joiner.arrivals->names.end());
    const std::vector<std::string> toOwner(m_owner.arrivals->names.begin() +
                                               static_cast<std::ptrdiff_t>(ownerSaw),
                                           m_owner.arrivals->names.end());
    if (c.joins)
    {
        ASSERT_NE(joined->response, nullptr) << "code " << joined->code;
        // Four messages in all: the answer, which must come first, and one create notification for
        // each of the three replicas.
        ASSERT_EQ(toJoiner.size(), 1 + kReplicas);
        EXPECT_EQ(toJoiner.front(), "RoomJoinResponse");
        EXPECT_EQ(m_joiner.arrivals->Count("ReplicaCreateNotification"), kReplicas);
        EXPECT_EQ(toOwner, std::vector<std::string>{"RoomJoinNotification"});
        for (const std::int64_t id : replicas)
        {
            EXPECT_NE(m_joiner.replicas->GetReplicaData()->Find(id), nullptr);
        }
        return;
    }
    // From here on only the refused case runs. The exact lists matter: the joiner gets the failure
    // and nothing else, and the owner hears nothing.
    EXPECT_EQ(joined->response, nullptr);
    EXPECT_EQ(joined->code, RoomErrorCode::MessageLimitReached);
    EXPECT_EQ(toJoiner, std::vector<std::string>{"RoomJoinFailedResponse"});
    EXPECT_TRUE(toOwner.empty());
    // The owner's client still counts only the owner, so the refused joiner never appeared there
    // as a member.
    EXPECT_EQ(m_owner.rooms->GetRoomData()->GetMembers().size(), 1u);
    // With 4097 wanted bytes the log must hold exactly one line giving both 4097 and 4096.
    EXPECT_EQ(capture.Count(std::to_string(wanted) + " bytes of replicas, more than the " +
                            std::to_string(kJoinBound) + " one join may send"),
              1u);
    // A room within the bound again takes the same joiner.
    ASSERT_NE(Run<core_message::DeleteResponse>(
                  [&](auto& o)
                  {
                      // The padded replica is the one deleted, which leaves two notifications with
                      // 300 characters of text each, well within the bound.
                      auto message = std::make_shared<core_message::DeleteMessage>(ReplicaClass());
                      message->m_primaryKey = replicas.back();
                      m_owner.replicas->Delete(message, o.OnSuccess(), o.OnFailure(), nullptr);
                  })
                  ->response,
              nullptr);
    EXPECT_NE(Run<client::room::message::RoomJoinResponse>(
                  [&](auto& o)
                  { m_joiner.rooms->JoinRoom(roomId, "joiner", o.OnSuccess(), o.OnFailure(), nullptr); })
                  ->response,
              nullptr);
}

// These stand for joins of 4095, 4096 and 4097 bytes; the middle one pins down that the bound
// itself is still allowed.
const Case kCases[] = {
    {"BelowTheBound", -1, true},
    {"AtTheBound", 0, true},
    {"OneBytePast", 1, false},
};

INSTANTIATE_TEST_SUITE_P(Joins, ReplicaJoinBoundTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

} // namespace
} // namespace nolva::e2e::test
