// What makes one instance count another as seen in a round: a list of checks, each either built (it reads
// events the instance heard) or not built yet (the table names it and it does not count). The characters'
// checks come from a character source, the seam the replicated characters fill.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nolva::demo
{

// Where a remote copy of another member's character stands in this instance's world.
struct FRemoteCharacterPosition
{
    std::string Owner;
    double X = 0;
    double Y = 0;
};

// What the instance's characters report about another member, by that member's instance name. The
// replicated characters (remote copies completing a lap, Greet arriving with the sender's member id)
// implement it; without a source those checks print as not built and the map holds the own character only.
class IDemoCharacterSource
{
public:
    virtual ~IDemoCharacterSource() = default;
    virtual bool CompletedLap(const std::string& Other) const = 0;
    virtual bool GreetArrived(const std::string& Other) const = 0;
    // Sampled with the own character's trail, ten times a second.
    virtual std::vector<FRemoteCharacterPosition> RemotePositions() const = 0;
};

// The events one instance heard from the others in one round.
struct FRoundEvents
{
    std::set<std::string> Members;
    std::set<std::string> Relays;
    std::set<std::string> Done;
};

enum class ECheckResult
{
    Yes,
    No,
    NotBuilt
};

struct FCheck
{
    const char* Name;
    ECheckResult Result;
};

// The four checks of one ordered pair, in the table's order.
inline std::vector<FCheck> SeenChecks(const FRoundEvents& Events, const IDemoCharacterSource* Characters,
                                      const std::string& Other)
{
    const auto Built = [](bool Held) { return Held ? ECheckResult::Yes : ECheckResult::No; };
    const auto FromCharacters = [&](bool (IDemoCharacterSource::*Ask)(const std::string&) const)
    { return Characters == nullptr ? ECheckResult::NotBuilt : Built((Characters->*Ask)(Other)); };
    return {
        {"member", Built(Events.Members.contains(Other))},
        {"lap", FromCharacters(&IDemoCharacterSource::CompletedLap)},
        {"greet", FromCharacters(&IDemoCharacterSource::GreetArrived)},
        {"relay", Built(Events.Relays.contains(Other))},
    };
}

// Seen: every built check holds (a check not built does not count either way).
inline bool Seen(const std::vector<FCheck>& Checks)
{
    for (const FCheck& Check : Checks)
    {
        if (Check.Result == ECheckResult::No)
            return false;
    }
    return true;
}

inline const char* ResultText(ECheckResult Result)
{
    switch (Result)
    {
    case ECheckResult::Yes: return "yes";
    case ECheckResult::No: return "NO";
    case ECheckResult::NotBuilt: return "not-built";
    }
    return "?";
}

} // namespace nolva::demo
