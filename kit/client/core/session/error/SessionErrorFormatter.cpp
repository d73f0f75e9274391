#include "client/core/session/error/SessionErrorFormatter.h"

#include "client/core/error/ErrorTable.h"

namespace nolva::client::core::session::error
{
namespace
{

using core::error::ErrorTable;

constexpr ErrorTable<2> kTable{2000,
                               {
                                   {"SessionErrorCode::InvalidSessionToken", "Invalid session token"},
                                   {"SessionErrorCode::SessionNotFound", "Session not found"},
                               }};

} // namespace

const char* SessionErrorFormatter::GetErrorCodeName(std::int32_t code) const { return kTable.GetName(code); }

std::string SessionErrorFormatter::GetErrorMessage(std::int32_t code) const
{
    return kTable.GetMessage(code);
}

} // namespace nolva::client::core::session::error
