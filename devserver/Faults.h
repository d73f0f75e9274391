// Fault modes of the development server, for tests of the client's failure paths: per request class, an
// answer that never comes, comes late, carries an error code or is of the wrong class; per server, closing
// each connection when a given number of messages has arrived on it.
#pragma once

#include "net/object/MetaClass.h"
#include "net/object/Object.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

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
        // Not handled; answered by a failure with errorCode (the request's own failure class where it has
        // one, else DefaultFailureMessage), request id copied.
        kErrorCode,
        // Not handled; answered by a response of an unrelated class carrying the request id.
        kWrongClass,
    };

    static Fault NeverAnswer() { return {Kind::kNeverAnswer, 0, 0}; }
    static Fault Late(std::int64_t delayMs) { return {Kind::kLate, delayMs, 0}; }
    static Fault ErrorCode(std::int32_t errorCode) { return {Kind::kErrorCode, 0, errorCode}; }
    static Fault WrongClass() { return {Kind::kWrongClass, 0, 0}; }

    Kind kind = Kind::kNone;
    std::int64_t delayMs = 0;
    std::int32_t errorCode = 0;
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

private:
    std::map<const net::object::MetaClass*, Fault> m_faults;
    std::int64_t m_closeAfter = 0;
};

// The request id of a request message, or nothing for any other object.
std::optional<std::int32_t> RequestIdOf(const net::object::Object& message);

// The failure answering this request: its own failure class (parameter classes copied) where the protocol
// has one, else DefaultFailureMessage.
std::shared_ptr<net::object::Object> MakeFailure(const net::object::Object& request, std::int32_t requestId,
                                                 std::int32_t errorCode);

// A response of a class that answers another request, carrying this request's id.
std::shared_ptr<net::object::Object> MakeWrongClassAnswer(const net::object::Object& request,
                                                          std::int32_t requestId);

} // namespace nolva::devserver
