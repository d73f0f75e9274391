// The permission validator: each kind against the room owner, the local member, the other party and the
// owner of the network object, and missing data read as a refusal.
#include "client/ingame/rpc/permission/DefaultRpcPermissionValidator.h"

#include "client/ingame/rpc/permission/RpcPermission.h"
#include "support/NetworkObjectTestSupport.h"

#include <gtest/gtest.h>

namespace nolva::client::ingame::rpc::permission
{
namespace
{

using room::test::User;

// Carries nothing but a permission kind, set through the constructor as a plain integer so that
// values outside the enumeration, such as 5 and -1, can be tried as well.
class Procedure final : public RpcProcedure
{
public:
    explicit Procedure(std::int32_t kind) { m_permission = kind; }
    bool WantsContext() const override { return false; }
    void Call(const net::object::ObjectVector&) override {}
};

// Room owner user 1, local member user 2, object 30 owned by user 3, object 31 without an owner.
struct ValidatorFixture
{
    // Both objects are created with user 3 as owner; the owner of 31 is then cleared on its
    // replica. That gives an object the manager can find but whose owner is missing, a different
    // case from id 99, which it cannot find at all.
    ValidatorFixture()
    {
        f.NotifyCreate(30, 5, 3);
        f.NotifyCreate(31, 5, 3);
        f.manager->FindByInstanceId(31)->GetReplica()->m_ownerUid = nullptr;
    }
    // Asks the room client anew on each call, yet changes made through the result persist: a test
    // that sets the room's owner here sees it in its later checks.
    std::shared_ptr<match::MatchRoomData> Data() { return f.room.client->GetMatchRoomData(); }

    test::ManagerFixture f;
    // Must stay below f, because members are initialised in declaration order and this one takes
    // its manager from f.
    DefaultRpcPermissionValidator validator{f.manager};
};

TEST(DefaultRpcPermissionValidatorTest, KindsAgainstTheParties)
{
    struct Case
    {
        const char* name;
        std::int32_t kind;
        std::int64_t instanceId;
        std::shared_ptr<core::UID> other;
        bool send, broadcast, invoke;
    };
    // Send and broadcast ask what local user 2 may do; invoke asks whether a call arriving from
    // the other party may run here. User 2 owns nothing in this table, so kinds 2 and 4 refuse
    // send and broadcast but accept a call from the true owner, and kinds 1 and 3 allow only
    // sending to that owner.
    const Case cases[] = {
        {"0 with anyone", Anyone, 99, nullptr, true, true, true},
        {"1 to the room owner, by value", ToRoomOwner, 30, User(1), true, false, false},
        {"1 to another", ToRoomOwner, 30, User(3), false, false, false},
        {"2 from a member who is not the room owner", FromRoomOwner, 30, User(1), false, false, true},
        {"2 claiming another sender", FromRoomOwner, 30, User(3), false, false, false},
        {"3 to the object owner", ToObjectOwner, 30, User(3), true, false, false},
        {"3 to another", ToObjectOwner, 30, User(1), false, false, false},
        {"4 from the object owner", FromObjectOwner, 30, User(3), false, false, true},
        {"4 for an unknown object", FromObjectOwner, 99, User(3), false, false, false},
        {"4 for an object without owner", FromObjectOwner, 31, User(3), false, false, false},
        {"3 for an object without owner", ToObjectOwner, 31, User(3), false, false, false},
        {"5 refuses everything", 5, 30, User(1), false, false, false},
        {"-1 refuses everything", -1, 30, User(1), false, false, false},
        {"1 to nobody", ToRoomOwner, 30, nullptr, false, false, false},
    };
    ValidatorFixture v;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto procedure = std::make_shared<Procedure>(c.kind);
        EXPECT_EQ(v.validator.CanSend(c.instanceId, v.Data(), procedure, c.other), c.send);
        EXPECT_EQ(v.validator.CanBroadcast(c.instanceId, v.Data(), procedure), c.broadcast);
        EXPECT_EQ(v.validator.CanInvoke(c.instanceId, v.Data(), procedure, c.other), c.invoke);
    }
}

TEST(DefaultRpcPermissionValidatorTest, LocalMemberAsRoomOwnerAndObjectOwner)
{
    ValidatorFixture v;
    // Making user 2 the owner of both the room and object 30 turns the table's answers round: now
    // the local side may receive kinds 1 and 3 and originate kinds 2 and 4. User 4 owns neither,
    // which shows that the other party does not matter here.
    v.Data()->GetMatchRoom()->m_ownerUid = User(2);
    v.f.manager->FindByInstanceId(30)->GetReplica()->m_ownerUid = User(2);
    const auto one = std::make_shared<Procedure>(ToRoomOwner);
    const auto two = std::make_shared<Procedure>(FromRoomOwner);
    const auto three = std::make_shared<Procedure>(ToObjectOwner);
    const auto four = std::make_shared<Procedure>(FromObjectOwner);
    EXPECT_TRUE(v.validator.CanInvoke(30, v.Data(), one, User(4)));
    EXPECT_TRUE(v.validator.CanSend(30, v.Data(), two, User(4)));
    EXPECT_TRUE(v.validator.CanBroadcast(30, v.Data(), two));
    EXPECT_TRUE(v.validator.CanInvoke(30, v.Data(), three, User(4)));
    EXPECT_TRUE(v.validator.CanSend(30, v.Data(), four, User(4)));
    EXPECT_TRUE(v.validator.CanBroadcast(30, v.Data(), four));
    // Owning the target role does not open broadcasting: kinds 1 and 3 name a single recipient, so
    // they stay refused even for the owner.
    EXPECT_FALSE(v.validator.CanBroadcast(30, v.Data(), one));
    EXPECT_FALSE(v.validator.CanBroadcast(30, v.Data(), three));
}

TEST(DefaultRpcPermissionValidatorTest, MissingDataIsARefusal)
{
    ValidatorFixture v;
    const auto procedure = std::make_shared<Procedure>(FromRoomOwner);
    // Without room data the owner cannot be known, so sending and invoking are both refused,
    // although the same call from user 1 is accepted when the data is there.
    EXPECT_FALSE(v.validator.CanSend(30, nullptr, procedure, User(1)));
    EXPECT_FALSE(v.validator.CanInvoke(30, nullptr, procedure, User(1)));
    EXPECT_FALSE(v.validator.CanSend(30, v.Data(), nullptr, User(1)));
    // Kind 0 is the exception: it depends on no party, so neither the missing room data nor the
    // missing recipient stops it.
    EXPECT_TRUE(v.validator.CanSend(30, nullptr, std::make_shared<Procedure>(Anyone), nullptr));
    v.Data()->GetMatchRoom()->m_ownerUid = nullptr;
    EXPECT_FALSE(v.validator.CanInvoke(30, v.Data(), procedure, User(1)));
    // Two missing ids do not count as equal. If they did, a room or object without an owner would
    // match an absent other party and the call would be let through.
    EXPECT_FALSE(UidEquals(nullptr, nullptr));
    EXPECT_FALSE(UidEquals(User(1), nullptr));
    EXPECT_TRUE(UidEquals(User(1), User(1)));
    // With no manager there is no object to look up, so even user 3, who owns object 30 in the
    // fixture, is not recognised as its owner.
    DefaultRpcPermissionValidator empty(nullptr);
    EXPECT_FALSE(empty.IsObjectOwner(30, User(3)));
}

} // namespace
} // namespace nolva::client::ingame::rpc::permission
