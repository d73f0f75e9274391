// nolva-devserver: the development server as a program, configured by its flags (see --help). It prints
// the ports it bound and one ready line naming its addresses (app/ReadyLine.h), then runs until SIGINT
// or SIGTERM, after which it closes everything, prints "stopped" and exits 0.
#include "devserver/DevServer.h"
#include "devserver/app/CommandLine.h"
#include "devserver/app/ReadyLine.h"
#include "net/logging/LogManager.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

// The only state the signal handler shares with the program: the handler sets it and Run receives
// it as its signal to end.
std::atomic<bool> g_stop{false};
// Only a lock-free atomic may be stored from a signal handler.
static_assert(std::atomic<bool>::is_always_lock_free);

// Does nothing but store the flag, since printing, locking or closing the server is not allowed in
// a signal handler; the closing happens in main after Run returns.
extern "C" void OnStopSignal(int) { g_stop.store(true); }

void PrintPort(const char* listener, std::uint16_t port, bool enabled)
{
    if (enabled)
    {
        std::printf("  %s %u\n", listener, static_cast<unsigned>(port));
    }
}

} // namespace

int main(int argc, char** argv)
{
    using nolva::devserver::CommandLine;
    const std::vector<std::string> args(argv + 1, argv + argc);
    // getenv gives null for an unset variable, which the parser accepts as "not given".
    CommandLine commandLine =
        nolva::devserver::ParseCommandLine(args, std::getenv(nolva::devserver::kApplicationIdsVariable),
                                           std::getenv(nolva::devserver::kNodeAdminIdVariable),
                                           std::getenv(nolva::devserver::kAccessTokensVariable));
    if (commandLine.action == CommandLine::Action::kHelp)
    {
        std::fputs(nolva::devserver::HelpText().c_str(), stdout);
        return EXIT_SUCCESS;
    }
    if (commandLine.action == CommandLine::Action::kError)
    {
        std::fprintf(stderr, "nolva-devserver: %s (see --help)\n", commandLine.error.c_str());
        // Status 2 marks a bad command line, apart from the EXIT_FAILURE of a start that failed.
        return 2;
    }
    nolva::net::logging::LogManager::GetInstance().SetLevel(commandLine.logLevel);
    // Has to come before Create, because it changes the configuration the server is made from.
    if (std::string error; !nolva::devserver::MakeSelfSignedTls(commandLine, error))
    {
        std::fprintf(stderr, "nolva-devserver: %s\n", error.c_str());
        return EXIT_FAILURE;
    }
    // Only a warning: the server still starts, and its other listeners and answers can be tested.
    if (commandLine.config.m_applicationIds.empty())
    {
        std::fputs("nolva-devserver: no application id given: every login will fail with 1008\n", stderr);
    }

    // Installed before Start, so a signal that arrives during start-up is remembered in g_stop
    // instead of ending the process at once.
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    const nolva::devserver::DevServerConfig& config = commandLine.config;
    const std::shared_ptr<nolva::devserver::DevServer> server =
        nolva::devserver::DevServer::Create(commandLine.config);
    if (!server->Start())
    {
        std::fprintf(stderr, "nolva-devserver: could not listen on %s (port in use?)\n",
                     config.m_host.c_str());
        return EXIT_FAILURE;
    }
    std::printf("nolva-devserver on %s\n", config.m_host.c_str());
    // Ports are asked of the server, not the configuration, where 0 means that the system chooses.
    PrintPort("master tcp", server->GetMasterPort(), config.m_master.m_enabled);
    PrintPort("room tcp", server->GetRoomTcpPort(), config.m_roomTcp.m_enabled);
    PrintPort("room rudp", server->GetRoomReliableUdpPort(), config.m_roomReliableUdp.m_enabled);
    PrintPort("room multiport tcp", server->GetMultiPortTcpPort(), config.m_multiPortEnabled);
    PrintPort("room multiport udp", server->GetMultiPortUdpPort(), config.m_multiPortEnabled);
    if (config.m_httpAuth.m_enabled)
    {
        std::printf("  http auth %s\n", server->GetHttpAuthUrl().c_str());
    }
    std::puts(nolva::devserver::ReadyLine(*server).c_str());
    // Output to a pipe is buffered in full, so without the flush a launcher could wait for the
    // ready line as long as the server runs.
    std::fflush(stdout);

    server->Run(g_stop);
    server->Stop();
    // A fixed number of passes after Stop gives remaining work a chance to run, yet cannot keep
    // the program from exiting.
    for (int pass = 0; pass < 10; ++pass)
    {
        server->Process();
    }
    std::puts("stopped");
    return EXIT_SUCCESS;
}
