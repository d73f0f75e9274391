// Keeps a room connection's clock in step with the server's: once per period it asks the server for its
// clock, measures the round trip, and keeps the offset of the server's clock from the local one.
#pragma once

#include "client/core/RequestClient.h"
#include "client/core/time/message/SyncTimeMessage.h"
#include "client/core/time/message/SyncTimeResponse.h"
#include "net/util/Clock.h"

#include <cstdint>
#include <memory>

namespace nolva::client::core::time
{

// Times are system-clock readings in 100-nanosecond ticks since 1970-01-01 UTC. Round trip and offset are
// kept in 64 bits and saturate where an int32 is returned. Single-threaded: runs on the pump's thread.
// Always owned by a shared pointer (RequestClient).
class SyncTimeClient : public RequestClient
{
public:
    static constexpr std::int32_t kDefaultPeriodMilliseconds = 10000;

    // Reads the real system clock.
    SyncTimeClient();
    // Reads the clock's system ticks (tests drive time without sleeping).
    explicit SyncTimeClient(net::util::Clock clock);
    ~SyncTimeClient() override;

    // Sends a request once a full period has passed since the last send; a request still unanswered is
    // replaced and withdrawn from the dispatcher. Does nothing before Initialize.
    void Update();

    // Sends one request; this client's handlers run before the callbacks (either may be empty).
    void SyncTime(std::shared_ptr<message::SyncTimeMessage> message,
                  TypedCallback<message::SyncTimeResponse> successCallback,
                  request::FailureCallback failureCallback, request::RequestTimeout timeout);

    virtual void OnResponse(request::RequestResult<std::shared_ptr<message::SyncTimeResponse>> result);
    virtual void OnFailure(request::FailureResult result);
    // Back to unsynchronised; the period stays.
    virtual void Reset();

    // The local clock moved by the offset, in ticks.
    std::int64_t GetServerTime() const;
    std::int32_t GetRoundTripTime() const;
    std::int32_t GetOffset() const;
    std::int32_t GetPeriod() const { return m_period; }
    void SetPeriod(std::int32_t periodMilliseconds) { m_period = periodMilliseconds; }
    const std::shared_ptr<message::SyncTimeMessage>& GetPendingRequest() const { return m_pendingRequest; }

private:
    std::int64_t Now() const { return m_clock.SystemTicks(); }
    void CancelPending();

    net::util::Clock m_clock;
    std::int32_t m_period = kDefaultPeriodMilliseconds;
    std::int64_t m_lastSendTime = 0;
    std::shared_ptr<message::SyncTimeMessage> m_pendingRequest;
    std::int64_t m_roundTrip = 0;
    std::int64_t m_offset = 0;
};

} // namespace nolva::client::core::time
