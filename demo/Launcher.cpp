// The launcher ends every child by its own pid: the devserver with SIGTERM at the end of a run (it must
// stop with exit 0), the instances with SIGTERM then SIGKILL when the run failed.
#include "demo/Launcher.h"

#include "demo/SeenChecks.h"

#include <openssl/rand.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#ifndef NOLVA_DEVSERVER_EXECUTABLE
#error "NOLVA_DEVSERVER_EXECUTABLE must name the nolva-devserver program"
#endif

extern char** environ;

namespace nolva::demo
{

namespace
{

using Clock = std::chrono::steady_clock;

constexpr const char* kInstances[] = {"A", "B", "C"};
constexpr double kStopSeconds = 5;
// With the default deadline of 45 the instances get 41 seconds, so an instance that started within
// four seconds can give up and report by itself before the launcher ends it.
constexpr double kInstanceMarginSeconds = 4;

// Two hex digits per byte, high half first: 0x3f becomes "3f" and 16 bytes make 32 characters. A
// failing random source aborts the process, so no caller goes on with a buffer that is still
// zeros.
std::string RandomHex(size_t Bytes)
{
    std::vector<unsigned char> Raw(Bytes);
    if (RAND_bytes(Raw.data(), static_cast<int>(Raw.size())) != 1)
        std::abort();
    static const char* Digits = "0123456789abcdef";
    std::string Text;
    for (unsigned char Byte : Raw)
    {
        Text += Digits[Byte >> 4];
        Text += Digits[Byte & 15];
    }
    return Text;
}

bool WriteFile(const std::string& Path, const std::string& Text)
{
    std::ofstream Out(Path, std::ios::trunc);
    Out << Text;
    return static_cast<bool>(Out);
}

// One child process whose stdout and stderr come through one pipe, read line by line.
struct FChild
{
    std::string Name;
    pid_t Pid = -1;
    int Fd = -1;
    std::string Pending;
    std::optional<int> Status;

    // True means that the fork worked, not that the program runs: a failed execve shows up later
    // as exit status 127 and an early end of file.
    bool Start(const std::string& Program, const std::vector<std::string>& Args,
               const std::vector<std::string>& ExtraEnvironment)
    {
        int Pipe[2];
        // Close-on-exec keeps this pipe and those of earlier children out of the new program. dup2
        // clears the flag on its copies, so stdout and stderr stay open across execve.
        if (pipe2(Pipe, O_CLOEXEC) != 0)
            return false;
        // The extra entries come first, so a lookup that stops at the first match prefers them to
        // inherited ones. Env must be complete before Envp takes its pointers, as growing it would
        // move the strings.
        std::vector<std::string> Env(ExtraEnvironment);
        for (char** Entry = environ; *Entry != nullptr; ++Entry)
            Env.emplace_back(*Entry);
        std::vector<char*> Argv{const_cast<char*>(Program.c_str())};
        for (const std::string& Arg : Args)
            Argv.push_back(const_cast<char*>(Arg.c_str()));
        Argv.push_back(nullptr);
        std::vector<char*> Envp;
        for (std::string& Entry : Env)
            Envp.push_back(Entry.data());
        Envp.push_back(nullptr);
        Pid = fork();
        if (Pid == 0)
        {
            dup2(Pipe[1], STDOUT_FILENO);
            dup2(Pipe[1], STDERR_FILENO);
            execve(Program.c_str(), Argv.data(), Envp.data());
            // _exit skips the stdio flush of a normal exit, which would print the parent's
            // buffered output a second time from the child.
            _exit(127);
        }
        // While the parent holds a write end, the pipe never reports end of file, and ReadLines
        // could not tell that the output is over.
        close(Pipe[1]);
        Fd = Pipe[0];
        return Pid > 0;
    }

