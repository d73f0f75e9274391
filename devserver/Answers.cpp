/*
 * Builds the refusals that devserver services send back, and decides which connections may make
 * room or directory requests. A refusal takes its failure class from the bound handler table, or a
 * default class when none is bound. The admission checks return an error code or a store error for
 * the caller to refuse with, and send nothing themselves.
 */
#include "devserver/Answers.h"

#include "client/core/error/StandardErrorCode.h"
#include "client/core/message/DefaultFailureMessage.h"
#include "client/core/message/RequestMessage.h"
#include "devserver/DevServerLog.h"

namespace nolva::devserver
{

namespace codes = client::core::error;

// Tells requests from other objects by their type at run time, so a caller can see whether an
// answer is possible at all.
std::optional<std::int32_t> RequestIdOf(const net::object::Object& message)
{
    if (const auto* request = dynamic_cast<const client::core::message::RequestMessage*>(&message))
    {
        return request->GetRequestId();
    }
    return std::nullopt;
}

// An object that is not a request has no id to answer to, so the route returns null for it. The
// copied Refusals still points at the same handler table, which must outlive the route.
MessageHandler Refusals::RefuseEvery(std::int32_t code) const
{
    // A copy: the route may outlive the service's own.
    return [refusals = *this,
            code](Connection&,
                  const std::shared_ptr<net::object::Object>& message) -> std::shared_ptr<net::object::Object>
    {
        const std::optional<std::int32_t> requestId = RequestIdOf(*message);
        return requestId ? refusals.Failure(*message, *requestId, code, 0) : nullptr;
    };
}

std::shared_ptr<net::object::Object> Refusals::Failure(const net::object::Object& request,
                                                       std::int32_t requestId, std::int32_t code,
                                                       long long key) const
{
    if (m_handlers == nullptr)
    {
        return std::make_shared<client::core::message::DefaultFailureMessage>(requestId, code);
    }
    return m_handlers->MakeFailure(request, requestId, code, key);
}

void Refusals::Log(const net::object::Object& request, std::int32_t requestId, std::int32_t code,
                   const std::string& detail)
{
    NOLVA_LOG_DEBUG(DevServerLogger(), request.GetMetaClass()->GetDisplayName()
                                           << " id " << requestId << " refused with " << code << ": "
                                           << detail);
}

// The classes are compared first, so Compare only ever sees two uids of one class. Two null uids
// do not count as the same.
bool SameUid(const client::core::UID* a, const client::core::UID* b)
{
    return a != nullptr && b != nullptr && a->GetMetaClass() == b->GetMetaClass() && a->Compare(*b) == 0;
}

// The transport is checked before the login, so a master connection gets the wrong-type code even
// when it is logged in.
std::int32_t RoomAdmission(const Connection& connection)
{
    if (connection.GetTransport() == Transport::kMasterTcp)
    {
        return codes::IncorrectMessageType;
    }
    return connection.IsLoggedIn() ? 0 : codes::PermissionDenied;
}

// An empty store error means admitted. The administrator check applies only to changes, so a read
// on the master listener passes here.
store::StoreError DirectoryAdmission(const Connection& connection, bool change)
{
    if (connection.GetTransport() != Transport::kMasterTcp)
    {
        return store::Fail(codes::IncorrectMessageType, "the room listeners keep no directory");
    }
    if (change && !connection.IsNodeAdmin())
    {
        return store::Fail(codes::PermissionDenied, "not a node administrator");
    }
    return {};
}

} // namespace nolva::devserver
