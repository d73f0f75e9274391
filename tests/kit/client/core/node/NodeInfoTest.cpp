// The node description on the wire: its values in property-name order under its class id, both ways, and
// clean failures for streams that are cut short or carry the wrong kinds of values.
#include "client/core/node/NodeInfo.h"

#include "client/core/ChildUID.h"
#include "client/core/RegisterCoreClasses.h"
#include "client/core/ServerUID.h"
#include "support/ClientWireBytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace nolva::client::core::test
{
namespace
{

using node::NodeInfo;

// Class ids written out by hand (SuperFastHash of the wire names), so that a changed name shows here.
const std::string kNodeInfoId = "a6 6f 04 db";
// The ids are spaced hex in the order they take in the object header, so they can be appended
// directly after "d6 0f ".
const std::string kServerUidId = "ec fb 6f ac";
const std::string kChildUidId = "bb 54 23 b7";

// The parameter order is not the wire order: uid comes first here but last in the stream. A null
// uid is allowed and is written as nil.
std::shared_ptr<NodeInfo> MakeNode(std::shared_ptr<UID> uid, std::string host, std::int32_t port,
                                   std::string protocol, std::int32_t type)
{
    auto node = std::make_shared<NodeInfo>();
    node->m_uid = std::move(uid);
    node->m_host = std::move(host);
    node->m_port = port;
    node->m_protocol = std::move(protocol);
    node->m_type = type;
    return node;
}

void ExpectSameNode(const NodeInfo& actual, const NodeInfo& expected)
{
    EXPECT_EQ(actual.m_host, expected.m_host);
    EXPECT_EQ(actual.m_port, expected.m_port);
    EXPECT_EQ(actual.m_protocol, expected.m_protocol);
    EXPECT_EQ(actual.m_type, expected.m_type);
    // Stops this helper unless both uids are null or both are set, which makes the dereferences
    // below valid. It returns only from the helper, so the calling test carries on with its next
    // row.
    ASSERT_EQ(actual.m_uid == nullptr, expected.m_uid == nullptr);
    if (expected.m_uid != nullptr)
    {
        // The member is declared as the base UID, so the concrete class is checked on its own
        // before the contents are compared.
        EXPECT_EQ(actual.m_uid->GetMetaClass(), expected.m_uid->GetMetaClass());
        EXPECT_EQ(actual.m_uid->Compare(*expected.m_uid), 0);
    }
}

struct GoldenCase
{
    const char* name;
    std::function<std::shared_ptr<NodeInfo>()> make;
    std::string bytes;
};

TEST(NodeInfoTest, GoldenBytesBothWays)
{
    // Numbers take the shortest form that fits: 7001 is 0x1b59 and becomes cd 1b 59, 2 is the
    // single byte 02, -1 is ff, and -200 needs two bytes, d1 ff 38. The null uid still takes a
    // slot, so the header stays at 95 in each row.
    const GoldenCase cases[] = {
        {"values by name: host, port, protocol, type, uid",
         [] { return MakeNode(std::make_shared<ServerUID>(3), "10.0.0.5", 7001, "TCP", 2); },
         "d6 0f " + kNodeInfoId + " 95 a8 31 30 2e 30 2e 30 2e 35 cd 1b 59 a3 54 43 50 02 d6 0f " +
             kServerUidId + " 91 03"},
        {"defaults, null uid as nil", [] { return std::make_shared<NodeInfo>(); },
         "d6 0f " + kNodeInfoId + " 95 a0 00 a0 00 c0"},
        {"negative numbers, other text kept, child uid",
         []
         {
             // The child's own number, 2, is written before its parent, giving 92 02 and then the
             // nested ServerUID with 1, the reverse of the constructor's argument order.
             return MakeNode(std::make_shared<ChildUID>(std::make_shared<ServerUID>(1), 2), "h", -1,
                             "MULTIPORT", -200);
         },
         "d6 0f " + kNodeInfoId + " 95 a1 68 ff a9 4d 55 4c 54 49 50 4f 52 54 d1 ff 38 d6 0f " + kChildUidId +
             " 92 02 d6 0f " + kServerUidId + " 91 01"},
    };
    // There is no fixture here, so each test that reads has to register the classes itself before
    // the first decode.
    RegisterCoreClasses();
    for (const GoldenCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<NodeInfo> written = c.make();
        const std::shared_ptr<net::object::Object> read = ExpectBothWays(*written, c.bytes);
        ASSERT_NE(read, nullptr);
        const auto* node = dynamic_cast<const NodeInfo*>(read.get());
        ASSERT_NE(node, nullptr);
        ExpectSameNode(*node, *written);
    }
}

TEST(NodeInfoTest, EveryTruncationFailsCleanly)
{
    RegisterCoreClasses();
    // The bytes are spelled out instead of encoded, so this test keeps checking the reader even if
    // the writer changes.
    ExpectEveryPrefixFails(FromHex("d6 0f " + kNodeInfoId +
                                   " 95 a8 31 30 2e 30 2e 30 2e 35 cd 1b 59 a3 54 43 50 02 d6 0f " +
                                   kServerUidId + " 91 03"));
}

struct HostileCase
{
    const char* name;
    std::string bytes;
};

TEST(NodeInfoTest, WrongKindsOfValuesFail)
{
    RegisterCoreClasses();
    // Opens a node with five values. Each row must supply them in the order host, port, protocol,
    // type, uid, so that exactly one is of the wrong kind.
    const std::string head = "d6 0f " + kNodeInfoId + " 95 ";
    // The text "1" for the port must not be converted to a number. The nested node is valid in
    // itself and fails only because a NodeInfo is not a UID, whereas the row after it fails on an
    // id that no class answers to.
    const HostileCase cases[] = {
        {"text for the port", head + "a0 a1 31 a0 00 c0"},
        {"number for the host", head + "05 00 a0 00 c0"},
        {"text for the type", head + "a0 00 a0 a0 c0"},
        {"a node description where the uid goes", head + "a0 00 a0 00 " + head + "a0 00 a0 00 c0"},
        {"unknown class id for the uid", head + "a0 00 a0 00 d6 0f 00 00 00 01 90"},
        {"plain number for the uid", head + "a0 00 a0 00 07"},
    };
    for (const HostileCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Decoded read = Decode(FromHex(c.bytes));
        EXPECT_FALSE(read.ok);
        // A failed read must not hand out a half-filled node, so the object has to be null as well
        // as the flag false.
        EXPECT_EQ(read.object, nullptr);
    }
}

TEST(NodeInfoTest, MetaClassMakesInstancesAndOrdersPropertiesByName)
{
    const net::object::MetaClass* metaClass = net::object::MetaClassT<NodeInfo>::GetInstance();
    EXPECT_EQ(metaClass->GetName(), "kestrune.nolva.server.core.node.NodeInfo");
    EXPECT_EQ(metaClass->GetDisplayName(), "NodeInfo");

    std::unique_ptr<net::object::Object> made(static_cast<net::object::Object*>(metaClass->CreateInstance()));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetMetaClass(), metaClass);

    // Joining the names checks their number and order in one comparison. The order matters because
    // the stream carries values without names, so a value's position is all that ties it to its
    // property. Each name is followed by a blank, which is why the expected text ends with one.
    std::string names;
    for (const auto& property : metaClass->GetProperties())
    {
        names += property->GetName() + " ";
    }
    EXPECT_EQ(names, "m_host m_port m_protocol m_type m_uid ");
}

} // namespace
} // namespace nolva::client::core::test
