// The plain failure answer of a request: its failure class with the request id and the error code, and
// nothing else. The services and the fault plan answer this way alike.
#pragma once

#include <cstdint>
#include <memory>

namespace nolva::devserver
{

template <class Failure>
std::shared_ptr<Failure> FailureTo(std::int32_t requestId, std::int32_t errorCode)
{
    auto failure = std::make_shared<Failure>();
    failure->m_requestId = requestId;
    failure->m_errorCode = errorCode;
    return failure;
}

} // namespace nolva::devserver
