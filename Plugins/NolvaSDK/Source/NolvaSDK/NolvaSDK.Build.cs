// The plugin's one runtime module. Its public dependencies are exactly the engine modules its sources include
// and the kit (a test in the repository holds the two lists together).
using UnrealBuildTool;

public class NolvaSDK : ModuleRules
{
	public NolvaSDK(ReadOnlyTargetRules Target) : base(Target)
	{
		PCHUsage = PCHUsageMode.UseExplicitOrSharedPCHs;
		CppStandard = CppStandardVersion.Cpp20;

		PublicDependencyModuleNames.AddRange(new string[] { "Core", "CoreUObject", "Engine", "HTTP", "NolvaKit" });
	}
}
