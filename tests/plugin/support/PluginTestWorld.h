// What the plugin's tests share: a headless game on a project folder of its own, a development server in
// this process pumped in the same loop as the world's ticks, and a probe whose functions record the
// delegate calls they receive, so a test drives the facade only through Blueprint calls and ticks.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "NolvaBlueprintFunctionLibrary.h"
#include "NolvaNetworkFacade.h"
#include "devserver/DevServer.h"
#include "platform/engine/EngineTestSupport.h"

// Records every delegate call it receives, in order. Bind a delegate with Bind(Delegate, "OnChannel").
UCLASS()
class UNolvaDelegateProbe : public UObject
{
    GENERATED_BODY()
public:
    UFUNCTION()
    void OnDone() { Calls.push_back("OnDone"); }
    UFUNCTION()
    void OnChannel(int32 ChannelId)
    {
        Calls.push_back("OnChannel");
        Channels.push_back(ChannelId);
    }
    UFUNCTION()
    void OnCount(int32 Count)
    {
        Calls.push_back("OnCount");
        Counts.push_back(Count);
    }
    UFUNCTION()
    void OnFailure(int32 ErrorCode, ENolvaErrorCategory Category)
    {
        Calls.push_back("OnFailure");
        Failures.emplace_back(ErrorCode, Category);
    }

    // Any delegate type: binds it to the named function of this probe.
    template <class Delegate>
    Delegate Bind(const char* Function)
    {
        Delegate Bound;
        Bound.BindUFunction(this, FName(Function));
        return Bound;
    }
    FNolvaErrorCodeFailureDelegate Failure() { return Bind<FNolvaErrorCodeFailureDelegate>("OnFailure"); }
    size_t Answers() const { return Calls.size(); }

    std::vector<std::string> Calls;
    std::vector<int32> Channels;
    std::vector<int32> Counts;
    std::vector<std::pair<int32, ENolvaErrorCategory>> Failures;
};

namespace nolva::plugin::test
{

using Failure = std::pair<int32, ENolvaErrorCategory>;
using Library = UNolvaBlueprintFunctionLibrary;

// One game, one development server and one probe per test. SetUp starts the server with the given config
// (the application id added), the game and its world; it does not initialise the network.
class FPluginTestWorld : public ::testing::Test
{
protected:
    static constexpr const char* ApplicationId = "plugin-test-app";

    // Override to change the server's settings before it starts.
    virtual void Configure(nolva::devserver::DevServerConfig& Config) { (void)Config; }

    void SetUp() override
    {
        nolva::devserver::DevServerConfig Config;
        Config.m_applicationIds = {ApplicationId};
        Configure(Config);
        Server = nolva::devserver::DevServer::Create(std::move(Config));
        ASSERT_TRUE(Server->Start());
        Game.emplace(Project.Dir());
        Game->StartWorld();
        Probe = NewObject<UNolvaDelegateProbe>(GetTransientPackage());
        Probe->AddToRoot();
    }
    void TearDown() override
    {
        Game.reset();
        Server->Stop();
    }

    UWorld* World() { return Game->GetWorld(); }
    // Initialises through the library and returns the registered facade.
    UNolvaNetworkFacade* Initialize()
    {
        Library::InitializeNolvaNetwork(World(), FString(UTF8_TO_TCHAR(ApplicationId)));
        return GetNetworkFacadeInstance();
    }

    // One frame: the world's tick (and with it the pump), then the server.
    bool TickUntil(const std::function<bool()>& Done, int Frames = 5000)
    {
        for (int Frame = 0; Frame < Frames; ++Frame)
        {
            if (Done())
                return true;
            Game->Tick(0.01f);
            Server->Process();
        }
        return Done();
    }
    void TickFrames(int Frames)
    {
        TickUntil([] { return false; }, Frames);
    }
    // Ticks until the probe has received Count answers in all.
    bool TickUntilAnswers(size_t Count, int Frames = 5000)
    {
        return TickUntil([&] { return Probe->Answers() >= Count; }, Frames);
    }

    nolva::platform::engine::test::FTestProject Project;
    std::shared_ptr<nolva::devserver::DevServer> Server;
    std::optional<nolva::platform::engine::FHeadlessGame> Game;
    UNolvaDelegateProbe* Probe = nullptr;
};

} // namespace nolva::plugin::test
