#include "client/core/error/StandardErrorFormatter.h"

#include "client/core/error/ErrorTable.h"

namespace nolva::client::core::error
{
namespace
{

constexpr ErrorTable<12> kTable{0,
                                {
                                    {"StandardErrorCode::UnknownError", "Unknown error"},
                                    {"StandardErrorCode::InternalError", "Internal error"},
                                    {"StandardErrorCode::PermissionDenied", "Permission denied"},
                                    {"StandardErrorCode::LockFailed", "Lock failed"},
                                    {"StandardErrorCode::LockTimeout", "Lock timed out"},
                                    {"StandardErrorCode::InstantiationFailed", "Instantiation failed"},
                                    {"StandardErrorCode::NoSuchProperty", "No such property"},
                                    {"StandardErrorCode::InvalidPropertySetting", "Invalid property setting"},
                                    {"StandardErrorCode::IncorrectMessageType", "Incorrect message type"},
                                    {"StandardErrorCode::RequestTimeout", "Request timeout"},
                                    {"StandardErrorCode::ModelNotFound", "Model not found"},
                                    {"StandardErrorCode::ConnectionError", "Connection error"},
                                }};

} // namespace

const char* StandardErrorFormatter::GetErrorCodeName(std::int32_t code) const { return kTable.GetName(code); }

std::string StandardErrorFormatter::GetErrorMessage(std::int32_t code) const
{
    return kTable.GetMessage(code);
}

} // namespace nolva::client::core::error
