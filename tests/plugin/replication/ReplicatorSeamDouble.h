// A stand-in for the replicator component's side of the spawner seam: FScopedSeam fills the seam for a test's
// length (the replicator is the actor's UGameTypesReplicator) and records each call; FRecordingObject is the
// network object it makes, holding its actor weakly.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "GameTypesTestContent.h"
#include "Replication/NolvaReplicatorSeam.h"
#include "client/ingame/object/NetworkObject.h"

namespace nolva::plugin::test
{

using FNetworkObjectPtr = FNolvaReplicatorSeam::FNetworkObjectPtr;

inline std::vector<std::string>& SeamCalls()
{
    static std::vector<std::string> Calls;
    return Calls;
}

class FRecordingObject : public nolva::client::ingame::object::NetworkObject
{
public:
    explicit FRecordingObject(int32 InType) : Type(InType) {}
    std::int32_t GetObjectType() const override { return Type; }
    bool ShouldReceiveDestroyEvents() const override { return true; }
    std::int32_t GetInstantiableBy() const override { return 4; }
    std::int32_t GetConnectionClosedBehaviour() const override { return 1; }
    bool IsCullable() const override { return false; }
    bool IsMainReplica() const override { return false; }
    void OnInit() override { SeamCalls().push_back("OnInit"); }
    void OnSyncBegin() override { SeamCalls().push_back("OnSyncBegin"); }
    void OnOwnershipReceived() override {}
    int32 Type;
    TWeakObjectPtr<AActor> Actor;
};

// Fills the seam with the stand-in replicator for the test's length, and restores the seam after.
class FScopedSeam
{
public:
    explicit FScopedSeam(bool bMakesObjects = true) : Saved(FNolvaReplicatorSeam::Get())
    {
        FNolvaReplicatorSeam& Seam = FNolvaReplicatorSeam::Get();
        Seam.FindReplicator = [](AActor* Actor) -> UActorComponent*
        { return Actor->FindComponentByClass<UGameTypesReplicator>(); };
        Seam.CreateRemoteNetworkObject = [bMakesObjects](UActorComponent* Replicator) -> FNetworkObjectPtr
        {
            SeamCalls().push_back("CreateRemoteNetworkObject");
            if (!bMakesObjects)
                return nullptr;
            auto Object = std::make_shared<FRecordingObject>(0);
            Object->Actor = Replicator->GetOwner();
            return Object;
        };
        Seam.CreateDeferredNetworkObject = [](int32 TypeId) -> FNetworkObjectPtr
        {
            SeamCalls().push_back("CreateDeferredNetworkObject " + std::to_string(TypeId));
            return std::make_shared<FRecordingObject>(TypeId);
        };
        Seam.SetActorIfUnset = [](const FNetworkObjectPtr& Object, AActor* Actor)
        {
            SeamCalls().push_back("SetActorIfUnset");
            auto* Recording = static_cast<FRecordingObject*>(Object.get());
            if (!Recording->Actor.IsValid())
                Recording->Actor = Actor;
        };
        Seam.SetNetworkObject = [](UActorComponent* Replicator, const FNetworkObjectPtr&)
        { SeamCalls().push_back("SetNetworkObject " + std::string(TCHAR_TO_UTF8(*Replicator->GetName()))); };
    }
    ~FScopedSeam() { FNolvaReplicatorSeam::Get() = Saved; }

private:
    FNolvaReplicatorSeam Saved;
};

} // namespace nolva::plugin::test
