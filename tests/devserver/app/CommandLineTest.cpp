// The nolva-devserver command line: flags into the configuration, the room-port scheme, the protocols,
// and application ids only from a file or the environment.
#include "devserver/app/CommandLine.h"

#include "devserver/room/RpcPermissionTable.h"
#include "support/LogCapture.h"
#include "support/TempFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace nolva::devserver::test
{
namespace
{

using Args = std::vector<std::string>;

TEST(CommandLineTest, DefaultsOpenEveryListenerOnTheDocumentedPorts)
{
    const CommandLine line = ParseCommandLine({}, nullptr);
    ASSERT_EQ(line.action, CommandLine::Action::kRun);
    EXPECT_EQ(line.config.m_host, "127.0.0.1");
    EXPECT_EQ(line.config.m_master.m_port, 9123);
    EXPECT_EQ(line.config.m_roomTcp.m_port, 9124);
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

TEST(CommandLineTest, FlagsSetTheConfiguration)
{
    const CommandLine line =
        ParseCommandLine({"--host", "0.0.0.0", "--master-port", "7000", "--room-port", "7100", "--protocols",
                          "rudp, multiport", "--sessions", "--nonce-lifetime", "500", "--heartbeat-interval",
                          "100", "--heartbeat-timeout", "3000", "--log-level", "debug"},
                         nullptr);
    ASSERT_EQ(line.action, CommandLine::Action::kRun) << line.error;
    EXPECT_EQ(line.config.m_host, "0.0.0.0");
    EXPECT_EQ(line.config.m_master.m_port, 7000);
    EXPECT_EQ(line.config.m_roomReliableUdp.m_port, 7100);
    EXPECT_EQ(line.config.m_multiPort.m_tcpPort, 7101);
    EXPECT_FALSE(line.config.m_roomTcp.m_enabled);
    EXPECT_TRUE(line.config.m_roomReliableUdp.m_enabled);
    EXPECT_TRUE(line.config.m_multiPortEnabled);
    EXPECT_TRUE(line.config.m_sessionsEnabled);
    EXPECT_EQ(line.config.m_nonceLifetimeMs, 500);
    EXPECT_EQ(line.config.m_multiPort.m_heartbeatInterval, 100);
    EXPECT_EQ(line.config.m_multiPort.m_heartbeatTimeout, 3000U);
    EXPECT_EQ(line.logLevel, net::logging::kDebug);
}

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
    EXPECT_EQ(ParseCommandLine({"--bogus", "--help"}, nullptr).action, CommandLine::Action::kError);
    EXPECT_EQ(ParseCommandLine({"--sessions", "--help"}, nullptr).action, CommandLine::Action::kHelp);
    EXPECT_EQ(ParseCommandLine({"-h"}, nullptr).action, CommandLine::Action::kHelp);
}

struct BadCase
{
    const char* name;
    Args args;
    const char* fragment;
};

TEST(CommandLineTest, BadCommandLinesSayWhatIsWrong)
{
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
        EXPECT_EQ(line.error.find("secret"), std::string::npos);
    }
    // 65535 is fine when multi-port is off.
    EXPECT_EQ(ParseCommandLine({"--room-port", "65535", "--protocols", "tcp"}, nullptr).action,
              CommandLine::Action::kRun);
}

TEST(CommandLineTest, ApplicationIdsComeFromFilesAndTheEnvironment)
{
    char path[] = "/tmp/nolva-app-ids-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    {
        std::ofstream file(path);
        file << "# ids for the test\n  first-id  \n\nsecond-id\r\n#not-an-id\n";
    }
    const CommandLine line = ParseCommandLine({"--app-id-file", path}, " third-id,, fourth-id ");
    std::remove(path);
    ASSERT_EQ(line.action, CommandLine::Action::kRun) << line.error;
    EXPECT_EQ(line.config.m_applicationIds,
              (std::vector<std::string>{"first-id", "second-id", "third-id", "fourth-id"}));

    const CommandLine missing = ParseCommandLine({"--app-id-file", "/nonexistent/nolva-ids"}, nullptr);
    EXPECT_EQ(missing.action, CommandLine::Action::kError);
    EXPECT_NE(missing.error.find("/nonexistent/nolva-ids"), std::string::npos);
}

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
        const char* variable;
        bool ok;
        const char* adminId;
    };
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
    std::remove(path);
    const CommandLine url = ParseCommandLine({"--node-auth-url", "http://127.0.0.1:8080/auth"}, nullptr);
    ASSERT_EQ(url.action, CommandLine::Action::kRun) << url.error;
    EXPECT_EQ(url.config.m_directory.m_authUrl, "http://127.0.0.1:8080/auth");
    EXPECT_TRUE(ParseCommandLine({}, nullptr).config.m_directory.m_authUrl.empty());
}

TEST(CommandLineTest, TheHelpSaysWhereApplicationIdsComeFrom)
{
    const std::string help = HelpText();
    EXPECT_NE(help.find("--app-id-file"), std::string::npos);
    EXPECT_NE(help.find("NOLVA_APP_IDS"), std::string::npos);
    EXPECT_NE(help.find("process lists"), std::string::npos);
    EXPECT_NE(help.find("--node-admin-id-file"), std::string::npos);
    EXPECT_NE(help.find("NOLVA_NODE_ADMIN_ID"), std::string::npos);
}

using nolva::test::TempFile;

// Comment lines of exactly `bytes` bytes together.
std::string CommentBytes(std::size_t bytes)
{
    std::string text;
    while (bytes - text.size() > 64)
    {
        text += "#" + std::string(62, '.') + "\n";
    }
    text += "#" + std::string(bytes - text.size() - 1, '.');
    return text;
}

