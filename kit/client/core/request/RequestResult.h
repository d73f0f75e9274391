// The single argument of every request callback: the channel, the request as sent and its answer, and the
// callback pair that the request dispatcher calls with it.
#pragma once

#include "client/core/message/FailureMessage.h"
#include "client/core/message/RequestMessage.h"
#include "client/core/message/ResponseMessage.h"
#include "net/message/MessageChannel.h"

#include <functional>
#include <memory>
#include <utility>

namespace nolva::client::core::request
{

// P is a shared pointer to the answer class: ResponseMessage or FailureMessage at the dispatcher's level,
// the concrete answer class at a typed client's level.
template <class P>
struct RequestResult
{
    RequestResult(std::shared_ptr<net::message::MessageChannel> channel,
                  std::shared_ptr<message::RequestMessage> request, P message)
        : channel(std::move(channel)), request(std::move(request)), message(std::move(message))
    {
    }

    // The channel the answer arrived on; null when a failure is reported after the channel has gone.
    std::shared_ptr<net::message::MessageChannel> channel;
    // Shares ownership of the whole request object.
    std::shared_ptr<message::RequestMessage> request;
    P message;
};

using ResponseResult = RequestResult<std::shared_ptr<message::ResponseMessage>>;
using FailureResult = RequestResult<std::shared_ptr<message::FailureMessage>>;

// Either may be empty.
using ResponseCallback = std::function<void(ResponseResult)>;
using FailureCallback = std::function<void(FailureResult)>;

} // namespace nolva::client::core::request
