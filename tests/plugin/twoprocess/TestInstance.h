// The other game instance of a two-process test: a nolva-test-instance child with pipes on its stdin and
// stdout. The test sends commands and waits for the lines the instance writes (InstanceLines.h). A wait is
// bounded by the lines it may pass over and ends at once when the instance's output ends; a wall-clock cap
// only stops a wait that would otherwise never end. The destructor kills the child by its pid and reaps it,
// so no instance outlives its test, a failed assertion included.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "plugin/instance/InstanceLines.h"

namespace nolva::plugin::test
{

using instance::FInstanceLine;

class FTestInstance
{
public:
    using FMatch = std::function<bool(const FInstanceLine&)>;

    // Lines a wait passes over by default before it gives up.
    static constexpr size_t DefaultLineBudget = 64;
    // Seconds: the stop of a wait whose lines never come. Not what a test measures.
    static constexpr double SafetyCapSeconds = 60.0;

    // Starts the program with the arguments (the program path first is added). Started() tells whether the
    // child runs.
    explicit FTestInstance(const std::vector<std::string>& Arguments,
                           const std::string& Program = DefaultProgram());
    ~FTestInstance();
    FTestInstance(const FTestInstance&) = delete;
    FTestInstance& operator=(const FTestInstance&) = delete;

    static std::string DefaultProgram();

    bool Started() const { return Pid > 0; }
    pid_t GetPid() const { return Pid; }

    // One command line; false when the instance no longer reads.
    bool Send(const std::vector<std::string>& Words);
    // Reads what the instance wrote so far without blocking.
    void ReadAvailable();

    // Waits for the first unread line Match accepts, calling Step between reads (the test's own frame),
    // and consumes it and the lines before it. Nothing when the instance's output ended first, more than
    // LineBudget other lines came, or the safety cap passed; Problem() then says which.
    std::optional<FInstanceLine> WaitFor(const FMatch& Match, const std::function<void()>& Step,
                                         size_t LineBudget = DefaultLineBudget);
    // The line named Name.
    std::optional<FInstanceLine> WaitFor(const std::string& Name, const std::function<void()>& Step,
                                         size_t LineBudget = DefaultLineBudget);

    // Sends quit and waits for the end of the output and the child's exit; its wait status, or nothing.
    std::optional<int> Quit(const std::function<void()>& Step);
    // Ends the instance's stdin, as a test that died would.
    void CloseInput();
    // Reaps the child if it has exited; its wait status once reaped.
    std::optional<int> ExitStatus();

    bool OutputEnded() const { return bEnded; }
    const std::string& Problem() const { return LastProblem; }
    // Every line read so far, consumed or not, for failure messages.
    const std::vector<std::string>& Transcript() const { return Lines; }

private:
    void Stop();

    pid_t Pid = -1;
    int ToChild = -1;
    int FromChild = -1;
    bool bEnded = false;
    std::optional<int> Status;
    std::string Partial;
    std::vector<std::string> Lines;
    size_t Next = 0;
    std::string LastProblem;
};

// Whether Pid names no child of this process (reaped, or never ours).
bool IsGoneChild(pid_t Pid);

} // namespace nolva::plugin::test
