// The nolva-devserver program: its help documents every flag and service and how application ids are
// given, a bad command line (an access token no client could present among them) fails before anything
// listens, and a run on system-chosen ports prints them in one ready line, serves https with the
// certificate it wrote, and stops cleanly with exit 0 on SIGTERM and on SIGINT.
#include "client/core/http/curl/CurlHttpClient.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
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

// Starts the devserver as a child process and checks its exit codes and what it prints. Program
// owns the child and the read end of one pipe that carries stdout and stderr, and gathers the text
// in a buffer that the tests search. A test checks Started first, then either calls Wait at once
// for a run that ends by itself, or reads up to the ready line, sends a signal and then calls
// Wait. Text printed late, such as the stop message, is complete in the buffer after Wait. The
// free functions take the ready line apart and talk to the ports it names.
struct Run
{
    int status = -1;
    std::string out;
};

// Runs the program with the arguments and environment; output of stdout and stderr together.
class Program
{
public:
    // Forks and executes the program with the write end of a pipe as its stdout and stderr. When
    // pipe fails, the members keep their -1 and Started answers false, so tests assert Started
    // before anything else.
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
            // One pipe for both streams keeps the order in which the child wrote them. After dup2
            // the original descriptors are closed, so the child's only write ends are its stdout
            // and stderr.
            dup2(pipeFds[1], STDOUT_FILENO);
            dup2(pipeFds[1], STDERR_FILENO);
            close(pipeFds[0]);
            close(pipeFds[1]);
            std::vector<char*> argv;
            std::string program = NOLVA_DEVSERVER_EXECUTABLE;
            argv.push_back(program.data());
            // execve takes pointers to mutable characters, so the const arguments are copied
            // first. The copies and the pointer list must stay alive until execve, and the list
            // must end in a null pointer.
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
            // The child gets just the variables passed in, not the environment of the test
            // process, so a NOLVA_APP_IDS set in the caller's shell cannot change a result.
            execve(program.c_str(), argv.data(), envp.data());
            // Reached only when execve fails. _exit skips the exit handlers and the stdio buffers
            // copied from the test process, and the 127 reaches the test through Wait.
            _exit(127);
        }
        // The parent must give up its own write end. While it stayed open, read would not report
        // the end of output after the child exits, and reading would last until the deadline.
        close(pipeFds[1]);
        m_fd = pipeFds[0];
    }
    ~Program()
    {
        // A negative m_status means that Wait has not collected the child, as when an assertion
        // left the test early. It is then killed and reaped, so that neither a process nor a
        // zombie stays behind. The check for a positive pid matters too, since kill with -1 would
        // address a whole set of processes.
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
        // Searches the whole buffer after each read, so text split over two reads is found, and
        // text that arrived earlier counts at once.
        ReadWhile([&] { return m_out.find(text) == std::string::npos; }, limit);
        return m_out.find(text) != std::string::npos;
    }
    // Reads while more is wanted, until the output ends or the deadline passes.
    void ReadWhile(const std::function<bool()>& wanted, std::chrono::seconds limit = std::chrono::seconds(20))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (wanted())
        {
            // The remaining time is worked out anew in each pass, so many small outputs cannot
            // stretch the limit. It is cut to whole milliseconds: with 0.4 ms left the count is 0
            // and reading stops.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
            {
                return;
            }
            pollfd fd{m_fd, POLLIN, 0};
            if (poll(&fd, 1, static_cast<int>(left.count())) <= 0)
            {
                // A time-out or an interrupted poll goes back to the check of the condition and
                // the deadline, which decides whether to stop.
                continue;
            }
            char buffer[4096];
            const ssize_t n = read(m_fd, buffer, sizeof buffer);
            // Zero is the end of output, once no process holds the write end any more. A read
            // error ends the loop in the same way, and the text gathered so far stays.
            if (n <= 0)
            {
                return;
            }
            m_out.append(buffer, static_cast<std::size_t>(n));
        }
    }
    // Reads the rest and waits for the exit; the exit code, or -1 when it did not exit normally.
    int Wait()
    {
        // The tests expect no NUL in the output, so this search reads on until the output ends or
        // the limit passes. Reading comes before waitpid because a child blocked on a full pipe
        // would not get to its exit.
        ReadUntil(std::string(1, '\0'));
        int status = 0;
        if (waitpid(m_pid, &status, 0) != m_pid)
        {
            return -1;
        }
        // Death by a signal becomes 128 plus the signal number, as in a shell, so SIGTERM (15)
        // gives 143 and is not taken for a clean 0. Storing the value also tells the destructor
        // that the child is already reaped.
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return m_status;
    }
    // Reads until a whole line starting with "ready " has arrived; that line without its newline, or
    // nothing when the output ended or the deadline passed first.
    std::optional<std::string> ReadReadyLine()
    {
        const auto line = [this]() -> std::optional<std::string>
        {
            // The word must stand at the start of a line, so "ready " within a log message does
            // not count. In "log\nready master=..." the newline is found at 3 and the line begins
            // at 4.
            const std::size_t at = m_out.rfind("ready ", 0) == 0 ? 0 : m_out.find("\nready ");
            if (at == std::string::npos)
            {
                return std::nullopt;
            }
            const std::size_t begin = at == 0 ? 0 : at + 1;
            const std::size_t end = m_out.find('\n', begin);
            // A line whose newline has not arrived yet gives nothing, which keeps ReadWhile going
            // instead of handing out a cut-off port number.
            return end != std::string::npos ? std::optional(m_out.substr(begin, end - begin)) : std::nullopt;
        };
        ReadWhile([&] { return !line().has_value(); });
        return line();
    }
    void Signal(int signal) const { kill(m_pid, signal); }
    // Covers the pipe and the fork. A program that could not be executed still counts as started
    // and shows up as exit code 127.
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
    // The list mixes flags with environment variables, service names and the format of the ready
    // line. They are all looked up as plain text in the help.
    for (const char* flag : {"--master-port",
                             "--room-port",
                             "--protocols",
                             "--host",
                             "--sessions",
                             "--heartbeat-interval",
                             "--heartbeat-timeout",
                             "--log-level",
                             "--app-id-file",
                             "--nonce-lifetime",
                             "--help",
                             "NOLVA_APP_IDS",
                             "tcp,rudp,multiport",
                             "--max-relays-per-second",
                             "--rpc-permissions-file",
                             "--clock-skew-ms",
                             "--tls-self-signed",
                             "--drop-relay-notifications",
                             "NOLVA_ACCESS_TOKENS",
                             "--http-auth-port",
                             "clock sync",
                             "record store",
                             "directory",
                             "match rooms",
                             "relays",
                             "replicas",
                             "http auth",
                             "ready master=HOST:PORT"})
    {
        EXPECT_NE(program.Output().find(flag), std::string::npos) << flag;
    }
}