    // Reads what is there; returns the complete lines. At end of file the rest counts as a line.
    std::vector<std::string> ReadLines()
    {
        std::vector<std::string> Lines;
        if (Fd < 0)
            return Lines;
        char Buffer[4096];
        // One read per call, which blocks when nothing has arrived: the polling callers check the
        // descriptor first, while DrainServer relies on the blocking.
        const ssize_t Got = read(Fd, Buffer, sizeof Buffer);
        if (Got <= 0)
        {
            close(Fd);
            Fd = -1;
            if (!Pending.empty())
                Lines.push_back(Pending);
            Pending.clear();
            return Lines;
        }
        // "ab\ncd" returns "ab" and keeps "cd"; if "e\n" follows, the next call returns "cde".
        Pending.append(Buffer, static_cast<size_t>(Got));
        for (size_t End; (End = Pending.find('\n')) != std::string::npos;)
        {
            Lines.push_back(Pending.substr(0, End));
            Pending.erase(0, End + 1);
        }
        return Lines;
    }

    // True when nothing is left to wait for, which includes a child that was never started, whose
    // Status stays empty. Once Status is set, waitpid is not called again for a pid the system may
    // have reused.
    bool Reap(bool bBlock)
    {
        if (Status || Pid <= 0)
            return true;
        int Raw = 0;
        if (waitpid(Pid, &Raw, bBlock ? 0 : WNOHANG) != Pid)
            return false;
        // A child ended by SIGTERM (15) gives 143 and one ended by SIGKILL (9) gives 137, so death
        // by a signal is not mistaken for exit 0.
        Status = WIFEXITED(Raw) ? WEXITSTATUS(Raw) : 128 + WTERMSIG(Raw);
        return true;
    }

    // Signals this child (by its pid only) and waits up to Seconds for it.
    void Stop(int Signal, double Seconds)
    {
        // The guard matters for kill too: a pid of -1 would signal each process the user may
        // signal, and a reaped pid may already belong to another one.
        if (Status || Pid <= 0)
            return;
        kill(Pid, Signal);
        const auto Until = Clock::now() + std::chrono::duration<double>(Seconds);
        while (!Reap(false) && Clock::now() < Until)
            poll(nullptr, 0, 10);
        if (!Status)
        {
            kill(Pid, SIGKILL);
            Reap(true);
        }
    }
};

// Holds one run: its folder, the server, the instances and what they reported. Run takes the
// stages in order and suits one call per object, since instances and rows are added and not reset.
class FLauncher
{
public:
    FLauncher(const FLauncherOptions& InOptions, std::string InSelf)
        : Options(InOptions), Self(std::move(InSelf)), Start(Clock::now())
    {
    }

