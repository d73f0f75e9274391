/*
 * Turns the argument list and the values of three environment variables into a server
 * configuration, or into the first error found. ParseCommandLine works in two passes: a loop over
 * the flags stores plain settings and collects file paths, then the code after it checks
 * combinations of flags and reads the files, so the order of flags rarely matters.
 * MakeSelfSignedTls is a separate, later step, because it writes a file and needs the final host.
 * Messages about application ids and access tokens name their source and never the value.
 */
#include "devserver/app/CommandLine.h"

#include "devserver/DevServerLog.h"
#include "devserver/http/SelfSignedCertificate.h"
#include "devserver/room/RpcPermissionTable.h"

#include <algorithm>
#include <arpa/inet.h>
#include <charconv>
#include <fstream>
#include <limits>
#include <map>
#include <optional>

namespace nolva::devserver
{

namespace
{

// The result is a view into the caller's text, empty when all of it is blank. Dropping '\r' lets
// files with CRLF line ends work, as std::getline removes only the '\n'.
std::string_view Trim(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
    {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back()))
    {
        text.remove_suffix(1);
    }
    return text;
}

// The whole text must be one decimal number within low and high, both included. "80x", "+5", " 5"
// and an empty text all fail, since from_chars skips no blanks and takes no plus sign. A number
// too large for 64 bits comes back as an error and is not wrapped.
std::optional<std::int64_t> ParseNumber(std::string_view text, std::int64_t low, std::int64_t high)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
    {
        return std::nullopt;
    }
    return value;
}

// Names match exactly and in lower case, so "Warn" is refused.
std::optional<net::logging::LogLevel> ParseLevel(std::string_view text)
{
    static constexpr std::pair<std::string_view, net::logging::LogLevel> kLevels[] = {
        {"trace", net::logging::kTrace}, {"debug", net::logging::kDebug}, {"info", net::logging::kInfo},
        {"warn", net::logging::kWarn},   {"error", net::logging::kError},
    };
    for (const auto& [name, level] : kLevels)
    {
        if (name == text)
        {
            return level;
        }
    }
    return std::nullopt;
}

CommandLine Error(std::string message)
{
    CommandLine result;
    result.action = CommandLine::Action::kError;
    result.error = std::move(message);
    return result;
}

// Splits at commas, trims each piece and drops empty ones: " a, ,b" gives "a" and "b", and an
// empty text gives an empty list. Duplicates are kept.
std::vector<std::string> SplitList(std::string_view text)
{
    std::vector<std::string> ids;
    while (true)
    {
        const std::size_t comma = text.find(',');
        const std::string_view id = Trim(text.substr(0, comma));
        if (!id.empty())
        {
            ids.emplace_back(id);
        }
        // Tested after the piece is stored, because the last piece has no comma behind it and
        // would otherwise be lost.
        if (comma == std::string_view::npos)
        {
            return ids;
        }
        text.remove_prefix(comma + 1);
    }
}

// A whole file of at most maxBytes; false when it cannot be read or is longer.
bool ReadWholeFile(const std::string& path, std::size_t maxBytes, std::string& text)
{
    std::ifstream file(path, std::ios::binary);
    // One byte past the bound tells a file too long without reading the rest: it may never end.
    text.resize(maxBytes + 1);
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    // Cut back to the bytes that arrived; a file that did not open leaves an empty text.
    text.resize(static_cast<std::size_t>(std::max<std::streamsize>(file.gcount(), 0)));
    // The test is bad() and not fail(), because a file shorter than the bound ends the read early
    // and sets the fail bit in the normal case.
    if (!file.is_open() || file.bad() || text.size() > maxBytes)
    {
        text.clear();
        return false;
    }
    return true;
}

// A PEM key or certificate, at most kMaxPemFileBytes; error names the path only.
constexpr std::size_t kMaxPemFileBytes = 1024 * 1024;
bool ReadPemFile(const std::string& path, std::string& text, std::string& error)
{
    // ReadWholeFile accepts an empty file, so emptiness is checked here.
    if (!ReadWholeFile(path, kMaxPemFileBytes, text) || text.empty())
    {
        text.clear();
        error = "cannot read the PEM file " + path + " (or it is empty or over 1 MiB)";
        return false;
    }
    return true;
}

