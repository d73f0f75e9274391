// How the devserver answers a request and refuses one: a success of the request's own response class, a
// failure of the class the handler table records for the request's class with a DEBUG line saying why,
// and the rules that admit a request (the same user; a room request on a room listener after a login; a
// directory request on the master listener, a change by a node administrator). Internal to the devserver.
#pragma once

#include "client/core/UID.h"
#include "devserver/Connection.h"
#include "devserver/HandlerTable.h"
#include "devserver/store/StoreError.h"
#include "net/object/MetaClass.h"
#include "net/object/Object.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace nolva::devserver
{

// The request id of a request message, or nothing for any other object.
std::optional<std::int32_t> RequestIdOf(const net::object::Object& message);

// A success of the request's own response class: the request id and, where both carry them, the request's
// parameter classes.
template <class Answer, class Request>
std::shared_ptr<Answer> AnswerTo(const Request& request)
{
    auto answer = std::make_shared<Answer>();
    if constexpr (requires { answer->m_parameterClasses = request.m_parameterClasses; })
    {
        answer->m_parameterClasses = request.m_parameterClasses;
    }
    answer->m_requestId = request.GetRequestId();
    return answer;
}

// The same for a response made with the one model class it answers with.
template <class Answer, class Request>
std::shared_ptr<Answer> AnswerTo(const Request& request, const net::object::MetaClass* parameterClass)
{
    auto answer = std::make_shared<Answer>(parameterClass);
    answer->m_requestId = request.GetRequestId();
    return answer;
}

// A failure of a class the caller names (where it is not the request's recorded one, or a service that
// answers its one request class itself), made as FailureClass makes it.
template <class Failure, class Request>
std::shared_ptr<Failure> FailureTo(const Request& request, std::int32_t errorCode)
{
    return std::static_pointer_cast<Failure>(
        FailureClass::Of<Failure>().make(request, request.GetRequestId(), errorCode));
}

// The refusals of a service, in the failure classes of the handler table it registered with.
// Single-threaded, like the table, which must outlive it.
class Refusals
{
public:
    // Not yet bound (a service used before it registers): every refusal is a DefaultFailureMessage.
    Refusals() = default;
    explicit Refusals(const HandlerTable& handlers) : m_handlers(&handlers) {}

    // The failure with the code and the key (where its class has a slot for it); a DEBUG line when there
    // is a detail.
    template <class Request>
    std::shared_ptr<net::object::Object> Refuse(const Request& request, std::int32_t code,
                                                const std::string& detail = {}, long long key = 0) const
    {
        if (!detail.empty())
        {
            Log(request, request.GetRequestId(), code, detail);
        }
        return Failure(request, request.GetRequestId(), code, key);
    }
    // The store error's code with the request's own key where it has one; always the DEBUG line.
    template <class Request>
    std::shared_ptr<net::object::Object> Refuse(const Request& request,
                                                const store::StoreError& failure) const
    {
        Log(request, request.GetRequestId(), failure.code, failure.detail);
        long long key = 0;
        if constexpr (requires { key = request.m_primaryKey; })
        {
            key = request.m_primaryKey;
        }
        return Failure(request, request.GetRequestId(), failure.code, key);
    }
    // A route that refuses every request it gets with the code, and answers nothing else.
    MessageHandler RefuseEvery(std::int32_t code) const;

private:
    std::shared_ptr<net::object::Object> Failure(const net::object::Object& request, std::int32_t requestId,
                                                 std::int32_t code, long long key) const;
    static void Log(const net::object::Object& request, std::int32_t requestId, std::int32_t code,
                    const std::string& detail);

    const HandlerTable* m_handlers = nullptr;
};

// Both present, of one class, and equal.
bool SameUid(const client::core::UID* a, const client::core::UID* b);
inline bool SameUid(const std::shared_ptr<client::core::UID>& a, const client::core::UID& b)
{
    return SameUid(a.get(), &b);
}

// 0 when the connection may use rooms and replicas: 8 on the master listener, which serves none; a
// permission refusal without a login (a server that requires none), as every uid they keep is a login's.
std::int32_t RoomAdmission(const Connection& connection);
inline constexpr const char* kNotAdmitted = "not a logged-in room connection";

// The directory lives on the master listener; reads need no more than the server's login rule, changes a
// node administrator.
store::StoreError DirectoryAdmission(const Connection& connection, bool change);

} // namespace nolva::devserver
