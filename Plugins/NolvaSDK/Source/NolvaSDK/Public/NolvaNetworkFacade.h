// The one object through which the plugin uses the kit. At most one is registered per process: the first
// initialisation from Blueprint content makes it, the game instance keeps it alive, and a stop (or the engine
// destroying it) releases the kit client. It drives the kit by one NolvaClient::Poll per tick of each world
// it is bound to (the frame pump), and every kit callback, and with it every Blueprint delegate, runs inside
// it.
//
// Game thread only, no lock. A world is bound at most once however often it reports its actors initialised,
// so the pump runs once per tick. A stop from inside the pump leaves the client alive until the poll returns;
// the next tick does nothing.
#pragma once

#include "CoreMinimal.h"
#include "Delegates/Delegate.h"
#include "Engine/World.h"
#include "NolvaDelegates.h"
#include "NolvaFailureReporting.h"
#include "Records/NolvaHandles.h"
#include "UObject/Object.h"
#include "UObject/WeakObjectPtrTemplates.h"
#include "client/core/util/DelegateList.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "NolvaNetworkFacade.generated.h"

class UGameInstance;
class FNolvaReplicatorGameTypes;

namespace nolva::client::ingame::network
{
class NolvaClient;
class MasterServerConnection;
class RoomServerConnection;
class RoomContext;
} // namespace nolva::client::ingame::network

UCLASS()
class UNolvaNetworkFacade : public UObject
{
    GENERATED_BODY()

public:
    using FClientPtr = std::shared_ptr<nolva::client::ingame::network::NolvaClient>;
    using FRoomConnectionPtr = std::shared_ptr<nolva::client::ingame::network::RoomServerConnection>;
    using FRoomContextPtr = std::shared_ptr<nolva::client::ingame::network::RoomContext>;
    using FRoomContextOpenListener = std::function<void(int32, const FRoomContextPtr&)>;
    using FRoomServerDisconnectedListener = std::function<void(int32)>;

    UNolvaNetworkFacade();
    ~UNolvaNetworkFacade() override;
    void BeginDestroy() override;

    // True while a facade is registered.
    static bool IsInitialized();

    void Initialize(UGameInstance* GameInstance, const FString& ApplicationId);
    void InitializeWithHttpAccessToken(UGameInstance* GameInstance, const FString& ApplicationId,
                                       const FString& AccessToken);
    // Null GameInstance: the facade is shut down but the game instance still references it.
    void StopNolvaNetwork(UGameInstance* GameInstance);
    // Releases the facade's listeners and its references to the client, connections and contexts; closes
    // nothing and leaves no room. Safe to run more than once.
    void Shutdown();

    void OnWorldInitializedActors(const UWorld::FActorsInitializedParams& Params);
    // The frame pump.
    void OnTickDispatch(float DeltaSeconds);

    // A channel holds at most one room-server connection, from its registration until it reports itself
    // closed, and at most one room context, until the context is invalidated. A closed connection leaves its
    // channel before the disconnected listeners run, so a listener may connect the channel again.
    //
    // Protocol "TCP" 0, "UDP" 1, "MULTIPORT" 2, compared exactly; any other text is TCP. A channel that holds
    // a connection reports 101 at once; of connects started together the first to complete is registered and
    // the others report 101. Kit callbacks hold the facade weakly and do nothing once it is stopped.
    void ConnectToRoomServer(const FString& Host, int32 Port, const FString& Protocol, int32 ChannelId,
                             const FNolvaRoomServerConnectedDelegate& OnConnected,
                             const FNolvaErrorCodeFailureDelegate& OnFailure);
    // Closes the channel's connection; the entry goes when the close is reported. No connection: nothing.
    void DisconnectRoomServer(int32 ChannelId);
    bool IsRoomServerConnected(int32 ChannelId) const;
    FRoomContextPtr GetRoomContext(int32 ChannelId) const;
    bool TryAddRoomConnection(int32 ChannelId, const FRoomConnectionPtr& Connection);
    // Registers and announces the channel's context; false when the channel already holds one.
    bool TryAddRoomContext(int32 ChannelId, const FRoomContextPtr& Context);

    // The ids carry the facade's generation: removing an id another facade handed out does nothing.
    int64 AddRoomContextOpenListener(FRoomContextOpenListener Listener);
    void RemoveRoomContextOpenListener(int64 Id);
    int64 AddRoomServerDisconnectedListener(FRoomServerDisconnectedListener Listener);
    void RemoveRoomServerDisconnectedListener(int64 Id);

