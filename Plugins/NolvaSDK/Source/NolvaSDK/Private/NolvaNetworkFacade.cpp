#include "NolvaNetworkFacade.h"

#include "Engine/GameInstance.h"
#include "NolvaHttpAdaptor.h"
#include "NolvaUtf8.h"
#include "Replication/NolvaReplicatorGameTypes.h"
#include "UELogHandler.h"
#include "Values/EngineValueClasses.h"
#include "client/ingame/network/MasterServerConnection.h"
#include "client/ingame/network/NolvaClient.h"
#include "client/ingame/network/RoomContext.h"
#include "client/ingame/network/RoomServerConnection.h"
#include "net/logging/LogManager.h"
#include "net/serialization/SerializationManager.h"

#include <string>

namespace
{

UNolvaNetworkFacade* GFacadeInstance = nullptr;

uint64 NextGeneration()
{
    static uint64 Counter = 0;
    return ++Counter;
}

} // namespace

UNolvaNetworkFacade* GetNetworkFacadeInstance() { return GFacadeInstance; }

UNolvaNetworkFacade::UNolvaNetworkFacade() : Generation(NextGeneration()) {}

UNolvaNetworkFacade::~UNolvaNetworkFacade() = default;

void UNolvaNetworkFacade::BeginDestroy()
{
    UObject::BeginDestroy();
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
    auto Adaptor = std::make_shared<FNolvaHttpAdaptor>();
    Client = nolva::client::ingame::network::NolvaClient::CreateWithHttpSession(ToUtf8(ApplicationId),
                                                                                ToUtf8(AccessToken), Adaptor);
    CommonInitialize(GameInstance);
}

void UNolvaNetworkFacade::CommonInitialize(UGameInstance* GameInstance)
{
    UWorld* World = GameInstance->GetWorld();
    if (IsValid(World))
        BindTickDispatch(World);
    WorldInitializedBinding = FWorldDelegates::OnWorldInitializedActors.AddUObject(
        this, &UNolvaNetworkFacade::OnWorldInitializedActors);

    auto& Logs = nolva::net::logging::LogManager::GetInstance();
    Logs.SetLogHandler(new UELogHandler(), true);
    Logs.SetLevel(0);

    RegisterWithGameInstance(GameInstance);

    GameTypes = std::make_shared<FNolvaReplicatorGameTypes>();
    for (UClass* Class : GameTypes->GetSpawnerClasses())
        m_spawnerClasses.Add(Class);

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
    BoundWorlds.RemoveAll([](const TWeakObjectPtr<UWorld>& Bound) { return !Bound.IsValid(); });
    for (const TWeakObjectPtr<UWorld>& Bound : BoundWorlds)
        if (Bound.Get() == World)
            return;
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
    if (!Client)
        return;
    // A stop from a callback inside the poll releases the facade's reference only.
    const FClientPtr Polled = Client;
    Polled->Poll();
}

void UNolvaNetworkFacade::StopNolvaNetwork(UGameInstance* GameInstance)
{
    if (GameInstance != nullptr)
        GameInstance->UnregisterReferencedObject(this);
    Shutdown();
}

void UNolvaNetworkFacade::Shutdown()
{
    if (GFacadeInstance == this)
        GFacadeInstance = nullptr;
    if (WorldInitializedBinding.IsValid())
    {
        FWorldDelegates::OnWorldInitializedActors.Remove(WorldInitializedBinding);
        WorldInitializedBinding.Reset();
    }
    if (Client)
    {
        if (MasterServerConnection)
        {
            MasterServerConnection->RemoveClosedListener(static_cast<uint64>(MasterClosedListenerId));
            MasterServerConnection.reset();
        }
        for (const auto& [Channel, Connection] : RoomServerConnections)
        {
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
        Client.reset();
    }
    m_spawnerClasses.Empty();
}
