// A match-room client for the client tests that logs every own handler it runs (then runs the real one),
// on an in-memory connection whose answers and notifications cross the wire format.
#pragma once

#include "support/ClientTestSupport.h"
#include "support/RoomTestSupport.h"

#include "client/match/CustomizableMatchRoomClient.h"

#include <string>
#include <vector>

namespace nolva::client::room::test
{

using core::request::FailureResult;
using core::request::RequestResult;

// A failure without a message yields "null", so a log entry still tells it apart from one that
// carries a numeric error code.
inline std::string CodeOf(const FailureResult& result)
{
    return result.message != nullptr ? std::to_string(result.message->GetErrorCode()) : "null";
}

// Each override built by the macros below writes its own name to the shared log and then hands the
// result to the real handler, so the client's behaviour stays that of the base class.
class RecordingClient : public match::CustomizableMatchRoomClient
{
public:
    // The log is kept by reference and belongs to the caller, so it has to outlive the client.
    explicit RecordingClient(std::vector<std::string>& log) : m_log(log) {}

// The entry is pushed before the base handler runs, so whatever a callback logs from inside that
// handler comes after it. The override keyword makes a handler whose name or signature doesn't
// match the base a compile error.
#define NOLVA_RECORD_RESPONSE(Handler, Base, Answer)                                                         \
    void Handler(RequestResult<std::shared_ptr<Answer>> result) override                                     \
    {                                                                                                        \
        m_log.push_back(#Handler);                                                                           \
        Base::Handler(std::move(result));                                                                    \
    }
// CodeOf must read the result before it is moved into the base handler. The handler name and the
// space join into one literal first, so OnRoomJoinFailed with code 12 logs "OnRoomJoinFailed 12".
#define NOLVA_RECORD_FAILURE(Handler, Base)                                                                  \
    void Handler(FailureResult result) override                                                              \
    {                                                                                                        \
        m_log.push_back(#Handler " " + CodeOf(result));                                                      \
        Base::Handler(std::move(result));                                                                    \
    }
    using C = match::CustomizableMatchRoomClient;
    // Only the handlers listed here leave a trace; one that is missing from the list still runs
    // but logs nothing.
    NOLVA_RECORD_RESPONSE(OnCreateResponse, C, core::message::CreateResponse)
    NOLVA_RECORD_FAILURE(OnCreateFailure, C)
    NOLVA_RECORD_RESPONSE(OnRoomCreateResponse, C, message::RoomCreateResponse)
    NOLVA_RECORD_RESPONSE(OnRoomJoinResponse, C, message::RoomJoinResponse)
    NOLVA_RECORD_FAILURE(OnRoomJoinFailed, C)
    NOLVA_RECORD_RESPONSE(OnRoomLeaveResponse, C, message::RoomLeaveResponse)
    NOLVA_RECORD_FAILURE(OnRoomLeaveFailed, C)
    NOLVA_RECORD_RESPONSE(OnDeleteResponse, C, core::message::DeleteResponse)
    NOLVA_RECORD_FAILURE(OnDeleteFailure, C)
    NOLVA_RECORD_RESPONSE(OnSetResponse, C, core::message::SetResponse)
    NOLVA_RECORD_FAILURE(OnSetFailure, C)
    NOLVA_RECORD_RESPONSE(OnSearchResponse, C, core::message::SearchResponse)
    NOLVA_RECORD_FAILURE(OnSearchFailure, C)
    NOLVA_RECORD_RESPONSE(OnGetCountResponse, C, core::message::GetCountResponse)
    NOLVA_RECORD_FAILURE(OnGetCountFailure, C)
    NOLVA_RECORD_RESPONSE(OnRoomGetMembersResponse, C, message::RoomGetMembersResponse)
    NOLVA_RECORD_FAILURE(OnRoomGetMembersFailed, C)
    NOLVA_RECORD_RESPONSE(OnRoomSetMemberResponse, C, message::RoomSetMemberResponse)
    NOLVA_RECORD_FAILURE(OnRoomSetMemberFailed, C)
    NOLVA_RECORD_RESPONSE(OnRoomRelayResponse, C, message::RoomRelayResponse)
    NOLVA_RECORD_FAILURE(OnRoomRelayFailed, C)
    NOLVA_RECORD_RESPONSE(OnRoomRelayCulledResponse, C, message::RoomRelayCulledResponse)
    NOLVA_RECORD_FAILURE(OnRoomRelayCulledFailed, C)
    NOLVA_RECORD_RESPONSE(OnRoomDirectRelayResponse, C, message::RoomDirectRelayResponse)
    NOLVA_RECORD_FAILURE(OnRoomDirectRelayFailed, C)
    NOLVA_RECORD_RESPONSE(OnRoomDirectRelayCulledResponse, C, message::RoomDirectRelayCulledResponse)
    NOLVA_RECORD_FAILURE(OnRoomDirectRelayCulledFailed, C)
    NOLVA_RECORD_RESPONSE(OnMatchRoomKickResponse, C, match::room::message::MatchRoomKickResponse)
    NOLVA_RECORD_FAILURE(OnMatchRoomKickFailed, C)
#undef NOLVA_RECORD_RESPONSE
#undef NOLVA_RECORD_FAILURE

private:
    std::vector<std::string>& m_log;
};

// The client on its connection, its listeners attached.
struct RoomClientFixture
{
    RoomClientFixture()
    {
        RegisterRoomTestClasses();
        // The client gets the same request dispatcher that Timeout() drives, so advancing the
        // fixture's clock can expire its requests.
        client->Initialize(connection.channel, connection.requestDispatcher);
        client->SetNotificationDispatcher(connection.messageDispatcher);
    }

    // Answers the last request sent.
    template <class T>
    void Answer(std::shared_ptr<T> answer)
    {
        // Overwrites the id in the caller's object with that of the newest request. With two
        // requests outstanding only the later one can be answered this way, so answer each before
        // sending the next.
        answer->SetRequestId(connection.LastRequestId());
        connection.channel->Deliver(answer);
    }

    void Timeout(std::int64_t milliseconds)
    {
        // Moving the clock expires nothing by itself; the single ProcessTimeouts pass after the
        // jump does.
        connection.clock.AdvanceMilliseconds(milliseconds);
        connection.requestDispatcher->ProcessTimeouts();
    }

    template <class T>
    core::RequestClient::TypedCallback<T> Success()
    {
        // The lambda captures the fixture, which must stay alive and in place until the callback
        // has run. It writes to the same log as the handlers, so one sequence shows the order of
        // both.
        return [this](RequestResult<std::shared_ptr<T>> result)
        { log.push_back("success " + result.message->GetMetaClass()->GetDisplayName()); };
    }
    core::request::FailureCallback Failure()
    {
        return [this](FailureResult result) { log.push_back("failure " + CodeOf(result)); };
    }

    // Puts the client in room `roomId` with its member (id 3, user 2) and one other (id 1, user 1).
    void EnterRoom(std::int64_t roomId = 7)
    {
        auto join = std::make_shared<message::RoomJoinResponse>(RoomClass(), MemberClass());
        join->m_room = MakeRoom(roomId);
        join->m_joinedMember = MakeMember(3, 2, roomId);
        join->m_otherRoomMembers.m_value = {MakeMember(1, 1, roomId, "o")};
        // The request has to go out before Answer(), which takes its id from the last one sent.
        // The callbacks are null, so the join adds no "success" or "failure" entry.
        client->JoinRoom(roomId, "m", nullptr, nullptr, nullptr);
        Answer(join);
        // Drops the join's own entries, and any logged earlier, so a test starts from an empty
        // log. The channel's sent list is not reset, so compare SentCount() with a value taken
        // after this call.
        log.clear();
    }

    std::size_t SentCount() const { return connection.channel->GetSent().size(); }

    core::test::TestConnection connection;
    std::vector<std::string> log;
    // Declared after the log because its initializer binds to it; members are destroyed in
    // reverse, so the fixture releases its client before the log goes.
    std::shared_ptr<RecordingClient> client = std::make_shared<RecordingClient>(log);
};

} // namespace nolva::client::room::test
