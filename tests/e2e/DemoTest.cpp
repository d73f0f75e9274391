// The nolva-demo program end to end: a devserver and three game instances as processes. A good run shows
// every ordered pair seen in every round, each round's room on the node of its protocol; a run without
// relays fails naming them; a run whose instance ends early fails and leaves no child behind.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#ifndef NOLVA_DEMO_EXECUTABLE
#error "NOLVA_DEMO_EXECUTABLE must name the nolva-demo program"
#endif

namespace
{

struct DemoRun
{
    int exitCode = -1;
    std::string output;
};

DemoRun RunDemo(const std::string& arguments)
{
    DemoRun run;
    const std::string command = std::string(NOLVA_DEMO_EXECUTABLE) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[4096];
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        run.output.append(buffer, got);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

struct TableRow
{
    std::string checks;
    bool seen = false;
};

// The table's rows per round: "X saw Y" -> its checks and whether it counts as seen.
std::map<std::string, std::map<std::string, TableRow>> Table(const std::string& output)
{
    std::map<std::string, std::map<std::string, TableRow>> rounds;
    std::string round;
    bool inTable = false;
    const std::regex pair(R"(^  ([ABC]) saw ([ABC]): (.*\S) +(seen|NOT SEEN)$)");
    for (const std::string& line : Lines(output))
    {
        if (line.starts_with("who saw whom"))
            inTable = true;
        else if (inTable && line.starts_with("round "))
            round = line.substr(6);
        else if (std::smatch match; inTable && std::regex_match(line, match, pair))
            rounds[round][match[1].str() + match[2].str()] = {match[3].str(), match[4] == "seen"};
    }
    return rounds;
}

struct GoodRunCase
{
    const char* name;
    const char* arguments;
    std::vector<std::string> rounds;
};

void PrintTo(const GoodRunCase& run, std::ostream* out) { *out << run.name; }

class DemoGoodRunTest : public ::testing::TestWithParam<GoodRunCase>
{
};

TEST_P(DemoGoodRunTest, EveryPairIsSeenInEveryRoundOnTheNodeOfItsProtocol)
{
    const DemoRun run = RunDemo(GetParam().arguments);
    SCOPED_TRACE(run.output);
    EXPECT_EQ(run.exitCode, 0);

    const auto table = Table(run.output);
    ASSERT_EQ(table.size(), GetParam().rounds.size());
    for (const std::string& round : GetParam().rounds)
    {
        ASSERT_TRUE(table.contains(round)) << round;
        EXPECT_EQ(table.at(round).size(), 6U) << round;
        for (const auto& [who, row] : table.at(round))
        {
            EXPECT_TRUE(row.seen) << round << " " << who;
            // Every check built and held: the characters' laps and Greet count as much as members and relays.
            EXPECT_EQ(row.checks, "member=yes lap=yes greet=yes relay=yes") << round << " " << who;
        }
    }

    // "room joined: room ID "nolva-demo-P" node HOST:PORT protocol p ...": all three on one node per
    // round, the node the master lists for that protocol.
    const std::map<std::string, std::string> transport = {
        {"TCP", "tcp"}, {"UDP", "rudp"}, {"MULTIPORT", "multiport"}};
    const std::regex joined(
        R"re(^([ABC]) \| +[0-9.]+ room joined: room [0-9]+ "nolva-demo-([A-Z]+)" node (\S+) protocol (\S+) )re");
    std::map<std::string, std::set<std::string>> nodes;
    std::map<std::string, std::set<std::string>> members;
    for (const std::string& line : Lines(run.output))
    {
        if (std::smatch match; std::regex_search(line, match, joined))
        {
            EXPECT_EQ(match[4].str(), transport.at(match[2].str())) << line;
            nodes[match[2]].insert(match[3]);
            members[match[2]].insert(match[1]);
        }
    }
    for (const std::string& round : GetParam().rounds)
    {
        EXPECT_EQ(nodes[round].size(), 1U) << round;
        EXPECT_EQ(members[round], (std::set<std::string>{"A", "B", "C"})) << round;
    }

    // Each Greet's context names the member id its sender joined that round's room with. Two passes: the
    // instances' lines interleave, each instance's own in order.
    const std::regex roundStart(R"(^([ABC]) \| +[0-9.]+ round ([A-Z]+)$)");
    const std::regex memberId(R"re(^([ABC]) \| +[0-9.]+ room joined: .* member ([0-9]+) )re");
    const std::regex greet(
        R"re(^([ABC]) \| +[0-9.]+ Greet "hello from ([ABC])" at .* from member ([0-9]+)$)re");
    std::map<std::string, std::string> idOf;
    std::map<std::string, std::set<std::string>> greeted;
    for (const bool checking : {false, true})
    {
        std::map<std::string, std::string> roundOf;
        for (const std::string& line : Lines(run.output))
        {
            if (std::smatch match; std::regex_match(line, match, roundStart))
                roundOf[match[1]] = match[2];
            else if (!checking && std::regex_search(line, match, memberId))
                idOf[roundOf[match[1]] + " " + match[1].str()] = match[2];
            else if (checking && std::regex_match(line, match, greet))
            {
                const std::string round = roundOf[match[1]];
                EXPECT_EQ(match[3].str(), idOf[round + " " + match[2].str()]) << line;
                greeted[round].insert(match[1].str() + match[2].str());
            }
        }
    }
    for (const std::string& round : GetParam().rounds)
        EXPECT_EQ(greeted[round].size(), 6U) << round;
}

INSTANTIATE_TEST_SUITE_P(Runs, DemoGoodRunTest,
                         ::testing::Values(GoodRunCase{"AllRounds", "", {"TCP", "UDP", "MULTIPORT"}},
                                           GoodRunCase{"OnlyReliableUdp", "--protocol rudp", {"UDP"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DemoTest, WithoutRelayNotificationsTheDemoFailsNamingTheMissingRelays)
{
    const DemoRun run = RunDemo("--protocol tcp --drop-relays --deadline-s 20");
    SCOPED_TRACE(run.output);
    EXPECT_EQ(run.exitCode, 1);
    // Each instance names, when its time is up, the relay of each other instance (a loaded machine may
    // leave more missing, which the line names too).
    for (const std::string who : {"A", "B", "C"})
    {
        const std::string head = who + " | ";
        std::string missing;
        for (const std::string& line : Lines(run.output))
        {
            if (line.starts_with(head) && line.find("missing in round TCP:") != std::string::npos)
                missing = line;
        }
        for (const std::string other : {"A", "B", "C"})
        {
            if (other != who)
            {
                EXPECT_NE(missing.find("relay of " + other), std::string::npos) << who << " of " << other;
            }
        }
    }
    const auto table = Table(run.output);
    ASSERT_TRUE(table.contains("TCP"));
    for (const auto& [who, row] : table.at("TCP"))
        EXPECT_FALSE(row.seen) << who;
}

TEST(DemoTest, AnInstanceThatEndsEarlyFailsTheRunAndNoChildOutlivesIt)
{
    const DemoRun run = RunDemo("--exit-early B");
    SCOPED_TRACE(run.output);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("instance B exited with 3"), std::string::npos);

    const std::regex started(R"(^started (the devserver|instance [ABC]) \(pid ([0-9]+)\)$)");
    int children = 0;
    for (const std::string& line : Lines(run.output))
    {
        if (std::smatch match; std::regex_match(line, match, started))
        {
            ++children;
            const pid_t pid = static_cast<pid_t>(std::stol(match[2]));
            errno = 0;
            EXPECT_EQ(kill(pid, 0), -1) << match[1] << " pid " << pid << " still runs";
            EXPECT_EQ(errno, ESRCH) << match[1];
        }
    }
    EXPECT_EQ(children, 4);
}

} // namespace
