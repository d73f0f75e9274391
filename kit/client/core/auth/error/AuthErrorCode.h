// The error codes 1000 to 1016 of the login and of the credentials that the authentication server checks.
#pragma once

#include "client/core/error/ErrorTable.h"

#include <cstdint>

// Name, code, sentence: the enum below, the formatter's rows and the names "AuthErrorCode::name".
#define NOLVA_AUTH_ERROR_CODES(X)                                                                            \
    X(DuplicateConnectionForSameUid, 1000, "Duplicate connection for same uid")                              \
    X(CouldNotCalculateHash, 1001, "Could not calculate hash")                                               \
    X(InvalidCredentialsType, 1002, "Invalid credentials type")                                              \
    X(InvalidCredentialsValue, 1003, "Invalid credentials value")                                            \
    X(WrongCredentials, 1004, "Wrong credentials")                                                           \
    X(DuplicateUid, 1005, "Duplicate uid")                                                                   \
    X(UnsupportedLibraryVersion, 1006, "Unsupported library version")                                        \
    X(InvalidApplicationIdToken, 1007, "Invalid token for applicationId credentials")                        \
    X(ApplicationIdRequired, 1008, "ApplicationId required")                                                 \
    X(UserNotFound, 1009, "User not found")                                                                  \
    X(InvalidDigest, 1010, "Invalid digest")                                                                 \
    X(InvalidNonce, 1011, "Invalid nonce")                                                                   \
    X(NonceExpired, 1012, "Nonce is expired")                                                                \
    X(NonceGenerationFailed, 1013, "Failed to generate nonce")                                               \
    X(RegisterFailed, 1014, "Register failed")                                                               \
    X(TokenAuthorizationRequired, 1015, "Token authorization required")                                      \
    X(AuthorizationNotEnabled, 1016, "Authorization not enabled")

namespace nolva::client::core::auth::error
{

// Unscoped with std::int32_t beneath, so an enumerator converts implicitly to the plain integer
// code that the formatter's methods take. The enumerators sit directly in the namespace, so their
// names must not clash with others declared there.
enum AuthErrorCode : std::int32_t
{
    // The list is expanded here and again in AuthErrorFormatter.cpp, so a new X line adds the
    // enumerator together with its name and sentence. For InvalidNonce the formatter's row holds
    // 1011, "AuthErrorCode::InvalidNonce" and "Invalid nonce". New lines have to keep the codes
    // strictly ascending, or the static_assert over that table stops the build. Renaming an entry
    // also changes the text that GetErrorCodeName returns, because the row turns the name into a
    // string.
    NOLVA_AUTH_ERROR_CODES(NOLVA_ERROR_ENUMERATOR)
};

} // namespace nolva::client::core::auth::error