    int Run()
    {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // literal. Nothing later deletes the folder, so the log outlives the run.
        char Template[] = "/tmp/nolva-demo-XXXXXX";
        if (mkdtemp(Template) == nullptr)
            return Fail("cannot make the run's folder");
        Folder = Template;
        if (!WriteSetup())
            return Fail("cannot write the run's files in " + Folder);
        LogFile.open(Folder + "/devserver.log");
        std::printf("devserver log: %s\n", (Folder + "/devserver.log").c_str());

        const std::string AppId = "demo-" + RandomHex(16);
        const std::string Token = RandomHex(24);
        // The certificate path must equal the CaFile that WriteSetup puts in DefaultEngine.ini.
        // Both ports are passed as 0, so the address for the instances has to come from the ready
        // line.
        std::vector<std::string> ServerArgs = {"--host",
                                               "127.0.0.1",
                                               "--master-port",
                                               "0",
                                               "--room-port",
                                               "0",
                                               "--sessions",
                                               "--tls-self-signed",
                                               Folder + "/devserver-cert.pem",
                                               "--clock-skew-ms",
                                               "250",
                                               "--rpc-permissions-file",
                                               Folder + "/rpc-permissions.txt"};
        if (Options.bDropRelays)
            ServerArgs.push_back("--drop-relay-notifications");
        Server.Name = "devserver";
        if (!Server.Start(NOLVA_DEVSERVER_EXECUTABLE, ServerArgs,
                          {"NOLVA_APP_IDS=" + AppId, "NOLVA_ACCESS_TOKENS=" + Token}))
            return Fail("cannot start " + std::string(NOLVA_DEVSERVER_EXECUTABLE));
        std::printf("started the devserver (pid %d)\n", static_cast<int>(Server.Pid));
        const std::string Master = WaitForReady();
        if (Master.empty())
            return Fail("the devserver did not print its ready line");

        std::string Rounds;
        for (const std::string& Round : Options.Rounds)
            Rounds += (Rounds.empty() ? "" : ",") + Round;
        const double InstanceDeadline = std::max(1.0, Options.DeadlineSeconds - kInstanceMarginSeconds);
        for (const char* Name : kInstances)
        {
            // This reference holds until the next emplace_back, which may move the elements, so it
            // is not kept past the iteration. FChild has no destructor of its own, so a move
            // leaves process and pipe alone.
            FChild& Child = Instances.emplace_back();
            Child.Name = Name;
            std::vector<std::string> Args = {"--instance",   Name,
                                             "--master",     Master,
                                             "--project",    Folder + "/project",
                                             "--rounds",     Rounds,
                                             "--deadline-s", std::to_string(InstanceDeadline)};
            if (Options.ExitEarly == Name)
                Args.push_back("--exit-now");
            // Only C logs in to room servers by an HTTP session, so only C holds the token.
            std::vector<std::string> Secrets = {"NOLVA_DEMO_APP_ID=" + AppId};
            if (std::strcmp(Name, "C") == 0)
                Secrets.push_back("NOLVA_DEMO_ACCESS_TOKEN=" + Token);
            if (!Child.Start(Self, Args, Secrets))
                return Fail(std::string("cannot start instance ") + Name);
            std::printf("started instance %s (pid %d)\n", Name, static_cast<int>(Child.Pid));
        }

        const bool bInstancesOk = WaitForInstances();
        // The server stops after the instances have ended. Draining follows the stop, because it
        // reads until the pipe's write end is closed.
        Server.Stop(SIGTERM, kStopSeconds);
        DrainServer();
        const bool bServerOk = Server.Status == 0;
        if (!bServerOk)
            std::printf("the devserver did not stop cleanly on SIGTERM (status %d)\n",
                        Server.Status.value_or(-1));

        PrintMaps();
        // Called on its own line and not inside the && below, so the table is printed after a
        // failed run too.
        const bool bTableComplete = PrintTable();
        const bool bOk = bInstancesOk && bServerOk && bTableComplete;
        std::printf("%s in %.1f s\n",
                    bOk ? "every instance saw every other in every round" : "the demo failed", Seconds());
        return bOk ? 0 : 1;
    }

private:
    double Seconds() const { return std::chrono::duration<double>(Clock::now() - Start).count(); }

    // Returns 1 so that Run can end with it. It works at any stage, as Stop does nothing for a
    // child that has not started.
    int Fail(const std::string& Why)
    {
        std::printf("nolva-demo: %s\n", Why.c_str());
        EndEveryone();
        return 1;
    }

    void EndEveryone()
    {
        for (FChild& Child : Instances)
            Child.Stop(SIGTERM, kStopSeconds);
        Server.Stop(SIGTERM, kStopSeconds);
    }

    bool WriteSetup()
    {
        const std::string Config = Folder + "/project/Config";
        if (mkdir((Folder + "/project").c_str(), 0700) != 0 || mkdir(Config.c_str(), 0700) != 0)
            return false;
        return WriteFile(
                   Folder + "/rpc-permissions.txt",
                   "# owner-only movement, Greet open to anyone\nMove 4\nMoveDirect 4\nJump 4\nGreet 0\n") &&
               WriteFile(Config + "/DefaultGameNolvaTypes.ini",
                         "[Nolva.Replicator.GameTypes]\nMaxStoredId=1\n"
                         "1=/Game/Demo/BP_DemoCharacter.BP_DemoCharacter_C\n") &&
               WriteFile(Config + "/DefaultEngine.ini", "[HTTP]\nCaFile=" + Folder + "/devserver-cert.pem\n");
    }