    // Master server and node rooms.
    //
    // At most one master-server connection is held: from a connect that succeeds until it reports itself
    // closed or DisconnectMasterServer. The node operations need it held (2), connected or not; a connect
    // fails with 1 only while the held one reports itself connected, and of connects started together the
    // first to complete is kept and the others report 1. Every answer comes inside the pump and holds the
    // facade weakly.
    void ConnectToMasterServer(const FString& Host, int32 Port,
                               const FNolvaMasterServerConnectedDelegate& OnConnected,
                               const FNolvaErrorCodeFailureDelegate& OnFailure);
    // Closes and forgets the held connection; no delegate runs.
    void DisconnectMasterServer();
    bool IsMasterServerConnected() const;
    // Empty handles: no condition, no order. The joinable search adds the kit's joinable condition.
    void SearchNode(int32 Limit, int32 Offset, const FNolvaCondition& Condition, const FNolvaOrder& Order,
                    const FNolvaNodeSearchDelegate& OnSuccess,
                    const FNolvaErrorCodeFailureDelegate& OnFailure);
    void SearchNodeRoom(int32 Limit, int32 Offset, const FNolvaCondition& Condition, const FNolvaOrder& Order,
                        const FNolvaNodeRoomSearchDelegate& OnSuccess,
                        const FNolvaErrorCodeFailureDelegate& OnFailure);
    void SearchJoinableNodeRoom(int32 Limit, int32 Offset, const FNolvaCondition& Condition,
                                const FNolvaOrder& Order, const FNolvaNodeRoomSearchDelegate& OnSuccess,
                                const FNolvaErrorCodeFailureDelegate& OnFailure);
    // Its failures carry the server's code and always NolvaClient.
    void GetNodeCount(const FNolvaNodeGetCountDelegate& OnSuccess,
                      const FNolvaErrorCodeFailureDelegate& OnFailure);
    // A channel that holds a room-server connection creates there (201, 102 as a room create). Otherwise a
    // node chosen at random among the first ten listed is connected and registered for the channel, and the
    // room is made on whichever connection the channel then holds. No node: 4000 (NolvaClient).
    void CreateNodeRoom(int32 ChannelId, const FNolvaPropertyMap& RoomProperties,
                        const FNolvaPropertyMap& MemberProperties, bool bPauseNetworkObjects,
                        const FNolvaRoomContextOpenDelegate& OnSuccess,
                        const FNolvaErrorCodeFailureDelegate& OnFailure);
    // The room of the info's node room: the kit model's 64-bit room id when the info carries the model, else
    // RoomId. A channel that holds a connection to the same host, port and protocol joins over it (201, 102
    // as a room join); one that holds any other connection fails with 101. Otherwise the node is connected
    // (through the master, so that an access-token facade logs in by an HTTP session, when the info carries
    // the kit node), and a channel taken meanwhile fails with 101 without joining.
    void JoinNodeRoom(int32 ChannelId, const FNolvaNodeRoomInfo& RoomInfo,
                      const FNolvaPropertyMap& MemberProperties, const FString& Password,
                      bool bPauseNetworkObjects, const FNolvaRoomContextOpenDelegate& OnSuccess,
                      const FNolvaErrorCodeFailureDelegate& OnFailure);
    // A channel that holds a connection fails with 101. No joinable node room: 5010 (NolvaClient). A room
    // joined on a connection the channel does not hold (the channel was taken meanwhile) is left, then 101.
    void JoinRandomNodeRoom(int32 ChannelId, const FNolvaCondition& Condition,
                            const FNolvaPropertyMap& MemberProperties, bool bPauseNetworkObjects,
                            const FNolvaRoomContextOpenDelegate& OnSuccess,
                            const FNolvaErrorCodeFailureDelegate& OnFailure);
    // (end of master server and node rooms)

    // Room operations.
    // (end of room operations)

    // Relay, remote procedure calls, network objects and the synchronised clock.
    // (end of relay, remote procedure calls, network objects and the synchronised clock)

    // Empty before initialisation and after a stop.
    const FClientPtr& GetClient() const { return Client; }
    const std::shared_ptr<FNolvaReplicatorGameTypes>& GetGameTypes() const { return GameTypes; }
    // Unique per facade in the process: a removal carrying another facade's generation is stale.
    uint64 GetGeneration() const { return Generation; }
    int32 GetSpawnerClassCount() const { return m_spawnerClasses.Num(); }

private:
    friend struct FNolvaNetworkFacadeReflection;