// Each case must end with exit code 2 and the hint to --help, and without the word "ready" in the
// output. The first case also checks that a value given to a refused flag is not echoed.
TEST(DevServerExecutableTest, ABadCommandLineFailsWithoutListening)
{
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--app-id", "secret-on-the-command-line"},
                                               {"--master-port", "70000"},
                                               {"--protocols", "smtp"},
                                               {"--bogus"},
                                               {"--app-id-file", "/nonexistent/ids"},
                                               {"--max-relays-per-second", "-1"},
                                               {"--rpc-permissions-file", "/nonexistent/rpc-kinds"},
                                               {"--clock-skew-ms", "soon"},
                                               {"--tls-self-signed"}})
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
    // Port 0 lets the system choose a free port, so parallel runs do not collide. Leaving rudp out
    // of --protocols is what the check for an absent rudp listener below relies on.
    Program program(
        {"--master-port", "0", "--room-port", "0", "--protocols", "tcp,multiport", "--log-level", "warn"},
        {"NOLVA_APP_IDS=first-id, second-id"});
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(program.ReadReadyLine().has_value()) << program.Output();
    EXPECT_NE(program.Output().find("master tcp "), std::string::npos);
    EXPECT_NE(program.Output().find("room tcp "), std::string::npos);
    EXPECT_NE(program.Output().find("room multiport udp "), std::string::npos);
    EXPECT_EQ(program.Output().find("room rudp"), std::string::npos);
    // The port printed must be the one really bound, not the 0 that was asked for.
    EXPECT_EQ(program.Output().find("master tcp 0\n"), std::string::npos);
    EXPECT_EQ(program.Output().find("every login will fail"), std::string::npos);
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(), 0);
    EXPECT_NE(program.Output().find("stopped"), std::string::npos);
}

