// The probe's reflection, once for each plugin test program.
#include "plugin/support/PluginTestWorld.h"

#include "nolva/platform/engine/Reflection.h"

// Registers the probe's functions under the names that Bind looks up, each with its parameter
// names in the order of the C++ signature. A new probe function needs an entry here.
IMPLEMENT_NOLVA_CLASS(
    UNolvaDelegateProbe, UObject, "/Script/NolvaSDKTest",
    [](auto& C)
    {
        using P = UNolvaDelegateProbe;
        C.Function(TEXT("OnDone"), &P::OnDone, {});
        C.Function(TEXT("OnChannel"), &P::OnChannel, {TEXT("ChannelId")});
        C.Function(TEXT("OnCount"), &P::OnCount, {TEXT("Count")});
        C.Function(TEXT("OnFailure"), &P::OnFailure, {TEXT("ErrorCode"), TEXT("ErrorCategory")});
    })
