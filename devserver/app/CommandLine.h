// The nolva-devserver command line: flags into a DevServerConfig, the help text, the self-signed pair of
// --tls-self-signed, and the application ids and access tokens, which are secrets and so come only from a
// file or the environment, never from a flag value.
#pragma once

#include "devserver/DevServerConfig.h"
#include "net/logging/LogLevel.h"

#include <string>
#include <string_view>
#include <vector>

namespace nolva::devserver
{

// Defaults for people: the master on 9123, the rooms on 9124 (TCP and reliable UDP) and 9125 (multi-port).
inline constexpr std::int32_t kDefaultMasterPort = 9123;
inline constexpr std::int32_t kDefaultRoomPort = 9124;
inline constexpr const char* kApplicationIdsVariable = "NOLVA_APP_IDS";
inline constexpr const char* kNodeAdminIdVariable = "NOLVA_NODE_ADMIN_ID";
inline constexpr const char* kAccessTokensVariable = "NOLVA_ACCESS_TOKENS";
// --clock-skew-ms takes up to a year either way (milliseconds).
inline constexpr std::int64_t kMaxClockSkewMs = 365LL * 24 * 60 * 60 * 1000;

struct CommandLine
{
    enum class Action
    {
        kRun,
        kHelp,
        kError,
    };

    Action action = Action::kRun;
    // Set for kError.
    std::string error;
    DevServerConfig config;
    net::logging::LogLevel logLevel = net::logging::kInfo;
    // --tls-self-signed FILE: where MakeSelfSignedTls writes the certificate it makes; empty: none.
    std::string selfSignedCertificateFile;
};

// args without the program name. applicationIdsVariable: the value of NOLVA_APP_IDS, or null when unset;
// nodeAdminIdVariable: the value of NOLVA_NODE_ADMIN_ID (the node-administrator application id, a secret
// read like the application ids), or null when unset; accessTokensVariable: the value of NOLVA_ACCESS_TOKENS
// (the HTTP endpoint's access tokens, secrets, comma-separated), or null when unset.
CommandLine ParseCommandLine(const std::vector<std::string>& args, const char* applicationIdsVariable,
                             const char* nodeAdminIdVariable = nullptr,
                             const char* accessTokensVariable = nullptr);

std::string HelpText();

// For --tls-self-signed FILE, at start: makes a fresh key and self-signed certificate for --host (its IP
// address, or its name), serves the HTTP session endpoint with them over https (on --http-auth-port, else
// on a port the system chooses) and writes the certificate, for clients to name as their CA file, to
// FILE (readable by its owner only). True, changing nothing, without the flag; false with error set (the
// path, nothing of the key) when OpenSSL or the write fails.
bool MakeSelfSignedTls(CommandLine& commandLine, std::string& error);

// Whether a client can ever present this access token: the kit writes the token into its JSON body as it
// is, so one holding a backslash or a double quote would reach the endpoint as another text.
bool IsPresentableAccessToken(std::string_view token);

// Comma-separated; blanks around each id are dropped, empty entries skipped.
std::vector<std::string> SplitApplicationIds(std::string_view text);
// One id per line; blanks around each id are dropped, empty lines and lines starting with '#' skipped.
// False (and error set, naming the path but nothing of its contents) when the file cannot be read.
bool ReadApplicationIdFile(const std::string& path, std::vector<std::string>& ids, std::string& error);
// The same for a file of access tokens, one per line.
bool ReadAccessTokenFile(const std::string& path, std::vector<std::string>& tokens, std::string& error);

} // namespace nolva::devserver