TEST(DevServerExecutableTest, AnAccessTokenNoClientCouldPresentIsRefusedAtLoad)
{
    // The first value puts a good token before a bad one, so one bad entry is enough to refuse the
    // start. Both bad tokens contain "secret", which lets one search below prove that the error
    // message does not repeat them.
    for (const char* tokens : {"fine,secret\"quote", "secret\\back"})
    {
        SCOPED_TRACE(tokens);
        Program program({"--master-port", "0", "--room-port", "0", "--http-auth-port", "0"},
                        {"NOLVA_APP_IDS=id", std::string("NOLVA_ACCESS_TOKENS=") + tokens});
        ASSERT_TRUE(program.Started());
        EXPECT_EQ(program.Wait(), 2);
        EXPECT_NE(program.Output().find("(ERROR"), std::string::npos) << program.Output();
        EXPECT_NE(program.Output().find("of NOLVA_ACCESS_TOKENS holds a backslash or a double quote"),
                  std::string::npos);
        EXPECT_EQ(program.Output().find("ready"), std::string::npos);
        EXPECT_EQ(program.Output().find("secret"), std::string::npos);
    }
}

// "key=HOST:PORT" fields of the ready line by key, the first field ("ready") left out.
std::map<std::string, std::string> ReadyFields(const std::string& line)
{
    std::istringstream in(line);
    std::map<std::string, std::string> fields;
    std::string field;
    in >> field;
    while (in >> field)
    {
        const std::size_t equals = field.find('=');
        fields[field.substr(0, equals)] = equals != std::string::npos ? field.substr(equals + 1) : "";
    }
    return fields;
}

std::uint16_t PortOf(const std::string& address)
{
    // Takes the last colon, because a URL has an earlier one after its scheme. stoi stops at the
    // first character that is no digit, so a path after the port does no harm. An address without
    // a colon gives 0.
    const std::size_t colon = address.rfind(':');
    return colon != std::string::npos ? static_cast<std::uint16_t>(std::stoi(address.substr(colon + 1))) : 0;
}

