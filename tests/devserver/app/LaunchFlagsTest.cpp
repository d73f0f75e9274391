// The nolva-devserver flags a launcher starts it with: the clock skew, the relay fault mode, access tokens
// no client could present refused at load with an ERROR line, the self-signed pair made at start with its
// certificate written for clients, and a help that names every service.
#include "devserver/app/CommandLine.h"

#include "support/LogCapture.h"
#include "support/TempFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace nolva::devserver::test
{
namespace
{

using nolva::test::TempFile;

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(LaunchFlagsTest, TheClockSkewTakesSignedMillisecondsUpToAYear)
{
    const struct Case
    {
        const char* value;
        bool ok;
        std::int64_t skew;
    } cases[] = {
        {"250", true, 250},
        {"-1500", true, -1500},
        {"0", true, 0},
        {"31536000000", true, kMaxClockSkewMs},
        {"-31536000000", true, -kMaxClockSkewMs},
        {"31536000001", false, 0},
        {"-31536000001", false, 0},
        {"250ms", false, 0},
        {"", false, 0},
    };
    EXPECT_EQ(ParseCommandLine({}, nullptr).config.m_clockSkewMs, 0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        const CommandLine line = ParseCommandLine({"--clock-skew-ms", c.value}, nullptr);
        ASSERT_EQ(line.action, c.ok ? CommandLine::Action::kRun : CommandLine::Action::kError) << line.error;
        EXPECT_EQ(line.config.m_clockSkewMs, c.skew);
        if (!c.ok)
        {
            EXPECT_NE(line.error.find("--clock-skew-ms takes milliseconds"), std::string::npos) << line.error;
        }
    }
}

TEST(LaunchFlagsTest, TheRelayFaultModeIsAFlagAndOffByDefault)
{
    EXPECT_FALSE(ParseCommandLine({}, nullptr).config.m_rooms.m_dropRelayNotifications);
    const CommandLine line = ParseCommandLine({"--drop-relay-notifications"}, nullptr);
    ASSERT_EQ(line.action, CommandLine::Action::kRun) << line.error;
    EXPECT_TRUE(line.config.m_rooms.m_dropRelayNotifications);
}

TEST(LaunchFlagsTest, AnAccessTokenNoClientCouldPresentIsRefusedAtLoadWithAnError)
{
    const TempFile good("first-token\nsecond-token\n");
    const TempFile quoted("first-token\nsecret\"quote\n");
    const TempFile escaped("secret\\back\n");
    const struct Case
    {
        const char* name;
        std::vector<std::string> args;
        const char* variable;
        std::string fragment;
    } cases[] = {
        {"a double quote in a file",
         {"--access-token-file", quoted.Path()},
         nullptr,
         "access token 2 of " + quoted.Path()},
        {"a backslash in a file",
         {"--access-token-file", escaped.Path()},
         nullptr,
         "access token 1 of " + escaped.Path()},
        {"a double quote in the environment",
         {},
         "fine, secret\"quote",
         "access token 2 of NOLVA_ACCESS_TOKENS"},
        {"a backslash after good tokens from a file",
         {"--access-token-file", good.Path()},
         "secret\\back",
         "access token 1 of NOLVA_ACCESS_TOKENS"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        nolva::test::LogCapture log;
        const CommandLine line = ParseCommandLine(c.args, nullptr, nullptr, c.variable);
        ASSERT_EQ(line.action, CommandLine::Action::kError);
        EXPECT_NE(line.error.find(c.fragment), std::string::npos) << line.error;
        EXPECT_NE(line.error.find("backslash or a double quote"), std::string::npos) << line.error;
        EXPECT_EQ(log.Count("(ERROR"), 1U);
        EXPECT_TRUE(log.Contains(c.fragment));
        EXPECT_FALSE(log.Contains("secret")) << "no token in a line";
        EXPECT_EQ(line.error.find("secret"), std::string::npos) << "no token in a message";
    }
    nolva::test::LogCapture log;
    const CommandLine line =
        ParseCommandLine({"--access-token-file", good.Path()}, nullptr, nullptr, "a/b+c=");
    ASSERT_EQ(line.action, CommandLine::Action::kRun) << line.error;
    EXPECT_EQ(line.config.m_httpAuth.m_accessTokens,
              (std::vector<std::string>{"first-token", "second-token", "a/b+c="}));
    EXPECT_EQ(log.Count("(ERROR"), 0U);
}

TEST(LaunchFlagsTest, TheSelfSignedPairIsMadeAtStartAndItsCertificateWrittenForClients)
{
    const TempFile target("old contents");
    CommandLine line =
        ParseCommandLine({"--tls-self-signed", target.Path(), "--http-auth-port", "9126"}, nullptr);
    ASSERT_EQ(line.action, CommandLine::Action::kRun) << line.error;
    EXPECT_EQ(line.selfSignedCertificateFile, target.Path());
    EXPECT_TRUE(line.config.m_httpAuth.m_keyPem.empty()) << "made at start, not while parsing";
    std::string error;
    ASSERT_TRUE(MakeSelfSignedTls(line, error)) << error;
    const HttpAuthEndpointConfig& endpoint = line.config.m_httpAuth;
    EXPECT_TRUE(endpoint.m_enabled);
    EXPECT_EQ(endpoint.m_port, 9126);
    EXPECT_NE(endpoint.m_keyPem.find("-----BEGIN PRIVATE KEY-----"), std::string::npos);
    EXPECT_NE(endpoint.m_certificatePem.find("-----BEGIN CERTIFICATE-----"), std::string::npos);
    EXPECT_EQ(ReadFile(target.Path()), endpoint.m_certificatePem);

    // Without --http-auth-port the endpoint takes a port the system chooses.
    const TempFile second("");
    CommandLine alone = ParseCommandLine({"--tls-self-signed", second.Path()}, nullptr);
    ASSERT_TRUE(MakeSelfSignedTls(alone, error)) << error;
    EXPECT_TRUE(alone.config.m_httpAuth.m_enabled);
    EXPECT_EQ(alone.config.m_httpAuth.m_port, 0);
    EXPECT_NE(alone.config.m_httpAuth.m_certificatePem, endpoint.m_certificatePem)
        << "a fresh pair each start";

    CommandLine unwritable = ParseCommandLine({"--tls-self-signed", "/nonexistent/dir/cert.pem"}, nullptr);
    EXPECT_FALSE(MakeSelfSignedTls(unwritable, error));
    EXPECT_NE(error.find("/nonexistent/dir/cert.pem"), std::string::npos) << error;
    EXPECT_FALSE(unwritable.config.m_httpAuth.m_enabled);

    CommandLine none = ParseCommandLine({}, nullptr);
    EXPECT_TRUE(MakeSelfSignedTls(none, error));
    EXPECT_FALSE(none.config.m_httpAuth.m_enabled);
    EXPECT_TRUE(none.config.m_httpAuth.m_keyPem.empty());
}

TEST(LaunchFlagsTest, TheSelfSignedPairExcludesKeyAndCertificateFiles)
{
    const TempFile key("-----BEGIN PRIVATE KEY-----\nk\n-----END PRIVATE KEY-----\n");
    for (const char* flag : {"--http-auth-key-file", "--http-auth-cert-file"})
    {
        SCOPED_TRACE(flag);
        const CommandLine line =
            ParseCommandLine({"--tls-self-signed", "/tmp/c.pem", flag, key.Path()}, nullptr);
        ASSERT_EQ(line.action, CommandLine::Action::kError);
        EXPECT_NE(line.error.find("--tls-self-signed makes its own key"), std::string::npos) << line.error;
    }
    EXPECT_EQ(ParseCommandLine({"--tls-self-signed"}, nullptr).action, CommandLine::Action::kError);
}

TEST(LaunchFlagsTest, TheHelpNamesEveryServiceAndTheLaunchFlags)
{
    const std::string help = HelpText();
    for (const char* text :
         {"login", "session challenge and restore", "clock sync", "record store", "directory", "node rooms",
          "match rooms", "relays", "RPC permission check", "replicas", "http auth", "--clock-skew-ms MS",
          "--tls-self-signed FILE", "--drop-relay-notifications", "backslash or a double quote",
          "ready master=HOST:PORT tcp=HOST:PORT rudp=HOST:PORT multiport=HOST:PORT auth=URL", "exits 0"})
    {
        SCOPED_TRACE(text);
        EXPECT_NE(help.find(text), std::string::npos);
    }
}

} // namespace
} // namespace nolva::devserver::test
