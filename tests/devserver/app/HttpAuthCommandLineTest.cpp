// The nolva-devserver flags of the HTTP session endpoint: its port, https from a PEM key and certificate
// read from files, and access tokens only from a file or NOLVA_ACCESS_TOKENS, never from a flag value.
#include "devserver/app/CommandLine.h"

#include "support/TempFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace nolva::devserver::test
{
namespace
{

using nolva::test::TempFile;

TEST(HttpAuthCommandLineTest, TheEndpointIsOffUntilItsPortIsGiven)
{
    const CommandLine none = ParseCommandLine({}, nullptr);
    ASSERT_EQ(none.action, CommandLine::Action::kRun);
    EXPECT_FALSE(none.config.m_httpAuth.m_enabled);
    EXPECT_TRUE(none.config.m_httpAuth.m_accessTokens.empty());

    const CommandLine line = ParseCommandLine({"--http-auth-port", "0", "--sessions"}, nullptr);
    ASSERT_EQ(line.action, CommandLine::Action::kRun) << line.error;
    EXPECT_TRUE(line.config.m_httpAuth.m_enabled);
    EXPECT_EQ(line.config.m_httpAuth.m_port, 0);
    EXPECT_EQ(ParseCommandLine({"--http-auth-port", "9126"}, nullptr).config.m_httpAuth.m_port, 9126);
    EXPECT_TRUE(line.config.m_httpAuth.m_keyPem.empty()) << "plain http";
    EXPECT_NE(HelpText().find("--http-auth-port N"), std::string::npos);
    EXPECT_NE(HelpText().find("NOLVA_ACCESS_TOKENS"), std::string::npos);
}

TEST(HttpAuthCommandLineTest, AccessTokensComeFromFilesAndTheEnvironmentOnly)
{
    const TempFile tokens("# tokens\n  first-token  \n\nsecond-token\r\n#not-a-token\n");
    const struct Case
    {
        const char* name;
        std::vector<std::string> args;
        const char* variable;
        bool ok;
        std::vector<std::string> expected;
        const char* fragment;
    } cases[] = {
        {"from a file",
         {"--access-token-file", tokens.Path()},
         nullptr,
         true,
         {"first-token", "second-token"},
         ""},
        {"from the environment", {}, " env-1,, env-2 ", true, {"env-1", "env-2"}, ""},
        {"both",
         {"--access-token-file", tokens.Path()},
         "env-1",
         true,
         {"first-token", "second-token", "env-1"},
         ""},
        {"never as a flag value",
         {"--access-token", "first-token"},
         nullptr,
         false,
         {},
         "NOLVA_ACCESS_TOKENS"},
        {"nor joined to a flag", {"--access-token=first-token"}, nullptr, false, {}, "--access-token-file"},
        {"nor as another flag",
         {"--access-tokens", "first-token"},
         nullptr,
         false,
         {},
         "not taken on the command"},
        {"a missing file",
         {"--access-token-file", "/nonexistent/nolva-tokens"},
         nullptr,
         false,
         {},
         "/nonexistent/nolva-tokens"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const CommandLine line = ParseCommandLine(c.args, nullptr, nullptr, c.variable);
        ASSERT_EQ(line.action, c.ok ? CommandLine::Action::kRun : CommandLine::Action::kError) << line.error;
        EXPECT_EQ(line.config.m_httpAuth.m_accessTokens, c.expected);
        EXPECT_NE(line.error.find(c.fragment), std::string::npos) << line.error;
        EXPECT_EQ(line.error.find("first-token"), std::string::npos) << "no token in a message";
    }
}

TEST(HttpAuthCommandLineTest, HttpsTakesAKeyAndACertificateFileTogether)
{
    const TempFile key("-----BEGIN PRIVATE KEY-----\nsecret\n-----END PRIVATE KEY-----\n");
    const TempFile certificate("-----BEGIN CERTIFICATE-----\npublic\n-----END CERTIFICATE-----\n");
    const TempFile empty("");
    const TempFile largest("secret" + std::string(1024 * 1024 - 6, 'k'));
    const TempFile tooLarge(std::string(1024 * 1024 + 1, 'k'));
    const struct Case
    {
        const char* name;
        std::vector<std::string> args;
        bool ok;
        std::string fragment;
    } cases[] = {
        {"both", {"--http-auth-key-file", key.Path(), "--http-auth-cert-file", certificate.Path()}, true, ""},
        {"a key alone", {"--http-auth-key-file", key.Path()}, false, "go together"},
        {"a certificate alone", {"--http-auth-cert-file", certificate.Path()}, false, "go together"},
        {"a missing key",
         {"--http-auth-key-file", "/nonexistent/k.pem", "--http-auth-cert-file", certificate.Path()},
         false,
         "/nonexistent/k.pem"},
        {"an empty certificate",
         {"--http-auth-key-file", key.Path(), "--http-auth-cert-file", empty.Path()},
         false,
         empty.Path()},
        {"a key of 1 MiB",
         {"--http-auth-key-file", largest.Path(), "--http-auth-cert-file", certificate.Path()},
         true,
         ""},
        {"a key one byte over",
         {"--http-auth-key-file", tooLarge.Path(), "--http-auth-cert-file", certificate.Path()},
         false,
         "over 1 MiB"},
        {"a key that never ends",
         {"--http-auth-key-file", "/dev/zero", "--http-auth-cert-file", certificate.Path()},
         false,
         "over 1 MiB"},
        {"a port out of range", {"--http-auth-port", "65536"}, false, "--http-auth-port takes a port"},
        {"a port that is no number", {"--http-auth-port", "x"}, false, "--http-auth-port takes a port"},
        {"a flag without its value", {"--http-auth-key-file"}, false, "needs a value"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const CommandLine line = ParseCommandLine(c.args, nullptr);
        ASSERT_EQ(line.action, c.ok ? CommandLine::Action::kRun : CommandLine::Action::kError) << line.error;
        EXPECT_NE(line.error.find(c.fragment), std::string::npos) << line.error;
        EXPECT_EQ(line.error.find("secret"), std::string::npos) << "nothing of the key in a message";
        if (c.ok)
        {
            EXPECT_NE(line.config.m_httpAuth.m_keyPem.find("secret"), std::string::npos);
            EXPECT_NE(line.config.m_httpAuth.m_certificatePem.find("public"), std::string::npos);
        }
    }
}

TEST(HttpAuthCommandLineTest, TheConnectionsPerAddressAreAFlagWithTheEndpointsDefault)
{
    const std::size_t byDefault = HttpAuthEndpointConfig{}.m_maxConnectionsPerAddress;
    EXPECT_NE(HelpText().find("--http-auth-connections-per-address N"), std::string::npos);
    EXPECT_NE(HelpText().find("(default " + std::to_string(byDefault) + ";"), std::string::npos);
    const struct Case
    {
        const char* name;
        std::vector<std::string> args;
        bool ok;
        std::size_t count;
    } cases[] = {
        {"not given", {}, true, byDefault},
        {"no cap but the total", {"--http-auth-connections-per-address", "0"}, true, 0},
        {"the largest", {"--http-auth-connections-per-address", "65536"}, true, 65536},
        {"one past the largest", {"--http-auth-connections-per-address", "65537"}, false, 0},
        {"negative", {"--http-auth-connections-per-address", "-1"}, false, 0},
        {"no number", {"--http-auth-connections-per-address", "8x"}, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const CommandLine line = ParseCommandLine(c.args, nullptr);
        ASSERT_EQ(line.action, c.ok ? CommandLine::Action::kRun : CommandLine::Action::kError) << line.error;
        if (c.ok)
        {
            EXPECT_EQ(line.config.m_httpAuth.m_maxConnectionsPerAddress, c.count);
        }
        else
        {
            EXPECT_NE(line.error.find("takes a count from 0 to 65536"), std::string::npos) << line.error;
        }
    }
}

} // namespace
} // namespace nolva::devserver::test
