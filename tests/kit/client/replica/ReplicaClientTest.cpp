// The replica client on an in-memory connection beside a room client: the store and events for every
// answer and notification, the purge of a left or deleted room, the channel close, and the mended faults
// (a handler changing the store during a purge, rebinding to another room client, a set answer for a
// generic set, answers and notifications without a replica, a listener outliving its client).
#include "client/replica/ReplicaClient.h"

#include "client/core/message/DeleteFailedResponse.h"
#include "client/replica/RegisterReplicaClasses.h"
#include "support/RoomClientTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nolva::client::replica
{
namespace
{

using core::message::CreateResponse;
using core::message::DeleteMessage;
using core::message::DeleteResponse;
using core::message::SetByResponse;
using core::message::SetMessage;
using core::message::SetResponse;
using namespace message;
using net::object::MetaClassT;
using net::object::StringObject;
using room::test::RoomClientFixture;

// The type parameter that the replica requests, answers and notifications in these tests are made
// with.
const net::object::MetaClass* ReplicaClass() { return MetaClassT<model::Replica>::GetInstance(); }

// The owner stays unset, as the store and the purge are tested by id and room only.
std::shared_ptr<model::Replica> MakeReplica(std::int64_t id, std::int64_t roomId,
                                            model::NumberedPropertyMap properties = {})
{
    auto replica = std::make_shared<model::Replica>();
    replica->m_primaryKey = id;
    replica->m_roomId = roomId;
    replica->m_properties = std::move(properties);
    return replica;
}

std::shared_ptr<StringObject> Text(const std::string& text) { return std::make_shared<StringObject>(text); }

// The replica client on the room fixture's connection, bound to its room client, every event logged with
// whether the replica was stored at that moment.
struct ReplicaFixture
{
    // Wires the client in the order it needs: classes, channel and request dispatcher,
    // notifications, then the room client whose leaves and deletes trigger the purge. The handlers
    // capture this, so a fixture must stay where it was built.
    ReplicaFixture()
    {
        RegisterReplicaClasses();
        client->Initialize(room.connection.channel, room.connection.requestDispatcher);
        client->SetNotificationDispatcher(room.connection.messageDispatcher);
        client->SetRoomClient(room.client);
        // "created" and "deleted" come from answers to this client's own requests, while "create",
        // "set", "delete" and "owner" come from notifications. The near-identical words in the log
        // tell the two kinds apart.
        client->AddReplicaCreatedHandler(
            [this](std::int64_t id, std::int64_t roomId)
            { Log("created " + std::to_string(id) + "/" + std::to_string(roomId), id); });
        client->AddReplicaDeletedHandler([this](std::int64_t id)
                                         { Log("deleted " + std::to_string(id), id); });
        // Passes 0 to leave out the stored mark. It reads the replica without a null check, so it
        // counts on not being called for a notification that carries none.
        client->AddReplicaCreateNotificationHandler(
            [this](auto args) { Log("create " + std::to_string(args.message->m_replica->m_primaryKey), 0); });
        client->AddReplicaSetNotificationHandler(
            [this](auto args)
            { Log("set " + std::to_string(args.message->m_replicaId), args.message->m_replicaId); });
        client->AddReplicaDeleteNotificationHandler(
            [this](auto args)
            {
                // Holds for the notices raised by a purge too: they must carry the room's channel
                // just as a server's do.
                EXPECT_EQ(args.channel, room.connection.channel);
                Log("delete " + std::to_string(args.message->m_replicaId), args.message->m_replicaId);
            });
        client->AddReplicaChangeOwnerNotificationHandler(
            [this](auto args)
            { Log("owner " + std::to_string(args.message->m_replicaId), args.message->m_replicaId); });
    }

    // The store is asked while the event is being raised, so "held" or "absent" records whether
    // the client changes its store before or after calling handlers. An id of 0 skips the
    // question.
    void Log(const std::string& line, std::int64_t id)
    {
        log.push_back(id == 0 ? line : line + (client->GetReplicaData()->Find(id) ? " held" : " absent"));
    }

    // Puts a replica straight into the store, without a request or an event, so a case's log holds
    // only what its action caused.
    void Store(std::int64_t id, std::int64_t roomId, model::NumberedPropertyMap properties = {})
    {
        client->GetReplicaData()->Put(id, MakeReplica(id, roomId, std::move(properties)));
    }

    // Delivers on the channel, so the notification takes the whole way through the dispatcher and
    // the listener to the client.
    template <class T>
    void Notify(std::shared_ptr<T> notification)
    {
        room.connection.channel->Deliver(notification);
    }

    // Answers the delete sent just before with a failure, so it belongs after DeleteReplica.
    void FailLast(std::int32_t code)
    {
        auto failure = std::make_shared<core::message::DeleteFailedResponse>(ReplicaClass());
        failure->SetErrorCode(code);
        room.Answer(failure);
    }

    // Sends the request only; the replica stays stored until an answer comes. The callbacks are
    // null, which leaves the client's own handling as the one thing observed.
    void DeleteReplica(std::int64_t id)
    {
        auto request = std::make_shared<DeleteMessage>(ReplicaClass());
        request->m_primaryKey = id;
        client->Delete(request, nullptr, nullptr, nullptr);
    }

    // Sends the leave and answers it for the given room. It goes through the fixture's own room
    // client, even after the replica client has been bound to another.
    void LeaveRoom(std::int64_t roomId)
    {
        room.client->LeaveRoom(nullptr, nullptr, nullptr);
        auto leave = std::make_shared<room::message::RoomLeaveResponse>(room::test::RoomClass());
        leave->m_primaryKey = roomId;
        room.Answer(leave);
    }

    // The stored ids in the store's own order, joined by commas; an empty store gives an empty
    // string.
    std::string Ids() const
    {
        std::string ids;
        for (const auto& [id, replica] : client->GetReplicaData()->GetAll())
        {
            ids += (ids.empty() ? "" : ",") + std::to_string(id);
        }
        return ids;
    }

    // Writes the map as "key=value " pairs in key order. The id must be stored and each value must
    // be a non-null StringObject, since neither is checked.
    std::string Properties(std::int64_t id) const
    {
        const auto replica = client->GetReplicaData()->Find(id);
        std::string text;
        for (const auto& [key, value] : replica->m_properties)
        {
            text += std::to_string(key) + "=" + std::static_pointer_cast<StringObject>(value)->m_value + " ";
        }
        return text;
    }

    // Declared before the client and so destroyed after it: the connection and the room client are
    // still there while the replica client is torn down.
    RoomClientFixture room;
    std::shared_ptr<DefaultReplicaClient> client = DefaultReplicaClient::Make();
    std::vector<std::string> log;
};

// Each row acts on a new fixture and then compares the full event log and the ids left in the
// store, so an extra event fails as surely as a missing one.
TEST(ReplicaClientTest, StoreAndEventsFollowAnswersAndNotifications)
{
    struct Case
    {
        const char* name;
        std::function<void(ReplicaFixture&)> act;
        std::vector<std::string> events;
        std::string ids;
    };
    // Builds the action for one error code. The code is captured by value because the returned
    // function runs long after this call has ended.
    const auto failDelete = [](std::int32_t code)
    {
        return [code](ReplicaFixture& f)
        {
            f.Store(7, 3);
            f.DeleteReplica(7);
            f.FailLast(code);
        };
    };
    // The three codes 6001, 5001 and 5004 drop the replica although the delete failed, while 6000
    // keeps it; in all four rows no event is raised. Changing which codes remove means changing
    // these rows.
    const Case cases[] = {
        {"create answer raises created before storing",
         [](ReplicaFixture& f)
         {
             // The handler sees the replica as absent because the event comes before the store is
             // filled; only the final ids show 7.
             f.client->CreateReplica(std::make_shared<ReplicaCreateMessage>(ReplicaClass()), nullptr, nullptr,
                                     nullptr);
             auto answer = std::make_shared<ReplicaCreateResponse>(ReplicaClass());
             answer->m_model = MakeReplica(7, 3);
             f.room.Answer(answer);
         },
         {"created 7/3 absent"},
         "7"},
        {"generic create answer stores as well",
         [](ReplicaFixture& f)
         {
             f.client->Create(std::make_shared<core::message::CreateMessage>(ReplicaClass()), nullptr,
                              nullptr, nullptr);
             // The general response class instead of the replica's own: the model inside decides
             // that it is stored.
             auto answer = std::make_shared<CreateResponse>(ReplicaClass());
             answer->m_model = MakeReplica(8, 3);
             f.room.Answer(answer);
         },
         {"created 8/3 absent"},
         "8"},
        {"delete answer raises deleted while stored",
         [](ReplicaFixture& f)
         {
             // The opposite order to a delete notification: here the handler can still read the
             // replica, and it is gone once the answer has been handled.
             f.Store(7, 3);
             f.DeleteReplica(7);
             auto answer = std::make_shared<DeleteResponse>(ReplicaClass());
             answer->m_primaryKey = 7;
             f.room.Answer(answer);
         },
         {"deleted 7 held"},
         ""},
        {"delete failing 6001 removes", failDelete(6001), {}, ""},
        {"delete failing 5001 removes", failDelete(5001), {}, ""},
        {"delete failing 5004 removes", failDelete(5004), {}, ""},
        {"delete failing 6000 keeps", failDelete(6000), {}, "7"},
        {"change owner of an unknown id raises and stores nothing",
         [](ReplicaFixture& f)
         {
             // No replica 4 exists. The event is raised all the same, and the client must not make
             // an entry for it.
             auto n = std::make_shared<ReplicaChangeOwnerNotification>(ReplicaClass());
             n->m_replicaId = 4;
             f.Notify(n);
         },
         {"owner 4 absent"},
         ""},
        {"delete notification removes before raising",
         [](ReplicaFixture& f)
         {
             // The replica is taken out first, so handlers can no longer look it up in the store.
             f.Store(7, 3);
             auto n = std::make_shared<ReplicaDeleteNotification>(ReplicaClass());
             n->m_replicaId = 7;
             f.Notify(n);
         },
         {"delete 7 absent"},
         ""},
        {"leaving room 3 purges its replicas in id order, each while stored",
         [](ReplicaFixture& f)
         {
             // Replicas 2 and 9 belong to room 3 and replica 5 to room 4, so leaving room 3 raises
             // two notices and keeps 5. Unlike a server's delete notification, each notice comes
             // while its replica is still stored.
             f.room.EnterRoom(3);
             f.Store(2, 3);
             f.Store(5, 4);
             f.Store(9, 3);
             f.LeaveRoom(3);
         },
         {"delete 2 held", "delete 9 held"},
         "5"},
        {"deleting room 3 purges its replicas",
         [](ReplicaFixture& f)
         {
             f.room.EnterRoom(3);
             f.Store(2, 3);
             f.Store(5, 4);
             // The room is deleted by its own client here, and the replica client must react to
             // that answer exactly as to a leave.
             f.room.client->DeleteRoom(nullptr, nullptr, nullptr);
             auto answer = std::make_shared<DeleteResponse>(room::test::RoomClass());
             answer->m_primaryKey = 3;
             f.room.Answer(answer);
         },
         {"delete 2 held"},
         "5"},
        {"closing the channel empties the store silently",
         [](ReplicaFixture& f)
         {
             f.Store(2, 3);
             f.Store(5, 4);
             const std::shared_ptr<net::message::MessageChannel> channel = f.room.connection.channel;
             // Plays the close by telling each listener of the channel. Both replicas go, whatever
             // their room, and the empty log shows that no delete notice is raised for them.
             for (const auto& listener : channel->GetListeners())
             {
                 listener->OnClose({channel});
             }
         },
         {},
         ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new fixture per row, so no handler, stored replica or pending request carries over.
        ReplicaFixture f;
        c.act(f);
        EXPECT_EQ(f.log, c.events);
        EXPECT_EQ(f.Ids(), c.ids);
    }
}

TEST(ReplicaClientTest, SetNotificationsAndSetAnswersMergeTheirMaps)
{
    {
        SCOPED_TRACE("set notification merges into the stored map");
        ReplicaFixture f;
        // Key 1 is in both maps and takes the new value, 2 is only stored and stays, 5 is only
        // sent and is added: "1=a 2=y 5=b ".
        f.Store(7, 3, {{1, Text("x")}, {2, Text("y")}});
        auto n = std::make_shared<ReplicaSetNotification>(ReplicaClass());
        n->m_replicaId = 7;
        n->m_properties = {{1, Text("a")}, {5, Text("b")}};
        f.Notify(n);
        EXPECT_EQ(f.log, (std::vector<std::string>{"set 7 held"}));
        EXPECT_EQ(f.Properties(7), "1=a 2=y 5=b ");
    }
    {
        SCOPED_TRACE("set answer applies the sent map, not the answer");
        ReplicaFixture f;
        f.Store(7, 3, {{1, Text("x")}});
        auto request = std::make_shared<ReplicaSetMessage>(ReplicaClass());
        request->m_primaryKey = 7;
        request->m_properties = {{1, Text("a")}, {3, Text("c")}};
        f.client->SetReplica(request, nullptr, nullptr, nullptr);
        // Sending alone changes nothing, so a set that is never answered or fails doesn't leave
        // the store ahead of the server.
        EXPECT_EQ(f.Properties(7), "1=x ");
        // The answer carries no map, so the client has to remember the request's one and merge
        // that: key 1 changes from x to a and key 3 is added.
        f.room.Answer(std::make_shared<SetResponse>(ReplicaClass()));
        EXPECT_EQ(f.Properties(7), "1=a 3=c ");
        EXPECT_TRUE(f.log.empty());
    }
    {
        SCOPED_TRACE("a generic set's string-keyed map is never read as a numbered one");
        ReplicaFixture f;
        f.Store(7, 3, {{1, Text("x")}});
        auto request = std::make_shared<SetMessage>(ReplicaClass());
        request->m_primaryKey = 7;
        // The text key "1" looks like the stored number 1, so mistaking one map type for the other
        // would be visible as "1=a".
        request->m_properties = {{"1", Text("a")}};
        // Proves that the answer was handled at all; without it, an unchanged store could also
        // mean that nothing arrived.
        bool answered = false;
        f.client->Set(
            request, [&](auto) { answered = true; }, nullptr, nullptr);
        f.room.Answer(std::make_shared<SetResponse>(ReplicaClass()));
        EXPECT_TRUE(answered);
        EXPECT_EQ(f.Properties(7), "1=x ");
    }
    {
        SCOPED_TRACE("a second create notification replaces the stored replica");
        ReplicaFixture f;
        f.Store(7, 3, {{1, Text("x")}});
        auto n = std::make_shared<ReplicaCreateNotification>(ReplicaClass());
        // Same id, another room and another map. The stored replica is replaced, not merged, so
        // the old key 1 is gone and the room is now 4.
        n->m_replica = MakeReplica(7, 4, {{2, Text("z")}});
        f.Notify(n);
        EXPECT_EQ(f.log, (std::vector<std::string>{"create 7"}));
        EXPECT_EQ(f.Properties(7), "2=z ");
        EXPECT_EQ(f.client->GetReplicaData()->Find(7)->m_roomId, 4);
    }
}

// The merge walks the stored map along the set's keys; each case is checked against a merge key by key.
TEST(ReplicaClientTest, SetNotificationsMergeIntoLongStoredMapsKeyByKey)
{
    // The keys only; the values are made from them below, marked by where they come from.
    struct Case
    {
        const char* name;
        std::vector<std::int32_t> stored;
        std::vector<std::int32_t> set;
    };
    // Thirty even keys from -20 to 38, which leaves a gap at each odd key for new ones to fall
    // into.
    std::vector<std::int32_t> even;
    for (std::int32_t key = -20; key < 40; key += 2)
    {
        even.push_back(key);
    }
    // The first row mixes both kinds: -31 goes before all stored keys, -19 and 1 to 11 between
    // them, 39 and 70 after them, while 0 and 38 replace stored values. The others cover replacing
    // only, long jumps, no stored map at all and adding only at the end.
    const Case cases[] = {
        {"new keys between, before and after stored ones",
         even,
         {-31, -19, 0, 1, 3, 5, 7, 9, 11, 38, 39, 70}},
        {"the same keys", even, even},
        {"a few keys far apart", even, {-20, 16, 36}},
        {"into an empty map", {}, {-4, 2, 9}},
        {"past the last stored key only", even, {50, 60}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ReplicaFixture f;
        model::NumberedPropertyMap stored;
        for (const std::int32_t key : c.stored)
        {
            // Stored values start with s and sent ones with n, so the result shows for each key
            // which side won: in the first row 0 becomes "n0" and 2 stays "s2".
            stored.emplace(key, Text("s" + std::to_string(key)));
        }
        // Passed as a copy, so the local map stays as the starting point for the expected result.
        f.Store(7, 3, stored);
        auto n = std::make_shared<ReplicaSetNotification>(ReplicaClass());
        n->m_replicaId = 7;
        for (const std::int32_t key : c.set)
        {
            n->m_properties.emplace(key, Text("n" + std::to_string(key)));
        }
        std::string expected;
        model::NumberedPropertyMap merged = stored;
        for (const auto& [key, value] : n->m_properties)
        {
            // The plain reference merge, one lookup per key: a sent value replaces a stored one or
            // is added.
            merged.insert_or_assign(key, value);
        }
        for (const auto& [key, value] : merged)
        {
            expected += std::to_string(key) + "=" + static_cast<const StringObject&>(*value).m_value + " ";
        }
        f.Notify(n);
        // Comparing the joined text checks keys, values and order together, so a key inserted at
        // the wrong place or twice would show.
        EXPECT_EQ(f.Properties(7), expected);
    }
}

// The local delete notices of a leave say so, which a server's delete notification never does; the mark
// holds only while they are raised, through a nested purge too.
TEST(ReplicaClientTest, APurgeMarksItsOwnDeleteNotificationsOnly)
{
    ReplicaFixture f;
    f.room.EnterRoom(3);
    f.Store(2, 3);
    f.Store(9, 3);
    f.Store(5, 4);
    std::vector<std::string> marks;
    // Added beside the fixture's own handler and called for both kinds of notice, it asks the
    // client each time which kind it is.
    f.client->AddReplicaDeleteNotificationHandler(
        [&](auto args)
        {
            marks.push_back(std::to_string(args.message->m_replicaId) +
                            (f.client->IsRemovingRoomReplicas() ? " local" : " server"));
            // Purging room 4 from inside the notice for 2 nests one purge in another.
            if (args.message->m_replicaId == 2)
            {
                f.client->RemoveRoomReplicas(4);
            }
        });
    auto n = std::make_shared<ReplicaDeleteNotification>(ReplicaClass());
    // Replica 7 was never stored; the notice is still raised, and outside a purge it must count as
    // the server's.
    n->m_replicaId = 7;
    f.Notify(n);
    f.LeaveRoom(3);
    EXPECT_FALSE(f.client->IsRemovingRoomReplicas());
    // After 2, the nested purge raises 5, and then the outer one goes on with 9. That 9 is still
    // "local" shows that the end of the inner purge must not clear the mark for the outer one.
    EXPECT_EQ(marks, (std::vector<std::string>{"7 server", "2 local", "5 local", "9 local"}));
}

TEST(ReplicaClientTest, HandlerChangingTheStoreDuringAPurgeCannotBreakTheWalk)
{
    // Each row changes the store from within the first delete notice, while the client is still
    // going through the room's replicas 2 and 9.
    struct Case
    {
        const char* name;
        std::function<void(ReplicaFixture&, std::int64_t)> onDelete;
        std::vector<std::string> events;
        std::string ids;
    };
    // A cleared or removed 9 must not be announced any more, so the purge has to look each replica
    // up again before its notice. The new replica 4 lies between 2 and 9 and belongs to the room,
    // yet it gets no notice and stays: only those present at the start are purged.
    const Case cases[] = {
        {"clear", [](ReplicaFixture& f, std::int64_t) { f.client->ClearReplicas(); }, {"delete 2 held"}, ""},
        {"remove the next",
         [](ReplicaFixture& f, std::int64_t id)
         {
             if (id == 2)
             {
                 f.client->GetReplicaData()->Remove(9);
             }
         },
         {"delete 2 held"},
         "5"},
        {"put a new one of the room",
         [](ReplicaFixture& f, std::int64_t id)
         {
             if (id == 2)
             {
                 f.Store(4, 3);
             }
         },
         {"delete 2 held", "delete 9 held"},
         "4,5"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ReplicaFixture f;
        f.room.EnterRoom(3);
        f.Store(2, 3);
        f.Store(5, 4);
        f.Store(9, 3);
        // Registered after the fixture's handler, which therefore logs "held" before the store is
        // changed here.
        f.client->AddReplicaDeleteNotificationHandler([&](auto args)
                                                      { c.onDelete(f, args.message->m_replicaId); });
        f.LeaveRoom(3);
        EXPECT_EQ(f.log, c.events);
        EXPECT_EQ(f.Ids(), c.ids);
    }
}

TEST(ReplicaClientTest, RebindingLeavesNoHandlerOnTheOldRoomClient)
{
    // Declared outside the block so that it outlives the replica client bound to it.
    RoomClientFixture other;
    other.EnterRoom(3);
    {
        ReplicaFixture f;
        f.room.EnterRoom(3);
        f.client->SetRoomClient(other.client);
        // Binding twice to the same room client is part of the test: one removal at the end must
        // not leave a second set of handlers behind.
        f.client->SetRoomClient(other.client);
        f.Store(2, 3);
        // The first room client is in room 3 and replica 2 belongs to that room, so a handler left
        // on it would purge 2 and log the notice.
        f.LeaveRoom(3);
        EXPECT_TRUE(f.log.empty()) << "the first room client still reaches the replica client";
        EXPECT_EQ(f.Ids(), "2");
    }
    // The replica client is gone: a leave on the room client it was bound to must find no handler of it.
    other.client->LeaveRoom(nullptr, nullptr, nullptr);
    auto leave = std::make_shared<room::message::RoomLeaveResponse>(room::test::RoomClass());
    leave->m_primaryKey = 3;
    other.Answer(leave);
    // The room is cleared on the second room client, which shows that the leave was handled to its
    // end with the replica client already destroyed.
    EXPECT_EQ(other.client->GetRoomData()->GetRoom(), nullptr);
}

// No row lists events, because the log must stay empty in all of them, including the one that
// stores a replica.
TEST(ReplicaClientTest, AnswersAndNotificationsWithoutAReplicaChangeNothing)
{
    struct Case
    {
        const char* name;
        std::function<void(ReplicaFixture&)> act;
        std::string ids;
    };
    const Case cases[] = {
        {"create answer with another model class",
         [](ReplicaFixture& f)
         {
             f.client->Create(std::make_shared<core::message::CreateMessage>(ReplicaClass()), nullptr,
                              nullptr, nullptr);
             auto answer = std::make_shared<CreateResponse>(ReplicaClass());
             // A model of another class with a key of its own: stored by mistake, it would show up
             // as "7" in the ids.
             auto other = std::make_shared<core::test::TestModel>();
             other->m_primaryKey = 7;
             answer->m_model = other;
             f.room.Answer(answer);
         },
         ""},
        {"create answer without a model",
         [](ReplicaFixture& f)
         {
             f.client->CreateReplica(std::make_shared<ReplicaCreateMessage>(ReplicaClass()), nullptr, nullptr,
                                     nullptr);
             // The answer has a null model, which the client must notice before reading an id from
             // it.
             f.room.Answer(std::make_shared<ReplicaCreateResponse>(ReplicaClass()));
         },
         ""},
        {"set-by answer stores only its replicas",
         [](ReplicaFixture& f)
         {
             f.client->SetBy(std::make_shared<core::message::SetByMessage>(ReplicaClass()), nullptr, nullptr,
                             nullptr);
             auto answer = std::make_shared<SetByResponse>(ReplicaClass());
             auto other = std::make_shared<core::test::TestModel>();
             other->m_primaryKey = 6;
             // A replica, a foreign model and a null in one list: only 4 may be stored, and the
             // unusable entries must not stop the rest from being handled.
             answer->m_models.m_value = {MakeReplica(4, 3), other, nullptr};
             f.room.Answer(answer);
         },
         "4"},
        {"create notification without a replica",
         [](ReplicaFixture& f) { f.Notify(std::make_shared<ReplicaCreateNotification>(ReplicaClass())); },
         ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ReplicaFixture f;
        c.act(f);
        EXPECT_TRUE(f.log.empty());
        EXPECT_EQ(f.Ids(), c.ids);
    }
}

// Covers a listener that others still hold: its link to the dispatcher can be cut and renewed, and
// it must end with the client.
TEST(ReplicaClientTest, ListenerOutlivingItsClientIgnoresNotifications)
{
    std::shared_ptr<ReplicaNotificationListener> listener;
    {
        ReplicaFixture f;
        // This shared pointer keeps the listener alive after the fixture, and the client with it,
        // has gone.
        listener = f.client->GetNotificationListener();
        f.client->ClearNotificationDispatcher();
        EXPECT_EQ(listener->GetDispatcher(), nullptr);
        f.client->SetNotificationDispatcher(f.room.connection.messageDispatcher);
        // The same listener is attached again, so a caller may hold on to it across a change of
        // dispatcher.
        EXPECT_EQ(listener->GetDispatcher(), f.room.connection.messageDispatcher);
    }
    // The client's end must detach the listener, or the dispatcher would go on calling it.
    EXPECT_EQ(listener->GetDispatcher(), nullptr);
    auto n = std::make_shared<ReplicaDeleteNotification>(ReplicaClass());
    n->m_replicaId = 7;
    // Called directly, as no dispatcher is left to do it; with its client gone, the listener has
    // to return without using one.
    listener->OnReplicaDeleteNotification(nullptr, n);
    EXPECT_EQ(static_cast<DefaultReplicaNotificationListener&>(*listener).GetClient(), nullptr);
}

} // namespace
} // namespace nolva::client::replica
