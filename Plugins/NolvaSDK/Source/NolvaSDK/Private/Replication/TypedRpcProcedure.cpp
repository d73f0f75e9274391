#include "Replication/TypedRpcProcedure.h"

#include "NolvaNetworkFacade.h"
#include "Replication/UESyncValueKinds.h"
#include "net/logging/LogManager.h"
#include "net/logging/Logger.h"

namespace
{

const std::shared_ptr<nolva::net::logging::Logger>& RpcLogger()
{
    static const std::shared_ptr<nolva::net::logging::Logger> Logger =
        nolva::net::logging::LogManager::GetInstance().GetLogger("nolva.client.ingame.rpc");
    return Logger;
}

} // namespace

bool TryGetArgument(const nolva::net::object::Object* Object, float& Value)
{
    return nolva::net::object::TryGetValue(Object, Value);
}
bool TryGetArgument(const nolva::net::object::Object* Object, FVector& Value)
{
    return nolva::net::object::TryGetValue(Object, Value);
}
bool TryGetArgument(const nolva::net::object::Object* Object, FQuat& Value)
{
    return nolva::net::object::TryGetValue(Object, Value);
}

namespace NolvaTypedRpc
{

void WarnTooFewArguments() { NOLVA_LOG_WARN(RpcLogger(), "Too few arguments for the function call"); }

void WarnArgumentMismatch()
{
    NOLVA_LOG_WARN(RpcLogger(),
                   "Received argument types do not match the argument list of the stored function");
}

int32 HashOfName(const FString& Name) { return UNolvaNetworkFacade::ProcedureIdOf(Name); }

} // namespace NolvaTypedRpc
