// The replicator component's sync group of replicated Blueprint variables. It is sent on a schedule like any
// scheduled group and, after a received batch is in place, calls the notify function of each variable that
// arrived in it: once per batch and variable id, in ascending id, without parameters. Only a notify function
// that takes no parameters is called; a target that is gone or lacks the function is skipped. Game thread
// only.
#pragma once

#include "CoreMinimal.h"
#include "UObject/WeakObjectPtrTemplates.h"
#include "client/ingame/sync/ScheduledSyncGroup.h"

#include <unordered_map>
#include <utility>

class FNolvaPropertySyncGroup : public nolva::client::ingame::sync::ScheduledSyncGroup
{
public:
    using nolva::client::ingame::sync::ScheduledSyncGroup::ScheduledSyncGroup;

    bool Apply(const nolva::client::ingame::sync::PropertyMap& Map) override;

    // Replaces an earlier entry of the id. The target is held weakly.
    void RegisterNotifyFunction(int32 Id, FName FunctionName, UObject* Target);
    int32 GetNotifyFunctionCount() const { return static_cast<int32>(NotifyFunctions.size()); }

private:
    std::unordered_map<int32, std::pair<FString, TWeakObjectPtr<UObject>>> NotifyFunctions;
};