// The room service's permission table; a bad line is logged as an ERROR when the file is loaded.
bool ReadRpcPermissionFile(const std::string& path, std::map<std::int32_t, std::int32_t>& kinds,
                           std::string& error)
{
    std::string text;
    if (!ReadWholeFile(path, kMaxRpcPermissionFileBytes, text))
    {
        error = "cannot read the RPC permissions file " + path + " (or it is over 1 MiB)";
        return false;
    }
    if (!ParseRpcPermissionTable(text, kinds, error))
    {
        // The parser leaves in error what is bad in the file; it is read on the right-hand side
        // before the assignment replaces it.
        error = "the RPC permissions file " + path + " has a bad " + error;
        NOLVA_LOG_ERROR(DevServerLogger(), error);
        return false;
    }
    return true;
}

// Appends one entry for each line that is neither blank nor starts with '#', so several files can
// fill one list. A '#' further along belongs to the entry: "abc # x" is kept whole. When reading
// fails midway, the entries read so far stay in ids. The what argument only words the message.
bool ReadLineFile(const std::string& path, const char* what, std::vector<std::string>& ids,
                  std::string& error)
{
    std::ifstream file(path);
    if (!file)
    {
        error = std::string("cannot read the ") + what + " file " + path;
        return false;
    }
    std::string line;
    while (std::getline(file, line))
    {
        const std::string_view id = Trim(line);
        if (!id.empty() && id.front() != '#')
        {
            ids.emplace_back(id);
        }
    }
    // The loop ends the same way at the end of the file and on a read error; only bad() tells them
    // apart, and without it a half-read list would pass as complete.
    if (file.bad())
    {
        error = std::string("cannot read the ") + what + " file " + path;
        return false;
    }
    return true;
}

// Refuses the tokens from index `from` on when one can never be presented; the ERROR line and error name
// where it came from and its place there, never the token.
bool PresentableTokens(const std::vector<std::string>& tokens, std::size_t from, const std::string& source,
                       std::string& error)
{
    for (std::size_t i = from; i < tokens.size(); ++i)
    {
        if (!IsPresentableAccessToken(tokens[i]))
        {
            // The place counts from 1 within this source: with two tokens already held, from is 2
            // and a bad token at index 3 is reported as number 2. Blank and comment lines are not
            // counted, so it is not a line number.
            error = "access token " + std::to_string(i - from + 1) + " of " + source +
                    " holds a backslash or a double quote, which no client's request can carry";
            NOLVA_LOG_ERROR(DevServerLogger(), error);
            return false;
        }
    }
    return true;
}

// The subject alternative name a certificate for this listening address needs.
std::string SubjectAltNameOf(const std::string& host)
{
    // Sixteen bytes hold an IPv6 address, the larger of the two; only the success of the parse
    // matters, not the bytes.
    unsigned char address[16];
    const bool literal =
        ::inet_pton(AF_INET, host.c_str(), address) == 1 || ::inet_pton(AF_INET6, host.c_str(), address) == 1;
    return (literal ? "IP:" : "DNS:") + host;
}

} // namespace

bool IsPresentableAccessToken(std::string_view token)
{
    return token.find_first_of("\\\"") == std::string_view::npos;
}

// Call it with the result of a successful ParseCommandLine. Without --tls-self-signed it does
// nothing and returns true. Otherwise it makes a pair for the configured host and writes only the
// certificate to the file; the key goes no further than the configuration.
bool MakeSelfSignedTls(CommandLine& commandLine, std::string& error)
{
    const std::string& path = commandLine.selfSignedCertificateFile;
    if (path.empty())
    {
        return true;
    }
    HttpAuthEndpointConfig& endpoint = commandLine.config.m_httpAuth;
    std::optional<PemKeyAndCertificate> pair =
        MakeSelfSignedCertificate(SubjectAltNameOf(commandLine.config.m_host));
    if (!pair)
    {
        error = "could not make a self-signed certificate for " + commandLine.config.m_host;
        return false;
    }
    if (!WritePemFile(path, pair->certificate))
    {
        error = "cannot write the certificate to " + path;
        return false;
    }
    // Reached only once the certificate is written, so a failure leaves the endpoint's settings as
    // they were. The port is not touched here: it is the default or the one from --http-auth-port.
    endpoint.m_enabled = true;
    endpoint.m_keyPem = std::move(pair->key);
    endpoint.m_certificatePem = std::move(pair->certificate);
    return true;
}

std::vector<std::string> SplitApplicationIds(std::string_view text) { return SplitList(text); }

bool ReadApplicationIdFile(const std::string& path, std::vector<std::string>& ids, std::string& error)
{
    return ReadLineFile(path, "application-id", ids, error);
}

// Checks only that the file can be read; whether a client can present the tokens is tested by
// ParseCommandLine afterwards.
bool ReadAccessTokenFile(const std::string& path, std::vector<std::string>& tokens, std::string& error)
{
    return ReadLineFile(path, "access-token", tokens, error);
}

