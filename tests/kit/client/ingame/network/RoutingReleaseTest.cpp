// The replica routing listener released by the listener it forwards a create or delete to (the connection
// let go inside the game's handler): it finishes its own bookkeeping on itself before it goes.
#include "client/ingame/network/RoutingReplicaNotificationListener.h"

#include "client/core/message/DefaultParameterMessageDispatcher.h"
#include "client/replica/RegisterReplicaClasses.h"
#include "client/replica/model/Replica.h"
#include "support/FakeMessageChannel.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace nolva::client::ingame::network
{
namespace
{

using namespace replica::message;

// The single class key used by the listener's constructor and by both notifications, so what is
// dispatched and what is listened for name the same class.
const net::object::MetaClass* ReplicaClass()
{
    return net::object::MetaClassT<replica::model::Replica>::GetInstance();
}

// Runs `onCreate` or `onDelete` inside the notification it is handed.
class ReleasingReplica : public replica::ReplicaNotificationListener
{
public:
    // Both functions start empty, so a fresh listener ignores the create and the delete until a
    // test sets one of them.
    ReleasingReplica() : ReplicaNotificationListener(ReplicaClass()) {}
    void OnReplicaCreateNotification(std::shared_ptr<net::message::MessageChannel>,
                                     std::shared_ptr<ReplicaCreateNotification>) override
    {
        Run(onCreate);
    }
    void OnReplicaSetNotification(std::shared_ptr<net::message::MessageChannel>,
                                  std::shared_ptr<ReplicaSetNotification>) override
    {
    }
    void OnReplicaDeleteNotification(std::shared_ptr<net::message::MessageChannel>,
                                     std::shared_ptr<ReplicaDeleteNotification>) override
    {
        Run(onDelete);
    }
    void OnReplicaChangeOwnerNotification(std::shared_ptr<net::message::MessageChannel>,
                                          std::shared_ptr<ReplicaChangeOwnerNotification>) override
    {
    }

    std::function<void()> onCreate;
    std::function<void()> onDelete;

private:
    static void Run(const std::function<void()>& action)
    {
        // Calling an empty std::function throws, so a notification whose function was not set
        // passes without effect.
        if (action)
        {
            action();
        }
    }
};

TEST(RoutingReleaseTest, TheReplicaRoutingReleasedInsideACreateOrDeleteItForwardsEndsItsStepFirst)
{
    replica::RegisterReplicaClasses();
    auto create = std::make_shared<ReplicaCreateNotification>(ReplicaClass());
    create->m_replica = std::make_shared<replica::model::Replica>();
    // The create carries both the replica id 40 and the room 4, and room 4 selects the listener
    // registered below. The delete carries just the id 40, so the routing can find the room for it
    // only from what it kept of the create.
    create->m_replica->m_primaryKey = 40;
    create->m_replica->m_roomId = 4;
    auto remove = std::make_shared<ReplicaDeleteNotification>(ReplicaClass());
    remove->m_replicaId = 40;

    struct Case
    {
        const char* name;
        // False releases the routing inside the create, true lets the create pass and releases it
        // inside the delete that follows.
        bool releaseOnDelete;
    };
    for (const Case c : {Case{"on the create", false}, Case{"on the delete", true}})
    {
        SCOPED_TRACE(c.name);
        const auto channel = std::make_shared<core::test::FakeMessageChannel>();
        const auto dispatcher = std::make_shared<core::message::DefaultParameterMessageDispatcher>();
        auto routing = std::make_shared<RoutingReplicaNotificationListener>();
        // A weak pointer sees the routing go without keeping it alive; a second shared pointer
        // here would turn the release into a mere decrement.
        const std::weak_ptr<RoutingReplicaNotificationListener> watch = routing;
        routing->Attach(dispatcher);
        // The function set on this listener captures `routing` by reference, so it empties the
        // test's own pointer while Dispatch is still inside the routing that is forwarding.
        const auto listener = std::make_shared<ReleasingReplica>();
        (c.releaseOnDelete ? listener->onDelete : listener->onCreate) = [&routing] { routing.reset(); };
        routing->Register(4, listener);

        dispatcher->Dispatch(channel, create);
        // In the delete case the create must leave the routing alive with replica 40 recorded;
        // otherwise the delete would have no room to go to and the release would never run.
        if (c.releaseOnDelete)
        {
            ASSERT_NE(routing, nullptr);
            ASSERT_NE(routing->FindReplicaRoom(40), nullptr);
            dispatcher->Dispatch(channel, remove);
        }
        // Gone once Dispatch has returned, which also shows that neither the dispatcher nor the
        // listener holds a strong reference to it.
        EXPECT_TRUE(watch.expired());
        // Detached on its way out: nothing reaches it any more.
        EXPECT_FALSE(dispatcher->Dispatch(channel, create));
    }
}

} // namespace
} // namespace nolva::client::ingame::network
