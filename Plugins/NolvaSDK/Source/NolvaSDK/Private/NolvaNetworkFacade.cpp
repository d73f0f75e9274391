/*
 * Runs one network session: it creates the kit client, polls it from world ticks and keeps
 * connections and room contexts by channel id. An initialize function must come first, as it
 * creates the client and registers the facade as the global instance. Kit callbacks hold the
 * facade weakly and check IsLive before they use it. Closed connections and invalidated contexts
 * leave the maps through listeners set when they were added. Stopping and destruction both end in
 * Shutdown, after which the client is null and late callbacks do nothing.
 */
#include "NolvaNetworkFacade.h"

#include "Engine/GameInstance.h"
#include "NolvaHttpAdaptor.h"
#include "NolvaUtf8.h"
#include "Replication/NolvaActorSpawner.h"
#include "Replication/NolvaReplicatorGameTypes.h"
#include "UELogHandler.h"
#include "Values/EngineValueClasses.h"
#include "client/ingame/network/MasterServerConnection.h"
#include "client/ingame/network/NolvaClient.h"
#include "client/ingame/network/RoomContext.h"
#include "client/ingame/network/RoomContextEventArgs.h"
#include "client/ingame/network/RoomServerConnection.h"
#include "client/ingame/object/NetworkObjectManager.h"
#include "net/logging/LogManager.h"
#include "net/serialization/SerializationManager.h"

#include <string>

namespace
{

// The registered facade, set by RegisterWithGameInstance and cleared by Shutdown. This pointer
// does not keep the object alive; the game instance's reference does.
UNolvaNetworkFacade* GFacadeInstance = nullptr;

// Counts from 1, so generation 0 belongs to no facade and a listener id of 0 matches none.
uint64 NextGeneration()
{
    static uint64 Counter = 0;
    return ++Counter;
}

} // namespace

UNolvaNetworkFacade* GetNetworkFacadeInstance() { return GFacadeInstance; }

// The number tells this facade's listener ids from those of earlier ones. The engine's class
// default object takes one too, so the numbers need not be consecutive.
UNolvaNetworkFacade::UNolvaNetworkFacade() : Generation(NextGeneration()) {}

UNolvaNetworkFacade::~UNolvaNetworkFacade() = default;

void UNolvaNetworkFacade::BeginDestroy()
{
    UObject::BeginDestroy();
    // Covers a facade that is collected without having been stopped. After a stop this second run
    // finds nothing left to undo.
    Shutdown();
}

bool UNolvaNetworkFacade::IsInitialized() { return GFacadeInstance != nullptr; }

void UNolvaNetworkFacade::Initialize(UGameInstance* GameInstance, const FString& ApplicationId)
{
    Client = nolva::client::ingame::network::NolvaClient::Create(ToUtf8(ApplicationId));
    CommonInitialize(GameInstance);
}

void UNolvaNetworkFacade::InitializeWithHttpAccessToken(UGameInstance* GameInstance,
                                                        const FString& ApplicationId,
                                                        const FString& AccessToken)
{
    // The adaptor is shared with the client, as its HTTP session posts through it; the facade
    // keeps no pointer of its own.
    auto Adaptor = std::make_shared<FNolvaHttpAdaptor>();
    Client = nolva::client::ingame::network::NolvaClient::CreateWithHttpSession(ToUtf8(ApplicationId),
                                                                                ToUtf8(AccessToken), Adaptor);
    CommonInitialize(GameInstance);
}

// The part both ways of initializing share. It expects Client to be set already and GameInstance
// not to be null, since the pointer is used without a test.
void UNolvaNetworkFacade::CommonInitialize(UGameInstance* GameInstance)
{
    UWorld* World = GameInstance->GetWorld();
    if (IsValid(World))
        BindTickDispatch(World);
    // Worlds that come up later, for example after a map change, are bound through this delegate;
    // without it polling would end with the first world.
    WorldInitializedBinding = FWorldDelegates::OnWorldInitializedActors.AddUObject(
        this, &UNolvaNetworkFacade::OnWorldInitializedActors);

    auto& Logs = nolva::net::logging::LogManager::GetInstance();
    Logs.SetLogHandler(new UELogHandler(), true);
    Logs.SetLevel(0);

    // From here on the game instance keeps the facade from being collected, and
    // GetNetworkFacadeInstance returns it.
    RegisterWithGameInstance(GameInstance);

    GameTypes = std::make_shared<FNolvaReplicatorGameTypes>();
    GameTypes->Load(GameInstance);
    // Gathers the actor class of each loaded spawner; Shutdown empties the list again.
    for (const auto& [TypeId, Spawner] : GameTypes->Spawners)
        m_spawnerClasses.Add(Spawner->GetActorClass());

    nolva::net::serialization::SerializationManager::GetInstance()->SetEncodingConverter(nullptr);
    nolva::net::object::BuildEngineValueClasses();
}

