// nolva-demo: without --instance the launcher (a devserver and three game instances A, B and C meeting
// over every transport); with it one of those instances.
#include "demo/Instance.h"
#include "demo/Launcher.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

namespace
{

// Printed to standard output for --help and to standard error after a usage mistake. The arguments
// of an instance process, such as --instance, --master and --rounds, are parsed in main but not
// listed here.
constexpr const char* kHelp = R"(Usage: nolva-demo [--protocol tcp|rudp|multiport] [--verbose] [--drop-relays]
                  [--exit-early A|B|C] [--deadline-s N]
Starts nolva-devserver (a master, its three room-server nodes TCP, UDP and MULTIPORT, and an https
session endpoint) and three headless game instances A, B and C, each its own process using the NolvaSDK
plugin through its Blueprint library. In one round per node they meet in a room found through the master,
relay their names and leave. Prints each instance's timeline, per round the three maps side by side (what
each instance's world held) and the who-saw-whom table; exits 0 only when every instance saw every other
in every round and every process ended cleanly.
  --protocol P    run only the round of that transport
  --verbose       show the devserver's log inline (it always goes to a file in the run's folder)
  --drop-relays   start the devserver with --drop-relay-notifications: the demo must fail
  --exit-early I  make instance I exit early: the demo must fail and end the others
  --deadline-s N  the run's deadline in seconds (default 45)
  --help          print this text
)";

// Splits at the last colon, so a bracketed IPv6 host keeps its inner ones: "[::1]:8080" gives the
// host "::1" and the port 8080. Text without a colon fails, as does a port that atoi reads as 0 or
// less, such as "host:abc".
bool Split(const std::string& HostPort, std::string& Host, int& Port)
{
    const size_t Colon = HostPort.rfind(':');
    if (Colon == std::string::npos)
        return false;
    Host = HostPort.substr(0, Colon);
    if (Host.size() > 1 && Host.front() == '[')
        Host = Host.substr(1, Host.size() - 2);
    Port = std::atoi(HostPort.c_str() + Colon + 1);
    return Port > 0;
}

// Cuts comma-separated text into its items: "TCP,UDP" gives two. Empty text gives an empty list,
// which main refuses for --rounds.
std::vector<std::string> List(const std::string& Text)
{
    std::vector<std::string> Items;
    std::stringstream In(Text);
    for (std::string Item; std::getline(In, Item, ',');)
        Items.push_back(Item);
    return Items;
}

// Prints the reason above the help and returns 2, which main passes on as its exit code.
int Usage(const char* Why)
{
    std::fprintf(stderr, "nolva-demo: %s\n%s", Why, kHelp);
    return 2;
}

} // namespace

// One loop fills the options of both roles, and only afterwards does the instance name decide
// which role runs. Instance arguments are therefore accepted without --instance, but the launcher
// does not receive them.
int main(int argc, char** argv)
{
    nolva::demo::FLauncherOptions Launcher;
    nolva::demo::FInstanceOptions Instance;
    std::string Master;
    for (int i = 1; i < argc; ++i)
    {
        const std::string Arg = argv[i];
        // An option that needs a value matches only when another argument follows. A trailing
        // "--protocol" thus falls through to the last branch and is reported as an unknown
        // argument.
        const bool bHasValue = i + 1 < argc;
        if (Arg == "--help")
        {
            std::printf("%s", kHelp);
            return 0;
        }
        // Each branch that takes a value steps i past it, so the value is not read as an option.
        // The deadline goes to both roles' options, since the role is not yet known.
        if (Arg == "--verbose")
            Launcher.bVerbose = true;
        else if (Arg == "--drop-relays")
            Launcher.bDropRelays = true;
        else if (Arg == "--exit-early" && bHasValue)
            Launcher.ExitEarly = argv[++i];
        else if (Arg == "--deadline-s" && bHasValue)
            Launcher.DeadlineSeconds = Instance.DeadlineSeconds = std::atof(argv[++i]);
        else if (Arg == "--protocol" && bHasValue)
        {
            // Maps the command-line word to the round name, so rudp becomes "UDP". The assignment
            // replaces the launcher's whole list, leaving a single round.
            const std::string P = argv[++i];
            if (P == "tcp")
                Launcher.Rounds = {"TCP"};
            else if (P == "rudp")
                Launcher.Rounds = {"UDP"};
            else if (P == "multiport")
                Launcher.Rounds = {"MULTIPORT"};
            else
                return Usage("--protocol takes tcp, rudp or multiport");
        }
        else if (Arg == "--instance" && bHasValue)
            Instance.Name = argv[++i];
        else if (Arg == "--master" && bHasValue)
            Master = argv[++i];
        else if (Arg == "--project" && bHasValue)
            Instance.Project = argv[++i];
        else if (Arg == "--rounds" && bHasValue)
            Instance.Rounds = List(argv[++i]);
        else if (Arg == "--exit-now")
            Instance.bExitEarly = true;
        else
            return Usage(("unknown argument " + Arg).c_str());
    }
    // The path is Linux's link to the running program, so the launcher is given this same
    // executable.
    if (Instance.Name.empty())
        return nolva::demo::RunLauncher(Launcher, "/proc/self/exe");

    if (Instance.Name != "A" && Instance.Name != "B" && Instance.Name != "C")
        return Usage("--instance takes A, B or C");
    // An omitted --master leaves the text empty, and Split refuses it for want of a colon, so no
    // separate check is needed.
    if (!Split(Master, Instance.MasterHost, Instance.MasterPort) || Instance.Project.empty() ||
        Instance.Rounds.empty())
        return Usage("--instance needs --master HOST:PORT, --project DIR and --rounds");
    // The peers are the fixed three without the instance itself: B gets A and C.
    for (const char* Other : {"A", "B", "C"})
    {
        if (Instance.Name != Other)
            Instance.Others.push_back(Other);
    }
    return nolva::demo::RunInstance(Instance);
}
