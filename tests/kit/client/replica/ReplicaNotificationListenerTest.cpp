// The replica notification listener: attached, each of the four notifications over the replica class
// reaches its handler (a subclass's override); another parameter class, a detached or destroyed listener,
// a null dispatcher and an old dispatcher after a second attach reach nothing; the last of two listeners
// on one dispatcher hears the notifications.
#include "client/replica/ReplicaNotificationListener.h"

#include "client/core/message/DefaultParameterMessageDispatcher.h"
#include "client/replica/RegisterReplicaClasses.h"
#include "client/replica/model/Replica.h"
#include "support/FakeMessageChannel.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nolva::client::replica
{
namespace
{

using core::message::DefaultParameterMessageDispatcher;
using namespace message;
using net::message::MessageChannel;
using net::object::MetaClass;
using net::object::MetaClassT;

using Log = std::vector<std::string>;

// Turns each handler call into one line of text in a log shared with the test, so a test can
// compare the whole sequence of calls at once. The fixture below builds the four notifications,
// sends them through a dispatcher and counts those it reports as handled. The tests check that
// count together with the log, because the count alone can't tell which listener or handler ran.
class RecordingListener : public ReplicaNotificationListener
{
public:
    // The base receives the Replica class, the same pointer that ReplicaClass() returns, so
    // notifications built with that parameter match. The name tells listeners apart when two of
    // them write to one log.
    RecordingListener(Log& log, std::string name)
        : ReplicaNotificationListener(MetaClassT<model::Replica>::GetInstance()), m_log(log),
          m_name(std::move(name))
    {
    }

    void OnReplicaCreateNotification(std::shared_ptr<MessageChannel> channel,
                                     std::shared_ptr<ReplicaCreateNotification> n) override
    {
        // A create notification carries a whole replica instead of an id, so the pointer is
        // checked first; a missing replica would show as "create -1" instead of crashing the test.
        Record("create", channel, n->m_replica != nullptr ? n->m_replica->m_primaryKey : -1);
    }
    void OnReplicaSetNotification(std::shared_ptr<MessageChannel> channel,
                                  std::shared_ptr<ReplicaSetNotification> n) override
    {
        Record("set", channel, n->m_replicaId);
    }
    void OnReplicaDeleteNotification(std::shared_ptr<MessageChannel> channel,
                                     std::shared_ptr<ReplicaDeleteNotification> n) override
    {
        Record("delete", channel, n->m_replicaId);
    }
    void OnReplicaChangeOwnerNotification(std::shared_ptr<MessageChannel> channel,
                                          std::shared_ptr<ReplicaChangeOwnerNotification> n) override
    {
        Record("owner", channel, n->m_replicaId);
    }

private:
    // The suffix appears only for a non-null channel, so the expected texts also prove that the
    // channel was passed on. Name "a", "set" and id 2 give "a set 2 on channel", or "a set 2"
    // without a channel.
    void Record(const char* what, const std::shared_ptr<MessageChannel>& channel, long long id)
    {
        m_log.push_back(m_name + " " + what + " " + std::to_string(id) +
                        (channel != nullptr ? " on channel" : ""));
    }

    // Held by reference, so the log must outlive the listener.
    Log& m_log;
    std::string m_name;
};

const MetaClass* ReplicaClass() { return MetaClassT<model::Replica>::GetInstance(); }

// The four ids differ, 1 to 4, so a log line shows which notification it came from. The parameter
// goes only to the notifications; the replica inside the create is the same kind whatever class is
// passed.
std::vector<std::shared_ptr<net::object::Object>> AllFour(const MetaClass* parameter)
{
    auto create = std::make_shared<ReplicaCreateNotification>(parameter);
    create->m_replica = std::make_shared<model::Replica>();
    create->m_replica->m_primaryKey = 1;
    auto set = std::make_shared<ReplicaSetNotification>(parameter);
    set->m_replicaId = 2;
    auto remove = std::make_shared<ReplicaDeleteNotification>(parameter);
    remove->m_replicaId = 3;
    auto owner = std::make_shared<ReplicaChangeOwnerNotification>(parameter);
    owner->m_replicaId = 4;
    // The tests compare logs in this order, so a change here changes every expected log.
    return {create, set, remove, owner};
}

class ReplicaNotificationListenerTest : public testing::Test
{
protected:
    // googletest builds a new fixture for each test, so this registration is repeated within one
    // process and has to allow that.
    ReplicaNotificationListenerTest() { RegisterReplicaClasses(); }

    // How many of the four were handled.
    int DispatchAll(DefaultParameterMessageDispatcher& target, const MetaClass* parameter = ReplicaClass())
    {
        // Counts notifications, not handler calls: 4 means each one was handled, 0 that none was.
        // Every call sends freshly built notifications.
        int handled = 0;
        for (const auto& notification : AllFour(parameter))
        {
            handled += target.Dispatch(channel, notification) ? 1 : 0;
        }
        return handled;
    }

    std::shared_ptr<core::test::FakeMessageChannel> channel =
        std::make_shared<core::test::FakeMessageChannel>();
    std::shared_ptr<DefaultParameterMessageDispatcher> dispatcher =
        std::make_shared<DefaultParameterMessageDispatcher>();
    // A fixture member, so it outlives the listeners that the test bodies create.
    Log log;
};

TEST_F(ReplicaNotificationListenerTest, AttachedEachNotificationReachesItsHandler)
{
    RecordingListener listener(log, "a");
    listener.Attach(dispatcher);
    EXPECT_EQ(listener.GetDispatcher(), dispatcher);
    EXPECT_EQ(DispatchAll(*dispatcher), 4);
    EXPECT_EQ(log, (Log{"a create 1 on channel", "a set 2 on channel", "a delete 3 on channel",
                        "a owner 4 on channel"}));

    // Without this the four lines of the first round would make the empty check below fail.
    log.clear();
    // Serves only as a class other than Replica. The listener stays attached, so the parameter is
    // the only thing that differs from the first round.
    const MetaClass* other = MetaClassT<core::message::DefaultParameterMessageDispatcher>::GetInstance();
    EXPECT_EQ(DispatchAll(*dispatcher, other), 0) << "another parameter class matches no key";
    EXPECT_TRUE(log.empty());
}

TEST_F(ReplicaNotificationListenerTest, NothingArrivesWhereTheListenerIsNotAttached)
{
    const struct
    {
        const char* name;
        // Takes the owning pointer by reference so that a case can also destroy the listener.
        std::function<void(std::unique_ptr<RecordingListener>&)> act;
    } cases[] = {
        {"a null dispatcher registers nothing",
         [](std::unique_ptr<RecordingListener>& l) { l->Attach(nullptr); }},
        {"detached after attaching",
         [this](std::unique_ptr<RecordingListener>& l)
         {
             l->Attach(dispatcher);
             l->Detach();
         }},
        {"destroyed while attached",
         [this](std::unique_ptr<RecordingListener>& l)
         {
             l->Attach(dispatcher);
             // Leaves the pointer null, which is why the loop checks it before asking for the
             // dispatcher.
             l.reset();
         }},
        {"detached twice",
         [](std::unique_ptr<RecordingListener>& l)
         {
             // This listener was never attached, so both calls run with no dispatcher to leave.
             l->Detach();
             l->Detach();
         }},
    };
    // The cases share the fixture's dispatcher, so a handler left behind by one case would also
    // show up in the next.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        log.clear();
        auto listener = std::make_unique<RecordingListener>(log, "a");
        c.act(listener);
        EXPECT_EQ(DispatchAll(*dispatcher), 0);
        EXPECT_TRUE(log.empty());
        if (listener != nullptr)
        {
            EXPECT_EQ(listener->GetDispatcher(), nullptr);
        }
    }
}

TEST_F(ReplicaNotificationListenerTest, ASecondDispatcherTakesTheHandlersFromTheFirst)
{
    // The inner scope ends the listener's life while both dispatchers are still alive, so the
    // checks after it cover destruction following a move.
    auto second = std::make_shared<DefaultParameterMessageDispatcher>();
    {
        RecordingListener listener(log, "a");
        listener.Attach(dispatcher);
        listener.Attach(second);
        EXPECT_EQ(DispatchAll(*dispatcher), 0) << "the old dispatcher keeps no pointer to the listener";
        EXPECT_EQ(DispatchAll(*second), 4);
        listener.Attach(second);
        EXPECT_EQ(DispatchAll(*second), 4) << "attaching to the same dispatcher again keeps the handlers";
    }
    // Drops the eight lines logged by the two successful rounds on the second dispatcher.
    log.clear();
    EXPECT_EQ(DispatchAll(*second), 0);
    EXPECT_EQ(DispatchAll(*dispatcher), 0);
    EXPECT_TRUE(log.empty());
}

TEST_F(ReplicaNotificationListenerTest, TheLastOfTwoListenersHearsTheNotifications)
{
    RecordingListener first(log, "first");
    RecordingListener last(log, "last");
    first.Attach(dispatcher);
    last.Attach(dispatcher);
    // Still 4 with two listeners, since each notification counts once. The log comparison then
    // rules out that the first listener was called as well.
    EXPECT_EQ(DispatchAll(*dispatcher), 4);
    EXPECT_EQ(log, (Log{"last create 1 on channel", "last set 2 on channel", "last delete 3 on channel",
                        "last owner 4 on channel"}));
}

} // namespace
} // namespace nolva::client::replica
