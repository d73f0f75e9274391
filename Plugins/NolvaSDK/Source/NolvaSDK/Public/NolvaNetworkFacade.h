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
#include "NolvaEnums.h"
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

class AActor;
class UGameInstance;
class FNolvaReplicatorGameTypes;

namespace nolva::client::core
{
class UID;
} // namespace nolva::client::core

namespace nolva::client::ingame::rpc
{
class RpcProcedure;
} // namespace nolva::client::ingame::rpc

namespace nolva::client::ingame::network
{
class NolvaClient;
class MasterServerConnection;
class RoomServerConnection;
class RoomContext;
} // namespace nolva::client::ingame::network
namespace nolva::client::match
{
class MatchRoomData;
}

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

    // Room operations.
    // Each checks the channel in this order and reports a refusal at once with NolvaUESDK, nothing sent:
    // create and join 201 (the channel holds a room context) before 102 (no connected room server); random
    // join and the searches 102; leave, delete, set, set member and kick 202. Kit and server failures come
    // later, inside the pump, with the kit's code. A create or join answered with a context the channel
    // cannot take (it gained one meanwhile) leaves that room again and reports 201. In a property map the
    // names of the room's fields (the member's: "name") travel as fields, every other name as a custom
    // property. PauseNetworkObjects starts the new context's networked objects paused.
    void CreateRoom(int32 ChannelId, const FNolvaPropertyMap& RoomProperties,
                    const FNolvaPropertyMap& MemberProperties, bool PauseNetworkObjects,
                    const FNolvaRoomContextOpenDelegate& OnSuccess,
                    const FNolvaErrorCodeFailureDelegate& OnFailure);
    // The id is sign-extended: a room whose 64-bit id does not fit in 31 bits cannot be named here.
    void JoinRoom(int32 ChannelId, int32 RoomId, const FNolvaPropertyMap& MemberProperties,
                  const FString& Password, bool PauseNetworkObjects,
                  const FNolvaRoomContextOpenDelegate& OnSuccess,
                  const FNolvaErrorCodeFailureDelegate& OnFailure);
    // The first joinable room that matches (no password); none: 5010 from the kit.
    void JoinRandomRoom(int32 ChannelId, const FNolvaCondition& Condition,
                        const FNolvaPropertyMap& MemberProperties, bool PauseNetworkObjects,
                        const FNolvaRoomContextOpenDelegate& OnSuccess,
                        const FNolvaErrorCodeFailureDelegate& OnFailure);
    // An empty condition or order means none; nothing found gives an empty array.
    void SearchRoom(int32 ChannelId, int32 Limit, int32 Offset, const FNolvaCondition& Condition,
                    const FNolvaOrder& Order, const FNolvaRoomSearchDelegate& OnSuccess,
                    const FNolvaErrorCodeFailureDelegate& OnFailure);
    void SearchJoinableRoom(int32 ChannelId, int32 Limit, int32 Offset, const FNolvaCondition& Condition,
                            const FNolvaOrder& Order, const FNolvaRoomSearchDelegate& OnSuccess,
                            const FNolvaErrorCodeFailureDelegate& OnFailure);
    // The context leaves the channel when the kit invalidates it, not here.
    void LeaveRoom(int32 ChannelId, const FNolvaRoomLeaveDelegate& OnSuccess,
                   const FNolvaErrorCodeFailureDelegate& OnFailure);
    void DeleteRoom(int32 ChannelId, const FNolvaRoomDeleteDelegate& OnSuccess,
                    const FNolvaErrorCodeFailureDelegate& OnFailure);
    void SetRoom(int32 ChannelId, const FNolvaPropertyMap& RoomProperties,
                 const FNolvaRoomSetDelegate& OnSuccess, const FNolvaErrorCodeFailureDelegate& OnFailure);
    void SetRoomMember(int32 ChannelId, const FNolvaPropertyMap& MemberProperties,
                       const FNolvaRoomMemberSetDelegate& OnSuccess,
                       const FNolvaErrorCodeFailureDelegate& OnFailure);
    // The member's uid comes from its Model: a member without one (a default struct) fails at once with
    // 5005 and NolvaClient, after the 202 check, and nothing is sent.
    void KickRoomMember(int32 ChannelId, const FNolvaRoomMember& Member,
                        const FNolvaRoomMemberKickDelegate& OnSuccess,
                        const FNolvaErrorCodeFailureDelegate& OnFailure);
    // The default struct, or an empty array, without a room context on the channel.
    FNolvaRoom GetCurrentRoom(int32 ChannelId) const;
    FNolvaRoomMember GetCurrentRoomMember(int32 ChannelId) const;
    // The first member, in the member map's order, whose key's low 32 bits are MemberId: each member
    // struct's Id finds its member, also for keys from 2^31 on.
    FNolvaRoomMember GetCurrentRoomMemberById(int32 ChannelId, int32 MemberId) const;
    TArray<FNolvaRoomMember> GetCurrentRoomMembers(int32 ChannelId) const;
    bool IsRoomOwner(int32 ChannelId) const;

    // Relay, remote procedure calls, network objects and the synchronised clock.
    //
    // Each looks the channel's room context up afresh. The relays report 202 (NolvaUESDK) at once without a
    // context; a member without a kit model has no uid to address, so DirectRelay then reports 5005
    // (NolvaClient) at once and sends nothing. Otherwise the kit's answer runs one of the two delegates
    // inside the pump (the success: the room server took the relay), unless the facade has been stopped by
    // then. A culled relay (any mode but Disabled, kit mode 1) always goes reliably; a plain one as
    // IsReliable says.
    void Relay(int32 ChannelId, bool IsReliable, const FNolvaRelayArg& Message, ECullingMode CullingMode,
               const FNolvaRoomRelayDelegate& OnSuccess, const FNolvaErrorCodeFailureDelegate& OnFailure);
    void DirectRelay(int32 ChannelId, bool IsReliable, const FNolvaRelayArg& Message,
                     const FNolvaRoomMember& Member, ECullingMode CullingMode,
                     const FNolvaRoomDirectRelayDelegate& OnSuccess,
                     const FNolvaErrorCodeFailureDelegate& OnFailure);
    // Procedure calls report nothing. Without a context, and for instance id -1 (no replica yet), nothing is
    // sent or run; the kit refuses a call outside a room, one whose procedure it does not know here, and one
    // its permission check rejects, with a warning in its log. SendRpc to the local member's own uid and
    // SendRpcToAll run the procedure here at once; SendRpc sends nothing then. The arguments' objects travel
    // shared, in order; an empty argument is a null object.
    void SendRpc(int32 ChannelId, std::shared_ptr<nolva::client::core::UID> To, int64 InstanceId,
                 int32 ProcedureId, ECullingMode CullingMode, const TArray<FNolvaRelayArg>& Args);
    void SendRpcToAll(int32 ChannelId, int64 InstanceId, int32 ProcedureId, ECullingMode CullingMode,
                      const TArray<FNolvaRelayArg>& Args);
    void SendRpcToOtherMembers(int32 ChannelId, int64 InstanceId, int32 ProcedureId, ECullingMode CullingMode,
                               const TArray<FNolvaRelayArg>& Args);
    void SendRpcToRoomOwner(int32 ChannelId, int64 InstanceId, int32 ProcedureId, ECullingMode CullingMode,
                            const TArray<FNolvaRelayArg>& Args);
    // Stores the procedure with the channel's context, which drops it with the object's procedures or with
    // the context. Nothing without a context, and nothing for instance id -1: no call can reach that id, and
    // the object's end of play would never drop it. A second procedure of the same id stays out (kit
    // warning).
    void RegisterRpc(int32 ChannelId, int64 InstanceId,
                     std::shared_ptr<nolva::client::ingame::rpc::RpcProcedure> Procedure);
    void UnregisterNetworkObject(int32 ChannelId, int64 InstanceId);
    // The actor of the channel's network object of that id, owned here or by another member; null without a
    // context or object, and when the actor is no longer valid.
    AActor* GetObjectFromNetworkId(int64 InstanceId, int32 ChannelId) const;
    // The current room's member of that uid; a default member without a context, for an empty uid or when
    // no member matches.
    FNolvaRoomMember GetRoomMemberOfObject(int32 ChannelId,
                                           std::shared_ptr<nolva::client::core::UID> OwnerUid) const;
    // While paused, other members' new objects are made but stay uninitialised; unpausing completes them
    // in ascending instance id. Without a context: nothing, and not paused.
    void PauseNetworkObjectManager(int32 ChannelId);
    void UnpauseNetworkObjectManager(int32 ChannelId);
    bool IsNetworkObjectManagerPaused(int32 ChannelId) const;
    // The channel's clock, in milliseconds: the last round trip (0 before the first answer) and the period of
    // the sync requests (10000 in a new context); both -1 without a context. A period is stored unchecked;
    // 0 asks at every pump.
    int32 GetSyncRTT(int32 ChannelId) const;
    int32 GetSyncTimePeriod(int32 ChannelId) const;
    void SetSyncTimePeriod(int32 ChannelId, int32 Period);
    // The room's clock in UTC: the system clock moved by the measured offset, or the system clock itself
    // without a context.
    FDateTime GetSynchronizedTime(int32 ChannelId) const;
    // The system clock as an engine time in UTC.
    static FDateTime GetSystemTime();
    // The id a procedure of this name is registered and called under: SuperFastHash of the name in UTF-8
    // (up to a NUL), seeded with its byte length; 0 for an empty name.
    static int32 ProcedureIdOf(const FString& FunctionName);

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
    // Gives the context's network-object manager every spawner of the game types, in ascending type id, each
    // for the channel so that its copies know their room.
    void RegisterSpawners(int32 ChannelId, const FRoomContextPtr& Context);
    // True when the facade still exists and has not been stopped.
    static bool IsLive(const TWeakObjectPtr<UNolvaNetworkFacade>& Facade);
    int64 ToListenerId(uint64 ListId) const;
    // The kit's number of a room server's protocol name: "UDP" 1, "MULTIPORT" 2, any other TCP (0).
    static int ProtocolNumber(const std::string& Protocol);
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
    // A random node-room join whose connection the channel refused: held here (not by the kit's callbacks,
    // which it owns) until the join ends, so the join is answered and its room left.
    std::map<uint64, FRoomConnectionPtr> UnregisteredJoinConnections;
    uint64 NextRandomJoinId = 0;
    // State of the room operations.
    // The channel's connection when it reports itself connected, else null.
    FRoomConnectionPtr GetConnectedRoomServer(int32 ChannelId) const;
    // The same, reporting 102 when there is none.
    FRoomConnectionPtr ConnectedRoomServerOrReport(int32 ChannelId,
                                                   const FNolvaErrorCodeFailureDelegate& OnFailure) const;
    // The channel's context, reporting 202 when there is none.
    FRoomContextPtr RoomContextOrReport(int32 ChannelId,
                                        const FNolvaErrorCodeFailureDelegate& OnFailure) const;
    std::shared_ptr<nolva::client::match::MatchRoomData> GetCurrentRoomData(int32 ChannelId) const;
    // The channel's connection when it may take a new room: 201 when it has a context, 102 when it has no
    // connected room server.
    FRoomConnectionPtr ConnectionForNewRoom(int32 ChannelId,
                                            const FNolvaErrorCodeFailureDelegate& OnFailure) const;
    // The create or join itself, on the given connection, for the room operations and the node rooms alike.
    void CreateRoomOn(const FRoomConnectionPtr& Connection, int32 ChannelId,
                      const FNolvaPropertyMap& RoomProperties, const FNolvaPropertyMap& MemberProperties,
                      bool bPauseNetworkObjects, const FNolvaRoomContextOpenDelegate& OnSuccess,
                      const FNolvaErrorCodeFailureDelegate& OnFailure);
    void JoinRoomOn(const FRoomConnectionPtr& Connection, int32 ChannelId, int64 RoomId,
                    const FNolvaPropertyMap& MemberProperties, const std::string& Password,
                    bool bPauseNetworkObjects, const FNolvaRoomContextOpenDelegate& OnSuccess,
                    const FNolvaErrorCodeFailureDelegate& OnFailure);
    // The kit's answer to a create or join: the context registered for the channel and reported, or, when
    // the channel refuses it, the room left first and 201 reported.
    void OnRoomContextReady(int32 ChannelId, const FRoomContextPtr& Context,
                            const FNolvaRoomContextOpenDelegate& OnSuccess,
                            const FNolvaErrorCodeFailureDelegate& OnFailure);
    // Kit callbacks of the room and node-room operations, each doing nothing once the facade is gone or
    // stopped; the templates are defined in Facade/NolvaFacadeCallbacks.h.
    static std::function<void(FRoomContextPtr)>
    RegisterWhileLive(const TWeakObjectPtr<UNolvaNetworkFacade>& Self, int32 ChannelId,
                      const FNolvaRoomContextOpenDelegate& OnSuccess,
                      const FNolvaErrorCodeFailureDelegate& OnFailure);
    template <class KitFailure>
    static std::function<void(KitFailure)> ReportWhileLive(const TWeakObjectPtr<UNolvaNetworkFacade>& Self,
                                                           const FNolvaErrorCodeFailureDelegate& OnFailure);
    template <class KitArgs, class Delegate>
    static std::function<void(KitArgs)>
    AnswerChannelWhileLive(const TWeakObjectPtr<UNolvaNetworkFacade>& Self, int32 ChannelId,
                           const Delegate& OnSuccess);
    // State of the relay, procedure-call and clock operations.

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
