// The development server's answer to the clock-sync request: its clock, moved by a settable skew, in
// milliseconds since 1970-01-01 UTC.
#pragma once

#include "client/core/time/message/SyncTimeMessage.h"
#include "devserver/HandlerTable.h"
#include "net/object/Object.h"
#include "net/util/Clock.h"

#include <cstdint>
#include <memory>

namespace nolva::devserver
{

class TimeService
{
public:
    TimeService(net::util::Clock clock, std::int64_t skewMs) : m_clock(std::move(clock)), m_skewMs(skewMs) {}

    void SetSkew(std::int64_t skewMs) { m_skewMs = skewMs; }
    std::int64_t GetSkew() const { return m_skewMs; }
    // The server's clock plus the skew, in milliseconds.
    std::int64_t NowMilliseconds() const;

    // The clock sync, open to every connection. False when the table refused it.
    [[nodiscard]] bool RegisterHandlers(HandlerTable& table);

    // A SyncTimeResponse with the request id copied.
    std::shared_ptr<net::object::Object>
    SyncTime(const client::core::time::message::SyncTimeMessage& request) const;

private:
    net::util::Clock m_clock;
    std::int64_t m_skewMs;
};

} // namespace nolva::devserver