    void ServerLine(const std::string& Line)
    {
        LogFile << Line << '\n';
        LogFile.flush();
        if (Options.bVerbose)
            std::printf("devserver | %s\n", Line.c_str());
    }

    void DrainServer()
    {
        while (Server.Fd >= 0)
        {
            for (const std::string& Line : Server.ReadLines())
                ServerLine(Line);
        }
    }

    // The master's address from the ready line, or empty when the server ended or the deadline passed.
    std::string WaitForReady()
    {
        while (Seconds() < Options.DeadlineSeconds && Server.Fd >= 0)
        {
            pollfd Poll{Server.Fd, POLLIN, 0};
            if (poll(&Poll, 1, 100) <= 0)
                continue;
            for (const std::string& Line : Server.ReadLines())
            {
                ServerLine(Line);
                if (!Line.starts_with("ready "))
                    continue;
                // "ready x=1 master=HOST:PORT" gives "HOST:PORT": 6 drops "ready " and 7 drops
                // "master=", and the order of the fields does not matter.
                std::istringstream Fields(Line.substr(6));
                for (std::string Field; Fields >> Field;)
                {
                    if (Field.starts_with("master="))
                        return Field.substr(7);
                }
            }
        }
        return std::string();
    }

    // Forwards every line until all instances ended; false when one failed or the deadline passed (the
    // others are ended then).
    bool WaitForInstances()
    {
        bool bOk = true;
        for (;;)
        {
            // Both lists are rebuilt in each pass, as a descriptor goes away at end of file; entry
            // i of one belongs to entry i of the other. The server is polled too, so its pipe is
            // emptied while the instances run.
            std::vector<pollfd> Polls;
            std::vector<FChild*> Owners;
            for (FChild* Child : Children())
            {
                if (Child->Fd >= 0)
                {
                    Polls.push_back({Child->Fd, POLLIN, 0});
                    Owners.push_back(Child);
                }
            }
            if (!Polls.empty() && poll(Polls.data(), Polls.size(), 50) > 0)
            {
                for (size_t i = 0; i < Polls.size(); ++i)
                {
                    // Nonzero covers a hang-up as well as data, so the read that finds end of file
                    // and closes the descriptor happens here too.
                    if (Polls[i].revents != 0)
                        Heard(*Owners[i], Owners[i]->ReadLines());
                }
            }
            else if (Polls.empty())
            {
                poll(nullptr, 0, 10);
            }
            bool bAllEnded = true;
            for (FChild& Child : Instances)
            {
                // Exit alone is not the end: the last @map and @seen rows may still sit in the
                // pipe, so a child counts as ended once it is reaped and its output was read to
                // end of file.
                if (!Child.Reap(false) || Child.Fd >= 0)
                {
                    bAllEnded = false;
                    continue;
                }
                // bOk limits this to the first failure. Instances ended by SIGTERM would otherwise
                // show 143 and be reported as failures of their own.
                if (*Child.Status != 0 && bOk)
                {
                    std::printf("instance %s exited with %d: ending the others\n", Child.Name.c_str(),
                                *Child.Status);
                    bOk = false;
                    EndInstances();
                }
            }
            if (bAllEnded)
                return bOk;
            if (Seconds() > Options.DeadlineSeconds && bOk)
            {
                std::printf("the deadline of %.0f s passed: ending the instances\n", Options.DeadlineSeconds);
                bOk = false;
                EndInstances();
            }
        }
    }

    void EndInstances()
    {
        for (FChild& Child : Instances)
            Child.Stop(SIGTERM, kStopSeconds);
    }

    // The pointers stay good because Run has added its last instance before WaitForInstances calls
    // this.
    std::vector<FChild*> Children()
    {
        std::vector<FChild*> All{&Server};
        for (FChild& Child : Instances)
            All.push_back(&Child);
        return All;
    }

