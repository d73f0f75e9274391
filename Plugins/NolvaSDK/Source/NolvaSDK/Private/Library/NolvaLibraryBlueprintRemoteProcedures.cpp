// Registering an actor's Blueprint function as a remote procedure of its network object.
#include "Facade/NolvaActorNetworkObject.h"
#include "GameFramework/Actor.h"
#include "NolvaBlueprintFunctionLibrary.h"
#include "NolvaNetworkFacade.h"
#include "Replication/NolvaBlueprintRpcProcedure.h"
#include "client/ingame/object/NetworkObject.h"

// Wraps the function name and its actor in a procedure and hands it to the facade under the
// channel and instance id of the actor's network object. That object must be findable beforehand;
// otherwise, or without a facade or target, nothing is registered.
void UNolvaBlueprintFunctionLibrary::RegisterNolvaRpc(const UObject*, AActor* target, FString functionName)
{
    UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance();
    if (Facade == nullptr || target == nullptr)
        return;
    const std::optional<FNolvaActorNetworkObject> Found = FindActorNetworkObject(target);
    if (!Found)
        return;
    auto Procedure = std::make_shared<FNolvaBlueprintRpcProcedure>(target, functionName);
    Facade->RegisterRpc(Found->ChannelId, Found->Object->GetInstanceId(), std::move(Procedure));
}
