// The Nolva kit as an external module: its headers (include root kit/), the msgpack-c headers it is built
// with, its static libraries and OpenSSL. Every path into the kit's repository is in this file; the libraries
// come from the repository's Release build (make demo builds them into build/release).
using System;
using System.IO;
using UnrealBuildTool;

public class NolvaKit : ModuleRules
{
	public NolvaKit(ReadOnlyTargetRules Target) : base(Target)
	{
		Type = ModuleType.External;

		// This file sits in Plugins/NolvaSDK/Source/ThirdParty/NolvaKit of the repository.
		string Repository = Path.GetFullPath(Path.Combine(ModuleDirectory, "..", "..", "..", "..", ".."));
		string Build = Path.Combine(Repository, "build", "release");

		PublicIncludePaths.Add(Path.Combine(Repository, "kit"));
		// msgpack-c is header-only and used without Boost: the system's headers unless a folder is named.
		string Msgpack = Environment.GetEnvironmentVariable("NOLVA_MSGPACK_INCLUDE") ?? "/usr/include";
		PublicSystemIncludePaths.Add(Msgpack);
		PublicDefinitions.Add("MSGPACK_NO_BOOST=1");
		PublicDefinitions.Add("MSGPACK_DEFAULT_API_VERSION=3");

		// In link order: the client on the object model on the platform layers.
		PublicAdditionalLibraries.Add(Path.Combine(Build, "kit", "client", "libnolva_client.a"));
		PublicAdditionalLibraries.Add(Path.Combine(Build, "kit", "net", "libnolva_net.a"));
		PublicAdditionalLibraries.Add(Path.Combine(Build, "platform", "sockets", "libnolva_platform_sockets.a"));
		PublicAdditionalLibraries.Add(Path.Combine(Build, "platform", "text", "libnolva_platform_text.a"));

		AddEngineThirdPartyPrivateStaticDependencies(Target, "OpenSSL");
	}
}