    // Marked rows wait for the report at the end, other instance output is printed at once. Map
    // rows are filed under the sender's name, which they lack; seen rows carry both names
    // themselves.
    void Heard(FChild& Child, const std::vector<std::string>& Lines)
    {
        for (const std::string& Line : Lines)
        {
            if (&Child == &Server)
                ServerLine(Line);
            else if (Line.starts_with("@map "))
                Maps[Child.Name].push_back(Line.substr(5));
            else if (Line.starts_with("@seen "))
                SeenRows.push_back(Line.substr(6));
            else
                std::printf("%s | %s\n", Child.Name.c_str(), Line.c_str());
        }
        std::fflush(stdout);
    }

    // "@map ROUND ROW" lines, per instance, in order: the rows of one round follow each other.
    void PrintMaps()
    {
        for (const std::string& Round : Options.Rounds)
        {
            std::map<std::string, std::vector<std::string>> Rows;
            size_t Height = 0;
            for (const char* Name : kInstances)
            {
                for (const std::string& Line : Maps[Name])
                {
                    // The space after the round name stops it from matching a longer name that
                    // begins the same way.
                    if (Line.starts_with(Round + " "))
                        Rows[Name].push_back(Line.substr(Round.size() + 1));
                }
                Height = std::max(Height, Rows[Name].size());
            }
            if (Height == 0)
                continue;
            std::printf("\nround %s\n", Round.c_str());
            for (const char* Name : kInstances)
                std::printf("%-42s", (std::string("as ") + Name + " saw it").c_str());
            std::printf("\n");
            for (size_t Row = 0; Row < Height; ++Row)
            {
                for (const char* Name : kInstances)
                {
                    const auto& Own = Rows[Name];
                    std::printf("%-42s", Row < Own.size() ? Own[Row].c_str() : "");
                }
                std::printf("\n");
            }
        }
    }

    // "@seen ROUND WHO OTHER name=result ..." rows; true when every round has its six pairs, all seen.
    bool PrintTable()
    {
        std::printf("\nwho saw whom (a not-built check is shown but does not count)\n");
        bool bComplete = true;
        for (const std::string& Round : Options.Rounds)
        {
            std::printf("round %s\n", Round.c_str());
            for (const char* Who : kInstances)
            {
                for (const char* Other : kInstances)
                {
                    if (std::strcmp(Who, Other) == 0)
                        continue;
                    const std::string Key = Round + " " + Who + " " + Other + " ";
                    std::string Checks;
                    // No early exit: if a pair was reported twice, the later row wins. With the
                    // key "TCP A B ", the row "TCP A B x=ok y=NO" leaves "x=ok y=NO".
                    for (const std::string& Row : SeenRows)
                    {
                        if (Row.starts_with(Key))
                            Checks = Row.substr(Key.size());
                    }
                    // A single "=NO" fails the pair, and so does a missing report; any other
                    // result text passes.
                    const bool bSeen = !Checks.empty() && Checks.find("=NO") == std::string::npos;
                    bComplete = bComplete && bSeen;
                    std::printf("  %s saw %s: %-58s %s\n", Who, Other,
                                Checks.empty() ? "(no report)" : Checks.c_str(), bSeen ? "seen" : "NOT SEEN");
                }
            }
        }
        return bComplete;
    }

    // Held by reference, so the caller's options must outlive the launcher.
    const FLauncherOptions& Options;
    const std::string Self;
    const Clock::time_point Start;
    std::string Folder;
    std::ofstream LogFile;
    FChild Server;
    std::vector<FChild> Instances;
    std::map<std::string, std::vector<std::string>> Maps;
    std::vector<std::string> SeenRows;
};

} // namespace

int RunLauncher(const FLauncherOptions& Options, const std::string& SelfPath)
{
    FLauncher Launcher(Options, SelfPath);
    return Launcher.Run();
}

} // namespace nolva::demo
