// The library as Blueprint assets bind to it: every function by name, in the order it is listed, with its
// pins (the world context first on the callable ones), their kinds and passing, its result and whether it is
// pure; then the callable functions before initialisation and the pure ones before it and after a stop, each
// called through its reflected thunk so that none is left out.
#include "NolvaBlueprintFunctionLibrary.h"

#include "plugin/support/PluginTestWorld.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

using namespace nolva::plugin::test;

// The kind decides more than one flag check: the two tests that call functions use it to divide
// the table between them, Callable to the first and Pure to the second.
enum EKind
{
    // Expected to lack the pure flag. These functions take the world as their first pin, which
    // CallInWorld fills in.
    Callable,
    // Expected to carry the pure flag in addition to the callable one. None of these has a world
    // pin, so the second test calls them with nothing but their own values.
    Pure,
};

// Three ways of passing, told apart by two property flags, reference and const. The fourth
// combination, const without reference, has no name here and would fail the flag check of
// whichever entry met it.
enum EPassing
{
    // Neither flag is set. Strings, numbers and target objects are passed this way, and so are
    // some structs and arrays, such as the condition of JoinRandomRoom.
    ByValue,
    // Both flags are set. The delegates are passed this way, and so are the property maps given to
    // the room functions.
    ConstRef,
    // Reference without const: a pin the function writes. In the table only the TryGet functions
    // have such pins, one for whether the key was found and one for the value.
    Out,
};

// The expectation for one parameter. The return value is not a pin; it is kept in the entry's
// result.
struct Pin
{
    // Compared as an FName, unlike the name of the function, which is also compared as text for
    // its exact case. Renaming a parameter in the header breaks this entry even when its type
    // stays the same.
    const char* name;
    // The class of the property, not the full type. Any struct is "StructProperty" and any array
    // "ArrayProperty", so the condition and the order of SearchRoom differ here only in their
    // names and their places.
    const char* property;
    // Turned into the two expected flags when the entry is checked. It is set for each pin and not
    // for each function, since one function may mix them: SearchRoom takes its limit by value and
    // its condition by const reference.
    EPassing passing;
};

// The expectation for one function. All three tests run over the same entries, so a function added
// to the table is checked for its signature and, unless it is one of the initialisations, also
// called.
struct Entry
{
    // Serves as the key for finding the function, as the expected spelling and as the trace text
    // of a failure.
    const char* name;
    EKind kind;
    // In the order of declaration, which is the order of reflection as well. The second calling
    // test relies on it: it reads the found flag of a TryGet at index 2, after the structure and
    // the name of the property.
    std::vector<Pin> pins;
    // A property class ("BoolProperty"), a result struct's name ("NolvaRoom"), or empty for none.
    const char* result;
};

// The conversion macro gives a pointer into a temporary, so the text has to be copied into a
// string within the same expression; keeping the pointer would leave it dangling.
std::string Utf8(const FString& Text) { return std::string(TCHAR_TO_UTF8(*Text)); }

