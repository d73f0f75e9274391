/*
 * Measures the server's clock offset from periodic request and answer pairs. Update keeps the
 * request it sends as the pending one and notes its send time; OnResponse accepts an answer only
 * if its id matches that request, then derives round trip and offset. GetServerTime applies the
 * latest offset to the local clock.
 */
#include "client/core/time/SyncTimeClient.h"

#include "net/util/Saturating.h"

#include <set>

namespace nolva::client::core::time
{

namespace
{

using net::util::kTicksPerMillisecond;
using net::util::Saturate32;
using net::util::SaturatingAdd;
using net::util::SaturatingMultiply;
using net::util::SaturatingSubtract;

} // namespace

SyncTimeClient::SyncTimeClient() : SyncTimeClient(net::util::Clock{}) {}

// Now() reads m_clock, so m_clock must stay declared before m_lastSendTime. The first request
// falls due one full period after construction.
SyncTimeClient::SyncTimeClient(net::util::Clock clock) : m_clock(std::move(clock)), m_lastSendTime(Now()) {}

SyncTimeClient::~SyncTimeClient() = default;

void SyncTimeClient::Update()
{
    if (m_messageChannel == nullptr)
    {
        return;
    }
    const std::int64_t now = Now();
    // The period is in milliseconds, the clock in ticks: 10000 ms become 100,000,000 ticks.
    const std::int64_t due =
        SaturatingAdd(m_lastSendTime, SaturatingMultiply(m_period, kTicksPerMillisecond));
    if (now < due)
    {
        return;
    }
    // Without this, every unanswered request would stay at the dispatcher for the connection's lifetime.
    CancelPending();
    // Kept and sent as one object, so the id the dispatcher writes into it can be read here later.
    m_pendingRequest = std::make_shared<message::SyncTimeMessage>();
    SyncTime(m_pendingRequest, nullptr, nullptr, nullptr);
    // Uses the reading from before the send, so the round trip includes the time spent sending.
    m_lastSendTime = now;
}

void SyncTimeClient::CancelPending()
{
    if (m_pendingRequest == nullptr)
    {
        return;
    }
    // Read before the pointer is dropped, since the cancel needs the id.
    const std::int32_t requestId = m_pendingRequest->GetRequestId();
    m_pendingRequest.reset();
    CancelRequest(requestId);
}

void SyncTimeClient::SyncTime(std::shared_ptr<message::SyncTimeMessage> message,
                              TypedCallback<message::SyncTimeResponse> successCallback,
                              request::FailureCallback failureCallback, request::RequestTimeout timeout)
{
    // The handlers run only while this client exists (RequestClient checks), so a raw binding is safe.
    TypedCallback<message::SyncTimeResponse> responseHandler =
        [this](request::RequestResult<std::shared_ptr<message::SyncTimeResponse>> result)
    { OnResponse(std::move(result)); };
    request::FailureCallback failureHandler = [this](request::FailureResult result)
    { OnFailure(std::move(result)); };
    SendRequest<message::SyncTimeResponse>(true, std::move(message), std::move(responseHandler),
                                           std::move(successCallback), std::move(failureHandler),
                                           std::move(failureCallback), std::move(timeout));
}

void SyncTimeClient::OnResponse(request::RequestResult<std::shared_ptr<message::SyncTimeResponse>> result)
{
    // m_lastSendTime belongs to the pending request alone; measuring the answer to a direct
    // SyncTime call or a withdrawn request against it would give a false round trip.
    if (m_pendingRequest == nullptr || result.message == nullptr ||
        result.message->GetRequestId() != m_pendingRequest->GetRequestId() ||
        !result.message->IsInstanceOf(net::object::MetaClassT<message::SyncTimeResponse>::GetInstance()))
    {
        return;
    }
    const std::int64_t now = Now();
    const std::int64_t nowMs = now / kTicksPerMillisecond;
    m_roundTrip = SaturatingSubtract(now, m_lastSendTime) / kTicksPerMillisecond;
    // Takes half the round trip as the answer's way back. Sent at 1000 ms, received at 1080 with
    // server time 5000: 5000 + 40 - 1080 = 3960.
    m_offset = SaturatingSubtract(SaturatingAdd(result.message->m_time, m_roundTrip / 2), nowMs);
}

// Keeps the last offset and round trip; the next request still waits for its period.
void SyncTimeClient::OnFailure(request::FailureResult result)
{
    if (m_pendingRequest != nullptr && result.message != nullptr &&
        result.message->GetRequestId() == m_pendingRequest->GetRequestId())
    {
        m_pendingRequest.reset();
    }
}

void SyncTimeClient::Reset()
{
    CancelPending();
    // Makes the next request wait a full period.
    m_lastSendTime = Now();
    m_roundTrip = 0;
    m_offset = 0;
}

std::int64_t SyncTimeClient::GetServerTime() const
{
    // With the offset still 0 this is the local time.
    return SaturatingAdd(Now(), SaturatingMultiply(m_offset, kTicksPerMillisecond));
}

std::int32_t SyncTimeClient::GetRoundTripTime() const { return Saturate32(m_roundTrip); }

std::int32_t SyncTimeClient::GetOffset() const { return Saturate32(m_offset); }

} // namespace nolva::client::core::time
