// A key and a self-signed certificate made in memory with OpenSSL, for serving https on loopback without
// files from elsewhere: the development server's tests and the demo serve with it and name the same
// certificate as the client's CA file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace nolva::devserver
{

// PEM texts. The key is a secret: never logged.
struct PemKeyAndCertificate
{
    std::string key;
    std::string certificate;
};

inline constexpr const char* kLoopbackSubjectAltName = "IP:127.0.0.1";
// One day, in seconds.
inline constexpr std::int64_t kDefaultSelfSignedLifetimeSeconds = 24 * 60 * 60;

// A fresh P-256 key (unencrypted PKCS#8) and an X.509 v3 certificate for it, signed by itself with
// SHA-256: subject and issuer CN "nolva devserver", the given subject alternative name ("IP:127.0.0.1",
// "DNS:name"), CA:TRUE so that a client may name it as its CA file, valid from a minute before now for
// lifetimeSeconds. Nothing when OpenSSL refuses a step (an unparsable name, no random bytes).
std::optional<PemKeyAndCertificate>
MakeSelfSignedCertificate(const std::string& subjectAltName = kLoopbackSubjectAltName,
                          std::int64_t lifetimeSeconds = kDefaultSelfSignedLifetimeSeconds);

// Writes the text to path, replacing the file, readable by its owner only. False when it cannot.
bool WritePemFile(const std::string& path, const std::string& pem);

} // namespace nolva::devserver
