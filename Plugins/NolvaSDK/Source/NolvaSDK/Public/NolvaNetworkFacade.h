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
    // (end of master server and node rooms)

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
    // Gives the context's network-object manager every spawner of the game types, in ascending type id.
    void RegisterSpawners(const FRoomContextPtr& Context);
    // True when the facade still exists and has not been stopped.
    static bool IsLive(const TWeakObjectPtr<UNolvaNetworkFacade>& Facade);
    int64 ToListenerId(uint64 ListId) const;
    // Zero for an id of another facade.
    uint64 ToListId(int64 Id) const;

    // State of the master-server and node-room operations.
    // (end of master-server state)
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
    // The kit's answer to a create or join: the context registered for the channel, or left again.
    void OnRoomContextReady(int32 ChannelId, const FRoomContextPtr& Context,
                            const FNolvaRoomContextOpenDelegate& OnSuccess,
                            const FNolvaErrorCodeFailureDelegate& OnFailure);
    // Kit callbacks of the room operations, each doing nothing once the facade is gone or stopped.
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
