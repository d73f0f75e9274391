// The nolva-devserver command line: flags into the configuration, the room-port scheme, the protocols,
// and application ids only from a file or the environment.
#include "devserver/CommandLine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace nolva::devserver::test
{
namespace
{

using Args = std::vector<std::string>;

// Parses an empty command line with no ids in the environment, so every value checked comes from
// the defaults.
TEST(CommandLineTest, DefaultsOpenEveryListenerOnTheDocumentedPorts)
{
    const CommandLine line = ParseCommandLine({}, nullptr);
    ASSERT_EQ(line.action, CommandLine::Action::kRun);
    EXPECT_EQ(line.config.m_host, "127.0.0.1");
    EXPECT_EQ(line.config.m_master.m_port, 9123);
    EXPECT_EQ(line.config.m_roomTcp.m_port, 9124);
    // TCP and reliable UDP can share 9124 because the two protocols have separate port spaces.
    // Multi-port needs TCP and UDP together and takes the next number, 9125, for both.
    EXPECT_EQ(line.config.m_roomReliableUdp.m_port, 9124);
    EXPECT_EQ(line.config.m_multiPort.m_tcpPort, 9125);
    EXPECT_EQ(line.config.m_multiPort.m_udpPort, 9125);
    EXPECT_TRUE(line.config.m_roomTcp.m_enabled && line.config.m_roomReliableUdp.m_enabled &&
                line.config.m_multiPortEnabled);
    EXPECT_FALSE(line.config.m_sessionsEnabled);
    EXPECT_TRUE(line.config.m_requireLogin);
    EXPECT_TRUE(line.config.m_applicationIds.empty());
    EXPECT_EQ(line.logLevel, net::logging::kInfo);
}

// Sets nearly every flag to something other than its default, so a flag that was ignored would
// show.
TEST(CommandLineTest, FlagsSetTheConfiguration)
{
    const CommandLine line =
        ParseCommandLine({"--host", "0.0.0.0", "--master-port", "7000", "--room-port", "7100", "--protocols",
                          "rudp, multiport", "--sessions", "--nonce-lifetime", "500", "--heartbeat-interval",
                          "100", "--heartbeat-timeout", "3000", "--log-level", "debug"},
                         nullptr);
    // The configuration is meaningful only when the action is kRun, so the test stops here
    // otherwise and prints the parser's error.
    ASSERT_EQ(line.action, CommandLine::Action::kRun) << line.error;
    EXPECT_EQ(line.config.m_host, "0.0.0.0");
    EXPECT_EQ(line.config.m_master.m_port, 7000);
    EXPECT_EQ(line.config.m_roomReliableUdp.m_port, 7100);
    // Follows from --room-port as N+1: 7100 gives 7101.
    EXPECT_EQ(line.config.m_multiPort.m_tcpPort, 7101);
    // The protocol list replaces the default set, so tcp, which it leaves out, is off. The space
    // after the comma in "rudp, multiport" is ignored.
    EXPECT_FALSE(line.config.m_roomTcp.m_enabled);
    EXPECT_TRUE(line.config.m_roomReliableUdp.m_enabled);
    EXPECT_TRUE(line.config.m_multiPortEnabled);
    EXPECT_TRUE(line.config.m_sessionsEnabled);
    EXPECT_EQ(line.config.m_nonceLifetimeMs, 500);
    EXPECT_EQ(line.config.m_multiPort.m_heartbeatInterval, 100);
    EXPECT_EQ(line.config.m_multiPort.m_heartbeatTimeout, 3000U);
    EXPECT_EQ(line.logLevel, net::logging::kDebug);
}

// Zero is exempt from the N+1 rule. Otherwise multi-port would ask for port 1 instead of leaving
// the choice to the system.
TEST(CommandLineTest, RoomPortZeroLetsTheSystemChooseEveryRoomPort)
{
    const CommandLine line = ParseCommandLine({"--room-port", "0"}, nullptr);
    ASSERT_EQ(line.action, CommandLine::Action::kRun);
    EXPECT_EQ(line.config.m_roomTcp.m_port, 0);
    EXPECT_EQ(line.config.m_multiPort.m_tcpPort, 0);
    EXPECT_EQ(line.config.m_multiPort.m_udpPort, 0);
}

TEST(CommandLineTest, HelpWinsOverEverythingElse)
{
    // An unknown flag ahead of --help still ends in an error; help takes precedence over valid
    // flags such as --sessions in the next line.
    EXPECT_EQ(ParseCommandLine({"--bogus", "--help"}, nullptr).action, CommandLine::Action::kError);
    EXPECT_EQ(ParseCommandLine({"--sessions", "--help"}, nullptr).action, CommandLine::Action::kHelp);
    EXPECT_EQ(ParseCommandLine({"-h"}, nullptr).action, CommandLine::Action::kHelp);
}

struct BadCase
{
    const char* name;
    Args args;
    // A part of the expected error text, enough to tell which check refused the arguments without
    // fixing the whole wording.
    const char* fragment;
};

TEST(CommandLineTest, BadCommandLinesSayWhatIsWrong)
{
    // Limits are tried just outside their range: 65536 and -1 for a port, and 65535 as the room
    // port, which is valid by itself but leaves multi-port with 65536.
    const BadCase cases[] = {
        {"application id as a flag", {"--app-id", "secret"}, "not taken on the command line"},
        {"application ids as a flag", {"--app-ids=secret"}, "not taken on the command line"},
        {"unknown flag", {"--verbose"}, "unknown flag --verbose"},
        {"missing value", {"--master-port"}, "needs a value"},
        {"port too large", {"--master-port", "65536"}, "0 to 65535"},
        {"negative port", {"--room-port", "-1"}, "0 to 65535"},
        {"port with text", {"--room-port", "12ab"}, "0 to 65535"},
        {"no room for multi-port", {"--room-port", "65535"}, "N+1"},
        {"unknown protocol", {"--protocols", "tcp,quic"}, "unknown protocol quic"},
        {"heartbeat interval too large", {"--heartbeat-interval", "70000"}, "0 to 65535"},
        {"zero nonce lifetime", {"--nonce-lifetime", "0"}, "positive"},
        {"unknown level", {"--log-level", "loud"}, "trace, debug"},
        {"empty host", {"--host", ""}, "address"},
    };
    for (const BadCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const CommandLine line = ParseCommandLine(c.args, nullptr);
        EXPECT_EQ(line.action, CommandLine::Action::kError);
        EXPECT_NE(line.error.find(c.fragment), std::string::npos) << line.error;
        // The first two cases pass "secret" as an application id. The error must name the flag
        // without repeating the value, since errors tend to end up in terminals and logs.
        EXPECT_EQ(line.error.find("secret"), std::string::npos);
    }
    // 65535 is fine when multi-port is off.
    EXPECT_EQ(ParseCommandLine({"--room-port", "65535", "--protocols", "tcp"}, nullptr).action,
              CommandLine::Action::kRun);
}

// Both sources are used at once: ids from the file come first, those from the environment are
// appended.
TEST(CommandLineTest, ApplicationIdsComeFromFilesAndTheEnvironment)
{
    // A writable array, because mkstemp replaces the XXXXXX in place with the name it chose.
    char path[] = "/tmp/nolva-app-ids-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // mkstemp has already created the file; its descriptor is not needed, as the stream below
    // opens the file by name.
    close(fd);
    {
        // The inner scope closes the stream and so flushes the text before the parser reads the
        // file.
        std::ofstream file(path);
        // One line for each thing the reader must cope with: a comment, surrounding spaces, an
        // empty line, a CRLF ending, and a comment mark with no space after it.
        file << "# ids for the test\n  first-id  \n\nsecond-id\r\n#not-an-id\n";
    }
    // The environment value is a comma-separated list; the spaces are trimmed and the empty item
    // between the two commas is dropped, leaving third-id and fourth-id.
    const CommandLine line = ParseCommandLine({"--app-id-file", path}, " third-id,, fourth-id ");
    // Removed before the assertion, which would return early on failure and leave the file behind.
    std::remove(path);
    ASSERT_EQ(line.action, CommandLine::Action::kRun) << line.error;
    EXPECT_EQ(line.config.m_applicationIds,
              (std::vector<std::string>{"first-id", "second-id", "third-id", "fourth-id"}));

    const CommandLine missing = ParseCommandLine({"--app-id-file", "/nonexistent/nolva-ids"}, nullptr);
    EXPECT_EQ(missing.action, CommandLine::Action::kError);
    EXPECT_NE(missing.error.find("/nonexistent/nolva-ids"), std::string::npos);
}

// The administrator's id may come from a file or from the environment, but not from both: unlike
// application ids, which add up, there is just one.
TEST(CommandLineTest, TheNodeAdministratorIdIsASecretAndTheAuthUrlAFlag)
{
    char path[] = "/tmp/nolva-admin-id-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    {
        std::ofstream file(path);
        file << "# the node administrator\n  admin-id  \n";
    }
    struct Case
    {
        const char* name;
        std::vector<std::string> args;
        // The value of the environment variable; null stands for one that is not set.
        const char* variable;
        bool ok;
        const char* adminId;
    };
    // Built after mkstemp has filled in the path, since the arguments copy it into strings at this
    // point.
    const Case cases[] = {
        {"none by default", {}, nullptr, true, ""},
        {"from a file", {"--node-admin-id-file", path}, nullptr, true, "admin-id"},
        {"from the environment", {}, " env-admin ", true, "env-admin"},
        {"two are one too many", {"--node-admin-id-file", path}, "env-admin", false, ""},
        {"never as a flag value", {"--node-admin-id", "admin-id"}, nullptr, false, ""},
        {"nor joined to its flag", {"--node-admin-id=admin-id"}, nullptr, false, ""},
        {"a missing file", {"--node-admin-id-file", "/nonexistent/nolva-admin"}, nullptr, false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The ordinary application id is passed in every case, so the check below can show that
        // the administrator's id is kept apart and does not join that list.
        const CommandLine line = ParseCommandLine(c.args, "app-id", c.variable);
        EXPECT_EQ(line.action == CommandLine::Action::kRun, c.ok) << line.error;
        if (c.ok)
        {
            EXPECT_EQ(line.config.m_nodeAdminApplicationId, c.adminId);
            EXPECT_EQ(line.config.m_applicationIds, std::vector<std::string>{"app-id"});
        }
        else
        {
            EXPECT_EQ(line.error.find("admin-id\n"), std::string::npos);
        }
    }
    // Comes after the loop because two of the cases name this file.
    std::remove(path);
    const CommandLine url = ParseCommandLine({"--node-auth-url", "http://127.0.0.1:8080/auth"}, nullptr);
    ASSERT_EQ(url.action, CommandLine::Action::kRun) << url.error;
    EXPECT_EQ(url.config.m_directory.m_authUrl, "http://127.0.0.1:8080/auth");
    EXPECT_TRUE(ParseCommandLine({}, nullptr).config.m_directory.m_authUrl.empty());
}

// Looks for key words only, so the help can be reworded freely as long as it names both flags,
// both variables and the reason: command-line arguments show up in process lists.
TEST(CommandLineTest, TheHelpSaysWhereApplicationIdsComeFrom)
{
    const std::string help = HelpText();
    EXPECT_NE(help.find("--app-id-file"), std::string::npos);
    EXPECT_NE(help.find("NOLVA_APP_IDS"), std::string::npos);
    EXPECT_NE(help.find("process lists"), std::string::npos);
    EXPECT_NE(help.find("--node-admin-id-file"), std::string::npos);
    EXPECT_NE(help.find("NOLVA_NODE_ADMIN_ID"), std::string::npos);
}

} // namespace
} // namespace nolva::devserver::test
