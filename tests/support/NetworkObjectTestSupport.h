// Test doubles of the engine side of networked objects, behaving as the plugin's do (its sync properties,
// its replicated-actor object with an actor that can end, its actor spawner), and a network object manager
// on an in-memory connection with a replica client and a match-room client in room 7.
#pragma once

#include "support/LogCapture.h"
#include "support/RoomClientTestSupport.h"

#include "client/ingame/network/RegisterIngameClasses.h"
#include "client/ingame/object/NetworkObjectManager.h"
#include "client/ingame/sync/ManualSyncGroup.h"
#include "client/ingame/sync/ScheduledSyncGroup.h"
#include "client/replica/ReplicaClient.h"
#include "net/object/SuperFastHash.h"
#include "net/object/WrapperObjectImpl.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nolva::client::ingame::test
{

using net::object::ObjectPtr;
using object::NetworkObject;
using sync::PropertyMap;

// The plugin's property over an engine field: its id is the hash of its name.
class TestSyncProperty final : public sync::SyncProperty
{
public:
    explicit TestSyncProperty(std::string name, ObjectPtr value = nullptr, std::int32_t id = -1)
        : m_name(std::move(name)), m_id(id == -1 ? net::object::SuperFastHash(m_name) : id),
          value(std::move(value))
    {
    }
    std::int32_t GetId() const override { return m_id; }
    std::string GetName() const override { return m_name; }
    ObjectPtr GetValue() const override
    {
        if (onGet)
        {
            onGet();
        }
        return value;
    }
    void SetValue(ObjectPtr v) override
    {
        value = std::move(v);
        ++sets;
    }

    std::string m_name;
    std::int32_t m_id;
    ObjectPtr value;
    int sets = 0;
    // Engine code reached while the value is read.
    std::function<void()> onGet;
};

inline ObjectPtr Int(int v) { return std::make_shared<net::object::Int32Number>(v); }
inline int IntOf(const ObjectPtr& o)
{
    const auto* n = dynamic_cast<const net::object::Int32Number*>(o.get());
    return n != nullptr ? n->m_value : -999;
}

// The plugin's replicated-actor object: the events of its replicator are logged; deleting destroys the
// actor, whose end of play reports the deletion (destroyed only for a copy).
class TestNetworkObject final : public NetworkObject
{
public:
    TestNetworkObject(std::int32_t type, std::vector<std::string>& log, bool hasActor = true)
        : type(type), hasActor(hasActor), m_log(log)
    {
    }

    void OnDelete() override
    {
        Log("OnDestroy");
        if (hasActor)
        {
            EndPlay(true);
        }
        else
        {
            RaiseDeleted(true);
        }
    }
    // The actor ends: destroyed only when the object is a copy and the actor was destroyed.
    void EndPlay(bool destroyedReason)
    {
        hasActor = false;
        RaiseDeleted(!IsOwner() && destroyedReason);
    }
    std::int32_t GetObjectType() const override { return type; }
    bool ShouldReceiveDestroyEvents() const override { return destroyEvents; }
    std::int32_t GetInstantiableBy() const override { return instantiableBy; }
    std::int32_t GetConnectionClosedBehaviour() const override { return connectionClosed; }
    bool IsCullable() const override { return cullable; }
    bool IsMainReplica() const override { return mainReplica; }
    void OnInit() override { Log("OnInit"); }
    void OnSyncBegin() override { Log("OnSyncBegin"); }
    void OnOwnershipReceived() override { Log("OnOwnershipReceived"); }
    void OnCullingEnd() override { Log("OnCullingEnd"); }
    void OnCulled() override { Log("OnCulled"); }

    void Log(const std::string& event)
    {
        m_log.push_back(name + " " + event);
        if (hook)
        {
            hook(event);
        }
    }

    std::string name = "o";
    std::int32_t type;
    bool destroyEvents = true;
    std::int32_t instantiableBy = 4;
    std::int32_t connectionClosed = 1;
    bool cullable = false;
    bool mainReplica = false;
    bool hasActor;
    // Engine code reached after each logged event.
    std::function<void(const std::string&)> hook;

private:
    std::vector<std::string>& m_log;
};

// The plugin's actor spawner: immediate copies have an actor, deferred ones get it on completion.
class TestSpawner final : public object::NetworkObjectSpawner
{
public:
    TestSpawner(std::int32_t type, std::vector<std::string>& log) : type(type), m_log(log) {}

    std::shared_ptr<NetworkObject> CreateInstance() override { return Make("CreateInstance", true); }
    std::shared_ptr<NetworkObject> CreateDeferredInstance() override
    {
        return Make("CreateDeferredInstance", false);
    }
    void CompleteInstance(std::shared_ptr<NetworkObject> object) override
    {
        m_log.push_back("CompleteInstance");
        static_cast<TestNetworkObject&>(*object).hasActor = true;
        object->InitializeFromReplica();
    }

    std::shared_ptr<TestNetworkObject> Make(const char* call, bool actor)
    {
        m_log.push_back(call);
        if (fail)
        {
            return nullptr;
        }
        auto copy = std::make_shared<TestNetworkObject>(type, m_log, actor);
        copy->name = "copy" + std::to_string(made.size());
        auto group = std::make_shared<sync::ManualSyncGroup>();
        for (const auto& name : propertyNames)
        {
            group->AddProperty(std::make_shared<TestSyncProperty>(name));
        }
        copy->AddSyncGroup(group);
        made.push_back(copy);
        return copy;
    }

    std::int32_t type;
    bool fail = false;
    std::vector<std::string> propertyNames{"hp"};
    std::vector<std::shared_ptr<TestNetworkObject>> made;

private:
    std::vector<std::string>& m_log;
};

inline std::int32_t Key(const std::string& name) { return net::object::SuperFastHash(name); }

inline const TestSyncProperty& PropertyOf(const NetworkObject& object, std::size_t group = 0,
                                          std::size_t index = 0)
{
    return static_cast<const TestSyncProperty&>(*object.GetSyncGroups().at(group)->GetProperties().at(index));
}

inline std::shared_ptr<replica::model::Replica> MakeReplica(std::int64_t id, std::int32_t type,
                                                            std::uint8_t owner, PropertyMap properties = {})
{
    auto replica = std::make_shared<replica::model::Replica>();
    replica->m_primaryKey = id;
    replica->m_objectType = type;
    replica->m_roomId = 7;
    replica->m_ownerUid = room::test::User(owner);
    replica->m_properties = std::move(properties);
    return replica;
}

// The manager of room 7, where the local member is user 2 and the room owner user 1.
struct ManagerFixture
{
    explicit ManagerFixture(bool defer = false)
    {
        network::RegisterIngameClasses();
        replicaClient->Initialize(room.connection.channel, room.connection.requestDispatcher);
        replicaClient->SetNotificationDispatcher(room.connection.messageDispatcher);
        replicaClient->SetRoomClient(room.client);
        room.EnterRoom(7);
        manager = std::make_shared<object::NetworkObjectManager>(room.client, replicaClient, defer);
        spawner = std::make_shared<TestSpawner>(5, log);
        manager->RegisterSpawner(5, spawner);
    }

    template <class T>
    std::shared_ptr<T> Note()
    {
        return std::make_shared<T>(net::object::MetaClassT<replica::model::Replica>::GetInstance());
    }
    void NotifyCreate(std::int64_t id, std::int32_t type = 5, std::uint8_t owner = 1,
                      PropertyMap properties = {})
    {
        auto n = Note<replica::message::ReplicaCreateNotification>();
        n->m_replica = MakeReplica(id, type, owner, std::move(properties));
        room.connection.channel->Deliver(n);
    }
    void NotifySet(std::int64_t id, PropertyMap properties)
    {
        auto n = Note<replica::message::ReplicaSetNotification>();
        n->m_replicaId = id;
        n->m_properties = std::move(properties);
        room.connection.channel->Deliver(n);
    }
    void NotifyDelete(std::int64_t id)
    {
        auto n = Note<replica::message::ReplicaDeleteNotification>();
        n->m_replicaId = id;
        room.connection.channel->Deliver(n);
    }
    void NotifyChangeOwner(std::int64_t id, std::uint8_t owner)
    {
        auto n = Note<replica::message::ReplicaChangeOwnerNotification>();
        n->m_replicaId = id;
        n->m_ownerUid = room::test::User(owner);
        room.connection.channel->Deliver(n);
    }

    // Answers the last sent create request with a replica of that id owned by the local member, holding
    // the requested properties.
    void AnswerCreate(std::int64_t id)
    {
        const auto request = std::dynamic_pointer_cast<replica::message::ReplicaCreateMessage>(
            room.connection.channel->GetSent().back().message);
        ASSERT_NE(request, nullptr);
        auto answer = std::make_shared<replica::message::ReplicaCreateResponse>(
            net::object::MetaClassT<replica::model::Replica>::GetInstance());
        answer->m_model = MakeReplica(id, request->m_objectType, 2, request->m_properties);
        room.Answer(answer);
    }
    // Answers the last request with SetResponse, so the replica client merges what was sent.
    void AnswerSet()
    {
        room.Answer(std::make_shared<core::message::SetResponse>(
            net::object::MetaClassT<replica::model::Replica>::GetInstance()));
    }

    // An owned object of type 5 with one scheduled group over the properties, created and answered.
    std::shared_ptr<TestNetworkObject> MakeOwned(std::int64_t id,
                                                 const std::vector<std::string>& names = {"hp"})
    {
        auto owned = std::make_shared<TestNetworkObject>(5, log);
        owned->name = "owned" + std::to_string(id);
        auto group = std::make_shared<sync::ScheduledSyncGroup>(room.connection.clock.GetClock());
        for (const auto& name : names)
        {
            group->AddProperty(std::make_shared<TestSyncProperty>(name, Int(0)));
        }
        owned->AddSyncGroup(group);
        manager->CreateNetworkObject(owned);
        AnswerCreate(id);
        return owned;
    }

    std::size_t SentCount() const { return room.connection.channel->GetSent().size(); }
    template <class T>
    std::shared_ptr<T> SentAs(std::size_t index) const
    {
        return std::dynamic_pointer_cast<T>(room.connection.channel->GetSent().at(index).message);
    }
    template <class T>
    std::shared_ptr<T> LastSent() const
    {
        return SentAs<T>(SentCount() - 1);
    }

    nolva::test::LogCapture logs;
    std::vector<std::string> log;
    room::test::RoomClientFixture room;
    std::shared_ptr<replica::DefaultReplicaClient> replicaClient = replica::DefaultReplicaClient::Make();
    std::shared_ptr<object::NetworkObjectManager> manager;
    std::shared_ptr<TestSpawner> spawner;
};

} // namespace nolva::client::ingame::test
