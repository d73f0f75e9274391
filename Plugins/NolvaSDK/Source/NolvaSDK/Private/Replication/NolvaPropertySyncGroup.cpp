#include "Replication/NolvaPropertySyncGroup.h"

#include "UObject/Class.h"
#include "UObject/Object.h"

#include <set>

bool FNolvaPropertySyncGroup::Apply(const nolva::client::ingame::sync::PropertyMap& Map)
{
    std::set<int32> Notified;
    bool bFound = false;
    for (const auto& Property : m_properties)
    {
        std::shared_ptr<nolva::net::object::Object> Value;
        if (!nolva::client::ingame::sync::FindProperty(Map, KeyOf(*Property), Value) || Value == nullptr)
            continue;
        Property->SetValue(std::move(Value));
        bFound = true;
        if (NotifyFunctions.count(Property->GetId()) != 0)
            Notified.insert(Property->GetId());
    }
    // After the whole batch is in place, so a notify function sees every value that came with it.
    for (const int32 Id : Notified)
    {
        const auto Entry = NotifyFunctions.find(Id);
        if (Entry == NotifyFunctions.end())
            continue;
        UObject* Target = Entry->second.second.Get();
        if (!IsValid(Target))
            continue;
        UFunction* Function = Target->FindFunction(FName(*Entry->second.first));
        // A notify function with parameters would read a block we do not have.
        if (Function != nullptr && Function->ParmsSize == 0)
            Target->ProcessEvent(Function, nullptr);
    }
    return bFound;
}

void FNolvaPropertySyncGroup::RegisterNotifyFunction(int32 Id, FName FunctionName, UObject* Target)
{
    NotifyFunctions[Id] = {FunctionName.ToString(), Target};
}