// The table is built once, on the first call, and lives until the program ends, so references to
// its entries stay valid in all the tests.
const std::vector<Entry>& Entries()
{
    // The order is part of the expectation: it must equal the order in which the class lists its
    // functions. RegisterNolvaRpc therefore stands last, after the pure functions, though it is
    // callable. A new function goes in at its listed place, and the totals 156, 95 and 61 in the
    // tests change with it.
    static const std::vector<Entry> Table = {
        {"InitializeNolvaNetwork",
         Callable,
         {{"WorldContextObject", "ObjectProperty", ByValue}, {"applicationId", "StrProperty", ByValue}},
         ""},
        {"InitializeNolvaNetworkWithHttpAccessToken",
         Callable,
         {{"WorldContextObject", "ObjectProperty", ByValue},
          {"applicationId", "StrProperty", ByValue},
          {"accessToken", "StrProperty", ByValue}},
         ""},
        {"IsInitialized", Callable, {{"WorldContextObject", "ObjectProperty", ByValue}}, "BoolProperty"},
        {"StopNolvaNetwork", Callable, {{"WorldContextObject", "ObjectProperty", ByValue}}, ""},
        {"ConnectToRoomServer",
         Callable,
         {{"WorldContextObject", "ObjectProperty", ByValue},
          {"host", "StrProperty", ByValue},
          {"port", "IntProperty", ByValue},
          {"protocol", "StrProperty", ByValue},
          {"channelId", "IntProperty", ByValue},
          {"successCallback", "DelegateProperty", ConstRef},
          {"failureCallback", "DelegateProperty", ConstRef}},
         ""},
        {"DisconnectRoomServer",
         Callable,
         {{"WorldContextObject", "ObjectProperty", ByValue}, {"channelId", "IntProperty", ByValue}},
         ""},
        {"IsRoomServerConnected",
         Callable,
         {{"WorldContextObject", "ObjectProperty", ByValue}, {"channelId", "IntProperty", ByValue}},
         "BoolProperty"},
        {"ConnectToMasterServer",
         Callable,
         {{"WorldContextObject", "ObjectProperty", ByValue},
          {"host", "StrProperty", ByValue},
          {"port", "IntProperty", ByValue},
          {"successCallback", "DelegateProperty", ConstRef},
          {"failureCallback", "DelegateProperty", ConstRef}},
         ""},
        {"CreateNodeRoom",
         Callable,
         {{"WorldContextObject", "ObjectProperty", ByValue},
          {"channelId", "IntProperty", ByValue},
          {"roomProperties", "StructProperty", ConstRef},
          {"memberProperties", "StructProperty", ConstRef},
          {"pauseNetworkObjects", "BoolProperty", ByValue},
          {"successCallback", "DelegateProperty", ConstRef},
          {"failureCallback", "DelegateProperty", ConstRef}},
         ""},
        {"DisconnectMasterServer", Callable, {{"WorldContextObject", "ObjectProperty", ByValue}}, ""},
        {"GetNodeCount",
         Callable,
         {{"WorldContextObject", "ObjectProperty", ByValue},
          {"successCallback", "DelegateProperty", ConstRef},
          {"failureCallback", "DelegateProperty", ConstRef}},
         ""},
        {"IsMasterServerConnected",
         Callable,
         {{"WorldContextObject", "ObjectProperty", ByValue}},
         "BoolProperty"},
        {"JoinNodeRoom",
         Callable,
         {{"WorldContextObject", "ObjectProperty", ByValue},
          {"channelId", "IntProperty", ByValue},
          {"roomInfo", "StructProperty", ConstRef},
          {"memberProperties", "StructProperty", ConstRef},
          {"password", "StrProperty", ByValue},
          {"pauseNetworkObjects", "BoolProperty", ByValue},
          {"successCallback", "DelegateProperty", ConstRef},
          {"failureCallback", "DelegateProperty", ConstRef}},
         ""},
        {"JoinRandomNodeRoom",
         Callable,
         {{"WorldContextObject", "ObjectProperty", ByValue},
          {"channelId", "IntProperty", ByValue},
          {"condition", "StructProperty", ByValue},
          {"memberProperties", "StructProperty", ConstRef},
          {"pauseNetworkObjects", "BoolProperty", ByValue},
          {"successCallback", "DelegateProperty", ConstRef},
          {"failureCallback", "DelegateProperty", ConstRef}},
         ""},
        {"SearchJoinableNodeRoom",
         Callable,
         {{"WorldContextObject", "ObjectProperty", ByValue},
          {"limit", "IntProperty", ByValue},
          {"offset", "IntProperty", ByValue},
          {"condition", "StructProperty", ConstRef},
          {"order", "StructProperty", ConstRef},
          {"successCallback", "DelegateProperty", ConstRef},
          {"failureCallback", "DelegateProperty", ConstRef}},
         ""},
        {"SearchNode",
         Callable,
         {{"WorldContextObject", "ObjectProperty", ByValue},
          {"limit", "IntProperty", ByValue},
          {"offset", "IntProperty", ByValue},
          {"condition", "StructProperty", ConstRef},
          {"order", "StructProperty", ConstRef},
          {"successCallback", "DelegateProperty", ConstRef},
          {"failureCallback", "DelegateProperty", ConstRef}},
         ""},
        {"SearchNodeRoom",
         Callable,
         {{"WorldContextObject", "ObjectProperty", ByValue},
          {"limit", "IntProperty", ByValue},
          {"offset", "IntProperty", ByValue},
          {"condition", "StructProperty", ConstRef},
          {"order", "StructProperty", ConstRef},
          {"successCallback", "DelegateProperty", ConstRef},
          {"failureCallback", "DelegateProperty", ConstRef}},
         ""},
        {"CreateRoom",
         Callable,
         {{"WorldContextObject", "ObjectProperty", ByValue},
          {"channelId", "IntProperty", ByValue},
          {"roomProperties", "StructProperty", ConstRef},
          {"memberProperties", "StructProperty", ConstRef},
          {"pauseNetworkObjects", "BoolProperty", ByValue},
          {"successCallback", "DelegateProperty", ConstRef},
          {"failureCallback", "DelegateProperty", ConstRef}},
         ""},
        {"DeleteRoom",
         Callable,
         {{"WorldContextObject", "ObjectProperty", ByValue},
          {"channelId", "IntProperty", ByValue},
          {"successCallback", "DelegateProperty", ConstRef},
          {"failureCallback", "DelegateProperty", ConstRef}},
         ""},
        {"GetCurrentRoom",
         Callable,
         {{"WorldContextObject", "ObjectProperty", ByValue}, {"channelId", "IntProperty", ByValue}},
         "NolvaRoom"},
        {"GetCurrentRoomMember",
         Callable,
         {{"WorldContextObject", "ObjectProperty", ByValue}, {"channelId", "IntProperty", ByValue}},
         "NolvaRoomMember"},
        {"GetCurrentRoomMemberById",
         Callable,
         {{"WorldContextObject", "ObjectProperty", ByValue},
          {"channelId", "IntProperty", ByValue},
          {"memberId", "IntProperty", ByValue}},
         "NolvaRoomMember"},
        {"GetCurrentRoomMembers",
         Callable,
         {{"WorldContextObject", "ObjectProperty", ByValue}, {"channelId", "IntProperty", ByValue}},
         "ArrayProperty"},
        {"IsRoomOwner",
         Callable,
         {{"WorldContextObject", "ObjectProperty", ByValue}, {"channelId", "IntProperty", ByValue}},
         "BoolProperty"},
        {"JoinRandomRoom",
         Callable,
         {{"WorldContextObject", "ObjectProperty", ByValue},
          {"channelId", "IntProperty", ByValue},
          {"condition", "StructProperty", ByValue},
          {"memberProperties", "StructProperty", ConstRef},
          {"pauseNetworkObjects", "BoolProperty", ByValue},
          {"successCallback", "DelegateProperty", ConstRef},
          {"failureCallback", "DelegateProperty", ConstRef}},
         ""},
        {"JoinRoom",
         Callable,
         {{"WorldContextObject", "ObjectProperty", ByValue},
          {"channelId", "IntProperty", ByValue},
          {"roomId", "IntProperty", ByValue},
          {"memberProperties", "StructProperty", ConstRef},
          {"password", "StrProperty", ByValue},
          {"pauseNetworkObjects", "BoolProperty", ByValue},
          {"successCallback", "DelegateProperty", ConstRef},
          {"failureCallback", "DelegateProperty", ConstRef}},
         ""},
        {"KickRoomMember",
         Callable,
         {{"WorldContextObject", "ObjectProperty", ByValue},
          {"channelId", "IntProperty", ByValue},
          {"member", "StructProperty", ConstRef},
          {"successCallback", "DelegateProperty", ConstRef},
          {"failureCallback", "DelegateProperty", ConstRef}},
         ""},
        {"LeaveRoom",
         Callable,
         {{"WorldContextObject", "ObjectProperty", ByValue},
          {"channelId", "IntProperty", ByValue},
          {"successCallback", "DelegateProperty", ConstRef},
          {"failureCallback", "DelegateProperty", ConstRef}},
         ""},
        {"SearchJoinableRoom",
         Callable,
         {{"WorldContextObject", "ObjectProperty", ByValue},
          {"channelId", "IntProperty", ByValue},
          {"limit", "IntProperty", ByValue},
          {"offset", "IntProperty", ByValue},
          {"condition", "StructProperty", ConstRef},
          {"order", "StructProperty", ConstRef},
          {"successCallback", "DelegateProperty", ConstRef},
          {"failureCallback", "DelegateProperty", ConstRef}},
         ""},
        {"SearchRoom",
         Callable,
         {{"WorldContextObject", "ObjectProperty", ByValue},
          {"channelId", "IntProperty", ByValue},
          {"limit", "IntProperty", ByValue},
          {"offset", "IntProperty", ByValue},
          {"condition", "StructProperty", ConstRef},
          {"order", "StructProperty", ConstRef},
          {"successCallback", "DelegateProperty", ConstRef},
          {"failureCallback", "DelegateProperty", ConstRef}},
         ""},
        {"SetRoom",
         Callable,
         {{"WorldContextObject", "ObjectProperty", ByValue},
          {"channelId", "IntProperty", ByValue},
          {"roomProperties", "StructProperty", ConstRef},
          {"successCallback", "DelegateProperty", ConstRef},
          {"failureCallback", "DelegateProperty", ConstRef}},
         ""},
        {"SetRoomMember",
         Callable,
         {{"WorldContextObject", "ObjectProperty", ByValue},
          {"channelId", "IntProperty", ByValue},
          {"memberProperties", "StructProperty", ConstRef},
          {"successCallback", "DelegateProperty", ConstRef},
          {"failureCallback", "DelegateProperty", ConstRef}},
         ""},
        {"DirectRelayMessage",
         Callable,
         {{"WorldContextObject", "ObjectProperty", ByValue},
          {"channelId", "IntProperty", ByValue},
          {"message", "StructProperty", ConstRef},
          {"member", "StructProperty", ConstRef},
          {"successCallback", "DelegateProperty", ConstRef},
          {"failureCallback", "DelegateProperty", ConstRef}},
         ""},
        {"DirectRelayMessageCulled",
         Callable,
         {{"WorldContextObject", "ObjectProperty", ByValue},
          {"channelId", "IntProperty", ByValue},
          {"message", "StructProperty", ConstRef},
          {"member", "StructProperty", ConstRef},
          {"cullingMode", "EnumProperty", ByValue},
          {"successCallback", "DelegateProperty", ConstRef},
          {"failureCallback", "DelegateProperty", ConstRef}},
         ""},
        {"DirectRelayMessageCulledWithReliable",
         Callable,
         {{"WorldContextObject", "ObjectProperty", ByValue},
          {"channelId", "IntProperty", ByValue},
          {"isReliable", "BoolProperty", ByValue},
          {"message", "StructProperty", ConstRef},
          {"member", "StructProperty", ConstRef},
          {"cullingMode", "EnumProperty", ByValue},
          {"successCallback", "DelegateProperty", ConstRef},
          {"failureCallback", "DelegateProperty", ConstRef}},
         ""},
        {"DirectRelayMessageWithReliable",
         Callable,
         {{"WorldContextObject", "ObjectProperty", ByValue},
          {"channelId", "IntProperty", ByValue},
          {"isReliable", "BoolProperty", ByValue},
          {"message", "StructProperty", ConstRef},
          {"member", "StructProperty", ConstRef},
          {"successCallback", "DelegateProperty", ConstRef},
          {"failureCallback", "DelegateProperty", ConstRef}},
         ""},
        {"GetNetworkIdFromObject",
         Callable,
         {{"WorldContextObject", "ObjectProperty", ByValue}, {"target", "ObjectProperty", ByValue}},
         "NolvaNetworkId"},
        {"GetObjectFromNetworkId",
         Callable,
         {{"WorldContextObject", "ObjectProperty", ByValue},
          {"networkId", "StructProperty", ByValue},
          {"channel", "IntProperty", ByValue}},
         "ObjectProperty"},
        {"GetObjectFromNetworkIdString",
         Callable,
         {{"WorldContextObject", "ObjectProperty", ByValue},
          {"networkId", "StrProperty", ByValue},
          {"channel", "IntProperty", ByValue}},
         "ObjectProperty"},
        {"GetSyncRTT",
         Callable,
         {{"WorldContextObject", "ObjectProperty", ByValue}, {"channelId", "IntProperty", ByValue}},
         "IntProperty"},
        {"GetSyncTimePeriod",
         Callable,
         {{"WorldContextObject", "ObjectProperty", ByValue}, {"channelId", "IntProperty", ByValue}},
         "IntProperty"},
        {"GetSynchronizedTime",
         Callable,
         {{"WorldContextObject", "ObjectProperty", ByValue}, {"channelId", "IntProperty", ByValue}},
         "DateTime"},
        {"IsNetworkObjectManagerPaused",
         Callable,
         {{"WorldContextObject", "ObjectProperty", ByValue}, {"channelId", "IntProperty", ByValue}},
         "BoolProperty"},
        {"PauseNetworkObjectManager",
         Callable,
         {{"WorldContextObject", "ObjectProperty", ByValue}, {"channelId", "IntProperty", ByValue}},
         ""},
        {"RelayMessage",
         Callable,
         {{"WorldContextObject", "ObjectProperty", ByValue},
          {"channelId", "IntProperty", ByValue},
          {"message", "StructProperty", ConstRef},
          {"successCallback", "DelegateProperty", ConstRef},
          {"failureCallback", "DelegateProperty", ConstRef}},
         ""},
        {"RelayMessageCulled",
         Callable,
         {{"WorldContextObject", "ObjectProperty", ByValue},
          {"channelId", "IntProperty", ByValue},
          {"message", "StructProperty", ConstRef},
          {"cullingMode", "EnumProperty", ByValue},
          {"successCallback", "DelegateProperty", ConstRef},
          {"failureCallback", "DelegateProperty", ConstRef}},
         ""},
        {"RelayMessageCulledWithReliable",
         Callable,
         {{"WorldContextObject", "ObjectProperty", ByValue},
          {"channelId", "IntProperty", ByValue},
          {"isReliable", "BoolProperty", ByValue},
          {"message", "StructProperty", ConstRef},
          {"cullingMode", "EnumProperty", ByValue},
          {"successCallback", "DelegateProperty", ConstRef},
          {"failureCallback", "DelegateProperty", ConstRef}},
         ""},
        {"RelayMessageWithReliable",
         Callable,
         {{"WorldContextObject", "ObjectProperty", ByValue},
          {"channelId", "IntProperty", ByValue},
          {"isReliable", "BoolProperty", ByValue},
          {"message", "StructProperty", ConstRef},
          {"successCallback", "DelegateProperty", ConstRef},
          {"failureCallback", "DelegateProperty", ConstRef}},
         ""},
        {"SendRpc",
         Callable,
         {{"WorldContextObject", "ObjectProperty", ByValue},
          {"target", "ObjectProperty", ByValue},
          {"member", "StructProperty", ConstRef},
          {"functionName", "StrProperty", ByValue},
          {"args", "ArrayProperty", ConstRef}},
         ""},
        {"SendRpcCulled",
         Callable,
         {{"WorldContextObject", "ObjectProperty", ByValue},
          {"target", "ObjectProperty", ByValue},
          {"member", "StructProperty", ConstRef},
          {"functionName", "StrProperty", ByValue},
          {"cullingMode", "EnumProperty", ByValue},
          {"args", "ArrayProperty", ConstRef}},
         ""},
        {"SendRpcToAll",
         Callable,
         {{"WorldContextObject", "ObjectProperty", ByValue},
          {"target", "ObjectProperty", ByValue},
          {"functionName", "StrProperty", ByValue},
          {"args", "ArrayProperty", ConstRef}},
         ""},
        {"SendRpcToAllCulled",
         Callable,
         {{"WorldContextObject", "ObjectProperty", ByValue},
          {"target", "ObjectProperty", ByValue},
          {"functionName", "StrProperty", ByValue},
          {"cullingMode", "EnumProperty", ByValue},
          {"args", "ArrayProperty", ConstRef}},
         ""},
        {"SendRpcToObjectOwner",
         Callable,
         {{"WorldContextObject", "ObjectProperty", ByValue},
          {"target", "ObjectProperty", ByValue},
          {"functionName", "StrProperty", ByValue},
          {"args", "ArrayProperty", ConstRef}},
         ""},
        {"SendRpcToObjectOwnerCulled",
         Callable,
         {{"WorldContextObject", "ObjectProperty", ByValue},
          {"target", "ObjectProperty", ByValue},
          {"functionName", "StrProperty", ByValue},
          {"cullingMode", "EnumProperty", ByValue},
          {"args", "ArrayProperty", ConstRef}},
         ""},
        {"SendRpcToOtherMembers",
         Callable,
         {{"WorldContextObject", "ObjectProperty", ByValue},
          {"target", "ObjectProperty", ByValue},
          {"functionName", "StrProperty", ByValue},
          {"args", "ArrayProperty", ConstRef}},
         ""},
        {"SendRpcToOtherMembersCulled",
         Callable,
         {{"WorldContextObject", "ObjectProperty", ByValue},
          {"target", "ObjectProperty", ByValue},
          {"functionName", "StrProperty", ByValue},
          {"cullingMode", "EnumProperty", ByValue},
          {"args", "ArrayProperty", ConstRef}},
         ""},
        {"SendRpcToRoomOwner",
         Callable,
         {{"WorldContextObject", "ObjectProperty", ByValue},
          {"target", "ObjectProperty", ByValue},
          {"functionName", "StrProperty", ByValue},
          {"args", "ArrayProperty", ConstRef}},
         ""},
        {"SendRpcToRoomOwnerCulled",
         Callable,
         {{"WorldContextObject", "ObjectProperty", ByValue},
          {"target", "ObjectProperty", ByValue},
          {"functionName", "StrProperty", ByValue},
          {"cullingMode", "EnumProperty", ByValue},
          {"args", "ArrayProperty", ConstRef}},
         ""},
        {"SetSyncTimePeriod",
         Callable,
         {{"WorldContextObject", "ObjectProperty", ByValue},
          {"channelId", "IntProperty", ByValue},
          {"period", "IntProperty", ByValue}},
         ""},
        {"UnpauseNetworkObjectManager",
         Callable,
         {{"WorldContextObject", "ObjectProperty", ByValue}, {"channelId", "IntProperty", ByValue}},
         ""},
        {"Conv_BoolArrayToNolvaRelayArg", Pure, {{"val", "ArrayProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_BoolToNolvaRelayArg", Pure, {{"val", "BoolProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_ByteArrayToNolvaRelayArg", Pure, {{"val", "ArrayProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_ByteSetToNolvaRelayArg", Pure, {{"val", "SetProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_ByteToNolvaRelayArg", Pure, {{"val", "ByteProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_FloatArrayToNolvaRelayArg", Pure, {{"val", "ArrayProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_FloatSetToNolvaRelayArg", Pure, {{"val", "SetProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_FloatToNolvaRelayArg", Pure, {{"val", "FloatProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_IntArrayToNolvaRelayArg", Pure, {{"val", "ArrayProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_IntKeyBoolMapToNolvaRelayArg", Pure, {{"val", "MapProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_IntKeyByteMapToNolvaRelayArg", Pure, {{"val", "MapProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_IntKeyFloatMapToNolvaRelayArg", Pure, {{"val", "MapProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_IntKeyIntMapToNolvaRelayArg", Pure, {{"val", "MapProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_IntKeyRotatorMapToNolvaRelayArg", Pure, {{"val", "MapProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_IntKeyStringMapToNolvaRelayArg", Pure, {{"val", "MapProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_IntKeyVectorMapToNolvaRelayArg", Pure, {{"val", "MapProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_IntSetToNolvaRelayArg", Pure, {{"val", "SetProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_IntToNolvaRelayArg", Pure, {{"val", "IntProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_NolvaNetworkIdToNolvaRelayArg", Pure, {{"val", "StructProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_QuatArrayToNolvaRelayArg", Pure, {{"val", "ArrayProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_QuatToNolvaRelayArg", Pure, {{"val", "StructProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_RotatorArrayToNolvaRelayArg", Pure, {{"val", "ArrayProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_RotatorToNolvaRelayArg", Pure, {{"val", "StructProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_StringArrayToNolvaRelayArg", Pure, {{"val", "ArrayProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_StringKeyBoolMapToNolvaRelayArg", Pure, {{"val", "MapProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_StringKeyByteMapToNolvaRelayArg", Pure, {{"val", "MapProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_StringKeyFloatMapToNolvaRelayArg", Pure, {{"val", "MapProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_StringKeyIntMapToNolvaRelayArg", Pure, {{"val", "MapProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_StringKeyRotatorMapToNolvaRelayArg", Pure, {{"val", "MapProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_StringKeyStringMapToNolvaRelayArg", Pure, {{"val", "MapProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_StringKeyVectorMapToNolvaRelayArg", Pure, {{"val", "MapProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_StringSetToNolvaRelayArg", Pure, {{"val", "SetProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_StringToNolvaRelayArg", Pure, {{"val", "StrProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_TextArrayToNolvaRelayArg", Pure, {{"val", "ArrayProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_TextToNolvaRelayArg", Pure, {{"val", "TextProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_TransformArrayToNolvaRelayArg", Pure, {{"val", "ArrayProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_TransformToNolvaRelayArg", Pure, {{"val", "StructProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_VectorArrayToNolvaRelayArg", Pure, {{"val", "ArrayProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_VectorSetToNolvaRelayArg", Pure, {{"val", "SetProperty", ByValue}}, "NolvaRelayArg"},
        {"Conv_VectorToNolvaRelayArg", Pure, {{"val", "StructProperty", ByValue}}, "NolvaRelayArg"},
        {"SetBoolProperty",
         Pure,
         {{"nolvaStructure", "StructProperty", ByValue},
          {"propertyName", "StrProperty", ByValue},
          {"value", "BoolProperty", ByValue}},
         "NolvaPropertyMap"},
        {"SetByteProperty",
         Pure,
         {{"nolvaStructure", "StructProperty", ByValue},
          {"propertyName", "StrProperty", ByValue},
          {"value", "ByteProperty", ByValue}},
         "NolvaPropertyMap"},
        {"SetFloatProperty",
         Pure,
         {{"nolvaStructure", "StructProperty", ByValue},
          {"propertyName", "StrProperty", ByValue},
          {"value", "FloatProperty", ByValue}},
         "NolvaPropertyMap"},
        {"SetIntProperty",
         Pure,
         {{"nolvaStructure", "StructProperty", ByValue},
          {"propertyName", "StrProperty", ByValue},
          {"value", "IntProperty", ByValue}},
         "NolvaPropertyMap"},
        {"SetStringProperty",
         Pure,
         {{"nolvaStructure", "StructProperty", ByValue},
          {"propertyName", "StrProperty", ByValue},
          {"value", "StrProperty", ByValue}},
         "NolvaPropertyMap"},
        {"TryGetBoolProperty",
         Pure,
         {{"nolvaStructure", "StructProperty", ConstRef},
          {"propertyName", "StrProperty", ByValue},
          {"result", "BoolProperty", Out},
          {"value", "BoolProperty", Out}},
         ""},
        {"TryGetByteProperty",
         Pure,
         {{"nolvaStructure", "StructProperty", ConstRef},
          {"propertyName", "StrProperty", ByValue},
          {"result", "BoolProperty", Out},
          {"value", "ByteProperty", Out}},
         ""},
        {"TryGetFloatProperty",
         Pure,
         {{"nolvaStructure", "StructProperty", ConstRef},
          {"propertyName", "StrProperty", ByValue},
          {"result", "BoolProperty", Out},
          {"value", "FloatProperty", Out}},
         ""},
        {"TryGetIntProperty",
         Pure,
         {{"nolvaStructure", "StructProperty", ConstRef},
          {"propertyName", "StrProperty", ByValue},
          {"result", "BoolProperty", Out},
          {"value", "IntProperty", Out}},
         ""},
        {"TryGetStringProperty",
         Pure,
         {{"nolvaStructure", "StructProperty", ConstRef},
          {"propertyName", "StrProperty", ByValue},
          {"result", "BoolProperty", Out},
          {"value", "StrProperty", Out}},
         ""},
        {"CreateNolvaAndCondition", Pure, {{"conditions", "ArrayProperty", ByValue}}, "NolvaCondition"},
        {"CreateNolvaAscendingOrder", Pure, {{"fieldName", "StrProperty", ByValue}}, "NolvaOrder"},
        {"CreateNolvaBoolEqualsCondition",
         Pure,
         {{"fieldName", "StrProperty", ByValue}, {"value", "BoolProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaBoolNotEqualsCondition",
         Pure,
         {{"fieldName", "StrProperty", ByValue}, {"value", "BoolProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaByteBetweenExclusiveCondition",
         Pure,
         {{"fieldName", "StrProperty", ByValue},
          {"left", "ByteProperty", ByValue},
          {"right", "ByteProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaByteBetweenInclusiveCondition",
         Pure,
         {{"fieldName", "StrProperty", ByValue},
          {"left", "ByteProperty", ByValue},
          {"right", "ByteProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaByteEqualsCondition",
         Pure,
         {{"fieldName", "StrProperty", ByValue}, {"value", "ByteProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaByteGreaterThanCondition",
         Pure,
         {{"fieldName", "StrProperty", ByValue}, {"value", "ByteProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaByteGreaterThanEqualsCondition",
         Pure,
         {{"fieldName", "StrProperty", ByValue}, {"value", "ByteProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaByteLessThanCondition",
         Pure,
         {{"fieldName", "StrProperty", ByValue}, {"value", "ByteProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaByteLessThanEqualsCondition",
         Pure,
         {{"fieldName", "StrProperty", ByValue}, {"value", "ByteProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaByteNotEqualsCondition",
         Pure,
         {{"fieldName", "StrProperty", ByValue}, {"value", "ByteProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaDescendingOrder", Pure, {{"fieldName", "StrProperty", ByValue}}, "NolvaOrder"},
        {"CreateNolvaFieldBetweenExclusiveCondition",
         Pure,
         {{"fieldName", "StrProperty", ByValue},
          {"left", "StrProperty", ByValue},
          {"right", "StrProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaFieldBetweenInclusiveCondition",
         Pure,
         {{"fieldName", "StrProperty", ByValue},
          {"left", "StrProperty", ByValue},
          {"right", "StrProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaFieldEqualsCondition",
         Pure,
         {{"fieldName", "StrProperty", ByValue}, {"value", "StrProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaFieldGreaterThanCondition",
         Pure,
         {{"fieldName", "StrProperty", ByValue}, {"value", "StrProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaFieldGreaterThanEqualsCondition",
         Pure,
         {{"fieldName", "StrProperty", ByValue}, {"value", "StrProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaFieldIsNotNullCondition",
         Pure,
         {{"fieldName", "StrProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaFieldIsNullCondition", Pure, {{"fieldName", "StrProperty", ByValue}}, "NolvaCondition"},
        {"CreateNolvaFieldLessThanCondition",
         Pure,
         {{"fieldName", "StrProperty", ByValue}, {"value", "StrProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaFieldLessThanEqualsCondition",
         Pure,
         {{"fieldName", "StrProperty", ByValue}, {"value", "StrProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaFieldNotEqualsCondition",
         Pure,
         {{"fieldName", "StrProperty", ByValue}, {"value", "StrProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaFloatBetweenExclusiveCondition",
         Pure,
         {{"fieldName", "StrProperty", ByValue},
          {"left", "FloatProperty", ByValue},
          {"right", "FloatProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaFloatBetweenInclusiveCondition",
         Pure,
         {{"fieldName", "StrProperty", ByValue},
          {"left", "FloatProperty", ByValue},
          {"right", "FloatProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaFloatEqualsCondition",
         Pure,
         {{"fieldName", "StrProperty", ByValue}, {"value", "FloatProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaFloatGreaterThanCondition",
         Pure,
         {{"fieldName", "StrProperty", ByValue}, {"value", "FloatProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaFloatGreaterThanEqualsCondition",
         Pure,
         {{"fieldName", "StrProperty", ByValue}, {"value", "FloatProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaFloatLessThanCondition",
         Pure,
         {{"fieldName", "StrProperty", ByValue}, {"value", "FloatProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaFloatLessThanEqualsCondition",
         Pure,
         {{"fieldName", "StrProperty", ByValue}, {"value", "FloatProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaFloatNotEqualsCondition",
         Pure,
         {{"fieldName", "StrProperty", ByValue}, {"value", "FloatProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaIntBetweenExclusiveCondition",
         Pure,
         {{"fieldName", "StrProperty", ByValue},
          {"left", "IntProperty", ByValue},
          {"right", "IntProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaIntBetweenInclusiveCondition",
         Pure,
         {{"fieldName", "StrProperty", ByValue},
          {"left", "IntProperty", ByValue},
          {"right", "IntProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaIntEqualsCondition",
         Pure,
         {{"fieldName", "StrProperty", ByValue}, {"value", "IntProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaIntGreaterThanCondition",
         Pure,
         {{"fieldName", "StrProperty", ByValue}, {"value", "IntProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaIntGreaterThanEqualsCondition",
         Pure,
         {{"fieldName", "StrProperty", ByValue}, {"value", "IntProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaIntLessThanCondition",
         Pure,
         {{"fieldName", "StrProperty", ByValue}, {"value", "IntProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaIntLessThanEqualsCondition",
         Pure,
         {{"fieldName", "StrProperty", ByValue}, {"value", "IntProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaIntNotEqualsCondition",
         Pure,
         {{"fieldName", "StrProperty", ByValue}, {"value", "IntProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaOrCondition", Pure, {{"conditions", "ArrayProperty", ByValue}}, "NolvaCondition"},
        {"CreateNolvaStringContainsCondition",
         Pure,
         {{"fieldName", "StrProperty", ByValue}, {"value", "StrProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaStringEndsWithCondition",
         Pure,
         {{"fieldName", "StrProperty", ByValue}, {"value", "StrProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaStringEqualsCondition",
         Pure,
         {{"fieldName", "StrProperty", ByValue}, {"value", "StrProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaStringNotEqualsCondition",
         Pure,
         {{"fieldName", "StrProperty", ByValue}, {"value", "StrProperty", ByValue}},
         "NolvaCondition"},
        {"CreateNolvaStringStartsWithCondition",
         Pure,
         {{"fieldName", "StrProperty", ByValue}, {"value", "StrProperty", ByValue}},
         "NolvaCondition"},
        {"RegisterNolvaRpc",
         Callable,
         {{"WorldContextObject", "ObjectProperty", ByValue},
          {"target", "ObjectProperty", ByValue},
          {"functionName", "StrProperty", ByValue}},
         ""},
    };
    return Table;
}

// The parameters of a function as reflection gives them, with the return value set apart so that
// the pins line up by index with those of an Entry. The properties belong to the function; this
// struct only points to them.
struct FParameters
{
    // Everything passed in or out through the parameter list, so the out pins of a TryGet are here
    // and not in Result.
    std::vector<const FProperty*> Pins;
    // Stays null for a function that returns nothing, and the callers use that to recognise one.
    const FProperty* Result = nullptr;
};

// Splits the properties of a function into pins and return value. The signature test compares the
// parts with the table; FBlock users need them to know where to write arguments and where to read
// the result.
FParameters ParametersOf(const UFunction* Function)
{
    FParameters Found;
    for (TFieldIterator<FProperty> It(Function); It; ++It)
    {
        // The return value is tested for first because it carries the general parameter flag too.
        // With the tests the other way round it would end up as an extra last pin and Result would
        // stay null. A property with neither flag is passed over.
        if (It->HasAnyPropertyFlags(CPF_ReturnParm))
            Found.Result = *It;
        else if (It->HasAnyPropertyFlags(CPF_Parm))
            Found.Pins.push_back(*It);
    }
    return Found;
}

// Works in both directions. Going through the table finds functions that are absent or changed;
// comparing the whole list of the class at the end finds functions the table doesn't know, and any
// change of order.
TEST(NolvaLibraryGoldenListTest, EveryFunctionHasItsNamePinsKindAndResultInTheListsOrder)
{
    // Guards the table itself: an entry lost in an edit is reported here at once, before the
    // longer comparison at the end.
    ASSERT_EQ(Entries().size(), 156u);
    UClass* Library = UNolvaBlueprintFunctionLibrary::StaticClass();
    // Collected in the order of the table and compared with the class only after the loop, since
    // order can't be judged from one entry.
    std::vector<std::string> Expected;
    size_t PureCount = 0;
    for (const Entry& E : Entries())
    {
        SCOPED_TRACE(E.name);
        // Counted from the table, not from the flags. The flag check below ties each entry to its
        // function, so the total holds for the class as well.
        PureCount += E.kind == Pure ? 1 : 0;
        const UFunction* Function = Library->FindFunctionByName(FName(E.name));
        // Fatal, because the rest of the body reads through the pointer. One absent function
        // therefore ends the test, and the trace says which.
        ASSERT_NE(Function, nullptr);
        Expected.push_back(E.name);
        EXPECT_EQ(Utf8(Function->GetName()), E.name); // the exact case
        // Pure functions are expected to have these two flags as well; pure comes on top of
        // callable and doesn't replace it.
        EXPECT_TRUE(Function->HasAnyFunctionFlags(FUNC_Static) &&
                    Function->HasAnyFunctionFlags(FUNC_BlueprintCallable));
        // Checked as an equality, so it fails in both cases: a function listed as pure that isn't,
        // and one listed as callable that has become pure.
        EXPECT_EQ(Function->HasAnyFunctionFlags(FUNC_BlueprintPure), E.kind == Pure);

        const FParameters Parameters = ParametersOf(Function);
        // Must hold before the loop, which uses one index for both lists. With a pin too many or
        // too few, the comparison would run past an end or skip a parameter.
        ASSERT_EQ(Parameters.Pins.size(), E.pins.size());
        for (size_t I = 0; I < E.pins.size(); ++I)
        {
            const Pin& Want = E.pins[I];
            const FProperty* Got = Parameters.Pins[I];
            // Adds to the trace of the function, so that a failure below names both the function
            // and the pin.
            SCOPED_TRACE(Want.name);
            // Since the pins are compared by index, two parameters of the same type that change
            // places are found by their names here, for example limit and offset, both
            // "IntProperty".
            EXPECT_EQ(Got->GetFName(), FName(Want.name));
            // For a property this is the class of the property itself, such as "StrProperty", and
            // not the type of the value it describes.
            EXPECT_EQ(Utf8(Got->GetClass()->GetName()), Want.property);
            // Together with the next line this separates the three ways. For TryGetIntProperty the
            // structure expects true and true, the name false and false, and the value true here
            // and false there.
            EXPECT_EQ(Got->HasAnyPropertyFlags(CPF_ReferenceParm), Want.passing != ByValue);
            // Only ConstRef expects const. An out pin with this flag would be taken for an input,
            // which is why Out has to fail here if the flag appears.
            EXPECT_EQ(Got->HasAnyPropertyFlags(CPF_ConstParm), Want.passing == ConstRef);
        }
        // Made a string so that the comparisons below compare text; on the plain pointers,
        // equality would compare addresses.
        const std::string Result = E.result;
        if (Result.empty())
        {
            // A function that should return nothing must have no return property at all. This
            // catches one that has gained a result.
            EXPECT_EQ(Parameters.Result, nullptr);
        }
        else if (const auto* Struct = CastField<FStructProperty>(Parameters.Result))
        {
            // A struct result is named by its struct, without the leading F of the C++ type:
            // FNolvaRoom is listed as "NolvaRoom". This makes results stricter than pins, for
            // which any struct is just "StructProperty".
            EXPECT_EQ(Utf8(Struct->Struct->GetName()), Result);
        }
        else
        {
            // Also reached when the function returns nothing although the table expects a result,
            // because the cast of a null property gives null. The check has to come before the
            // class is read.
            ASSERT_NE(Parameters.Result, nullptr);
            // The other results are named by their property class. For GetCurrentRoomMembers this
            // settles that an array comes back but not of what; the first calling test reads it as
            // an array of members.
            EXPECT_EQ(Utf8(Parameters.Result->GetClass()->GetName()), Result);
        }
    }
    // With 156 entries in all, 95 pure ones leave 61 callable, the number the first calling test
    // starts from.
    EXPECT_EQ(PureCount, 95u);
    // Now taken from the class instead of the table, so that a function without an entry can be
    // seen.
    std::vector<std::string> Reflected;
    for (const UFunction* Function : Library->GetFunctions())
        Reflected.push_back(Utf8(Function->GetName()));
    // Equality of the two lists covers number, spelling and order together. A function moved
    // within the header fails here though each of its own checks passed.
    EXPECT_EQ(Reflected, Expected);
}

// A parameter block of the function's layout, its values made and destroyed as the engine's thunks do.
class FBlock
{
public:
    // The size is read through the Function member, so Function has to stay declared before Bytes,
    // because members are initialised in the order of declaration. The extra byte keeps the buffer
    // from being empty when a function has no parameters. The vector starts out as zeros.
    explicit FBlock(UFunction* InFunction)
        : Function(InFunction), Bytes(static_cast<size_t>(Function->ParmsSize) + 1)
    {
        // Runs over every property, the return value included, so that strings, arrays and
        // delegates are live objects before anything is assigned to them. Assigning to raw bytes
        // instead would work on objects that were never constructed.
        for (TFieldIterator<FProperty> It(Function); It; ++It)
            It->InitializeValue_InContainer(Bytes.data());
    }
    // Ends the same values that the constructor began. It runs before the members are destroyed,
    // so the bytes are still there while the values release what they own.
    ~FBlock()
    {
        for (TFieldIterator<FProperty> It(Function); It; ++It)
            It->DestroyValue_InContainer(Bytes.data());
    }
    // A copy would duplicate the raw bytes of live values, and both blocks would then destroy the
    // same strings and arrays. Declaring the copy operations deleted also leaves the class without
    // a move.
    FBlock(const FBlock&) = delete;
    FBlock& operator=(const FBlock&) = delete;

    // Gives the place of one parameter or of the result as a reference, for writing before the
    // call and for reading after it. T isn't checked against the property, so the caller has to
    // name the matching C++ type. The reference is good only while the block lives.
    template <class T>
    T& Value(const FProperty* Property)
    {
        return *Property->ContainerPtrToValuePtr<T>(Bytes.data());
    }
    void Call()
    {
        // The functions are static, but a reflected call still needs an object to start from, and
        // the default object of the class serves. The results are left in the block, where Value
        // finds them.
        UNolvaBlueprintFunctionLibrary::StaticClass()->GetDefaultObject()->ProcessEvent(Function,
                                                                                        Bytes.data());
    }

private:
    // Not owned. The destructor walks its properties again, so the function has to outlive the
    // block.
    UFunction* Function;
    // The storage of all parameters at the offsets reflection gives. It must not be resized after
    // construction, since the values in it were built in place and references to them are handed
    // out.
    std::vector<uint8> Bytes;
};

// Adds calling by name to the plugin's test world. The first test calls with world and delegates
// filled in through CallInWorld; the second works on its own blocks, because pure functions have
// neither.
class NolvaLibraryCallsThroughReflectionTest : public FPluginTestWorld
{
protected:
    // Calls the function with the world as its context and every delegate bound to the probe; a delegate
    // run with the probe's functions either records a call or, of another signature, fails at once.
    void CallInWorld(UFunction* Function, const std::function<void(FBlock&, const FProperty*)>& Check)
    {
        FBlock Block(Function);
        const FParameters Parameters = ParametersOf(Function);
        // Only the context and the delegates are filled in. Every other pin keeps its initial
        // value, such as an empty host, a port of 0 or a null target, so the calls are made with
        // the plainest arguments.
        for (const FProperty* Parameter : Parameters.Pins)
        {
            // The failure delegate is picked out by name before the general test for delegates. It
            // is a delegate property too and would otherwise be bound to OnDone, which would hide
            // which of the two had been run.
            if (Parameter->GetFName() == FName("WorldContextObject"))
                Block.Value<UObject*>(Parameter) = World();
            else if (Parameter->GetFName() == FName("failureCallback"))
                Block.Value<nolva::platform::engine::FScriptDelegate>(Parameter).BindUFunction(
                    Probe, FName("OnFailure"));
            else if (CastField<FDelegateProperty>(Parameter) != nullptr)
                Block.Value<nolva::platform::engine::FScriptDelegate>(Parameter).BindUFunction(
                    Probe, FName("OnDone"));
        }
        Block.Call();
        // The check runs while the block still exists, because the result lives inside it. For a
        // function without a return value it is handed a null property.
        Check(Block, Parameters.Result);
    }

    // Looks the function up by its name in the table, so the tests reach it as an asset would and
    // not through a C++ call that the compiler resolves.
    static UFunction* Find(const char* Name)
    {
        return UNolvaBlueprintFunctionLibrary::StaticClass()->FindFunctionByName(FName(Name));
    }
};

// With no facade the callable functions but the two initialisations do nothing and give their defaults:
// false, -1, null, the network id -1, default records, an empty array, the current UTC time.
TEST_F(NolvaLibraryCallsThroughReflectionTest, BeforeInitialisationTheCallableFunctionsDoNothing)
{
    // Counts the calls really made, so that a wrong filter in the loop can't let the test pass
    // without having called everything.
    size_t Called = 0;
    for (const Entry& E : Entries())
    {
        const std::string Name = E.name;
        // Searching backwards from position 0 can match only at the start, so this is a test for a
        // prefix. It leaves out both initialisations, with and without the access token, but keeps
        // IsInitialized. They are excluded because the test needs the facade to stay absent.
        if (E.kind == Pure || Name.rfind("InitializeNolvaNetwork", 0) == 0)
            continue;
        SCOPED_TRACE(Name);
        UFunction* Function = Find(E.name);
        ASSERT_NE(Function, nullptr);
        ++Called;
        // The lower limit for a function that returns the current time. It is taken anew for each
        // call, just before it, so that the window stays narrow.
        const FDateTime Before = FDateTime::UtcNow();
        CallInWorld(Function,
                    [&](FBlock& Block, const FProperty* Result)
                    {
                        // Nothing to compare for these functions. What they must not do is covered
                        // by the checks after the call and after the loop.
                        if (Result == nullptr)
                            return;
                        // The default to expect follows from the type of the result and not from
                        // the name of the function, so a new function with a known result type
                        // needs no case of its own.
                        const std::string Class = Utf8(Result->GetClass()->GetName());
                        if (Class == "BoolProperty")
                            EXPECT_FALSE(Block.Value<bool>(Result));
                        else if (Class == "IntProperty")
                            EXPECT_EQ(Block.Value<int32>(Result), -1);
                        else if (Class == "ObjectProperty")
                            EXPECT_EQ(Block.Value<UObject*>(Result), nullptr);
                        else if (Class == "ArrayProperty")
                            EXPECT_EQ(Block.Value<TArray<FNolvaRoomMember>>(Result).Num(), 0);
                        else
                        {
                            // What is left should be a struct. The cast isn't tested before use,
                            // so a result of a further plain type, a string for instance, needs
                            // its own branch above this one.
                            const std::string Struct =
                                Utf8(CastField<FStructProperty>(Result)->Struct->GetName());
                            // A default record is recognised by having no model behind it; its
                            // other fields aren't looked at.
                            if (Struct == "NolvaRoom")
                                EXPECT_EQ(Block.Value<FNolvaRoom>(Result).Model, nullptr);
                            else if (Struct == "NolvaRoomMember")
                                EXPECT_EQ(Block.Value<FNolvaRoomMember>(Result).Model, nullptr);
                            else if (Struct == "NolvaNetworkId")
                                EXPECT_EQ(Block.Value<FNolvaNetworkId>(Result).NumericId, -1);
                            else if (Struct == "DateTime")
                            {
                                // The clock can't be predicted, so the result is held between a
                                // time read before the call and one read after it. Both ends are
                                // inclusive, because the readings may fall on the same tick.
                                EXPECT_GE(Block.Value<FDateTime>(Result), Before);
                                EXPECT_LE(Block.Value<FDateTime>(Result), FDateTime::UtcNow());
                            }
                            else
                                ADD_FAILURE() << "unexpected result " << Struct;
                        }
                    });
        // Checked after every call, so that a function that creates the facade as a side effect is
        // named by the trace. Left until the end, it would also have changed what the later
        // functions return.
        EXPECT_EQ(GetNetworkFacadeInstance(), nullptr);
    }
    // 61 callable functions less the two initialisations make 59 calls.
    EXPECT_EQ(Called, 61u - 2u);
    // No delegate ran during the calls, neither for success nor for failure: without a facade the
    // functions stay silent and don't report an error through failureCallback.
    EXPECT_TRUE(Probe->Calls.empty());
    // A delegate could also have been put off to a later frame. Some frames are run before the
    // probe is looked at again, so that delayed work would have shown itself.
    TickFrames(5);
    EXPECT_TRUE(Probe->Calls.empty());
    // The two connect functions were among those called, so this shows that they didn't reach the
    // server either.
    EXPECT_EQ(Server->GetConnectionCount(), 0u);
}

// The value builders keep no facade: what each makes before initialisation it makes after a stop.
TEST_F(NolvaLibraryCallsThroughReflectionTest, PureFunctionsGiveTheSameValuesAfterAStop)
{
    // Whether each pure function's result holds a kit value (or, for a TryGet, found one).
    const auto Results = [&]
    {
        // One flag for each pure function, in the order of the table. The lists are later compared
        // as wholes, so what is compared is the presence of each value and not its content.
        std::vector<bool> Held;
        for (const Entry& E : Entries())
        {
            if (E.kind != Pure)
                continue;
            SCOPED_TRACE(E.name);
            UFunction* Function = Find(E.name);
            FBlock Block(Function);
            const FParameters Parameters = ParametersOf(Function);
            // The property functions need a key, and all of them get the same one. The setters are
            // then checked for exactly this key, while the TryGet functions look for it in a map
            // that was never filled. All other pins keep their defaults.
            for (const FProperty* Parameter : Parameters.Pins)
                if (Parameter->GetFName() == FName("propertyName"))
                    Block.Value<FString>(Parameter) = FString(u"key");
            Block.Call();
            // Among the pure functions only the TryGet ones return nothing; they answer through
            // their out pins instead.
            if (Parameters.Result == nullptr)
            {
                // Index 2 is the found flag, after the structure and the name. The value pin
                // behind it isn't read, as it says nothing about whether the key was there.
                Held.push_back(Block.Value<bool>(Parameters.Pins[2]));
                continue;
            }
            // Each pure function that does return something returns a struct, so the cast is used
            // without a test.
            const std::string Struct = Utf8(CastField<FStructProperty>(Parameters.Result)->Struct->GetName());
            // Every kind of result keeps its content elsewhere, hence one branch for each. A
            // struct without a branch records a failure and adds no flag, which makes the list
            // shorter than the 95 expected below.
            if (Struct == "NolvaRelayArg")
                Held.push_back(Block.Value<FNolvaRelayArg>(Parameters.Result).Value != nullptr);
            else if (Struct == "NolvaCondition")
                Held.push_back(Block.Value<FNolvaCondition>(Parameters.Result).Condition != nullptr);
            else if (Struct == "NolvaOrder")
                Held.push_back(Block.Value<FNolvaOrder>(Parameters.Result).Order != nullptr);
            else if (Struct == "NolvaPropertyMap")
                Held.push_back(Block.Value<FNolvaPropertyMap>(Parameters.Result).Get().count("key") == 1);
            else
                ADD_FAILURE() << "unexpected result " << Struct;
        }
        return Held;
    };
    // The first of three runs, made while no facade has been created yet. It is the standard the
    // other two are held to.
    const std::vector<bool> BeforeInitialisation = Results();
    // Fatal, since the loop below indexes the list once for each pure entry. The 95 are 40
    // conversions, 5 setters, 5 TryGet functions and 45 builders of conditions and orders.
    ASSERT_EQ(BeforeInitialisation.size(), 95u);
    // Every builder makes its value; a TryGet on an empty map finds nothing.
    size_t Index = 0;
    for (const Entry& E : Entries())
    {
        // Callable entries are skipped without moving Index, exactly as in the run that filled the
        // list, so flag and entry stay in step.
        if (E.kind != Pure)
            continue;
        // The comparison of the first six letters gives 0 for a TryGet name, so false is expected
        // for those five and true for the other 90. For SetIntProperty it isn't 0, and the map
        // must hold the key.
        EXPECT_EQ(BeforeInitialisation[Index++], std::strncmp(E.name, "TryGet", 6) != 0) << E.name;
    }
    // Creates the facade for the second run. The check makes sure that run really happens with a
    // facade present and doesn't just repeat the first.
    ASSERT_NE(Initialize(), nullptr);
    // Neither more nor less than before: conversions and builders give the same presence with a
    // facade, and a TryGet still finds nothing in its own empty map.
    EXPECT_EQ(Results(), BeforeInitialisation);
    Library::StopNolvaNetwork(World());
    // Confirms that the stop took the facade away, without which the third run would only repeat
    // the second.
    ASSERT_EQ(GetNetworkFacadeInstance(), nullptr);
    // A builder that had picked up something from the facade during the second run would differ
    // here, now that the facade is gone.
    EXPECT_EQ(Results(), BeforeInitialisation);
    // Covers the initialisation and the stop as well as the three runs, as the probe isn't cleared
    // in between.
    EXPECT_TRUE(Probe->Calls.empty());
}

} // namespace
