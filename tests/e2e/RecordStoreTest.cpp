// Requests the server's own services do not answer go to its record store, on every listener, once the
// connection is logged in: a record created over one protocol is counted over another.
#include "support/E2eSupport.h"

#include "client/core/message/CreateMessage.h"
#include "client/core/message/CreateResponse.h"
#include "client/core/message/GetCountMessage.h"
#include "client/core/message/GetCountResponse.h"
#include "client/core/model/Model.h"

namespace nolva::e2e::test
{
namespace
{

// Creates one record over the TCP master listener and counts it over the reliable UDP room
// listener, using a model class that exists only in this test. Both connections log in on their
// own first. The count of 1 on the second connection can only come from the create on the first,
// so it shows that both listeners work on the same store.
class StoredThing : public client::core::model::Model
{
    NOLVA_OBJECT(StoredThing)

public:
    std::int64_t GetPrimaryKey() const override { return m_primaryKey; }
    void SetPrimaryKey(std::int64_t primaryKey) override { m_primaryKey = primaryKey; }

    // Starts at 0, so the test can take a key above 0 in the answer as one the server assigned.
    long long m_primaryKey = 0;
    std::string m_name;
};

void StoredThing::Describe(net::object::ClassDescription<StoredThing>& description)
{
    description.DisplayName("StoredThing")
        .Base<client::core::model::Model>()
        .WireName("test.e2e.StoredThing")
        .Property("m_primaryKey", &StoredThing::m_primaryKey)
        .Property("m_name", &StoredThing::m_name);
}

class RecordStoreTest : public E2eTest
{
};

TEST_F(RecordStoreTest, CrudRequestsReachTheStoreOverEveryListener)
{
    const net::object::MetaClass* model = net::object::MetaClassT<StoredThing>::GetInstance();
    StartServer();
    ClientConnection& master = Connect(net::message::kProtocolTcp, m_server->GetMasterPort());
    ClientConnection& room = ConnectRoom(net::message::kProtocolReliableUdp);
    ASSERT_NE(Login(master, MakeLogin(kApplicationId)).response, nullptr);
    ASSERT_NE(Login(room, MakeLogin(kApplicationId)).response, nullptr);

    const auto created = Request<client::core::message::CreateResponse>(
        master, std::make_shared<client::core::message::CreateMessage>(model));
    ASSERT_NE(created.response, nullptr) << "code " << created.code;
    // The answer carries the record as a general model; the cast shows that it came back as this
    // very class.
    const auto record = std::dynamic_pointer_cast<StoredThing>(created.response->m_model);
    ASSERT_NE(record, nullptr);
    EXPECT_GT(record->m_primaryKey, 0);

    const auto count = Request<client::core::message::GetCountResponse>(
        room, std::make_shared<client::core::message::GetCountMessage>(model));
    ASSERT_NE(count.response, nullptr) << "code " << count.code;
    EXPECT_EQ(count.response->m_count, 1);
    // Reads the store directly, so the count sent over the wire is checked against what the server
    // really holds.
    EXPECT_EQ(m_server->GetStore().Count(model), 1U);
}

} // namespace
} // namespace nolva::e2e::test