TEST(CommandLineTest, TheRelayRateLimitAndThePermissionTableAreFlags)
{
    const std::int32_t fire = RpcProcedureHash("Fire");
    using Kinds = std::map<std::int32_t, std::int32_t>;
    struct Case
    {
        const char* name;
        Args args;
        // The text of the file named by a "FILE" argument.
        std::string file;
        // Empty: accepted.
        std::string error;
        std::int32_t maxRelays;
        Kinds kinds;
        // A bad line of the table: an ERROR line of its own at load.
        bool logged = false;
    };
    const Case cases[] = {
        {"neither by default", {}, "", "", 0, {}},
        {"a relay rate", {"--max-relays-per-second", "20"}, "", "", 20, {}},
        {"no relay limit", {"--max-relays-per-second", "0"}, "", "", 0, {}},
        {"a negative relay rate", {"--max-relays-per-second", "-1"}, "", "0 (no limit) or more", 0, {}},
        {"a relay rate past 32 bits",
         {"--max-relays-per-second", "2147483648"},
         "",
         "0 (no limit) or more",
         0,
         {}},
        {"names and hashes, by number and by name",
         {"--rpc-permissions-file", "FILE"},
         "# the game's calls\n  Fire 2\n-5\tFromObjectOwner \r\n\n7 Anyone\n2147483647 3\n",
         "",
         0,
         {{fire, 2}, {-5, 4}, {7, 0}, {2147483647, 3}}},
        {"an empty table", {"--rpc-permissions-file", "FILE"}, "# none yet\n", "", 0, {}},
        {"a table at its byte bound",
         {"--rpc-permissions-file", "FILE"},
         CommentBytes(kMaxRpcPermissionFileBytes - 7) + "\nFire 1",
         "",
         0,
         {{fire, 1}}},
        {"a table past its byte bound",
         {"--rpc-permissions-file", "FILE"},
         CommentBytes(kMaxRpcPermissionFileBytes - 6) + "\nFire 1",
         "over 1 MiB",
         0,
         {}},
        {"an unknown kind",
         {"--rpc-permissions-file", "FILE"},
         "Fire 2\nJump 5\n",
         "line 2 (\"Jump 5\")",
         0,
         {},
         true},
        {"a kind by an unknown name",
         {"--rpc-permissions-file", "FILE"},
         "Fire owner",
         "line 1 (\"Fire owner\")",
         0,
         {},
         true},
        {"no kind", {"--rpc-permissions-file", "FILE"}, "\n\nFire\n", "line 3 (\"Fire\")", 0, {}, true},
        {"a third field", {"--rpc-permissions-file", "FILE"}, "Fire 2 # owner", "line 1", 0, {}, true},
        {"a hash past 32 bits",
         {"--rpc-permissions-file", "FILE"},
         "2147483648 1",
         "signed 32-bit",
         0,
         {},
         true},
        {"a hash with text",
         {"--rpc-permissions-file", "FILE"},
         "12ab 1",
         "line 1 (\"12ab 1\")",
         0,
         {},
         true},
        {"a procedure twice", {"--rpc-permissions-file", "FILE"}, "Fire 1\nFire 1\n", "line 2", 0, {}, true},
        {"a name and its hash",
         {"--rpc-permissions-file", "FILE"},
         "Fire 1\n" + std::to_string(fire) + " 2\n",
         "given twice",
         0,
         {},
         true},
        {"a missing file",
         {"--rpc-permissions-file", "/nonexistent/nolva-rpc"},
         "",
         "/nonexistent/nolva-rpc",
         0,
         {}},
        {"both",
         {"--rpc-permissions-file", "FILE", "--max-relays-per-second", "5"},
         "Fire 2",
         "",
         5,
         {{fire, 2}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const TempFile file(c.file);
        Args args = c.args;
        for (std::string& arg : args)
        {
            arg = arg == "FILE" ? file.Path() : arg;
        }
        nolva::test::LogCapture log;
        const CommandLine line = ParseCommandLine(args, nullptr);
        if (!c.error.empty())
        {
            EXPECT_EQ(line.action, CommandLine::Action::kError);
            EXPECT_NE(line.error.find(c.error), std::string::npos) << line.error;
            EXPECT_EQ(log.Count("(ERROR) [nolva.devserver]"), c.logged ? 1U : 0U);
            EXPECT_EQ(log.Count(line.error), c.logged ? 1U : 0U);
            continue;
        }
        ASSERT_EQ(line.action, CommandLine::Action::kRun) << line.error;
        EXPECT_EQ(line.config.m_rooms.m_maxRelaysPerSecond, c.maxRelays);
        EXPECT_EQ(line.config.m_rooms.m_rpcPermissionKinds, c.kinds);
        EXPECT_EQ(log.Count("(ERROR"), 0U);
    }
}

TEST(CommandLineTest, ThePermissionTableHashesANameAsTheKitDoes)
{
    // SuperFastHash of the UTF-8 bytes, seeded with their length: a wire class name hashes to its class id.
    struct Case
    {
        const char* name;
        std::int32_t hash;
    };
    const Case cases[] = {
        {"Fire", -1377005596},
        {"kestrune.nolva.net.heartbeat.message.HeartbeatMessage", 0x69d8c747},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RpcProcedureHash(c.name), c.hash);
    }
}

TEST(CommandLineTest, TheHelpGivesTheRoomServiceFlagsWithTheirDefaults)
{
    const std::string help = HelpText();
    for (const char* text :
         {"--max-relays-per-second N", "default 0: no limit", "--rpc-permissions-file PATH",
          "name-or-hash kind", "at most 1 MiB", "relays pass unread"})
    {
        SCOPED_TRACE(text);
        EXPECT_NE(help.find(text), std::string::npos);
    }
}

} // namespace
} // namespace nolva::devserver::test
