/*
 * Checks when modules are made, started, stopped and deleted, by letting recording modules write
 * each step to one event list that the tests compare. The factories are registered at namespace
 * scope and shared by the tests, while loaded modules and events must not carry over: SetUp clears
 * the list and TearDown shuts down whatever is still loaded.
 */
#include "Modules/ModuleManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EngineTestSupport.h"

namespace {

std::vector<std::string>& Events() {
  static std::vector<std::string> Log;
  return Log;
}

// Tag is the letter in a module's events, and makes each instantiation a type of its own to
// register and to ask for.
template <char Tag>
class TRecordingModule : public IModuleInterface {
 public:
  TRecordingModule() { Events().push_back(std::string("make ") + Tag); }
  ~TRecordingModule() override { Events().push_back(std::string("delete ") + Tag); }
  void StartupModule() override {
    // Recorded before C is loaded, so "start B" stands ahead of "make C" in the list.
    Events().push_back(std::string("start ") + Tag);
    // B's start-up loads C, which therefore counts as loaded before B.
    if (Tag == 'B') FModuleManager::Get().LoadModule(FName(u"EngineTestModuleC"));
  }
  void ShutdownModule() override { Events().push_back(std::string("stop ") + Tag); }
};
using FModuleA = TRecordingModule<'A'>;
using FModuleB = TRecordingModule<'B'>;
using FModuleC = TRecordingModule<'C'>;

}  // namespace

IMPLEMENT_MODULE(FModuleA, EngineTestModuleA)
IMPLEMENT_MODULE(FModuleB, EngineTestModuleB)
IMPLEMENT_MODULE(FModuleC, EngineTestModuleC)
IMPLEMENT_MODULE(FModuleA, EngineTestModuleTwice)
// A second factory under a name that is taken.
static nolva::platform::engine::FModuleRegistration SecondFactoryOfTwice(TEXT("EngineTestModuleTwice"), []() -> IModuleInterface* {
  return new FModuleB();
});

namespace {

using nolva::platform::engine::FHeadlessGame;
using nolva::platform::engine::ShutdownAllModules;
using nolva::platform::engine::test::FTestProject;
using nolva::platform::engine::test::WithoutPlugin;

class ModuleManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { Events().clear(); }
  // The manager is a single shared object, so a module left loaded would already count as loaded
  // in the next test and not be made again.
  void TearDown() override { ShutdownAllModules(); }
};

TEST_F(ModuleManagerTest, MadeOnceOnFirstLoadAndShutDownInReverseLoadOrder) {
  FModuleManager& Manager = FModuleManager::Get();
  EXPECT_FALSE(Manager.IsModuleLoaded(FName(u"EngineTestModuleA")));
  IModuleInterface* A = Manager.LoadModule(FName(u"EngineTestModuleA"));
  ASSERT_NE(A, nullptr);
  EXPECT_EQ(Manager.LoadModule(FName(u"enginetestmodulea")), A);  // names ignore case
  EXPECT_EQ(&FModuleManager::LoadModuleChecked<FModuleA>(FName(u"EngineTestModuleA")), A);
  ASSERT_NE(Manager.LoadModule(FName(u"EngineTestModuleB")), nullptr);
  EXPECT_TRUE(Manager.IsModuleLoaded(FName(u"EngineTestModuleC")));
  // Called here and not left to TearDown, because the stop and delete events have to be in the
  // list before it is compared.
  ShutdownAllModules();
  // B is made before C but counts as loaded only after its StartupModule returns, so the load
  // order is A, C, B and shutdown runs B, C, A. B is therefore gone before C, which it loaded, is
  // stopped. Each module is deleted before the next one is stopped.
  const std::vector<std::string> Expected = {"make A", "start A", "make B", "start B", "make C", "start C",
                                             "stop B", "delete B", "stop C", "delete C", "stop A", "delete A"};
  EXPECT_EQ(Events(), Expected);
  EXPECT_FALSE(Manager.IsModuleLoaded(FName(u"EngineTestModuleA")));
}

TEST_F(ModuleManagerTest, DefaultAnswersUnloadAndMissingModules) {
  FModuleManager& Manager = FModuleManager::Get();
  IModuleInterface* A = Manager.LoadModule(FName(u"EngineTestModuleA"));
  ASSERT_NE(A, nullptr);
  EXPECT_TRUE(A->SupportsDynamicReloading());
  EXPECT_TRUE(A->SupportsAutomaticShutdown());
  EXPECT_FALSE(A->IsGameModule());
  EXPECT_TRUE(Manager.UnloadModule(FName(u"EngineTestModuleA")));
  // Unloading a module that is no longer loaded answers false and is not an error.
  EXPECT_FALSE(Manager.UnloadModule(FName(u"EngineTestModuleA")));
  EXPECT_EQ(Manager.GetModule(FName(u"EngineTestModuleA")), nullptr);
  EXPECT_NE(Manager.LoadModule(FName(u"EngineTestModuleA")), nullptr);  // made anew
  EXPECT_EQ(std::count(Events().begin(), Events().end(), "make A"), 2);

  EXPECT_EQ(Manager.LoadModule(FName(u"NoSuchModule")), nullptr);
  // For an unknown name LoadModule returns null, while the checked form ends in a fatal error.
  EXPECT_ENGINE_FATAL(FModuleManager::LoadModuleChecked<IModuleInterface>(FName(u"NoSuchModule")), "no module named NoSuchModule");
  // GetModuleChecked does not load on demand: B has a factory, but is fatal here because nothing
  // has loaded it.
  EXPECT_ENGINE_FATAL(FModuleManager::GetModuleChecked<IModuleInterface>(FName(u"EngineTestModuleB")), "is not loaded");
  // Two factories under one name can be registered without an error; it is loading that name that
  // is fatal, so the other tests can run beside the duplicate.
  EXPECT_ENGINE_FATAL(Manager.LoadModule(FName(u"EngineTestModuleTwice")), "implemented twice");
}

TEST_F(ModuleManagerTest, EachHeadlessGameMakesItsStartupModulesAnew) {
  const FTestProject Project;
  auto Settings = WithoutPlugin();
  Settings.StartupModules = {FString(u"EngineTestModuleA")};
  for (int Round = 0; Round < 2; ++Round) {
    // The game lives for one round. Its end stops and deletes the module, so the second round
    // makes a new one and the list holds the same four events twice.
    FHeadlessGame Game(Project.Dir(), Settings);
    EXPECT_TRUE(FModuleManager::Get().IsModuleLoaded(FName(u"EngineTestModuleA")));
  }
  const std::vector<std::string> Expected = {"make A", "start A", "stop A", "delete A",
                                             "make A", "start A", "stop A", "delete A"};
  EXPECT_EQ(Events(), Expected);
  Settings.StartupModules = {FString(u"NoSuchModule")};
  // A startup module that cannot be found is fatal while the game is being constructed.
  EXPECT_ENGINE_FATAL(FHeadlessGame(Project.Dir(), Settings), "no module named NoSuchModule");
}

}  // namespace
