// What the CRUD end-to-end tests share: a model class with a member of each kind a query looks at, a CRUD
// client that records every call of its own handlers, and a fixture that logs in over one protocol and runs
// one operation at a time, checking that the client's handler saw the answer before the caller's callback.
#pragma once

#include "support/E2eSupport.h"

#include "client/core/CRUDClient.h"
#include "client/core/message/FailureMessage.h"
#include "client/core/model/Model.h"
#include "client/core/model/manager/filter/Condition.h"
#include "client/core/model/manager/filter/Order.h"
#include "client/core/util/PropertyMap.h"
#include "net/object/WrapperObjectImpl.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace nolva::e2e::test
{

namespace crud_message = client::core::message;
namespace filter = client::core::model::manager::filter;
using client::core::util::PropertyMap;
using Keys = std::vector<long long>;

class Player final : public client::core::model::Model
{
    NOLVA_OBJECT(Player)

public:
    std::int64_t GetPrimaryKey() const override { return m_id; }
    void SetPrimaryKey(std::int64_t primaryKey) override { m_id = primaryKey; }

    long long m_id = 0;
    int m_level = 0;
    long long m_score = 0;
    double m_ratio = 0.0;
    std::string m_name;
    bool m_active = false;
    // May hold no value, which is what the null tests look at.
    std::shared_ptr<net::object::StringObject> m_nick;
};

inline void Player::Describe(net::object::ClassDescription<Player>& description)
{
    description.DisplayName("Player")
        .Base<client::core::model::Model>()
        .WireName("test.e2e.crud.Player")
        .Property("m_id", &Player::m_id)
        .Property("m_level", &Player::m_level)
        .Property("m_score", &Player::m_score)
        .Property("m_ratio", &Player::m_ratio)
        .Property("m_name", &Player::m_name)
        .Property("m_active", &Player::m_active)
        .Property("m_nick", &Player::m_nick);
}

inline const net::object::MetaClass* PlayerClass() { return net::object::MetaClassT<Player>::GetInstance(); }

// The values of one record, as the tests create it.
struct PlayerRow
{
    int level;
    long long score;
    double ratio;
    std::string name;
    bool active;
    std::optional<std::string> nick;
};

inline PropertyMap PropertiesOf(const PlayerRow& row)
{
    using net::object::ToObject;
    // Names with and without "m_": the server takes both.
    PropertyMap properties = {
        {"level", ToObject(row.level)}, {"m_score", ToObject(row.score)}, {"ratio", ToObject(row.ratio)},
        {"name", ToObject(row.name)},   {"active", ToObject(row.active)},
    };
    if (row.nick)
    {
        properties["nick"] = ToObject(*row.nick);
    }
    return properties;
}

inline void ExpectPlayer(const std::shared_ptr<net::object::Object>& object, long long key,
                         const PlayerRow& row)
{
    const auto* player = dynamic_cast<const Player*>(object.get());
    ASSERT_NE(player, nullptr) << "not a Player";
    EXPECT_EQ(player->m_id, key);
    EXPECT_EQ(player->m_level, row.level);
    EXPECT_EQ(player->m_score, row.score);
    EXPECT_EQ(player->m_ratio, row.ratio);
    EXPECT_EQ(player->m_name, row.name);
    EXPECT_EQ(player->m_active, row.active);
    if (row.nick)
    {
        ASSERT_NE(player->m_nick, nullptr);
        EXPECT_EQ(player->m_nick->m_value, *row.nick);
    }
    else
    {
        EXPECT_EQ(player->m_nick, nullptr);
    }
}

// One entry of a client's log: a handler of its own, or the caller's "success" or "failure" callback, with
// the answer it was given.
struct CrudCall
{
    std::string name;
    const void* answer = nullptr;

    bool operator==(const CrudCall&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const CrudCall& call)
{
    return out << call.name << "(" << call.answer << ")";
}

class RecordingCrudClient final : public client::core::CRUDClient
{
public:
    using FailureResult = client::core::request::FailureResult;
    template <class T>
    using Result = client::core::request::RequestResult<std::shared_ptr<T>>;

    RecordingCrudClient() : CRUDClient(PlayerClass()) {}

    void OnCreateResponse(Result<crud_message::CreateResponse> r) override { Log("OnCreateResponse", r); }
    void OnCreateFailure(FailureResult r) override { Log("OnCreateFailure", r); }
    void OnGetResponse(Result<crud_message::GetResponse> r) override { Log("OnGetResponse", r); }
    void OnGetFailure(FailureResult r) override { Log("OnGetFailure", r); }
    void OnGetCountResponse(Result<crud_message::GetCountResponse> r) override
    {
        Log("OnGetCountResponse", r);
    }
    void OnGetCountFailure(FailureResult r) override { Log("OnGetCountFailure", r); }
    void OnSetResponse(Result<crud_message::SetResponse> r) override { Log("OnSetResponse", r); }
    void OnSetFailure(FailureResult r) override { Log("OnSetFailure", r); }
    void OnSetByResponse(Result<crud_message::SetByResponse> r) override { Log("OnSetByResponse", r); }
    void OnSetByFailure(FailureResult r) override { Log("OnSetByFailure", r); }
    void OnDeleteResponse(Result<crud_message::DeleteResponse> r) override { Log("OnDeleteResponse", r); }
    void OnDeleteFailure(FailureResult r) override { Log("OnDeleteFailure", r); }
    void OnDeleteByResponse(Result<crud_message::DeleteByResponse> r) override
    {
        Log("OnDeleteByResponse", r);
    }
    void OnDeleteByFailure(FailureResult r) override { Log("OnDeleteByFailure", r); }
    void OnSearchResponse(Result<crud_message::SearchResponse> r) override { Log("OnSearchResponse", r); }
    void OnSearchFailure(FailureResult r) override { Log("OnSearchFailure", r); }

    std::vector<CrudCall> calls;

private:
    template <class R>
    void Log(const char* name, const R& result)
    {
        calls.push_back({name, result.message.get()});
    }
};

// The answer to one operation as the caller's callbacks received it.
template <class T>
struct CrudAnswer
{
    bool done = false;
    std::shared_ptr<T> response;
    std::shared_ptr<crud_message::FailureMessage> failure;
    std::int32_t code = -1;
};

// The success and failure callbacks of one request: they keep the answer and log their call on the client.
template <class T>
struct CrudCallbacks
{
    client::core::RequestClient::TypedCallback<T> onSuccess;
    client::core::request::FailureCallback onFailure;
};

template <class T>
CrudCallbacks<T> Callbacks(const std::shared_ptr<CrudAnswer<T>>& answer, RecordingCrudClient& client)
{
    RecordingCrudClient* log = &client;
    return {[answer, log](client::core::request::RequestResult<std::shared_ptr<T>> result)
            {
                answer->done = true;
                answer->response = result.message;
                log->calls.push_back({"success", result.message.get()});
            },
            [answer, log](client::core::request::FailureResult result)
            {
                answer->done = true;
                answer->failure = result.message;
                answer->code = result.message->GetErrorCode();
                log->calls.push_back({"failure", result.message.get()});
            }};
}

inline Keys KeysOf(const crud_message::SearchResponse& response)
{
    Keys keys;
    for (const auto& model : response.m_modelCollection.m_value)
    {
        const auto* player = dynamic_cast<const Player*>(model.get());
        keys.push_back(player != nullptr ? player->m_id : -1);
    }
    return keys;
}

// A logged-in connection with a recording CRUD client on it; each operation pumps until it is answered.
class CrudE2eTest : public E2eTest
{
protected:
    // Starts the server and logs in over the connection that connect makes.
    void Open(const std::function<ClientConnection&()>& connect)
    {
        StartServer();
        ClientConnection& connection = connect();
        ASSERT_TRUE(connection.channel->IsConnected());
        ASSERT_NE(Login(connection, MakeLogin(kApplicationId)).response, nullptr);
        m_crud = std::make_shared<RecordingCrudClient>();
        m_crud->Initialize(connection.channel, connection.requests);
    }

    // Sends through send and pumps until a callback ran. Exactly two calls must have been made, in order:
    // the client's own handler of the operation, then the caller's callback, both with the same answer.
    template <class T, class Send>
    CrudAnswer<T> Run(const std::string& operation, Send send)
    {
        m_crud->calls.clear();
        auto answer = std::make_shared<CrudAnswer<T>>();
        CrudCallbacks<T> callbacks = Callbacks(answer, *m_crud);
        send(std::move(callbacks.onSuccess), std::move(callbacks.onFailure));
        EXPECT_TRUE(PumpUntil([&] { return answer->done; })) << operation << " not answered";
        // A late second answer would show here.
        PumpFor(5);
        const bool succeeded = answer->response != nullptr;
        const void* message = succeeded ? static_cast<const void*>(answer->response.get())
                                        : static_cast<const void*>(answer->failure.get());
        const std::vector<CrudCall> expected = {
            {"On" + operation + (succeeded ? "Response" : "Failure"), message},
            {succeeded ? "success" : "failure", message},
        };
        EXPECT_EQ(m_crud->calls, expected) << operation;
        EXPECT_TRUE(m_crud->GetPendingRequestIds().empty()) << operation;
        return *answer;
    }

    CrudAnswer<crud_message::CreateResponse> Create(PropertyMap properties)
    {
        auto message = std::make_shared<crud_message::CreateMessage>(PlayerClass());
        message->m_properties = std::move(properties);
        return Run<crud_message::CreateResponse>(
            "Create", [&](auto onSuccess, auto onFailure)
            { m_crud->Create(message, std::move(onSuccess), std::move(onFailure), {}); });
    }

    CrudAnswer<crud_message::GetResponse> Get(long long key)
    {
        auto message = std::make_shared<crud_message::GetMessage_>(PlayerClass());
        message->m_primaryKey = key;
        return Run<crud_message::GetResponse>(
            "Get", [&](auto onSuccess, auto onFailure)
            { m_crud->Get(message, std::move(onSuccess), std::move(onFailure), {}); });
    }

    CrudAnswer<crud_message::GetCountResponse> Count(std::shared_ptr<filter::Condition> condition)
    {
        auto message = std::make_shared<crud_message::GetCountMessage>(PlayerClass());
        message->m_condition = std::move(condition);
        return Run<crud_message::GetCountResponse>(
            "GetCount", [&](auto onSuccess, auto onFailure)
            { m_crud->GetCount(message, std::move(onSuccess), std::move(onFailure), {}); });
    }

    CrudAnswer<crud_message::SetResponse> Set(long long key, PropertyMap properties)
    {
        auto message = std::make_shared<crud_message::SetMessage>(PlayerClass());
        message->m_primaryKey = key;
        message->m_properties = std::move(properties);
        return Run<crud_message::SetResponse>(
            "Set", [&](auto onSuccess, auto onFailure)
            { m_crud->Set(message, std::move(onSuccess), std::move(onFailure), {}); });
    }

    CrudAnswer<crud_message::SetByResponse> SetBy(std::shared_ptr<filter::Condition> condition,
                                                  PropertyMap properties)
    {
        auto message = std::make_shared<crud_message::SetByMessage>(PlayerClass());
        message->m_filter = std::move(condition);
        message->m_properties = std::move(properties);
        return Run<crud_message::SetByResponse>(
            "SetBy", [&](auto onSuccess, auto onFailure)
            { m_crud->SetBy(message, std::move(onSuccess), std::move(onFailure), {}); });
    }

    CrudAnswer<crud_message::DeleteResponse> Delete(long long key)
    {
        auto message = std::make_shared<crud_message::DeleteMessage>(PlayerClass());
        message->m_primaryKey = key;
        return Run<crud_message::DeleteResponse>(
            "Delete", [&](auto onSuccess, auto onFailure)
            { m_crud->Delete(message, std::move(onSuccess), std::move(onFailure), {}); });
    }

    CrudAnswer<crud_message::DeleteByResponse> DeleteBy(std::shared_ptr<filter::Condition> condition)
    {
        auto message = std::make_shared<crud_message::DeleteByMessage>(PlayerClass());
        message->m_condition = std::move(condition);
        return Run<crud_message::DeleteByResponse>(
            "DeleteBy", [&](auto onSuccess, auto onFailure)
            { m_crud->DeleteBy(message, std::move(onSuccess), std::move(onFailure), {}); });
    }

    // Through the client's own search form, which builds the request for its model class.
    CrudAnswer<crud_message::SearchResponse> Search(std::shared_ptr<filter::Condition> condition,
                                                    std::shared_ptr<filter::Order> order, std::int32_t limit,
                                                    std::int32_t offset)
    {
        return Run<crud_message::SearchResponse>("Search",
                                                 [&](auto onSuccess, auto onFailure) {
                                                     m_crud->Search(condition, order, limit, offset,
                                                                    std::move(onSuccess),
                                                                    std::move(onFailure), {});
                                                 });
    }

    // Creates the rows in order; the store numbers them 1, 2, 3 ...
    void CreateAll(const std::vector<PlayerRow>& rows)
    {
        for (std::size_t i = 0; i < rows.size(); ++i)
        {
            const auto created = Create(PropertiesOf(rows[i]));
            ASSERT_NE(created.response, nullptr) << "row " << i << " code " << created.code;
            ExpectPlayer(created.response->m_model, static_cast<long long>(i + 1), rows[i]);
        }
    }

    // Sends every create at once, then pumps until all are answered: one request after another on one
    // connection, so the keys follow the order of the rows.
    void CreateMany(const std::vector<PlayerRow>& rows)
    {
        m_crud->calls.clear();
        std::vector<std::shared_ptr<CrudAnswer<crud_message::CreateResponse>>> answers;
        for (const PlayerRow& row : rows)
        {
            auto message = std::make_shared<crud_message::CreateMessage>(PlayerClass());
            message->m_properties = PropertiesOf(row);
            answers.push_back(std::make_shared<CrudAnswer<crud_message::CreateResponse>>());
            CrudCallbacks<crud_message::CreateResponse> callbacks = Callbacks(answers.back(), *m_crud);
            m_crud->Create(message, std::move(callbacks.onSuccess), std::move(callbacks.onFailure), {});
        }
        ASSERT_TRUE(PumpUntil(
            [&]
            { return std::all_of(answers.begin(), answers.end(), [](const auto& a) { return a->done; }); }));
        for (std::size_t i = 0; i < rows.size(); ++i)
        {
            ASSERT_NE(answers[i]->response, nullptr) << "row " << i << " code " << answers[i]->code;
            ExpectPlayer(answers[i]->response->m_model, static_cast<long long>(i + 1), rows[i]);
        }
        const auto handled =
            std::count_if(m_crud->calls.begin(), m_crud->calls.end(),
                          [](const CrudCall& call) { return call.name == "OnCreateResponse"; });
        EXPECT_EQ(static_cast<std::size_t>(handled), rows.size());
        EXPECT_EQ(m_crud->calls.size(), 2 * rows.size());
    }

    std::shared_ptr<RecordingCrudClient> m_crud;
};

// Six records that between them give every search case something to tell apart: equal levels, a level
// equal to the score, nicks that are null or empty, a name holding the characters SQL takes as wildcards.
inline const std::vector<PlayerRow>& SixPlayers()
{
    static const std::vector<PlayerRow> rows = {
        {1, 100, 0.5, "alpha", true, "al"},      {5, 3, 2.5, "bravo", false, std::nullopt},
        {3, 300, 1.5, "charlie", true, "chuck"}, {5, 50, 0.25, "delta", true, std::nullopt},
        {2, 2, 3.0, "echo", false, "eko"},       {4, 4, 1.0, "a%b_c", true, ""},
    };
    return rows;
}

// The suite over the three room protocols: a fresh server, a logged-in connection and a CRUD client on it.
class CrudTest : public CrudE2eTest, public ::testing::WithParamInterface<ProtocolCase>
{
protected:
    void SetUp() override
    {
        Open([this]() -> ClientConnection& { return ConnectRoom(GetParam().protocol); });
    }
};

} // namespace nolva::e2e::test