    void CommonInitialize(UGameInstance* GameInstance);
    void RegisterWithGameInstance(UGameInstance* GameInstance);
    // Once per world: a world already bound is not bound again.
    void BindTickDispatch(UWorld* World);
    // True when the facade still exists and has not been stopped.
    static bool IsLive(const TWeakObjectPtr<UNolvaNetworkFacade>& Facade);
    int64 ToListenerId(uint64 ListId) const;
    // Zero for an id of another facade.
    uint64 ToListId(int64 Id) const;

    // State of the master-server and node-room operations.
    void HoldMasterServerConnection(
        const std::shared_ptr<nolva::client::ingame::network::MasterServerConnection>& Connection);
    // Reports 2 when none is held.
    bool HoldsMasterServerConnection(const FNolvaErrorCodeFailureDelegate& OnFailure) const;
    void SearchNodeRooms(bool bJoinable, int32 Limit, int32 Offset, const FNolvaCondition& Condition,
                         const FNolvaOrder& Order, const FNolvaNodeRoomSearchDelegate& OnSuccess,
                         const FNolvaErrorCodeFailureDelegate& OnFailure);
    // The channel's connection when it may take a new room: 201 when it has a context, 102 when it has no
    // connected room server.
    FRoomConnectionPtr ConnectionForNewRoom(int32 ChannelId,
                                            const FNolvaErrorCodeFailureDelegate& OnFailure) const;
    // The create or join itself, on the given connection.
    void CreateRoomOn(const FRoomConnectionPtr& Connection, int32 ChannelId,
                      const FNolvaPropertyMap& RoomProperties, const FNolvaPropertyMap& MemberProperties,
                      bool bPauseNetworkObjects, const FNolvaRoomContextOpenDelegate& OnSuccess,
                      const FNolvaErrorCodeFailureDelegate& OnFailure);
    void JoinRoomOn(const FRoomConnectionPtr& Connection, int32 ChannelId, int64 RoomId,
                    const FNolvaPropertyMap& MemberProperties, const std::string& Password,
                    bool bPauseNetworkObjects, const FNolvaRoomContextOpenDelegate& OnSuccess,
                    const FNolvaErrorCodeFailureDelegate& OnFailure);
    // The kit's answer to a create or join: OpenRoomContext while the facade lives.
    std::function<void(FRoomContextPtr)>
    MakeRoomContextOpener(int32 ChannelId, const FNolvaRoomContextOpenDelegate& OnSuccess,
                          const FNolvaErrorCodeFailureDelegate& OnFailure);
    // Registers a created or joined context for the channel and reports it; a refused registration leaves
    // the room first, then reports 201.
    void OpenRoomContext(int32 ChannelId, const FRoomContextPtr& Context,
                         const FNolvaRoomContextOpenDelegate& OnSuccess,
                         const FNolvaErrorCodeFailureDelegate& OnFailure);
    // A random node-room join whose connection the channel refused: held here (not by the kit's callbacks,
    // which it owns) until the join ends, so the join is answered and its room left.
    std::map<uint64, FRoomConnectionPtr> UnregisteredJoinConnections;
    uint64 NextRandomJoinId = 0;
    // (end of master-server state)
    // State of the room operations.
    // (end of room-operation state)
    // State of the relay, procedure-call and clock operations.
    // (end of relay state)

    FClientPtr Client;
    std::shared_ptr<nolva::client::ingame::network::MasterServerConnection> MasterServerConnection;
    std::map<int32, FRoomConnectionPtr> RoomServerConnections;
    std::map<int32, FRoomContextPtr> RoomContexts;
    nolva::client::core::util::DelegateList<int32, FRoomContextPtr> RoomContextOpenListeners;
    nolva::client::core::util::DelegateList<int32> RoomServerDisconnectedListeners;
    int64 MasterClosedListenerId = 0;
    std::map<int32, int64> ConnectionListenerIds;
    std::map<int32, int64> ContextListenerIds;
    std::shared_ptr<FNolvaReplicatorGameTypes> GameTypes;
    FDelegateHandle WorldInitializedBinding;
    TArray<TWeakObjectPtr<UWorld>> BoundWorlds;
    uint64 Generation = 0;

    // Keeps each spawner's actor class loaded while the facade lives.
    UPROPERTY()
    TArray<UClass*> m_spawnerClasses;
};

// The registered facade, or null before initialisation and after a stop.
UNolvaNetworkFacade* GetNetworkFacadeInstance();
