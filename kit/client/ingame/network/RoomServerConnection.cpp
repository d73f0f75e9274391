/*
 * Turns create, join and search requests on one room server into room contexts or result lists,
 * and carries the channel's polls and its close on to those contexts. A create or join first parks
 * a new context in the pending map, which owns it while the request runs; the answer then either
 * drops it or hands it to the caller and keeps only a weak entry for later walks. Searches use the
 * connection's own room client and make no context. SetChannel has to run before requests, since
 * it gives that client its channel and dispatcher. User callbacks may release the connection, so
 * methods that go on afterwards hold it.
 */
#include "client/ingame/network/RoomServerConnection.h"

#include "client/core/message/CreateResponse.h"
#include "client/core/message/SearchResponse.h"
#include "client/ingame/network/NetworkLog.h"
#include "client/ingame/network/RoomContext.h"
#include "client/ingame/network/SearchSteps.h"
#include "client/room/message/RoomJoinResponse.h"

#include <utility>

namespace nolva::client::ingame::network
{

namespace
{

using core::error::ErrorCategory;
using match::room::model::CustomizableMatchRoom;

} // namespace

// What AddPending gives CreateRoom and JoinRoom: the parked context and the two ends of its
// request. Exactly one end should settle the entry; the other then finds the key gone and stays
// silent.
struct RoomServerConnection::Pending
{
    std::shared_ptr<RoomContext> context;
    // Takes the entry out of the pending map, then reports the error code of the request to the
    // caller.
    core::request::FailureCallback onFailure;
    // Takes the context out of the pending map and hands it to the caller, or reports the gone connection.
    std::function<void()> onSuccess;
};

RoomServerConnection::RoomServerConnection() : RoomServerConnection(net::util::Clock()) {}

// The base is built before the members, so it gets its copy of the clock before the parameter is
// moved into m_clock.
RoomServerConnection::RoomServerConnection(net::util::Clock clock)
    : ServerConnection(clock), m_roomClient(std::make_shared<match::CustomizableMatchRoomClient>()),
      m_routingReplicaNotificationListener(std::make_shared<RoutingReplicaNotificationListener>()),
      m_clock(std::move(clock))
{
}

RoomServerConnection::~RoomServerConnection()
{
    // SetChannel attaches the three listeners to this dispatcher, so without one there is nothing
    // to detach.
    if (m_parameterMessageDispatcher != nullptr)
    {
        m_routingMatchRoomNotificationListener.Detach();
        m_routingRoomNotificationListener.Detach();
        m_routingReplicaNotificationListener->Detach();
    }
}

void RoomServerConnection::SetChannel(std::shared_ptr<net::message::MessageChannel> channel, int protocol)
{
    // The base call comes first because the channel is moved into it; the lines below work with
    // the members m_channel, m_requestDispatcher and m_parameterMessageDispatcher instead of the
    // parameter.
    ServerConnection::SetChannel(std::move(channel), protocol);
    // Ends the closed state of an earlier channel; otherwise each Update would go on failing the
    // requests made on the new one.
    m_closed = false;
    m_roomClient->Initialize(m_channel, m_requestDispatcher);
    m_routingMatchRoomNotificationListener.Attach(m_parameterMessageDispatcher);
    m_routingRoomNotificationListener.Attach(m_parameterMessageDispatcher);
    m_routingReplicaNotificationListener->Attach(m_parameterMessageDispatcher);
}

void RoomServerConnection::Update()
{
    // A failure callback or a context's update may release the connection.
    const std::shared_ptr<RoomServerConnection> self = weak_from_this().lock();
    ServerConnection::Update();
    // OnClosed fails the requests waiting at the moment of the close. One made later, for instance
    // from a failure callback, is failed here on the next poll instead of waiting for its
    // time-out.
    if (m_closed)
    {
        // The local copy keeps the dispatcher alive through FailAll, even if a callback gives the
        // connection another one.
        const std::shared_ptr<core::request::RequestDispatcher> dispatcher = m_requestDispatcher;
        dispatcher->FailAll(kConnectionError);
    }
    // The walk holds each context while it runs.
    ForEachContext([](RoomContext& context) { context.UpdateHeld(); });
}

void RoomServerConnection::ForEachContext(const std::function<void(RoomContext&)>& call)
{
    // The entries there at the start, by index and without a copy (none is allocated per poll): a call may
    // settle a create, which appends, or release contexts; gone entries are dropped only by the outermost
    // walk, so a nested one (a close inside an update) never shifts the entries of the walk around it.
    struct Walk
    {
        explicit Walk(int& walks) : m_walks(walks) { ++m_walks; }
        ~Walk() { --m_walks; }
        Walk(const Walk&) = delete;
        Walk& operator=(const Walk&) = delete;
        int& m_walks;
    };
    // Fixes the end of the walk. With three entries, a call that settles a create makes the list
    // four long, but index 3 waits for the next walk.
    const std::size_t count = m_roomContexts.size();
    {
        const Walk walk(m_contextWalks);
        for (std::size_t i = 0; i < count; ++i)
        {
            // The lock keeps the context alive through the call even when a callback drops its
            // last other owner. Indexing afresh each round matters too, because an append may move
            // the vector's storage and would break an iterator.
            if (const std::shared_ptr<RoomContext> context = m_roomContexts[i].lock())
            {
                call(*context);
            }
        }
    }
    // The inner scope has ended, so this walk is no longer counted. A close inside an update takes
    // the counter from 1 to 2 and back to 1, and skips the erase; the outer walk brings it to 0
    // and erases. These members are read after the calls, so whoever starts a walk must hold the
    // connection.
    if (m_contextWalks == 0)
    {
        std::erase_if(m_roomContexts,
                      [](const std::weak_ptr<RoomContext>& entry) { return entry.expired(); });
    }
}

void RoomServerConnection::Close()
{
    // Without a connected channel this does nothing. Failing requests and invalidating contexts is
    // left to OnClosed.
    if (IsConnected())
    {
        // Keeps the connection alive until the channel's Close returns, whatever runs inside it.
        const std::shared_ptr<RoomServerConnection> self = shared_from_this();
        m_channel->Close();
    }
}

void RoomServerConnection::OnClosed()
{
    const std::shared_ptr<RoomServerConnection> self = shared_from_this();
    // Set before any callback runs, so that a request started by one of them is caught by the next
    // Update.
    m_closed = true;
    if (m_requestDispatcher != nullptr)
    {
        const std::shared_ptr<core::request::RequestDispatcher> dispatcher = m_requestDispatcher;
        dispatcher->FailAll(kConnectionError);
    }
    // Runs after the requests have failed and before the closed event, so closed listeners find
    // these contexts already without a room.
    ForEachContext([](RoomContext& context) { context.Invalidate(); });
    m_closedEvent.Invoke(RoomServerConnectionClosedEventArgs{self});
}

RoomServerConnection::Pending RoomServerConnection::AddPending(Operation operation, bool deferInstantiation,
                                                               ContextCallback onSuccess,
                                                               FailureCallback onFailure)
{
    // Needs a connection owned by a shared pointer; otherwise shared_from_this throws.
    const std::shared_ptr<RoomServerConnection> self = shared_from_this();
    auto context = std::make_shared<RoomContext>(self, deferInstantiation);
    const std::int32_t key = m_nextPendingRoomContextKey++;
    // The map holds the context strongly, because the Pending of CreateRoom or JoinRoom is gone
    // once they return. The callbacks carry only the key and so add no owner.
    m_pendingRoomContexts.emplace(key, context);
    std::weak_ptr<RoomServerConnection> weakSelf = self;

    // Whichever of the two runs first takes the pending entry; only then is the caller told.
    auto failure = [weakSelf, key, onFailure](core::request::FailureResult result)
    {
        if (const std::shared_ptr<RoomServerConnection> connection = weakSelf.lock())
        {
            // Erasing nothing means the request was already settled, so the caller is not told
            // twice. When the connection itself is gone there is no map to ask, and the failure is
            // reported without this check.
            if (connection->m_pendingRoomContexts.erase(key) == 0)
            {
                return;
            }
        }
        if (onFailure)
        {
            // The null connection is replaced by the wrapper from WithConnection.
            onFailure(ContextualFailureEventArgs<RoomServerConnection>(nullptr, ErrorCodeOf(result),
                                                                       ErrorCategory::Client));
        }
    };
    // Must be built after the failure callback, which copies onFailure, while this one moves it
    // away.
    auto success =
        [weakSelf, key, operation, onSuccess = std::move(onSuccess), onFailure = std::move(onFailure)]()
    {
        const std::shared_ptr<RoomServerConnection> connection = weakSelf.lock();
        if (connection == nullptr)
        {
            NOLVA_LOG_WARN(NetworkLogger(),
                           (operation == Operation::Create
                                ? "CreateRoom was successful, but the connection was deleted"
                                : "JoinRoom was successful, but the connection was deleted"));
            if (onFailure)
            {
                // Reported as a failure although the code is 0: the server accepted the request,
                // but no connection is left to take up the context.
                onFailure(
                    ContextualFailureEventArgs<RoomServerConnection>(nullptr, 0, ErrorCategory::Client));
            }
            return;
        }
        const auto it = connection->m_pendingRoomContexts.find(key);
        if (it == connection->m_pendingRoomContexts.end())
        {
            return;
        }
        // Moved out before the erase, which would otherwise release the context.
        std::shared_ptr<RoomContext> settled = std::move(it->second);
        connection->m_pendingRoomContexts.erase(it);
        // Only a weak entry from here on. The caller has to keep the pointer it is given; with an
        // empty onSuccess, the local one is released on return.
        connection->m_roomContexts.push_back(settled);
        if (onSuccess)
        {
            onSuccess(std::move(settled));
        }
    };
    return Pending{std::move(context), std::move(failure), std::move(success)};
}

namespace
{

// The failure record as the callbacks see it: the connection filled in while it lives.
RoomServerConnection::FailureCallback WithConnection(std::weak_ptr<RoomServerConnection> weakSelf,
                                                     RoomServerConnection::FailureCallback onFailure)
{
    // An empty callback has to stay empty. Wrapped, it would pass the checks in AddPending, and
    // the inner call would then throw.
    if (!onFailure)
    {
        return nullptr;
    }
    return [weakSelf = std::move(weakSelf),
            onFailure = std::move(onFailure)](ContextualFailureEventArgs<RoomServerConnection> args)
    {
        args.m_context = weakSelf;
        onFailure(std::move(args));
    };
}

} // namespace

void RoomServerConnection::CreateRoom(core::util::PropertyMap roomProperties,
                                      core::util::PropertyMap memberProperties, bool deferInstantiation,
                                      ContextCallback onSuccess, FailureCallback onFailure, Timeout timeout)
{
    // The entry is in the map before the request is sent, so a failure reported during the call
    // below already finds it.
    Pending pending = AddPending(Operation::Create, deferInstantiation, std::move(onSuccess),
                                 WithConnection(weak_from_this(), std::move(onFailure)));
    // Sent through the new context's own room client, not the connection's, since the context
    // learns its room id from that client's events. The answer's message is ignored here.
    pending.context->GetRoomClient()->CreateRoom(
        roomProperties, memberProperties,
        [settle = std::move(pending.onSuccess)](
            core::request::RequestResult<std::shared_ptr<core::message::CreateResponse>>) { settle(); },
        std::move(pending.onFailure), std::move(timeout));
}

void RoomServerConnection::JoinRoom(std::int64_t roomId, core::util::PropertyMap memberProperties,
                                    const std::string& password, bool deferInstantiation,
                                    ContextCallback onSuccess, FailureCallback onFailure, Timeout timeout)
{
    Pending pending = AddPending(Operation::Join, deferInstantiation, std::move(onSuccess),
                                 WithConnection(weak_from_this(), std::move(onFailure)));
    // The room client takes the password before the member properties, the reverse of this
    // method's order.
    pending.context->GetRoomClient()->JoinRoom(
        roomId, password, memberProperties,
        [settle = std::move(pending.onSuccess)](
            core::request::RequestResult<std::shared_ptr<client::room::message::RoomJoinResponse>>)
        { settle(); },
        std::move(pending.onFailure), std::move(timeout));
}

void RoomServerConnection::JoinRandomRoom(core::util::PropertyMap memberProperties,
                                          std::shared_ptr<Condition> condition, bool deferInstantiation,
                                          ContextCallback onSuccess, FailureCallback onFailure,
                                          Timeout timeout)
{
    std::weak_ptr<RoomServerConnection> weakSelf = shared_from_this();
    // onFailure and timeout are copied because the search below takes the originals; the join gets
    // the same timeout value again.
    auto found = [weakSelf, memberProperties = std::move(memberProperties), deferInstantiation, onSuccess,
                  onFailure, timeout](RoomSearchEventArgs args)
    {
        const std::shared_ptr<RoomServerConnection> connection = weakSelf.lock();
        if (connection == nullptr)
        {
            NOLVA_LOG_DEBUG(NetworkLogger(),
                            "SearchJoinableRoom success, but RoomServerConnection was deleted");
            return;
        }
        NOLVA_LOG_DEBUG(NetworkLogger(), "SearchJoinableRoom success");
        // Covers both an empty answer and a null first entry; either ends in kNoRoomsAvailable.
        if (!args.m_rooms.empty() && args.m_rooms.front() != nullptr)
        {
            // Joins with an empty password. If this join fails, onFailure hears of it and no other
            // room is tried.
            connection->JoinRoom(args.m_rooms.front()->m_primaryKey, memberProperties, "", deferInstantiation,
                                 onSuccess, onFailure, timeout);
        }
        else if (onFailure)
        {
            // Names the connection directly, as this onFailure has not been through
            // WithConnection.
            onFailure(ContextualFailureEventArgs<RoomServerConnection>(connection, kNoRoomsAvailable,
                                                                       ErrorCategory::Client));
        }
    };
    // Asks for one room at offset 0 without an order, so the room is whichever the answer puts
    // first; nothing is drawn at random here.
    SearchJoinableRoom(std::move(condition), nullptr, 1, 0, std::move(found), std::move(onFailure),
                       std::move(timeout));
}

void RoomServerConnection::SearchRoom(std::shared_ptr<Condition> condition, std::shared_ptr<Order> order,
                                      std::int32_t limit, std::int32_t offset, SearchCallback onSuccess,
                                      FailureCallback onFailure, Timeout timeout)
{
    std::weak_ptr<RoomServerConnection> weakSelf = shared_from_this();
    NOLVA_LOG_DEBUG(NetworkLogger(), "SearchRoom");
    auto success = [onSuccess = std::move(onSuccess)](
                       core::request::RequestResult<std::shared_ptr<core::message::SearchResponse>> result)
    {
        NOLVA_LOG_DEBUG(NetworkLogger(), "SearchRoom success");
        if (!onSuccess)
        {
            return;
        }
        // An answer without a message still counts as a success, with an empty list.
        onSuccess(RoomSearchEventArgs(result.message != nullptr
                                          ? CollectModels<CustomizableMatchRoom>(*result.message)
                                          : std::vector<std::shared_ptr<CustomizableMatchRoom>>{}));
    };
    core::request::FailureCallback failure =
        MakeSearchFailure("SearchRoom failed. error = ", std::move(weakSelf), std::move(onFailure));
    m_roomClient->Search(std::move(condition), std::move(order), limit, offset, std::move(success),
                         std::move(failure), std::move(timeout));
}

void RoomServerConnection::SearchRoom(std::shared_ptr<Condition> condition, std::int32_t limit,
                                      std::int32_t offset, SearchCallback onSuccess,
                                      FailureCallback onFailure, Timeout timeout)
{
    SearchRoom(std::move(condition), nullptr, limit, offset, std::move(onSuccess), std::move(onFailure),
               std::move(timeout));
}

void RoomServerConnection::SearchRoom(std::int32_t limit, std::int32_t offset, SearchCallback onSuccess,
                                      FailureCallback onFailure, Timeout timeout)
{
    // Neither condition nor order: limit and offset alone bound the result.
    SearchRoom(nullptr, nullptr, limit, offset, std::move(onSuccess), std::move(onFailure),
               std::move(timeout));
}

void RoomServerConnection::SearchJoinableRoom(std::shared_ptr<Condition> condition,
                                              std::shared_ptr<Order> order, std::int32_t limit,
                                              std::int32_t offset, SearchCallback onSuccess,
                                              FailureCallback onFailure, Timeout timeout)
{
    // A null condition still searches with the room client's joinable condition, whereas
    // SearchRoom passes null on as it is.
    std::shared_ptr<Condition> joinable = condition != nullptr
                                              ? m_roomClient->MakeJoinableCondition(condition)
                                              : m_roomClient->GetJoinableCondition();
    // Goes through SearchRoom, so the log lines of a joinable search also say SearchRoom.
    SearchRoom(std::move(joinable), std::move(order), limit, offset, std::move(onSuccess),
               std::move(onFailure), std::move(timeout));
}

void RoomServerConnection::SearchJoinableRoom(std::int32_t limit, std::int32_t offset,
                                              SearchCallback onSuccess, FailureCallback onFailure,
                                              Timeout timeout)
{
    SearchJoinableRoom(nullptr, nullptr, limit, offset, std::move(onSuccess), std::move(onFailure),
                       std::move(timeout));
}

RoomServerConnection::HandlerId RoomServerConnection::AddClosedListener(ClosedCallback callback)
{
    return m_closedEvent.Add(std::move(callback));
}

void RoomServerConnection::RemoveClosedListener(HandlerId id) { m_closedEvent.Remove(id); }

std::vector<std::shared_ptr<RoomContext>> RoomServerConnection::GetRoomContexts() const
{
    // Holds strong pointers, so the contexts live at least as long as the caller keeps the list.
    // Those still waiting for their create or join are in the pending map and do not appear.
    std::vector<std::shared_ptr<RoomContext>> contexts;
    for (const std::weak_ptr<RoomContext>& entry : m_roomContexts)
    {
        // Gone entries are passed over but left in place; ForEachContext removes them.
        if (std::shared_ptr<RoomContext> context = entry.lock())
        {
            contexts.push_back(std::move(context));
        }
    }
    return contexts;
}

} // namespace nolva::client::ingame::network
