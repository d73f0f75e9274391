#include "Facade/NolvaActorNetworkObject.h"

std::optional<FNolvaActorNetworkObject> FindActorNetworkObject(const AActor*) { return std::nullopt; }

AActor* FindNetworkObjectActor(const nolva::client::ingame::object::NetworkObject&) { return nullptr; }