void UNolvaNetworkFacade::RegisterWithGameInstance(UGameInstance* GameInstance)
{
    GameInstance->RegisterReferencedObject(this);
    GFacadeInstance = this;
}

void UNolvaNetworkFacade::BindTickDispatch(UWorld* World)
{
    // Drops worlds that are gone, so the list does not grow with each map change.
    BoundWorlds.RemoveAll([](const TWeakObjectPtr<UWorld>& Bound) { return !Bound.IsValid(); });
    for (const TWeakObjectPtr<UWorld>& Bound : BoundWorlds)
        if (Bound.Get() == World)
            return;
    // Reached only for a world not bound yet. A second binding to the same world would poll the
    // client twice in each of its ticks.
    BoundWorlds.Add(World);
    World->OnTickDispatch().AddUObject(this, &UNolvaNetworkFacade::OnTickDispatch);
}

void UNolvaNetworkFacade::OnWorldInitializedActors(const UWorld::FActorsInitializedParams& Params)
{
    if (IsValid(Params.World))
        BindTickDispatch(Params.World);
}

void UNolvaNetworkFacade::OnTickDispatch(float)
{
    // The client is null after a stop, and there is nothing to poll.
    if (!Client)
        return;
    // A stop from a callback inside the poll releases the facade's reference only.
    const FClientPtr Polled = Client;
    // The local pointer keeps the client alive until Poll returns, even if a callback resets the
    // member.
    Polled->Poll();
}

// Gives up the game instance's reference and then shuts down. The object itself lives on until the
// collector takes it, which is why callbacks test IsLive and not just the weak pointer.
void UNolvaNetworkFacade::StopNolvaNetwork(UGameInstance* GameInstance)
{
    if (GameInstance != nullptr)
        GameInstance->UnregisterReferencedObject(this);
    Shutdown();
}

// May run more than once: each step tests for, or leaves behind, an empty state.
void UNolvaNetworkFacade::Shutdown()
{
    // Only the registered facade clears the pointer. An old one that is collected after a new one
    // was initialized must not unregister its successor.
    if (GFacadeInstance == this)
        GFacadeInstance = nullptr;
    if (WorldInitializedBinding.IsValid())
    {
        FWorldDelegates::OnWorldInitializedActors.Remove(WorldInitializedBinding);
        WorldInitializedBinding.Reset();
    }
    // A stopped facade's binding would still cost every world it was bound to a call at each tick.
    for (const TWeakObjectPtr<UWorld>& Bound : BoundWorlds)
        if (UWorld* World = Bound.Get())
            World->OnTickDispatch().RemoveAll(this);
    BoundWorlds.Empty();
    // Listeners are removed before the pointers are dropped, because a connection or context that
    // something else still holds could otherwise go on calling them.
    if (Client)
    {
        if (MasterServerConnection)
        {
            MasterServerConnection->RemoveClosedListener(static_cast<uint64>(MasterClosedListenerId));
            MasterServerConnection.reset();
        }
        for (const auto& [Channel, Connection] : RoomServerConnections)
        {
            // find is used rather than the index operator, which would insert an id of 0 for a
            // channel that has none.
            const auto Id = ConnectionListenerIds.find(Channel);
            if (Connection && Id != ConnectionListenerIds.end())
                Connection->RemoveClosedListener(static_cast<uint64>(Id->second));
        }
        for (const auto& [Channel, Context] : RoomContexts)
        {
            const auto Id = ContextListenerIds.find(Channel);
            if (Context && Id != ContextListenerIds.end())
                Context->RemoveInvalidateListener(static_cast<uint64>(Id->second));
        }
        RoomServerConnections.clear();
        RoomContexts.clear();
        ConnectionListenerIds.clear();
        ContextListenerIds.clear();
        UnregisteredJoinConnections.clear();
        // From here on IsLive is false, so the answer to a connect still under way is ignored.
        Client.reset();
    }
    m_spawnerClasses.Empty();
}

namespace
{

// The low 40 bits of a listener id hold the list's id, the upper 24 the facade's generation.
constexpr int ListIdBits = 40;

} // namespace

