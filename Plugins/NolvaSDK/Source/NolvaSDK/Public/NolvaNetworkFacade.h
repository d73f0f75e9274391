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
#include "UObject/Object.h"
#include "UObject/WeakObjectPtrTemplates.h"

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

UCLASS()
class UNolvaNetworkFacade : public UObject
{
    GENERATED_BODY()

public:
    using FClientPtr = std::shared_ptr<nolva::client::ingame::network::NolvaClient>;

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

    FClientPtr Client;
    std::shared_ptr<nolva::client::ingame::network::MasterServerConnection> MasterServerConnection;
    std::map<int32, std::shared_ptr<nolva::client::ingame::network::RoomServerConnection>>
        RoomServerConnections;
    std::map<int32, std::shared_ptr<nolva::client::ingame::network::RoomContext>> RoomContexts;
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
