// The steps that the connections' searches share: the answer's models of one class, and the failure step (a
// WARN line naming the error, then the caller's callback with the code, the client category and the
// connection).
#pragma once

#include "client/core/error/ErrorFormatterList.h"
#include "client/core/message/FailureMessage.h"
#include "client/core/message/SearchResponse.h"
#include "client/core/request/RequestResult.h"
#include "client/ingame/network/FailureEventArgs.h"
#include "client/ingame/network/NetworkLog.h"
#include "net/object/MetaClassT.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace nolva::client::ingame::network
{

// The answer's models that are instances of T, in order; others and null entries are left out.
template <class T>
std::vector<std::shared_ptr<T>> CollectModels(const core::message::SearchResponse& response)
{
    const net::object::MetaClass* modelClass = net::object::MetaClassT<T>::GetInstance();
    std::vector<std::shared_ptr<T>> models;
    models.reserve(response.m_modelCollection.m_value.size());
    for (const auto& model : response.m_modelCollection.m_value)
    {
        if (model != nullptr && model->IsInstanceOf(modelClass))
        {
            models.push_back(std::static_pointer_cast<T>(model));
        }
    }
    return models;
}

// The failure message's code; 0 for a failure without one.
inline std::int32_t ErrorCodeOf(const core::request::FailureResult& result)
{
    return result.message != nullptr ? result.message->GetErrorCode() : 0;
}

// Logs failedText and the code's name on "nolva.client.ingame.network" (WARN), then calls onFailure, when
// set, with the code, category client and the connection, held weakly (empty once it is gone).
template <class Connection>
core::request::FailureCallback
MakeSearchFailure(const char* failedText, std::weak_ptr<Connection> connection,
                  std::function<void(ContextualFailureEventArgs<Connection>)> onFailure)
{
    return [failedText, connection = std::move(connection),
            onFailure = std::move(onFailure)](core::request::FailureResult result)
    {
        const std::int32_t code = ErrorCodeOf(result);
        NOLVA_LOG_WARN(NetworkLogger(), failedText << core::error::GetErrorCodeName(code));
        if (onFailure)
        {
            ContextualFailureEventArgs<Connection> args(nullptr, code, core::error::ErrorCategory::Client);
            args.m_context = connection;
            onFailure(std::move(args));
        }
    };
}

} // namespace nolva::client::ingame::network