// The comparison is exact and minds case: "UDP" gives 1, "MULTIPORT" 2, and any other text, "udp"
// and the empty one included, gives 0.
int UNolvaNetworkFacade::ProtocolNumber(const std::string& Protocol)
{
    if (Protocol == "UDP")
        return 1;
    if (Protocol == "MULTIPORT")
        return 2;
    return 0;
}

bool UNolvaNetworkFacade::IsLive(const TWeakObjectPtr<UNolvaNetworkFacade>& Facade)
{
    return Facade.IsValid() && Facade->Client != nullptr;
}

int64 UNolvaNetworkFacade::ToListenerId(uint64 ListId) const
{
    // With generation 1 and list id 5 the result is 1099511627776 + 5 = 1099511627781. List ids
    // have to stay below 2 to the power of 40, or they would run into the generation.
    return static_cast<int64>((Generation << ListIdBits) | ListId);
}

uint64 UNolvaNetworkFacade::ToListId(int64 Id) const
{
    const uint64 Bits = static_cast<uint64>(Id);
    // The id 1099511627781 gives 5 in generation 1, but 0 in generation 2. So an id kept from a
    // stopped facade cannot remove a listener of the new one that has the same list id.
    return (Bits >> ListIdBits) == Generation ? Bits & ((uint64{1} << ListIdBits) - 1) : 0;
}

void UNolvaNetworkFacade::ConnectToRoomServer(const FString& Host, int32 Port, const FString& Protocol,
                                              int32 ChannelId,
                                              const FNolvaRoomServerConnectedDelegate& OnConnected,
                                              const FNolvaErrorCodeFailureDelegate& OnFailure)
{
    // Refuses at once while the channel has a connection, before anything is opened.
    if (RoomServerConnections.count(ChannelId) != 0)
    {
        ReportPluginFailure(OnFailure, NolvaPluginError::RoomServerConnectionTaken);
        return;
    }
    if (!Client)
        return;
    const TWeakObjectPtr<UNolvaNetworkFacade> Self(this);
    Client->ConnectRoomServer(
        ToUtf8(Host), Port, ProtocolNumber(ToUtf8(Protocol)),
        [Self, ChannelId, OnConnected,
         OnFailure](nolva::client::ingame::network::RoomServerConnectEventArgs Args)
        {
            if (!IsLive(Self))
                return;
            // The channel is checked again by the insertion, because two connects for one channel
            // may both pass the first test while neither has finished. The first to arrive gets
            // the entry, the other reports the channel as taken.
            if (Self->TryAddRoomConnection(ChannelId, Args.m_connection))
                OnConnected.ExecuteIfBound(ChannelId);
            else
                ReportPluginFailure(OnFailure, NolvaPluginError::RoomServerConnectionTaken);
        },
        [Self, OnFailure](nolva::client::ingame::network::ServerConnectFailedEventArgs Args)
        {
            if (IsLive(Self))
                ReportKitFailure(OnFailure, Args);
        });
}

void UNolvaNetworkFacade::DisconnectRoomServer(int32 ChannelId)
{
    // A channel without a connection is ignored. The entry is not erased here; the closed listener
    // does that.
    const auto Entry = RoomServerConnections.find(ChannelId);
    if (Entry != RoomServerConnections.end())
        Entry->second->Close();
}

bool UNolvaNetworkFacade::IsRoomServerConnected(int32 ChannelId) const
{
    const auto Entry = RoomServerConnections.find(ChannelId);
    // An entry alone is not enough: the connection is asked for its own state as well.
    return Entry != RoomServerConnections.end() && Entry->second->IsConnected();
}

UNolvaNetworkFacade::FRoomContextPtr UNolvaNetworkFacade::GetRoomContext(int32 ChannelId) const
{
    const auto Entry = RoomContexts.find(ChannelId);
    // Null when the channel has no room context, so callers have to test the result.
    return Entry != RoomContexts.end() ? Entry->second : nullptr;
}