// The three pointers are the contents of the variables, null when unset; nothing here reads the
// environment. On error the result carries only the message, without the settings gathered so far.
// A repeated flag with a single value takes the last one, while repeated file flags add up.
CommandLine ParseCommandLine(const std::vector<std::string>& args, const char* applicationIdsVariable,
                             const char* nodeAdminIdVariable, const char* accessTokensVariable)
{
    CommandLine result;
    DevServerConfig& config = result.config;
    config.m_master.m_port = kDefaultMasterPort;
    // Kept apart from the configuration until the loop is done, because several listeners derive
    // their ports from it.
    std::int64_t roomPort = kDefaultRoomPort;
    std::int64_t heartbeatInterval = 0;
    std::int64_t heartbeatTimeout = 0;
    std::vector<std::string> idFiles;
    std::vector<std::string> adminIdFiles;
    std::vector<std::string> tokenFiles;
    std::vector<std::string> permissionFiles;
    std::string keyFile;
    std::string certificateFile;

    for (std::size_t i = 0; i < args.size(); ++i)
    {
        const std::string& flag = args[i];
        if (flag == "--help" || flag == "-h")
        {
            // Ends parsing at once, so flags after it are not checked, though a bad flag before it
            // has already been reported.
            result.action = CommandLine::Action::kHelp;
            return result;
        }
        if (flag == "--sessions")
        {
            config.m_sessionsEnabled = true;
            continue;
        }
        if (flag == "--drop-relay-notifications")
        {
            config.m_rooms.m_dropRelayNotifications = true;
            continue;
        }
        // The prefix match also catches forms such as --app-id=VALUE. Those would otherwise reach
        // the unknown-flag error, which repeats the argument and so would print the id.
        if ((flag.rfind("--app-id", 0) == 0 && flag != "--app-id-file") ||
            (flag.rfind("--node-admin-id", 0) == 0 && flag != "--node-admin-id-file"))
        {
            return Error("application ids are not taken on the command line; use --app-id-file PATH or " +
                         std::string(kApplicationIdsVariable));
        }
        // The same guard for tokens: the message leaves out the argument, which may hold one.
        if (flag.rfind("--access-token", 0) == 0 && flag != "--access-token-file")
        {
            return Error("access tokens are not taken on the command line; use --access-token-file PATH or " +
                         std::string(kAccessTokensVariable));
        }
        // Each flag here needs its own branch below. The final else takes whatever is left as
        // --app-id-file, so a flag added only to this list would have its value read as the path
        // of an id file.
        static constexpr std::string_view kValued[] = {"--host",
                                                       "--master-port",
                                                       "--room-port",
                                                       "--protocols",
                                                       "--nonce-lifetime",
                                                       "--heartbeat-interval",
                                                       "--heartbeat-timeout",
                                                       "--log-level",
                                                       "--app-id-file",
                                                       "--node-admin-id-file",
                                                       "--node-auth-url",
                                                       "--http-auth-port",
                                                       "--http-auth-key-file",
                                                       "--http-auth-cert-file",
                                                       "--access-token-file",
                                                       "--http-auth-connections-per-address",
                                                       "--max-relays-per-second",
                                                       "--rpc-permissions-file",
                                                       "--clock-skew-ms",
                                                       "--tls-self-signed"};
        // Checked before the value is looked for, so that a misspelt last flag is called unknown
        // and not told that it needs a value.
        if (std::find(std::begin(kValued), std::end(kValued), flag) == std::end(kValued))
        {
            return Error("unknown flag " + flag);
        }
        if (i + 1 >= args.size())
        {
            return Error(flag + " needs a value");
        }
        // The next argument is the value whatever it looks like, which lets --clock-skew-ms take a
        // negative number such as -5000. The increment keeps the loop from reading it as a flag.
        const std::string& value = args[++i];
        const auto number = [&](std::int64_t low, std::int64_t high)
        { return ParseNumber(value, low, high); };
        if (flag == "--host")
        {
            if (value.empty())
            {
                return Error("--host needs an address");
            }
            config.m_host = value;
        }
        else if (flag == "--http-auth-port")
        {
            const std::optional<std::int64_t> port = number(0, 65535);
            if (!port)
            {
                return Error(flag + " takes a port from 0 to 65535");
            }
            // Giving the port is what turns the endpoint on; the key, certificate and token flags
            // do not do so by themselves.
            config.m_httpAuth.m_enabled = true;
            config.m_httpAuth.m_port = static_cast<std::int32_t>(*port);
        }
        else if (flag == "--http-auth-connections-per-address")
        {
            const std::optional<std::int64_t> count = number(0, 1 << 16);
            if (!count)
            {
                return Error(flag + " takes a count from 0 to 65536");
            }
            config.m_httpAuth.m_maxConnectionsPerAddress = static_cast<std::size_t>(*count);
        }
        else if (flag == "--http-auth-key-file")
        {
            keyFile = value;
        }
        else if (flag == "--http-auth-cert-file")
        {
            certificateFile = value;
        }
        else if (flag == "--access-token-file")
        {
            tokenFiles.push_back(value);
        }
        else if (flag == "--max-relays-per-second")
        {
            // The upper bound is that of the 32-bit setting, so the cast below loses nothing.
            const std::optional<std::int64_t> relays = number(0, std::numeric_limits<std::int32_t>::max());
            if (!relays)
            {
                return Error("--max-relays-per-second takes a number of relays, 0 (no limit) or more");
            }
            config.m_rooms.m_maxRelaysPerSecond = static_cast<std::int32_t>(*relays);
        }
        else if (flag == "--rpc-permissions-file")
        {
            permissionFiles.push_back(value);
        }
        else if (flag == "--clock-skew-ms")
        {
            const std::optional<std::int64_t> skew = number(-kMaxClockSkewMs, kMaxClockSkewMs);
            if (!skew)
            {
                return Error("--clock-skew-ms takes milliseconds from -" + std::to_string(kMaxClockSkewMs) +
                             " to " + std::to_string(kMaxClockSkewMs));
            }
            config.m_clockSkewMs = *skew;
        }
        else if (flag == "--tls-self-signed")
        {
            if (value.empty())
            {
                return Error("--tls-self-signed needs a file to write the certificate to");
            }
            // Only noted here; MakeSelfSignedTls makes the pair and writes the file.
            result.selfSignedCertificateFile = value;
        }
        else if (flag == "--master-port" || flag == "--room-port")
        {
            const std::optional<std::int64_t> port = number(0, 65535);
            if (!port)
            {
                return Error(flag + " takes a port from 0 to 65535");
            }
            if (flag == "--master-port")
            {
                config.m_master.m_port = static_cast<std::int32_t>(*port);
            }
            else
            {
                roomPort = *port;
            }
        }
        else if (flag == "--protocols")
        {
            // The list replaces the defaults instead of adding to them, so everything is switched
            // off first: "tcp,multiport" leaves rudp off, and an empty list leaves all three off.
            config.m_roomTcp.m_enabled = config.m_roomReliableUdp.m_enabled = config.m_multiPortEnabled =
                false;
            for (const std::string& protocol : SplitList(value))
            {
                if (protocol == "tcp")
                {
                    config.m_roomTcp.m_enabled = true;
                }
                else if (protocol == "rudp")
                {
                    config.m_roomReliableUdp.m_enabled = true;
                }
                else if (protocol == "multiport")
                {
                    config.m_multiPortEnabled = true;
                }
                else
                {
                    return Error("unknown protocol " + protocol + " (tcp, rudp, multiport)");
                }
            }
        }
        else if (flag == "--nonce-lifetime")
        {
            // Starts at 1 because a nonce with lifetime 0 would be expired from the moment it is
            // issued.
            const std::optional<std::int64_t> ms = number(1, std::numeric_limits<std::int32_t>::max());
            if (!ms)
            {
                return Error("--nonce-lifetime takes a positive number of milliseconds");
            }
            config.m_nonceLifetimeMs = *ms;
        }
        else if (flag == "--heartbeat-interval" || flag == "--heartbeat-timeout")
        {
            const bool interval = flag == "--heartbeat-interval";
            // The interval is stored in 16 bits and the timeout in 32, hence the two bounds; they
            // keep the casts after the loop exact.
            const std::optional<std::int64_t> ms =
                number(0, interval ? std::numeric_limits<std::uint16_t>::max()
                                   : std::numeric_limits<std::int32_t>::max());
            if (!ms)
            {
                return Error(flag + (interval ? " takes milliseconds from 0 to 65535"
                                              : " takes milliseconds, 0 or more"));
            }
            (interval ? heartbeatInterval : heartbeatTimeout) = *ms;
        }
        else if (flag == "--log-level")
        {
            const std::optional<net::logging::LogLevel> level = ParseLevel(value);
            if (!level)
            {
                return Error("--log-level takes trace, debug, info, warn or error");
            }
            result.logLevel = *level;
        }
        else if (flag == "--node-auth-url")
        {
            config.m_directory.m_authUrl = value;
        }
        else if (flag == "--node-admin-id-file")
        {
            adminIdFiles.push_back(value);
        }
        else
        {
            // Only --app-id-file gets here, since the other flags in kValued have a branch above.
            idFiles.push_back(value);
        }
    }

    // Has to wait for the end of the loop, as --protocols may come after --room-port. Without
    // multi-port, 65535 is accepted.
    if (roomPort == 65535 && config.m_multiPortEnabled)
    {
        return Error("--room-port 65535 leaves no port for multi-port (N+1)");
    }
    config.m_roomTcp.m_port = config.m_roomReliableUdp.m_port = static_cast<std::int32_t>(roomPort);
    // Multi-port listens one above the room port: 7000 gives 7001. Port 0 asks the system for a
    // free port and stays 0, because adding one would ask for port 1.
    config.m_multiPort.m_tcpPort = config.m_multiPort.m_udpPort =
        roomPort == 0 ? 0 : static_cast<std::int32_t>(roomPort + 1);
    config.m_multiPort.m_heartbeatInterval = static_cast<std::uint16_t>(heartbeatInterval);
    config.m_multiPort.m_heartbeatTimeout = static_cast<std::uint32_t>(heartbeatTimeout);

    // Files are opened only after all flags have been accepted. Ids from files come first in the
    // list, then those from the variable.
    for (const std::string& path : idFiles)
    {
        std::string error;
        if (!ReadApplicationIdFile(path, config.m_applicationIds, error))
        {
            return Error(error);
        }
    }
    if (applicationIdsVariable != nullptr)
    {
        for (std::string& id : SplitApplicationIds(applicationIdsVariable))
        {
            config.m_applicationIds.push_back(std::move(id));
        }
    }
    std::vector<std::string>& tokens = config.m_httpAuth.m_accessTokens;
    for (const std::string& path : tokenFiles)
    {
        std::string error;
        // Marks where this file's tokens begin, so that only the new ones are checked and a
        // message counts from the start of this file.
        const std::size_t before = tokens.size();
        if (!ReadAccessTokenFile(path, tokens, error) || !PresentableTokens(tokens, before, path, error))
        {
            return Error(error);
        }
    }
    if (accessTokensVariable != nullptr)
    {
        const std::size_t before = tokens.size();
        for (std::string& token : SplitList(accessTokensVariable))
        {
            tokens.push_back(std::move(token));
        }
        std::string error;
        // The source given is the variable's name, so the message says where to look without
        // showing its contents.
        if (!PresentableTokens(tokens, before, kAccessTokensVariable, error))
        {
            return Error(error);
        }
    }
    // All the files fill the same map.
    for (const std::string& path : permissionFiles)
    {
        std::string error;
        if (!ReadRpcPermissionFile(path, config.m_rooms.m_rpcPermissionKinds, error))
        {
            return Error(error);
        }
    }
    // Refused because MakeSelfSignedTls would later overwrite the key and certificate read from
    // the files.
    if (!result.selfSignedCertificateFile.empty() && (!keyFile.empty() || !certificateFile.empty()))
    {
        return Error("--tls-self-signed makes its own key and certificate: no --http-auth-key-file or "
                     "--http-auth-cert-file with it");
    }
    // True when exactly one of the two is given; past this point a key file implies a certificate
    // file.
    if (keyFile.empty() != certificateFile.empty())
    {
        return Error("--http-auth-key-file and --http-auth-cert-file go together");
    }
    if (!keyFile.empty())
    {
        std::string error;
        if (!ReadPemFile(keyFile, config.m_httpAuth.m_keyPem, error) ||
            !ReadPemFile(certificateFile, config.m_httpAuth.m_certificatePem, error))
        {
            return Error(error);
        }
    }
    // Collected in a list of its own so that a second id is noticed wherever it comes from.
    std::vector<std::string> adminIds;
    for (const std::string& path : adminIdFiles)
    {
        std::string error;
        if (!ReadApplicationIdFile(path, adminIds, error))
        {
            return Error(error);
        }
    }
    if (nodeAdminIdVariable != nullptr)
    {
        for (std::string& id : SplitApplicationIds(nodeAdminIdVariable))
        {
            adminIds.push_back(std::move(id));
        }
    }
    // Counts entries, not distinct ids: the same id in a file and in the variable is refused as
    // two.
    if (adminIds.size() > 1)
    {
        return Error("more than one node-administrator application id given");
    }
    // With no id given, the setting keeps its default.
    if (!adminIds.empty())
    {
        config.m_nodeAdminApplicationId = std::move(adminIds.front());
    }
    return result;
}

} // namespace nolva::devserver
