// The in-game client's connection to one room server: room searches, creating and joining rooms with a
// room context for each, the routing listeners through which the server's notifications reach the
// context of their room, and a closed event.
#pragma once

#include "client/core/error/StandardErrorCode.h"
#include "client/core/model/manager/filter/Condition.h"
#include "client/core/model/manager/filter/Order.h"
#include "client/core/request/RequestTimeout.h"
#include "client/core/util/DelegateList.h"
#include "client/core/util/PropertyMap.h"
#include "client/ingame/network/FailureEventArgs.h"
#include "client/ingame/network/RoomContextEventArgs.h"
#include "client/ingame/network/RoutingMatchRoomNotificationListener.h"
#include "client/ingame/network/RoutingReplicaNotificationListener.h"
#include "client/ingame/network/RoutingRoomNotificationListener.h"
#include "client/ingame/network/ServerConnection.h"
#include "client/match/CustomizableMatchRoomClient.h"
#include "client/room/error/RoomErrorCode.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace nolva::client::ingame::network
{

class RoomContext;

// Always owned by a shared pointer: the create, join and search operations, OnClosed and Close (while
// connected) throw std::bad_weak_ptr otherwise. Each create or join goes out through a new room context's
// own room client; the context is held here until its request succeeds (then only weakly, in the order of
// success) and let go at once when it fails. The connection's own room client serves the searches only.
//
// A close fails every pending request of the connection (its contexts' too) with 11, then invalidates each
// registered context and raises the closed event; every later Update fails what was sent since with 11, so
// nothing sent on a closed connection waits for an answer that cannot come. Logs on
// "nolva.client.ingame.network". Game thread only; a callback may release the connection or a context, or
// create and join more rooms.
class RoomServerConnection : public ServerConnection,
                             public std::enable_shared_from_this<RoomServerConnection>
{
public:
    using Condition = core::model::manager::filter::Condition;
    using Order = core::model::manager::filter::Order;
    using Timeout = core::request::RequestTimeout;
    using FailureCallback = std::function<void(ContextualFailureEventArgs<RoomServerConnection>)>;
    using ContextCallback = std::function<void(std::shared_ptr<RoomContext>)>;
    using SearchCallback = std::function<void(RoomSearchEventArgs)>;
    using ClosedCallback = std::function<void(RoomServerConnectionClosedEventArgs)>;
    using HandlerId = core::util::DelegateList<>::HandlerId;

    // The code every pending request fails with when the channel has closed.
    static constexpr std::int32_t kConnectionError = core::error::ConnectionError;
    // The code of a random join that found no joinable room.
    static constexpr std::int32_t kNoRoomsAvailable = client::room::error::NoRoomsAvailable;

    RoomServerConnection();
    // The request dispatcher and every context's clock client read this clock (tests).
    explicit RoomServerConnection(net::util::Clock clock);
    // Takes the routing listeners off the dispatcher; the contexts find their connection gone.
    ~RoomServerConnection() override;

    // The base's wiring, then the search client on the same channel and dispatcher, then the routing
    // listeners (match room, room, replica) on the notification dispatcher.
    void SetChannel(std::shared_ptr<net::message::MessageChannel> channel, int protocol) override;
    // The overdue requests fail with 9 (and after a close every pending one with 11), then each live
    // context in the order of success runs its Update; gone contexts are dropped from the list.
    void Update() override;
    // Holds the connection while its channel closes, so a close callback may release it.
    void Close() override;
    void OnClosed() override;

    virtual void SearchRoom(std::shared_ptr<Condition> condition, std::shared_ptr<Order> order,
                            std::int32_t limit, std::int32_t offset, SearchCallback onSuccess,
                            FailureCallback onFailure, Timeout timeout);
    void SearchRoom(std::shared_ptr<Condition> condition, std::int32_t limit, std::int32_t offset,
                    SearchCallback onSuccess, FailureCallback onFailure, Timeout timeout);
    void SearchRoom(std::int32_t limit, std::int32_t offset, SearchCallback onSuccess,
                    FailureCallback onFailure, Timeout timeout);
    // The joinable condition, and-ed before the given one when there is one.
    virtual void SearchJoinableRoom(std::shared_ptr<Condition> condition, std::shared_ptr<Order> order,
                                    std::int32_t limit, std::int32_t offset, SearchCallback onSuccess,
                                    FailureCallback onFailure, Timeout timeout);
    void SearchJoinableRoom(std::int32_t limit, std::int32_t offset, SearchCallback onSuccess,
                            FailureCallback onFailure, Timeout timeout);

    // Both callbacks get called at most once between them. A success after the connection is gone is
    // reported as a failure with code 0 (WARN line).
    void CreateRoom(core::util::PropertyMap roomProperties, core::util::PropertyMap memberProperties,
                    bool deferInstantiation, ContextCallback onSuccess, FailureCallback onFailure,
                    Timeout timeout);
    // An empty password sends none.
    void JoinRoom(std::int64_t roomId, core::util::PropertyMap memberProperties, const std::string& password,
                  bool deferInstantiation, ContextCallback onSuccess, FailureCallback onFailure,
                  Timeout timeout);
    // One joinable search (limit 1), then a join of the first room found; none found fails with 5010.
    void JoinRandomRoom(core::util::PropertyMap memberProperties, std::shared_ptr<Condition> condition,
                        bool deferInstantiation, ContextCallback onSuccess, FailureCallback onFailure,
                        Timeout timeout);

    HandlerId AddClosedListener(ClosedCallback callback);
    // An id not there changes nothing.
    void RemoveClosedListener(HandlerId id);

    RoutingMatchRoomNotificationListener& GetRoutingMatchRoomNotificationListener()
    {
        return m_routingMatchRoomNotificationListener;
    }
    RoutingRoomNotificationListener& GetRoutingRoomNotificationListener()
    {
        return m_routingRoomNotificationListener;
    }
    // Shared: the replica clients' created and deleted handlers hold it weakly.
    RoutingReplicaNotificationListener& GetRoutingReplicaNotificationListener()
    {
        return *m_routingReplicaNotificationListener;
    }
    const std::shared_ptr<match::CustomizableMatchRoomClient>& GetRoomClient() const { return m_roomClient; }
    const net::util::Clock& GetClock() const { return m_clock; }
    std::size_t GetPendingRoomContextCount() const { return m_pendingRoomContexts.size(); }
    // The live and not yet dropped contexts, in the order of success.
    std::vector<std::shared_ptr<RoomContext>> GetRoomContexts() const;

private:
    enum class Operation
    {
        Create,
        Join
    };
    // Stores a new pending context and returns it with its key and the request callbacks that settle it.
    struct Pending;
    // Calls each live registered context in the order of success, then drops the gone entries.
    void ForEachContext(const std::function<void(RoomContext&)>& call);
    Pending AddPending(Operation operation, bool deferInstantiation, ContextCallback onSuccess,
                       FailureCallback onFailure);

    std::shared_ptr<match::CustomizableMatchRoomClient> m_roomClient;
    RoutingMatchRoomNotificationListener m_routingMatchRoomNotificationListener;
    RoutingRoomNotificationListener m_routingRoomNotificationListener;
    std::shared_ptr<RoutingReplicaNotificationListener> m_routingReplicaNotificationListener;
    std::vector<std::weak_ptr<RoomContext>> m_roomContexts;
    std::map<std::int32_t, std::shared_ptr<RoomContext>> m_pendingRoomContexts;
    std::int32_t m_nextPendingRoomContextKey = 0;
    core::util::DelegateList<RoomServerConnectionClosedEventArgs> m_closedEvent;
    net::util::Clock m_clock;
    bool m_closed = false;
    // Walks of m_roomContexts under way (ForEachContext inside ForEachContext).
    int m_contextWalks = 0;
};

} // namespace nolva::client::ingame::network