bool UNolvaNetworkFacade::TryAddRoomConnection(int32 ChannelId, const FRoomConnectionPtr& Connection)
{
    // emplace leaves an existing entry as it is, so a taken channel keeps its first connection and
    // this one gets no listener.
    if (!Connection || !RoomServerConnections.emplace(ChannelId, Connection).second)
        return false;
    const TWeakObjectPtr<UNolvaNetworkFacade> Self(this);
    // A shared pointer captured by the connection's own listener would be a cycle that keeps the
    // connection alive.
    const std::weak_ptr<nolva::client::ingame::network::RoomServerConnection> Weak = Connection;
    // The id is kept so that Shutdown can remove the listener.
    ConnectionListenerIds[ChannelId] = static_cast<int64>(Connection->AddClosedListener(
        [Self, ChannelId, Weak](nolva::client::ingame::network::RoomServerConnectionClosedEventArgs)
        {
            if (!IsLive(Self))
                return;
            // Only this connection's entry: the channel may have been connected again meanwhile.
            const auto Entry = Self->RoomServerConnections.find(ChannelId);
            if (Entry != Self->RoomServerConnections.end() && Entry->second == Weak.lock())
            {
                Self->RoomServerConnections.erase(Entry);
                Self->ConnectionListenerIds.erase(ChannelId);
            }
            // Runs after the entry was removed, so a listener that connects the same channel again
            // does not find it taken by the closed connection.
            Self->RoomServerDisconnectedListeners.Invoke(ChannelId);
        }));
    return true;
}

bool UNolvaNetworkFacade::TryAddRoomContext(int32 ChannelId, const FRoomContextPtr& Context)
{
    // A null context or a channel that already has one is refused before any listener or spawner
    // is registered.
    if (!Context || !RoomContexts.emplace(ChannelId, Context).second)
        return false;
    const TWeakObjectPtr<UNolvaNetworkFacade> Self(this);
    const std::weak_ptr<nolva::client::ingame::network::RoomContext> Weak = Context;
    const auto Id = Context->AddInvalidateListener(
        [Self, ChannelId, Weak](nolva::client::ingame::network::RoomContextInvalidateEventArgs)
        {
            if (!IsLive(Self))
                return;
            const auto Entry = Self->RoomContexts.find(ChannelId);
            // A context that is no longer the channel's own must not remove the entry of the one
            // that replaced it.
            if (Entry == Self->RoomContexts.end() || Entry->second != Weak.lock())
                return;
            // Keeps the context alive through the erase below, as the map may hold the last other
            // reference while the context is still calling this listener.
            const FRoomContextPtr Own = Entry->second;
            // The id is read before its entry is erased in the next step.
            Own->RemoveInvalidateListener(static_cast<uint64>(Self->ContextListenerIds[ChannelId]));
            Self->ContextListenerIds.erase(ChannelId);
            Self->RoomContexts.erase(Entry);
        });
    ContextListenerIds[ChannelId] = static_cast<int64>(Id);
    // Spawners are registered before the open listeners run, so a listener gets a context that is
    // already in the map and has its spawners.
    RegisterSpawners(ChannelId, Context);
    RoomContextOpenListeners.Invoke(ChannelId, Context);
    return true;
}

void UNolvaNetworkFacade::RegisterSpawners(int32 ChannelId, const FRoomContextPtr& Context)
{
    const auto Manager = Context->GetNetworkObjectManager();
    // Without a manager or loaded game types the context is still kept, only with no spawners
    // registered.
    if (!Manager || !GameTypes)
        return;
    // The loaded spawners serve all channels, so each is asked for one made for this channel
    // before it is registered under its type id.
    for (const auto& [TypeId, Spawner] : GameTypes->Spawners)
        Manager->RegisterSpawner(TypeId, Spawner->ForChannel(ChannelId));
}

int64 UNolvaNetworkFacade::AddRoomContextOpenListener(FRoomContextOpenListener Listener)
{
    // The caller gets the list's id combined with the generation and must hand back that same
    // value to remove the listener.
    return ToListenerId(RoomContextOpenListeners.Add(std::move(Listener)));
}

void UNolvaNetworkFacade::RemoveRoomContextOpenListener(int64 Id)
{
    // An id of another generation becomes 0 and is ignored, which makes a late removal after a
    // restart harmless. It also means that 0 cannot be used as a list id.
    if (const uint64 ListId = ToListId(Id))
        RoomContextOpenListeners.Remove(ListId);
}

int64 UNolvaNetworkFacade::AddRoomServerDisconnectedListener(FRoomServerDisconnectedListener Listener)
{
    return ToListenerId(RoomServerDisconnectedListeners.Add(std::move(Listener)));
}

void UNolvaNetworkFacade::RemoveRoomServerDisconnectedListener(int64 Id)
{
    // Follows the same rule as the open listeners. The two lists are separate, so an id must go
    // back to the remove function that matches its add function.
    if (const uint64 ListId = ToListId(Id))
        RoomServerDisconnectedListeners.Remove(ListId);
}
