/*
 * Spawns a child program over two pipes and talks to it in text lines. Send writes commands to
 * ToChild; WaitFor has ReadAvailable gather the child's output into Lines, where Next marks the
 * first line not yet consumed. Once bEnded is set, by the end of the output or a failed spawn, a
 * wait stops when the stored lines are used up. Quit, ExitStatus and Stop share Status and wait on
 * the pid only while it is empty, because a reaped pid may be given to another process.
 */
#include "plugin/twoprocess/TestInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>

#ifndef NOLVA_TEST_INSTANCE_EXECUTABLE
#error "NOLVA_TEST_INSTANCE_EXECUTABLE must name the nolva-test-instance program"
#endif

extern char** environ;

namespace nolva::plugin::test
{

namespace
{

// A write to an instance that died must fail with EPIPE, not end the test.
void IgnoreBrokenPipes()
{
    // The static's initializer runs once per process, however many instances are made.
    static const bool Done = []
    {
        struct sigaction Action = {};
        Action.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &Action, nullptr);
        return true;
    }();
    (void)Done;
}

void CloseFd(int& Fd)
{
    if (Fd >= 0)
        ::close(Fd);
    // A closed descriptor becomes -1, so a second close does nothing and cannot hit a reused
    // number.
    Fd = -1;
}

} // namespace

std::string FTestInstance::DefaultProgram() { return NOLVA_TEST_INSTANCE_EXECUTABLE; }