// Completes a TCP handshake on the loopback address and sends nothing, so it suits the TCP
// listeners and says nothing about a UDP port.
bool Connects(std::uint16_t port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

// The status of a POST of the token to the URL, trusting the CA file (the system's store when empty).
int PostToken(const std::string& url, const std::string& caFile, const std::string& token)
{
    client::core::http::curl::CurlHttpClientSettings settings;
    settings.m_caFile = caFile;
    client::core::http::curl::CurlHttpClient http(settings);
    client::core::http::StringHttpRequest request;
    request.m_method = "POST";
    request.m_url = url;
    request.m_headers["Content-Type"] = "application/json";
    // The token goes into the JSON text without escaping, so callers must pass one without double
    // quotes or backslashes.
    const std::string body = "{\"access_token\":\"" + token + "\"}";
    request.m_body.assign(body.begin(), body.end());
    std::optional<int> status;
    // The callback writes to the local status, so the function must not return before it has run.
    // When Send refuses the request there is nothing to wait for, and -1 stands apart from the
    // statuses the tests expect.
    if (!http.Send(request,
                   [&](client::core::http::StringHttpResponse response) { status = response.m_statusCode; }))
    {
        return -1;
    }
    // The client's own time-out (10 s) ends the request; this only paces the polls.
    while (!status)
    {
        http.Poll();
        usleep(1000);
    }
    return *status;
}

// The parameter is the signal that stops the server, so the whole run is repeated for each of
// them.
class DevServerExecutableRunTest : public ::testing::TestWithParam<int>
{
};

TEST_P(DevServerExecutableRunTest, EveryPortChosenByTheSystemOneReadyLineHttpsWithTheWrittenCertificate)
{
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char directory[] = "/tmp/nolva-devserver-run-XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    const std::string certificate = std::string(directory) + "/devserver.pem";
    // The launcher's permission table: owner-only movement, an open greeting.
    const std::string permissions = std::string(directory) + "/rpc-kinds";
    // The temporary stream is closed at the end of this statement, so the table is fully on disk
    // before the server starts and reads it.
    std::ofstream(permissions) << "Move 4\nMoveDirect FromObjectOwner\nJump 4\nGreet 0\n";
    Program program({"--master-port", "0", "--room-port", "0", "--sessions", "--tls-self-signed", certificate,
                     "--clock-skew-ms", "250", "--rpc-permissions-file", permissions, "--log-level", "warn"},
                    {"NOLVA_APP_IDS=run-id", "NOLVA_ACCESS_TOKENS=run-token"});
    ASSERT_TRUE(program.Started());
    const std::optional<std::string> ready = program.ReadReadyLine();
    ASSERT_TRUE(ready.has_value()) << program.Output();
    // Exactly one ready line.
    EXPECT_EQ(program.Output().find("\nready ", program.Output().find(*ready) + 1), std::string::npos);
    const std::map<std::string, std::string> fields = ReadyFields(*ready);
    // Four listeners and the auth endpoint make five fields. No --protocols is given, so all three
    // room protocols are expected by default.
    ASSERT_EQ(fields.size(), 5U) << *ready;
    for (const auto& [key, listener] :
         std::map<std::string, std::string>{{"master", "master tcp "},
                                            {"tcp", "room tcp "},
                                            {"rudp", "room rudp "},
                                            {"multiport", "room multiport tcp "}})
    {
        SCOPED_TRACE(key);
        ASSERT_TRUE(fields.contains(key));
        const std::uint16_t port = PortOf(fields.at(key));
        EXPECT_NE(port, 0);
        // Comparing the whole field, not just the port, also rules out another host, a scheme or
        // trailing text.
        EXPECT_EQ(fields.at(key), "127.0.0.1:" + std::to_string(port));
        EXPECT_NE(program.Output().find(listener + std::to_string(port) + "\n"), std::string::npos);
    }
    EXPECT_TRUE(Connects(PortOf(fields.at("master"))));
    EXPECT_TRUE(Connects(PortOf(fields.at("tcp"))));

    // The endpoint serves https with the certificate the file holds, and a client that trusts only its
    // own store does not get through.
    const std::string auth = fields.at("auth");
    EXPECT_EQ(auth.rfind("https://127.0.0.1:", 0), 0U) << auth;
    std::ifstream written(certificate);
    std::stringstream pem;
    pem << written.rdbuf();
    EXPECT_EQ(pem.str().rfind("-----BEGIN CERTIFICATE-----", 0), 0U);
    // The three posts tell the outcomes apart: a known token gives 200 and an unknown one 401,
    // both over trusted TLS. With an empty CA file the system's store does not know the
    // self-signed certificate, so no HTTP answer arrives and the status stays 0.
    EXPECT_EQ(PostToken(auth, certificate, "run-token"), 200);
    EXPECT_EQ(PostToken(auth, certificate, "another-token"), 401);
    EXPECT_EQ(PostToken(auth, "", "run-token"), 0);

    program.Signal(GetParam());
    EXPECT_EQ(program.Wait(), 0);
    EXPECT_NE(program.Output().find("stopped"), std::string::npos);
    // Searched after Wait, so the lines printed during shutdown are covered as well.
    EXPECT_EQ(program.Output().find("run-token"), std::string::npos);
    // rmdir removes only an empty directory, so both files must go first.
    std::remove(certificate.c_str());
    std::remove(permissions.c_str());
    rmdir(directory);
}

INSTANTIATE_TEST_SUITE_P(Signals, DevServerExecutableRunTest, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int>& info)
                         { return info.param == SIGTERM ? "Sigterm" : "Sigint"; });

} // namespace
} // namespace nolva::e2e::test
