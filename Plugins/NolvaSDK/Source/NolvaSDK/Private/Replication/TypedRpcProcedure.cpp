/*
 * Support code for typed remote calls: it unpacks received wire objects into a float, FVector or
 * FQuat, logs argument errors and turns procedure names into ids.
 */
#include "Replication/TypedRpcProcedure.h"

#include "NolvaNetworkFacade.h"
#include "Replication/UESyncValueKinds.h"
#include "Values/EngineValueSerializers.h"
#include "Values/StructWrapperObjects.h"
#include "net/logging/LogManager.h"
#include "net/logging/Logger.h"

namespace
{

const std::shared_ptr<nolva::net::logging::Logger>& RpcLogger()
{
    // A function-local static, so the logger is looked up once, on first use.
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
// The kit has no number or wrapper form of a quaternion (no serializer of its own): it travels only as its
// struct wire object.
bool TryGetArgument(const nolva::net::object::Object* Object, FQuat& Value)
{
    // A null object or another wire type fails the cast; Value is then left as it was.
    if (const auto* Wire = dynamic_cast<const nolva::net::object::StructWrapperObjectT<FQuat>*>(Object))
    {
        Value = Wire->ToStruct();
        return true;
    }
    return false;
}

namespace NolvaTypedRpc
{

// Only logs; dropping the call is up to the caller.
void WarnTooFewArguments() { NOLVA_LOG_WARN(RpcLogger(), "Too few arguments for the function call"); }

void WarnArgumentMismatch()
{
    NOLVA_LOG_WARN(RpcLogger(),
                   "Received argument types do not match the argument list of the stored function");
}

// Delegates to the facade so that both derive ids by the same rule.
int32 HashOfName(const FString& Name) { return UNolvaNetworkFacade::ProcedureIdOf(Name); }

} // namespace NolvaTypedRpc