FTestInstance::FTestInstance(const std::vector<std::string>& Arguments, const std::string& Program)
{
    IgnoreBrokenPipes();
    int In[2] = {-1, -1};
    int Out[2] = {-1, -1};
    // Close-on-exec keeps these ends out of other children. A sibling holding the write end of
    // this stdin would keep CloseInput from being seen as end of file. The dup2 copies made below
    // do not carry the flag.
    if (::pipe2(In, O_CLOEXEC) != 0)
        return;
    if (::pipe2(Out, O_CLOEXEC) != 0)
    {
        ::close(In[0]);
        ::close(In[1]);
        return;
    }
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_adddup2(&Actions, In[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&Actions, Out[1], STDOUT_FILENO);
    std::vector<std::string> Words = {Program};
    Words.insert(Words.end(), Arguments.begin(), Arguments.end());
    // Argv points into the strings of Words, so Words must not change until the spawn returns.
    std::vector<char*> Argv;
    for (std::string& Word : Words)
        Argv.push_back(Word.data());
    Argv.push_back(nullptr);
    pid_t Child = -1;
    const int Failed = ::posix_spawn(&Child, Program.c_str(), &Actions, nullptr, Argv.data(), environ);
    // The parent also drops its copies of the child's ends: while it held Out[1], FromChild would
    // never reach end of file.
    posix_spawn_file_actions_destroy(&Actions);
    ::close(In[0]);
    ::close(Out[1]);
    ToChild = In[1];
    FromChild = Out[0];
    if (Failed != 0)
    {
        LastProblem = "posix_spawn failed: " + std::to_string(Failed);
        CloseFd(ToChild);
        CloseFd(FromChild);
        bEnded = true;
        return;
    }
    Pid = Child;
    ::fcntl(FromChild, F_SETFL, ::fcntl(FromChild, F_GETFL) | O_NONBLOCK);
}

FTestInstance::~FTestInstance() { Stop(); }

void FTestInstance::Stop()
{
    // The pipes close first, then a child not yet reaped is killed, so the blocking waitpid cannot
    // wait on a child that ignores its closed stdin.
    CloseFd(ToChild);
    CloseFd(FromChild);
    if (Pid > 0 && !Status)
    {
        ::kill(Pid, SIGKILL);
        int WaitStatus = 0;
        while (::waitpid(Pid, &WaitStatus, 0) < 0 && errno == EINTR)
        {
        }
        Status = WaitStatus;
    }
}

bool FTestInstance::Send(const std::vector<std::string>& Words)
{
    if (ToChild < 0)
        return false;
    const std::string Line = instance::FormatCommand(Words) + "\n";
    size_t Written = 0;
    while (Written < Line.size())
    {
        // A write may take only part of the line, so the loop goes on from Written; a signal that
        // interrupts it is no failure.
        const ssize_t N = ::write(ToChild, Line.data() + Written, Line.size() - Written);
        if (N < 0 && errno == EINTR)
            continue;
        if (N <= 0)
            return false;
        Written += static_cast<size_t>(N);
    }
    return true;
}

void FTestInstance::ReadAvailable()
{
    if (FromChild >= 0 && !instance::ReadLines(FromChild, Partial, Lines))
    {
        bEnded = true;
        CloseFd(FromChild);
    }
}

std::optional<FInstanceLine> FTestInstance::WaitFor(const FMatch& Match, const std::function<void()>& Step,
                                                    size_t LineBudget)
{
    const auto Cap = std::chrono::steady_clock::now() + std::chrono::duration<double>(SafetyCapSeconds);
    size_t Passed = 0;
    for (;;)
    {
        ReadAvailable();
        // Stored lines are tried before bEnded is looked at, so a line that came together with the
        // end of the output can still match.
        while (Next < Lines.size())
        {
            const auto Line = FInstanceLine::Parse(Lines[Next++]);
            if (Line && Match(*Line))
                return Line;
            // Lines that do not parse count too. With a budget of 4 the fifth other line ends the
            // wait, and that line stays consumed.
            if (++Passed > LineBudget)
            {
                LastProblem = "more than " + std::to_string(LineBudget) + " other lines";
                return std::nullopt;
            }
        }
        if (bEnded)
        {
            LastProblem = "the instance's output ended";
            return std::nullopt;
        }
        if (std::chrono::steady_clock::now() > Cap)
        {
            LastProblem = "safety cap passed";
            return std::nullopt;
        }
        if (Step)
            Step();
        else
        {
            // Without a Step nothing else paces the loop, so it sleeps up to 10 ms or until output
            // arrives.
            pollfd Wait = {FromChild, POLLIN, 0};
            ::poll(&Wait, 1, 10);
        }
    }
}

std::optional<FInstanceLine> FTestInstance::WaitFor(const std::string& Name,
                                                    const std::function<void()>& Step, size_t LineBudget)
{
    return WaitFor([&](const FInstanceLine& Line) { return Line.Name == Name; }, Step, LineBudget);
}

std::optional<int> FTestInstance::Quit(const std::function<void()>& Step)
{
    Send({"quit"});
    CloseFd(ToChild);
    // Matches nothing and has no reachable budget, so it drains the output until it ends or the
    // safety cap passes.
    WaitFor([](const FInstanceLine&) { return false; }, Step, SIZE_MAX);
    if (!bEnded)
        return std::nullopt;
    // The output ends as the process exits: a blocking wait is short.
    if (Pid > 0 && !Status)
    {
        int WaitStatus = 0;
        while (::waitpid(Pid, &WaitStatus, 0) < 0 && errno == EINTR)
        {
        }
        Status = WaitStatus;
    }
    return Status;
}

void FTestInstance::CloseInput() { CloseFd(ToChild); }

std::optional<int> FTestInstance::ExitStatus()
{
    if (Pid > 0 && !Status)
    {
        int WaitStatus = 0;
        // WNOHANG yields 0 while the child still runs, which leaves Status empty for a later call.
        if (::waitpid(Pid, &WaitStatus, WNOHANG) == Pid)
            Status = WaitStatus;
    }
    return Status;
}

bool IsGoneChild(pid_t Pid)
{
    int WaitStatus = 0;
    // A running child yields 0, so the answer is false. A child that has exited but was not reaped
    // yields its pid: this call reaps it and still answers false.
    return ::waitpid(Pid, &WaitStatus, WNOHANG) < 0 && errno == ECHILD;
}

} // namespace nolva::plugin::test
