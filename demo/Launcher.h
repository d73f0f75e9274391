// The demo's launcher: a development server and three game instances, each its own process, and what
// they saw, side by side.
#pragma once

#include <string>
#include <vector>

namespace nolva::demo
{

struct FLauncherOptions
{
    std::vector<std::string> Rounds = {"TCP", "UDP", "MULTIPORT"};
    bool bVerbose = false;
    // Starts the devserver with its fault mode that answers relays but delivers none.
    bool bDropRelays = false;
    // The instance told to exit early, or empty.
    std::string ExitEarly;
    double DeadlineSeconds = 45;
};

int RunLauncher(const FLauncherOptions& Options, const std::string& SelfPath);

} // namespace nolva::demo
