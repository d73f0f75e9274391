// The nolva-devserver program: its help documents every flag and how application ids are given, a bad
// command line fails before anything listens, and a run on system-chosen ports prints them and stops
// cleanly on SIGTERM.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifndef NOLVA_DEVSERVER_EXECUTABLE
#error "NOLVA_DEVSERVER_EXECUTABLE must name the nolva-devserver program"
#endif

namespace nolva::e2e::test
{
namespace
{

struct Run
{
    int status = -1;
    std::string out;
};

// Runs the program with the arguments and environment; output of stdout and stderr together.
class Program
{
public:
    explicit Program(const std::vector<std::string>& args, const std::vector<std::string>& environment = {})
    {
        int pipeFds[2];
        if (pipe(pipeFds) != 0)
        {
            return;
        }
        m_pid = fork();
        if (m_pid == 0)
        {
            dup2(pipeFds[1], STDOUT_FILENO);
            dup2(pipeFds[1], STDERR_FILENO);
            close(pipeFds[0]);
            close(pipeFds[1]);
            std::vector<char*> argv;
            std::string program = NOLVA_DEVSERVER_EXECUTABLE;
            argv.push_back(program.data());
            std::vector<std::string> copies = args;
            for (std::string& arg : copies)
            {
                argv.push_back(arg.data());
            }
            argv.push_back(nullptr);
            std::vector<std::string> envCopies = environment;
            std::vector<char*> envp;
            for (std::string& variable : envCopies)
            {
                envp.push_back(variable.data());
            }
            envp.push_back(nullptr);
            execve(program.c_str(), argv.data(), envp.data());
            _exit(127);
        }
        close(pipeFds[1]);
        m_fd = pipeFds[0];
    }
    ~Program()
    {
        if (m_pid > 0 && m_status < 0)
        {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_fd >= 0)
        {
            close(m_fd);
        }
    }

    // Reads until the text appears in the output, the output ends, or the deadline passes.
    bool ReadUntil(const std::string& text, std::chrono::seconds limit = std::chrono::seconds(20))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (m_out.find(text) == std::string::npos)
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
            {
                return false;
            }
            pollfd fd{m_fd, POLLIN, 0};
            if (poll(&fd, 1, static_cast<int>(left.count())) <= 0)
            {
                continue;
            }
            char buffer[4096];
            const ssize_t n = read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
            {
                return m_out.find(text) != std::string::npos;
            }
            m_out.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    }
    // Reads the rest and waits for the exit; the exit code, or -1 when it did not exit normally.
    int Wait()
    {
        ReadUntil(std::string(1, '\0'));
        int status = 0;
        if (waitpid(m_pid, &status, 0) != m_pid)
        {
            return -1;
        }
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return m_status;
    }
    void Signal(int signal) const { kill(m_pid, signal); }
    bool Started() const { return m_pid > 0 && m_fd >= 0; }
    const std::string& Output() const { return m_out; }

private:
    pid_t m_pid = -1;
    int m_fd = -1;
    int m_status = -1;
    std::string m_out;
};

TEST(DevServerExecutableTest, HelpDocumentsEveryFlagAndExitsZero)
{
    Program program({"--help"});
    ASSERT_TRUE(program.Started());
    EXPECT_EQ(program.Wait(), 0);
    for (const char* flag :
         {"--master-port", "--room-port", "--protocols", "--host", "--sessions", "--heartbeat-interval",
          "--heartbeat-timeout", "--log-level", "--app-id-file", "--nonce-lifetime", "--help",
          "NOLVA_APP_IDS", "tcp,rudp,multiport", "--max-relays-per-second", "--rpc-permissions-file"})
    {
        EXPECT_NE(program.Output().find(flag), std::string::npos) << flag;
    }
}

TEST(DevServerExecutableTest, ABadCommandLineFailsWithoutListening)
{
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--app-id", "secret-on-the-command-line"},
                                               {"--master-port", "70000"},
                                               {"--protocols", "smtp"},
                                               {"--bogus"},
                                               {"--app-id-file", "/nonexistent/ids"},
                                               {"--max-relays-per-second", "-1"},
                                               {"--rpc-permissions-file", "/nonexistent/rpc-kinds"}})
    {
        SCOPED_TRACE(args.front());
        Program program(args);
        ASSERT_TRUE(program.Started());
        EXPECT_EQ(program.Wait(), 2);
        EXPECT_NE(program.Output().find("see --help"), std::string::npos);
        EXPECT_EQ(program.Output().find("ready"), std::string::npos);
        EXPECT_EQ(program.Output().find("secret-on-the-command-line"), std::string::npos);
    }
}

TEST(DevServerExecutableTest, RunsOnSystemPortsUntilSigterm)
{
    Program program(
        {"--master-port", "0", "--room-port", "0", "--protocols", "tcp,multiport", "--log-level", "warn"},
        {"NOLVA_APP_IDS=first-id, second-id"});
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(program.ReadUntil("ready\n")) << program.Output();
    EXPECT_NE(program.Output().find("master tcp "), std::string::npos);
    EXPECT_NE(program.Output().find("room tcp "), std::string::npos);
    EXPECT_NE(program.Output().find("room multiport udp "), std::string::npos);
    EXPECT_EQ(program.Output().find("room rudp"), std::string::npos);
    EXPECT_EQ(program.Output().find("master tcp 0\n"), std::string::npos);
    EXPECT_EQ(program.Output().find("every login will fail"), std::string::npos);
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(), 0);
    EXPECT_NE(program.Output().find("stopped"), std::string::npos);
}

} // namespace
} // namespace nolva::e2e::test
