#include "client/core/auth/error/AuthErrorFormatter.h"

#include "client/core/error/ErrorTable.h"

namespace nolva::client::core::auth::error
{
namespace
{

using core::error::ErrorTable;

constexpr ErrorTable<17> kTable{
    1000,
    {
        {"AuthErrorCode::DuplicateConnectionForSameUid", "Duplicate connection for same uid"},
        {"AuthErrorCode::CouldNotCalculateHash", "Could not calculate hash"},
        {"AuthErrorCode::InvalidCredentialsType", "Invalid credentials type"},
        {"AuthErrorCode::InvalidCredentialsValue", "Invalid credentials value"},
        {"AuthErrorCode::WrongCredentials", "Wrong credentials"},
        {"AuthErrorCode::DuplicateUid", "Duplicate uid"},
        {"AuthErrorCode::UnsupportedLibraryVersion", "Unsupported library version"},
        {"AuthErrorCode::InvalidApplicationIdToken", "Invalid token for applicationId credentials"},
        {"AuthErrorCode::ApplicationIdRequired", "ApplicationId required"},
        {"AuthErrorCode::UserNotFound", "User not found"},
        {"AuthErrorCode::InvalidDigest", "Invalid digest"},
        {"AuthErrorCode::InvalidNonce", "Invalid nonce"},
        {"AuthErrorCode::NonceExpired", "Nonce is expired"},
        {"AuthErrorCode::NonceGenerationFailed", "Failed to generate nonce"},
        {"AuthErrorCode::RegisterFailed", "Register failed"},
        {"AuthErrorCode::TokenAuthorizationRequired", "Token authorization required"},
        {"AuthErrorCode::AuthorizationNotEnabled", "Authorization not enabled"},
    }};

} // namespace

const char* AuthErrorFormatter::GetErrorCodeName(std::int32_t code) const { return kTable.GetName(code); }

std::string AuthErrorFormatter::GetErrorMessage(std::int32_t code) const { return kTable.GetMessage(code); }

} // namespace nolva::client::core::auth::error
