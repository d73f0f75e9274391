// The descriptor, the module rules and the sources must agree: the module the descriptor names is the one
// IMPLEMENT_MODULE registers, and NolvaSDK.Build.cs lists exactly the engine modules the sources include and
// the kit, whose external module names libraries this build makes.
#include "NolvaSDK.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "Modules/ModuleManager.h"

namespace
{

namespace fs = std::filesystem;
// Constants at namespace scope are initialised in the order they are written, so Root has to stay
// above Plugin and Plugin above Module.
const fs::path Root = NOLVA_SOURCE_DIR;
const fs::path Plugin = Root / "Plugins" / "NolvaSDK";
const fs::path Module = Plugin / "Source" / "NolvaSDK";

// A file that cannot be opened gives an empty string and no error. For the descriptor the JSON
// parser then throws, and for the build rules the searches find nothing, so their tests still
// fail. Binary mode keeps the bytes as they are on disk.
std::string Read(const fs::path& File)
{
    std::ifstream Stream(File, std::ios::binary);
    std::ostringstream Text;
    Text << Stream.rdbuf();
    return Text.str();
}

// Directory iteration has no fixed order. The tests gather what they find into sets, so they do
// not depend on it.
std::vector<fs::path> Sources()
{
    std::vector<fs::path> Files;
    for (const auto& Entry : fs::recursive_directory_iterator(Module))
        if (Entry.path().extension() == ".h" || Entry.path().extension() == ".cpp")
            Files.push_back(Entry.path());
    return Files;
}

// Takes only names of letters, digits and underscores that fill a whole pair of quotes: the text
// "Core", "Engine" gives Core and Engine. The set drops repeats and order.
std::set<std::string> QuotedIn(const std::string& Text)
{
    std::set<std::string> Names;
    const std::regex Quoted("\"([A-Za-z0-9_]+)\"");
    // The iterator keeps pointers into the text and to the pattern, so both must be named objects
    // that outlive the loop, as in the loops below.
    for (std::sregex_iterator It(Text.begin(), Text.end(), Quoted), End; It != End; ++It)
        Names.insert((*It)[1]);
    return Names;
}

// The engine module an engine header belongs to, by its path below the stand-in's include root.
std::string EngineModuleOf(const std::string& Header)
{
    // The key is the first directory of the include path, or the whole file name for a header
    // directly below the include root.
    static const std::map<std::string, std::string> ByFirstPart = {
        {"CoreMinimal.h", "Core"},
        {"CoreTypes.h", "Core"},
        {"Containers", "Core"},
        {"Math", "Core"},
        {"Misc", "Core"},
        {"HAL", "Core"},
        {"Templates", "Core"},
        {"Logging", "Core"},
        {"Internationalization", "Core"},
        {"Modules", "Core"},
        {"Delegates", "Core"},
        {"UObject", "CoreUObject"},
        {"Engine", "Engine"},
        {"GameFramework", "Engine"},
        {"Components", "Engine"},
        {"Kismet", "Engine"},
        {"Animation", "Engine"},
        {"PhysicsEngine", "Engine"},
        {"CollisionQueryParams.h", "Engine"},
        {"HttpModule.h", "HTTP"},
        {"HttpFwd.h", "HTTP"},
        {"Interfaces", "HTTP"},
    };
    // The header tool's output: registrations stand in for generated code of CoreUObject.
    if (Header == "nolva/platform/engine/Reflection.h")
        return "CoreUObject";
    // Without a slash, find returns npos and substr keeps the whole name: Engine/World.h looks up
    // Engine, while CoreMinimal.h looks up itself.
    const std::string First = Header.substr(0, Header.find('/'));
    const auto Found = ByFirstPart.find(First);
    // An empty result means no known module; the build-rules test reports it as a failure.
    return Found != ByFirstPart.end() ? Found->second : std::string();
}

TEST(PluginDescriptorTest, DescriptorNamesTheRegisteredRuntimeModule)
{
    // A missing key makes at() throw, which gtest reports as a failure of this test.
    const nlohmann::json Descriptor = nlohmann::json::parse(Read(Plugin / "NolvaSDK.uplugin"));
    EXPECT_EQ(Descriptor.at("FileVersion"), 3);
    for (const char* Field : {"VersionName", "FriendlyName", "Description", "Category"})
    {
        SCOPED_TRACE(Field);
        EXPECT_FALSE(Descriptor.at(Field).get<std::string>().empty());
    }
    const auto& Modules = Descriptor.at("Modules");
    // This must stop the test, because indexing a constant JSON array past its end is undefined.
    ASSERT_EQ(Modules.size(), 1u);
    EXPECT_EQ(Modules[0].at("Type"), "Runtime");
    EXPECT_EQ(Modules[0].at("LoadingPhase"), "Default");
    const std::string Name = Modules[0].at("Name");
    EXPECT_EQ(Name, "NolvaSDK");

    std::set<std::string> Registered;
    // Captures the second macro argument, the module name; the first, the class, is only matched.
    // IMPLEMENT_MODULE(FNolvaSDKModule, NolvaSDK) yields NolvaSDK.
    const std::regex Implement("IMPLEMENT_MODULE\\(\\s*\\w+\\s*,\\s*(\\w+)\\s*\\)");
    for (const fs::path& File : Sources())
    {
        const std::string Text = Read(File);
        for (std::sregex_iterator It(Text.begin(), Text.end(), Implement), End; It != End; ++It)
            Registered.insert((*It)[1]);
    }
    EXPECT_EQ(Registered, std::set<std::string>{Name});
    // Loads by the name read from the descriptor, so the cast below proves that this very name
    // leads to the plugin's module class; a null result fails the same expectation.
    IModuleInterface* Loaded = FModuleManager::Get().LoadModule(FName(Name.c_str()));
    EXPECT_NE(dynamic_cast<FNolvaSDKModule*>(Loaded), nullptr);
    // The manager is shared by the process, so the module is unloaded again before other tests
    // run.
    FModuleManager::Get().UnloadModule(FName(Name.c_str()));
}

TEST(PluginDescriptorTest, BuildRulesListTheEngineModulesTheSourcesInclude)
{
    const std::string Rules = Read(Module / "NolvaSDK.Build.cs");
    // The captured part runs to the first closing brace and may span several lines. Match points
    // into Rules, which therefore has to stay alive and unchanged until the names are taken out.
    const std::regex Public("PublicDependencyModuleNames\\.AddRange\\(new string\\[\\] \\{([^}]*)\\}\\)");
    std::smatch Match;
    ASSERT_TRUE(std::regex_search(Rules, Match, Public));
    const std::set<std::string> Listed = QuotedIn(Match[1]);
    // With no private list in the rules, the public one is the complete list and can be compared
    // for equality below.
    EXPECT_EQ(Rules.find("PrivateDependencyModuleNames"), std::string::npos);

    std::set<std::string> Used;
    // Only includes in double quotes count; standard and library headers in angle brackets are
    // passed over.
    const std::regex Include("#include \"([^\"]+)\"");
    const fs::path EngineInclude = Root / "platform" / "engine" / "include";
    for (const fs::path& File : Sources())
    {
        const std::string Text = Read(File);
        for (std::sregex_iterator It(Text.begin(), Text.end(), Include), End; It != End; ++It)
        {
            const std::string Header = (*It)[1];
            SCOPED_TRACE(File.string() + " includes " + Header);
            // The suffix has 12 characters, so a longer name has a stem before it. Generated
            // headers are tested first because this branch needs no file on disk.
            if (Header.size() > 12 && Header.ends_with(".generated.h"))
            {
                Used.insert("CoreUObject");
            }
            else if (fs::exists(File.parent_path() / Header) || fs::exists(Module / "Public" / Header) ||
                     fs::exists(Module / "Private" / Header))
            {
                // the plugin's own
            }
            else if (fs::exists(Root / "kit" / Header))
            {
                // The plugin's own folders were tried before this, so a header found there never
                // counts as a dependency, even if the kit has one at the same relative path.
                Used.insert("NolvaKit");
            }
            else if (fs::exists(EngineInclude / Header))
            {
                const std::string Owner = EngineModuleOf(Header);
                // Reports the unknown header here; the guard below then keeps an empty name out of
                // Used, which would spoil the final comparison too.
                EXPECT_FALSE(Owner.empty())
                    << "an engine header of no known module, or one only the stand-in has";
                if (!Owner.empty())
                    Used.insert(Owner);
            }
            else
            {
                ADD_FAILURE() << "a header of nobody";
            }
        }
    }
    // Equality works both ways: a module included but not listed fails, and so does one listed
    // that no source includes.
    EXPECT_EQ(Listed, Used);
}

TEST(PluginDescriptorTest, TheKitModuleNamesTheLibrariesOfThisBuild)
{
    const std::string Rules = Read(Plugin / "Source" / "ThirdParty" / "NolvaKit" / "NolvaKit.Build.cs");
    EXPECT_NE(Rules.find("Type = ModuleType.External;"), std::string::npos);
    EXPECT_NE(Rules.find("Path.Combine(Repository, \"kit\")"), std::string::npos);
    // Captures the quoted parts after Build, any directories first and the library last.
    // Path.Combine(Build, "client", "libnolva_client.a") would give both quoted parts as one
    // capture.
    const std::regex Library("Path\\.Combine\\(Build, ((?:\"[^\"]+\", )*\"lib[a-z_]+\\.a\")\\)");
    std::set<std::string> Libraries;
    for (std::sregex_iterator It(Rules.begin(), Rules.end(), Library), End; It != End; ++It)
    {
        std::string Parts = (*It)[1];
        fs::path Relative;
        const std::regex Part("\"([^\"]+)\"");
        // Joins the parts with the platform's path rules, so the example above becomes
        // client/libnolva_client.a below the build directory.
        for (std::sregex_iterator P(Parts.begin(), Parts.end(), Part), PEnd; P != PEnd; ++P)
            Relative /= (*P)[1].str();
        SCOPED_TRACE(Relative.string());
        EXPECT_TRUE(fs::exists(fs::path(NOLVA_BINARY_DIR) / Relative)) << "no such library in this build";
        // Only the file name is kept, since the existence check has already covered the directory.
        Libraries.insert(Relative.filename().string());
    }
    // The exact set, so a library added to or dropped from the kit's rules needs a change here as
    // well.
    const std::set<std::string> Expected = {"libnolva_client.a", "libnolva_net.a",
                                            "libnolva_platform_sockets.a", "libnolva_platform_text.a"};
    EXPECT_EQ(Libraries, Expected);
}

} // namespace
