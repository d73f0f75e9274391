// The request side of DevServer: what each arriving message gets, the fault modes, delayed answers and the
// one log line per request.
#include "devserver/DevServer.h"

#include "client/core/auth/message/PermissionDeniedMessage.h"
#include "client/core/error/ErrorFormatterList.h"
#include "client/core/error/StandardErrorCode.h"
#include "client/core/message/FailureMessage.h"
#include "devserver/Answers.h"
#include "devserver/DevServerLog.h"
#include "devserver/wire/EncodedObject.h"
#include "net/util/Clock.h"

#include <algorithm>

namespace nolva::devserver
{

namespace
{

namespace auth_message = client::core::auth::message;

using net::util::kNanosecondsPerMillisecond;
// A day: far beyond any test, and no overflow in nanoseconds.
constexpr std::int64_t kMaxDelayMs = 86'400'000;

// "LoginMessage (kestrune.nolva.server.core.auth.message.LoginMessage)"
std::string ClassName(const net::object::Object& message)
{
    const net::object::MetaClass* metaClass = message.GetMetaClass();
    return metaClass->GetDisplayName() + " (" + metaClass->GetName() + ")";
}

// The middle part of a request's log line: "no answer" for null, "failed 8" plus the code's name
// for a failure with code 8, otherwise "answered" and a class name. Field values of the answer
// stay out of the log.
std::string Outcome(const net::object::Object* answer)
{
    if (answer == nullptr)
    {
        return "no answer";
    }
    if (const auto* failure = dynamic_cast<const client::core::message::FailureMessage*>(answer))
    {
        const std::int32_t code = failure->GetErrorCode();
        return "failed " + std::to_string(code) + " " + client::core::error::GetErrorCodeName(code);
    }
    return "answered " + ShownClassOf(*answer)->GetDisplayName();
}

} // namespace

// Every message, decoded or built from a raw body, passes through here in a fixed order: observer,
// message count, faults that replace the handling, the service, faults on the finished answer, the
// answer, then notifications. Each early return skips all that follows it.
void DevServer::OnConnectionMessage(const std::shared_ptr<Connection>& connection,
                                    const std::shared_ptr<net::object::Object>& message)
{
    if (connection->IsClosing())
    {
        return;
    }
    if (m_observer)
    {
        m_observer(*connection, message);
        // The observer may have stopped the server or dropped this connection.
        if (connection->IsClosing())
        {
            return;
        }
    }
    const std::int64_t count = connection->CountReceived(message.get());
    // The limit takes effect on the message that reaches it: with a limit of 3, the message for
    // which the count returns 3 closes the connection and is not handled itself. Zero or less
    // turns this off.
    if (m_faults.GetCloseAfter() > 0 && count >= m_faults.GetCloseAfter())
    {
        NOLVA_LOG_INFO(DevServerLogger(), "connection " << connection->GetId() << " closed after " << count
                                                        << " messages (fault)");
        connection->Close();
        return;
    }
    // The observer and the counter above do get a null message, so both must cope with one;
    // everything below dereferences it.
    if (message == nullptr)
    {
        NOLVA_LOG_DEBUG(DevServerLogger(), "connection " << connection->GetId() << " sent nil, ignored");
        return;
    }
    const std::optional<std::int32_t> requestId = RequestIdOf(*message);
    // Faults apply to requests only. Handling below never changes the plan, so the entry stays valid.
    const Fault* fault = requestId ? m_faults.Find(message->GetMetaClass()) : nullptr;
    // A request taken over here never reaches its service: no state changes, no login is checked
    // and no notifications are sent.
    if (fault != nullptr && ApplyFault(connection, *message, *requestId, *fault))
    {
        return;
    }
    // Changes the request itself, so it has to come before Handle for the service to meet the null
    // value.
    if (fault != nullptr && fault->kind == Fault::Kind::kNullValue && PutNullValue(*message, fault->key))
    {
        NOLVA_LOG_INFO(DevServerLogger(), "connection " << connection->GetId() << " request "
                                                        << ClassName(*message) << " id " << *requestId
                                                        << ": a null value under key " << fault->key
                                                        << " (fault)");
    }
    // The service does its work now, even when a fault holds or delays the answer; only the
    // sending waits.
    std::shared_ptr<net::object::Object> answer = Handle(*connection, message, requestId);
    // A failure is left as it is; only a successful answer is swapped for one without its model.
    const bool withoutModel =
        fault != nullptr && fault->kind == Fault::Kind::kAnswerWithoutModel && answer != nullptr &&
        dynamic_cast<const client::core::message::FailureMessage*>(answer.get()) == nullptr;
    if (withoutModel)
    {
        if (std::shared_ptr<net::object::Object> bare = MakeAnswerWithoutModel(*message, *requestId))
        {
            answer = std::move(bare);
        }
    }
    // Without a request id no fault was looked up and no outcome is logged; whatever the handler
    // returned goes straight out.
    if (!requestId)
    {
        if (answer != nullptr)
        {
            connection->Send(answer);
        }
        return;
    }
    // HoldAnswer comes last in the condition because it stores the answer. When it refuses, the
    // request falls through to the ordinary answer below, as does a request whose handler returned
    // null.
    if (fault != nullptr && fault->kind == Fault::Kind::kHold && answer != nullptr &&
        HoldAnswer(connection, *message, *requestId, answer))
    {
        // The request has already taken effect, so its notifications go out now and do not wait
        // for the held answer.
        m_rooms.SendNotifications();
        m_replicas.SendNotifications();
        return;
    }
    if (fault != nullptr && fault->kind == Fault::Kind::kLate && answer != nullptr)
    {
        // A negative delay becomes 0 and a longer one is cut to a day, which is 8.64e13 ns and
        // fits easily in 64 bits. Even with 0 the answer waits for the next SendDueAnswers.
        const std::int64_t delayMs = std::clamp<std::int64_t>(fault->delayMs, 0, kMaxDelayMs);
        m_delayed.push_back(DelayedAnswer{Now() + delayMs * kNanosecondsPerMillisecond,
                                          m_nextDelayedSequence++, connection, answer});
        NOLVA_LOG_INFO(DevServerLogger(), "connection " << connection->GetId() << " request "
                                                        << ClassName(*message) << " id " << *requestId << ": "
                                                        << Outcome(answer.get()) << ", sent in " << delayMs
                                                        << " ms (fault)");
        m_rooms.SendNotifications();
        m_replicas.SendNotifications();
        return;
    }
    Answer(*connection, *message, *requestId, answer, withoutModel ? " without its model (fault)" : "");
    // After the answer: the sender hears of its request first.
    m_rooms.SendNotifications();
    // Only the replica service is told to repeat, with 2 in place of 1; room notifications go out
    // as usual.
    const bool repeat = fault != nullptr && fault->kind == Fault::Kind::kRepeatNotifications;
    m_replicas.SendNotifications(repeat ? 2 : 1);
}

std::shared_ptr<net::object::Object> DevServer::Handle(Connection& connection,
                                                       const std::shared_ptr<net::object::Object>& message,
                                                       const std::optional<std::int32_t>& requestId)
{
    const HandlerTable::Entry* entry = m_handlers.Find(*message);
    // A class without an entry counts as needing a login, so before login it gets the same denial
    // as a registered one.
    const bool needsLogin = entry == nullptr || entry->access == Access::kNeedsLogin;
    if (needsLogin && m_config.m_requireLogin && !connection.IsLoggedIn())
    {
        if (!requestId)
        {
            NOLVA_LOG_DEBUG(DevServerLogger(), "connection " << connection.GetId() << " not logged in, "
                                                             << ClassName(*message) << " ignored");
            return nullptr;
        }
        auto denied = std::make_shared<auth_message::PermissionDeniedMessage>();
        denied->m_requestId = *requestId;
        denied->m_errorCode = client::core::error::PermissionDenied;
        denied->m_messageType = message->GetMetaClass();
        return denied;
    }
    if (entry != nullptr)
    {
        // A null result is passed on unchanged; for a request it ends up logged as "no answer" and
        // nothing is sent.
        return entry->handler(connection, message);
    }
    NOLVA_LOG_DEBUG(DevServerLogger(),
                    "connection " << connection.GetId() << ": nothing handles " << ClassName(*message));
    // A request must not wait for ever: it hears that this server has no such request.
    return requestId ? m_handlers.MakeFailure(*message, *requestId, client::core::error::IncorrectMessageType)
                     : nullptr;
}

// Covers the faults that need no service result. False sends the request on to Handle, also for
// the kinds that OnConnectionMessage applies itself before or after that call.
bool DevServer::ApplyFault(const std::shared_ptr<Connection>& connection, const net::object::Object& request,
                           std::int32_t requestId, const Fault& fault)
{
    switch (fault.kind)
    {
    case Fault::Kind::kNeverAnswer:
        NOLVA_LOG_INFO(DevServerLogger(), "connection " << connection->GetId() << " request "
                                                        << ClassName(request) << " id " << requestId
                                                        << ": never answered (fault)");
        return true;
    case Fault::Kind::kErrorCode:
        Answer(*connection, request, requestId, m_handlers.MakeFailure(request, requestId, fault.errorCode),
               " (fault)");
        return true;
    case Fault::Kind::kWrongClass:
        Answer(*connection, request, requestId, MakeWrongClassAnswer(request, requestId), " (fault)");
        return true;
    case Fault::Kind::kLate:
    case Fault::Kind::kAnswerWithoutModel:
    case Fault::Kind::kNullValue:
    case Fault::Kind::kRepeatNotifications:
    case Fault::Kind::kHold:
    case Fault::Kind::kNone: return false;
    }
    return false;
}

// Logs before sending, so a request with a null answer still leaves its line. A failed send is
// only logged, not tried again.
void DevServer::Answer(Connection& connection, const net::object::Object& request, std::int32_t requestId,
                       const std::shared_ptr<net::object::Object>& answer, const char* note)
{
    NOLVA_LOG_INFO(DevServerLogger(), "connection " << connection.GetId() << " request " << ClassName(request)
                                                    << " id " << requestId << ": " << Outcome(answer.get())
                                                    << note);
    if (answer != nullptr && !connection.Send(answer))
    {
        NOLVA_LOG_WARN(DevServerLogger(), "connection " << connection.GetId() << ": answer to request id "
                                                        << requestId << " not sent");
    }
}

void DevServer::SendDueAnswers()
{
    if (m_delayed.empty())
    {
        return;
    }
    // Read once, so that one cutoff decides for the whole list.
    const std::int64_t now = Now();
    std::vector<DelayedAnswer> due = TakeDelayedAnswers([now](const DelayedAnswer& delayed)
                                                        { return !delayed.held && delayed.due <= now; });
    // The list is in order of arrival, not of due time. If the first request is due at 500 and the
    // second at 300, a pass at 600 sends the second first; equal times fall back to the sequence
    // number.
    std::sort(due.begin(), due.end(),
              [](const DelayedAnswer& a, const DelayedAnswer& b)
              { return a.due != b.due ? a.due < b.due : a.sequence < b.sequence; });
    for (const DelayedAnswer& delayed : due)
    {
        // The answer is already off the list, so one whose connection has closed is simply
        // dropped.
        SendDelayedAnswer(delayed);
    }
}

} // namespace nolva::devserver
