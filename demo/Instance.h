// One game instance of the demo: a headless game on the run's project that meets the other instances in
// one room per round, through the plugin's Blueprint library only.
#pragma once

#include <string>
#include <vector>

namespace nolva::demo
{

struct FInstanceOptions
{
    std::string Name;
    std::string MasterHost;
    int MasterPort = 0;
    std::string Project;
    // The node protocols of the rounds, in order ("TCP", "UDP", "MULTIPORT").
    std::vector<std::string> Rounds;
    // The other instances' names.
    std::vector<std::string> Others;
    double DeadlineSeconds = 40;
    // Ends the run with exit 3 once the master is connected (for the launcher's failure path).
    bool bExitEarly = false;
};

// The process's exit code: 0 when every round saw every other instance.
int RunInstance(const FInstanceOptions& Options);

} // namespace nolva::demo
