// Fault modes of the development server, for tests of the client's failure paths: per request class, an
// answer that never comes, comes late or when the test releases it, carries an error code or is of the
// wrong class, or a bad frame that
// the request makes (a create answer without its model, a map holding a null, a replica notification sent
// twice); per server, closing each connection when a given number of messages has arrived on it, and one
// fault of the HTTP session endpoint's answers.
#pragma once

#include "net/object/MetaClass.h"
#include "net/object/Object.h"

#include <cstdint>
#include <map>
#include <memory>

namespace nolva::devserver
{

struct Fault
{
    enum class Kind
    {
        kNone,
        // The request is dropped unhandled.
        kNeverAnswer,
        // Handled at once; the answer leaves delayMs later on the server's clock, sent by a later Process.
        kLate,
        // Not handled; answered by a failure with errorCode in the failure class the handler table records
        // for the request's class (DefaultFailureMessage where it has none), request id copied.
        kErrorCode,
        // Not handled; answered by a response of an unrelated class carrying the request id.
        kWrongClass,
        // Handled; a success of a create (replica or record) is answered by the request's own response
        // class with a nil model, request id and parameter classes kept. Other requests keep their answer.
        kAnswerWithoutModel,
        // Handled with a null value under `key` put into the request's property map (a replica create or
        // set; other requests are handled as they came), so that the server keeps and tells a map holding
        // a null.
        kNullValue,
        // Handled; each replica notification the request makes goes to each of its receivers twice, back
        // to back.
        kRepeatNotifications,
        // Handled at once (its notifications go); the answer waits until DevServer::ReleaseHeldAnswers
        // sends it, with the others held, back to back in one call: two connects can complete together.
        kHold,
    };

    static Fault NeverAnswer() { return {Kind::kNeverAnswer, 0, 0, 0}; }
    static Fault Late(std::int64_t delayMs) { return {Kind::kLate, delayMs, 0, 0}; }
    static Fault ErrorCode(std::int32_t errorCode) { return {Kind::kErrorCode, 0, errorCode, 0}; }
    static Fault WrongClass() { return {Kind::kWrongClass, 0, 0, 0}; }
    static Fault AnswerWithoutModel() { return {Kind::kAnswerWithoutModel, 0, 0, 0}; }
    static Fault NullValue(std::int32_t key) { return {Kind::kNullValue, 0, 0, key}; }
    static Fault RepeatNotifications() { return {Kind::kRepeatNotifications, 0, 0, 0}; }
    static Fault Hold() { return {Kind::kHold, 0, 0, 0}; }

    Kind kind = Kind::kNone;
    std::int64_t delayMs = 0;
    std::int32_t errorCode = 0;
    // The property id of kNullValue.
    std::int32_t key = 0;
};

// A fault of the HTTP session endpoint, applied to each answer that would hand out a session (a 200);
// refusals are left as they are.
struct HttpFault
{
    enum class Kind
    {
        kNone,
        // The session body as ever, under another status.
        kStatus,
        // An unquoted member ("expires_in":300) before the session members: valid JSON that a reader pairing
        // quoted strings misreads.
        kUnquotedMemberFirst,
        // A member whose text holds an escaped quote before the session members: valid JSON that a reader
        // taking every quote as a delimiter misreads.
        kEscapedQuote,
        // No answer: the request is held (on its connection, which counts against the connection bound)
        // until the endpoint stops.
        kNeverAnswer,
        // The answer leaves delayMs later on the server's clock, sent by a later Process.
        kLate,
    };

    static HttpFault Status(std::int32_t status) { return {Kind::kStatus, status, 0}; }
    static HttpFault UnquotedMemberFirst() { return {Kind::kUnquotedMemberFirst, 0, 0}; }
    static HttpFault EscapedQuote() { return {Kind::kEscapedQuote, 0, 0}; }
    static HttpFault NeverAnswer() { return {Kind::kNeverAnswer, 0, 0}; }
    static HttpFault Late(std::int64_t delayMs) { return {Kind::kLate, 0, delayMs}; }

    Kind kind = Kind::kNone;
    // For kStatus: 100 to 999 (the HTTP library sends no other).
    std::int32_t status = 0;
    std::int64_t delayMs = 0;
};

class FaultPlan
{
public:
    // For requests of exactly this class (not of derived classes).
    void Set(const net::object::MetaClass* requestClass, Fault fault);
    void Clear(const net::object::MetaClass* requestClass) { m_faults.erase(requestClass); }
    void ClearAll();
    // Null when the class has no fault.
    const Fault* Find(const net::object::MetaClass* requestClass) const;

    // Each connection is closed when its count-th message arrives, which is left unhandled; 0: never.
    void SetCloseAfter(std::int64_t count) { m_closeAfter = count; }
    std::int64_t GetCloseAfter() const { return m_closeAfter; }

    void SetHttpFault(HttpFault fault) { m_httpFault = fault; }
    const HttpFault& GetHttpFault() const { return m_httpFault; }

private:
    std::map<const net::object::MetaClass*, Fault> m_faults;
    std::int64_t m_closeAfter = 0;
    HttpFault m_httpFault;
};

// A response of a class that answers another request, carrying this request's id.
std::shared_ptr<net::object::Object> MakeWrongClassAnswer(const net::object::Object& request,
                                                          std::int32_t requestId);

// The success answer of a create request (replica or record) with a nil model: its own response class,
// the request's parameter classes and id. Null for any other request.
std::shared_ptr<net::object::Object> MakeAnswerWithoutModel(const net::object::Object& request,
                                                            std::int32_t requestId);

// Puts a null value under key into the property map of a replica create or set request (over an entry the
// map held); false, changing nothing, for any other message.
bool PutNullValue(net::object::Object& request, std::int32_t key);

} // namespace nolva::devserver
