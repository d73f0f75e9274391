// Reflection of NolvaBlueprintFunctionLibrary.h, as the engine's header tool would generate it.
#include "NolvaBlueprintFunctionLibrary.h"

#include "GameFramework/Actor.h"

#include "nolva/platform/engine/Reflection.h"

// Makes the library's functions reachable from Blueprint by registering each one under a text
// name, with its function pointer, its parameter names and its engine flags. The entries form two
// kinds: those that start with WorldContextObject act on or query a running network and are plain
// callable, while those without it build or read values and are marked pure as well. Conditions
// and orders made by the second kind are meant for the search and random join entries of the
// first. The lambda fills a table, so entry order sets no call order; within each group the
// entries are sorted by name.
IMPLEMENT_NOLVA_CLASS(
    UNolvaBlueprintFunctionLibrary, UBlueprintFunctionLibrary, "/Script/NolvaSDK",
    [](auto& C)
    {
        using L = UNolvaBlueprintFunctionLibrary;
        // Graphs store the text name, while the pointer ties the entry to C++. Renaming the C++
        // function stops this line from compiling, but nothing checks the string, so changing it
        // alone leaves saved Blueprint nodes looking for a function that is gone unless a redirect
        // is added. The braces are needed because a C++ function type carries parameter types but
        // no parameter names; keep them in declaration order.
        C.Function(TEXT("InitializeNolvaNetwork"), &L::InitializeNolvaNetwork,
                   {TEXT("WorldContextObject"), TEXT("applicationId")}, FUNC_BlueprintCallable);
        // A separate name stands in for an overload, because reflected functions in one class
        // can't share a name. The list repeats the two names of InitializeNolvaNetwork and puts
        // accessToken at the end, so the shared pins look the same on both nodes.
        C.Function(
            TEXT("InitializeNolvaNetworkWithHttpAccessToken"), &L::InitializeNolvaNetworkWithHttpAccessToken,
            {TEXT("WorldContextObject"), TEXT("applicationId"), TEXT("accessToken")}, FUNC_BlueprintCallable);
        // This is a query, yet it is not marked pure: the node has exec pins, runs when execution
        // reaches it, and keeps its result for later readers. Adding FUNC_BlueprintPure would take
        // those pins away and break the exec wiring of graphs that already use it.
        C.Function(TEXT("IsInitialized"), &L::IsInitialized, {TEXT("WorldContextObject")},
                   FUNC_BlueprintCallable);
        // There is no channelId and no callback in the list, so a graph can neither limit the stop
        // to one channel nor get a completion signal through this node's inputs.
        C.Function(TEXT("StopNolvaNetwork"), &L::StopNolvaNetwork, {TEXT("WorldContextObject")},
                   FUNC_BlueprintCallable);
        // Room-server connections.
        C.Function(TEXT("ConnectToRoomServer"), &L::ConnectToRoomServer,
                   {TEXT("WorldContextObject"), TEXT("host"), TEXT("port"), TEXT("protocol"),
                    TEXT("channelId"), TEXT("successCallback"), TEXT("failureCallback")},
                   FUNC_BlueprintCallable);
        // channelId is the key shared with ConnectToRoomServer and IsRoomServerConnected; a graph
        // has to pass the same value to all three to mean the same connection. Unlike the connect
        // entry, this one takes no callbacks.
        C.Function(TEXT("DisconnectRoomServer"), &L::DisconnectRoomServer,
                   {TEXT("WorldContextObject"), TEXT("channelId")}, FUNC_BlueprintCallable);
        // Reports on one channel, so the answer says nothing about another. ConnectToRoomServer
        // lists seven names, among them host, port and protocol; once connected, the context
        // object and the channel are enough to refer to the connection.
        C.Function(TEXT("IsRoomServerConnected"), &L::IsRoomServerConnected,
                   {TEXT("WorldContextObject"), TEXT("channelId")}, FUNC_BlueprintCallable);
        // Master server and node rooms.
        C.Function(TEXT("ConnectToMasterServer"), &L::ConnectToMasterServer,
                   {TEXT("WorldContextObject"), TEXT("host"), TEXT("port"), TEXT("successCallback"),
                    TEXT("failureCallback")},
                   FUNC_BlueprintCallable);
        // Although it is grouped with the master server, this entry takes a channelId, as
        // JoinNodeRoom and JoinRandomNodeRoom do; the other master entries have none. Its seven
        // names match those of CreateRoom in wording and order, and keeping them equal lets a
        // graph swap one node for the other with the same pins.
        C.Function(TEXT("CreateNodeRoom"), &L::CreateNodeRoom,
                   {TEXT("WorldContextObject"), TEXT("channelId"), TEXT("roomProperties"),
                    TEXT("memberProperties"), TEXT("pauseNetworkObjects"), TEXT("successCallback"),
                    TEXT("failureCallback")},
                   FUNC_BlueprintCallable);
        // With no host, port or channel in the list, the context object is the one input that can
        // tell which master connection to close. DisconnectRoomServer needs a channelId for the
        // same job.
        C.Function(TEXT("DisconnectMasterServer"), &L::DisconnectMasterServer, {TEXT("WorldContextObject")},
                   FUNC_BlueprintCallable);
        // Unlike GetCurrentRoom, this getter takes the callback pair, so a graph should carry on
        // from successCallback or failureCallback and not from the node's own exec output.
        C.Function(TEXT("GetNodeCount"), &L::GetNodeCount,
                   {TEXT("WorldContextObject"), TEXT("successCallback"), TEXT("failureCallback")},
                   FUNC_BlueprintCallable);
        C.Function(TEXT("IsMasterServerConnected"), &L::IsMasterServerConnected, {TEXT("WorldContextObject")},
                   FUNC_BlueprintCallable);
        // roomInfo takes the place that roomId has in JoinRoom, and that is the one difference
        // between the two lists of eight names. The value for one pin can't be assumed to fit the
        // other when a graph moves between them.
        C.Function(TEXT("JoinNodeRoom"), &L::JoinNodeRoom,
                   {TEXT("WorldContextObject"), TEXT("channelId"), TEXT("roomInfo"), TEXT("memberProperties"),
                    TEXT("password"), TEXT("pauseNetworkObjects"), TEXT("successCallback"),
                    TEXT("failureCallback")},
                   FUNC_BlueprintCallable);
        // condition stands where JoinNodeRoom has roomInfo, and there is no password, so a graph
        // has no way to supply one on this path. The seven names are the same as those of
        // JoinRandomRoom.
        C.Function(TEXT("JoinRandomNodeRoom"), &L::JoinRandomNodeRoom,
                   {TEXT("WorldContextObject"), TEXT("channelId"), TEXT("condition"),
                    TEXT("memberProperties"), TEXT("pauseNetworkObjects"), TEXT("successCallback"),
                    TEXT("failureCallback")},
                   FUNC_BlueprintCallable);
        // limit comes before offset in the five search entries. If the two names were swapped here
        // the code would still compile, but each label would sit on the other's pin: a graph
        // asking for limit 10 and offset 20 would pass offset 10 and limit 20.
        C.Function(TEXT("SearchJoinableNodeRoom"), &L::SearchJoinableNodeRoom,
                   {TEXT("WorldContextObject"), TEXT("limit"), TEXT("offset"), TEXT("condition"),
                    TEXT("order"), TEXT("successCallback"), TEXT("failureCallback")},
                   FUNC_BlueprintCallable);
        // The list is identical to those of SearchJoinableNodeRoom and SearchNodeRoom, so the pins
        // give no hint of which search is called. When an entry is copied, the text and the
        // pointer have to change together; changing just one still compiles and runs the wrong
        // search.
        C.Function(TEXT("SearchNode"), &L::SearchNode,
                   {TEXT("WorldContextObject"), TEXT("limit"), TEXT("offset"), TEXT("condition"),
                    TEXT("order"), TEXT("successCallback"), TEXT("failureCallback")},
                   FUNC_BlueprintCallable);
        // SearchRoom has a channelId straight after the context object and this entry has none.
        // Moving a graph from here to SearchRoom means supplying a channel, while limit, offset,
        // condition and order keep their names.
        C.Function(TEXT("SearchNodeRoom"), &L::SearchNodeRoom,
                   {TEXT("WorldContextObject"), TEXT("limit"), TEXT("offset"), TEXT("condition"),
                    TEXT("order"), TEXT("successCallback"), TEXT("failureCallback")},
                   FUNC_BlueprintCallable);
        // Room operations.
        C.Function(TEXT("CreateRoom"), &L::CreateRoom,
                   {TEXT("WorldContextObject"), TEXT("channelId"), TEXT("roomProperties"),
                    TEXT("memberProperties"), TEXT("pauseNetworkObjects"), TEXT("successCallback"),
                    TEXT("failureCallback")},
                   FUNC_BlueprintCallable);
        // No roomId is passed, so the channel has to identify the room. LeaveRoom has the same
        // four names, which makes the two nodes look alike apart from their titles.
        C.Function(
            TEXT("DeleteRoom"), &L::DeleteRoom,
            {TEXT("WorldContextObject"), TEXT("channelId"), TEXT("successCallback"), TEXT("failureCallback")},
            FUNC_BlueprintCallable);
        // The four GetCurrent entries have no callbacks, so what they return can be used as soon
        // as the node has run. The search entries differ in that they report through
        // successCallback and failureCallback.
        C.Function(TEXT("GetCurrentRoom"), &L::GetCurrentRoom,
                   {TEXT("WorldContextObject"), TEXT("channelId")}, FUNC_BlueprintCallable);
        // No member input is listed, so the channel alone decides which member the answer is
        // about. GetCurrentRoomMemberById is the entry to use when the graph has to choose.
        C.Function(TEXT("GetCurrentRoomMember"), &L::GetCurrentRoomMember,
                   {TEXT("WorldContextObject"), TEXT("channelId")}, FUNC_BlueprintCallable);
        // memberId comes after the channel because it has meaning within that channel's current
        // room. KickRoomMember and the direct relay entries label their input member instead, so
        // an id pin and a member pin shouldn't be taken for the same thing.
        C.Function(TEXT("GetCurrentRoomMemberById"), &L::GetCurrentRoomMemberById,
                   {TEXT("WorldContextObject"), TEXT("channelId"), TEXT("memberId")}, FUNC_BlueprintCallable);
        C.Function(TEXT("GetCurrentRoomMembers"), &L::GetCurrentRoomMembers,
                   {TEXT("WorldContextObject"), TEXT("channelId")}, FUNC_BlueprintCallable);
        // As a plain callable node, this gives the answer from the moment it ran. A graph that
        // reads the output much later sees that stored answer and not a fresh one, so it should
        // run the node again before it relies on the result.
        C.Function(TEXT("IsRoomOwner"), &L::IsRoomOwner, {TEXT("WorldContextObject"), TEXT("channelId")},
                   FUNC_BlueprintCallable);
        // One name shorter than JoinRoom: condition replaces roomId and password drops out. The
        // last three names, pauseNetworkObjects and the two callbacks, are the same in both.
        C.Function(TEXT("JoinRandomRoom"), &L::JoinRandomRoom,
                   {TEXT("WorldContextObject"), TEXT("channelId"), TEXT("condition"),
                    TEXT("memberProperties"), TEXT("pauseNetworkObjects"), TEXT("successCallback"),
                    TEXT("failureCallback")},
                   FUNC_BlueprintCallable);
        // password is fifth of eight names, between memberProperties and pauseNetworkObjects.
        // Leaving it out of the list would move the later labels up by one, so the password input
        // would be shown as pauseNetworkObjects and the last input would have no label left.
        C.Function(TEXT("JoinRoom"), &L::JoinRoom,
                   {TEXT("WorldContextObject"), TEXT("channelId"), TEXT("roomId"), TEXT("memberProperties"),
                    TEXT("password"), TEXT("pauseNetworkObjects"), TEXT("successCallback"),
                    TEXT("failureCallback")},
                   FUNC_BlueprintCallable);
        // member comes straight after the channel here, whereas the direct relay entries put
        // message between the two. Follow the order of the C++ declaration and not that of a
        // neighbouring entry when editing these lists.
        C.Function(TEXT("KickRoomMember"), &L::KickRoomMember,
                   {TEXT("WorldContextObject"), TEXT("channelId"), TEXT("member"), TEXT("successCallback"),
                    TEXT("failureCallback")},
                   FUNC_BlueprintCallable);
        // The callbacks mean that the outcome is reported separately from the call. A graph that
        // wants to join another room on this channel should go on from successCallback instead of
        // assuming the room has been left once the node returns.
        C.Function(
            TEXT("LeaveRoom"), &L::LeaveRoom,
            {TEXT("WorldContextObject"), TEXT("channelId"), TEXT("successCallback"), TEXT("failureCallback")},
            FUNC_BlueprintCallable);
        // The channelId in second place pushes limit to third, while in the node searches limit is
        // second. A list copied from one group to the other therefore needs adjusting, or the
        // labels from that point on are off by one.
        C.Function(TEXT("SearchJoinableRoom"), &L::SearchJoinableRoom,
                   {TEXT("WorldContextObject"), TEXT("channelId"), TEXT("limit"), TEXT("offset"),
                    TEXT("condition"), TEXT("order"), TEXT("successCallback"), TEXT("failureCallback")},
                   FUNC_BlueprintCallable);
        C.Function(TEXT("SearchRoom"), &L::SearchRoom,
                   {TEXT("WorldContextObject"), TEXT("channelId"), TEXT("limit"), TEXT("offset"),
                    TEXT("condition"), TEXT("order"), TEXT("successCallback"), TEXT("failureCallback")},
                   FUNC_BlueprintCallable);
        // This list and that of SetRoomMember differ in one name, roomProperties against
        // memberProperties. CreateRoom takes both, so the two kinds can be given together at
        // creation and changed separately afterwards.
        C.Function(TEXT("SetRoom"), &L::SetRoom,
                   {TEXT("WorldContextObject"), TEXT("channelId"), TEXT("roomProperties"),
                    TEXT("successCallback"), TEXT("failureCallback")},
                   FUNC_BlueprintCallable);
        // There is no member or memberId input, so a graph can't choose here whose properties are
        // set. KickRoomMember, by contrast, names the member it acts on.
        C.Function(TEXT("SetRoomMember"), &L::SetRoomMember,
                   {TEXT("WorldContextObject"), TEXT("channelId"), TEXT("memberProperties"),
                    TEXT("successCallback"), TEXT("failureCallback")},
                   FUNC_BlueprintCallable);
        // Relay, remote procedure calls, network objects and the synchronised clock.
        C.Function(TEXT("DirectRelayMessage"), &L::DirectRelayMessage,
                   {TEXT("WorldContextObject"), TEXT("channelId"), TEXT("message"), TEXT("member"),
                    TEXT("successCallback"), TEXT("failureCallback")},
                   FUNC_BlueprintCallable);
        // cullingMode goes in after member and before the callbacks. That keeps successCallback
        // and failureCallback as the last two names, as in the other entries that take them.
        C.Function(TEXT("DirectRelayMessageCulled"), &L::DirectRelayMessageCulled,
                   {TEXT("WorldContextObject"), TEXT("channelId"), TEXT("message"), TEXT("member"),
                    TEXT("cullingMode"), TEXT("successCallback"), TEXT("failureCallback")},
                   FUNC_BlueprintCallable);
        // Combines both options in eight names: isReliable is third, right after the channel, and
        // cullingMode is sixth, after message and member. The plain form has six names and each
        // option adds one, so the four direct variants have 6, 7, 7 and 8.
        C.Function(TEXT("DirectRelayMessageCulledWithReliable"), &L::DirectRelayMessageCulledWithReliable,
                   {TEXT("WorldContextObject"), TEXT("channelId"), TEXT("isReliable"), TEXT("message"),
                    TEXT("member"), TEXT("cullingMode"), TEXT("successCallback"), TEXT("failureCallback")},
                   FUNC_BlueprintCallable);
        // isReliable goes in front of message, which makes message fourth here and third in
        // DirectRelayMessage. Adding the option's name at the end of the list instead would put a
        // wrong label on five of the seven inputs.
        C.Function(TEXT("DirectRelayMessageWithReliable"), &L::DirectRelayMessageWithReliable,
                   {TEXT("WorldContextObject"), TEXT("channelId"), TEXT("isReliable"), TEXT("message"),
                    TEXT("member"), TEXT("successCallback"), TEXT("failureCallback")},
                   FUNC_BlueprintCallable);
        // The way from object to id needs no channel, but the two GetObjectFrom entries ask for
        // one. A graph that stores an id for later should store the channel with it, or it can't
        // look the object up again.
        C.Function(TEXT("GetNetworkIdFromObject"), &L::GetNetworkIdFromObject,
                   {TEXT("WorldContextObject"), TEXT("target")}, FUNC_BlueprintCallable);
        // This input is labelled channel, not channelId as in the neighbouring entries. Blueprint
        // matches pins by name, so making the spelling uniform would disconnect that pin in graphs
        // already saved.
        C.Function(TEXT("GetObjectFromNetworkId"), &L::GetObjectFromNetworkId,
                   {TEXT("WorldContextObject"), TEXT("networkId"), TEXT("channel")}, FUNC_BlueprintCallable);
        // Has the same three labels as GetObjectFromNetworkId, so the pins look alike and the
        // String suffix is what tells the two nodes apart.
        C.Function(TEXT("GetObjectFromNetworkIdString"), &L::GetObjectFromNetworkIdString,
                   {TEXT("WorldContextObject"), TEXT("networkId"), TEXT("channel")}, FUNC_BlueprintCallable);
        // The four clock entries each take a channelId, so timing belongs to a channel. Readings
        // from two channels shouldn't be compared as if they came from one clock.
        C.Function(TEXT("GetSyncRTT"), &L::GetSyncRTT, {TEXT("WorldContextObject"), TEXT("channelId")},
                   FUNC_BlueprintCallable);
        // Its setter, SetSyncTimePeriod, stands near the end of this group because of the sorting
        // by name. Pass the same channelId to both when reading a period back.
        C.Function(TEXT("GetSyncTimePeriod"), &L::GetSyncTimePeriod,
                   {TEXT("WorldContextObject"), TEXT("channelId")}, FUNC_BlueprintCallable);
        // Leaving out the pure flag matters for a value that keeps changing: the node samples the
        // clock when it runs, and two wires from it carry the same time. A pure node would be
        // evaluated again for each consumer, and the two readings could differ.
        C.Function(TEXT("GetSynchronizedTime"), &L::GetSynchronizedTime,
                   {TEXT("WorldContextObject"), TEXT("channelId")}, FUNC_BlueprintCallable);
        // Belongs with PauseNetworkObjectManager and UnpauseNetworkObjectManager. The three take
        // the same two names, so the paused state is asked for and changed one channel at a time.
        C.Function(TEXT("IsNetworkObjectManagerPaused"), &L::IsNetworkObjectManagerPaused,
                   {TEXT("WorldContextObject"), TEXT("channelId")}, FUNC_BlueprintCallable);
        // The counterpart is the last entry of this group. A pause made for one channel has to be
        // lifted with that same channelId, since neither entry offers a way to address several
        // channels at once.
        C.Function(TEXT("PauseNetworkObjectManager"), &L::PauseNetworkObjectManager,
                   {TEXT("WorldContextObject"), TEXT("channelId")}, FUNC_BlueprintCallable);
        // The four RelayMessage entries mirror the four DirectRelayMessage ones, option for
        // option, but have no member input. Their lists are therefore one name shorter, with 5, 6,
        // 6 and 7 names.
        C.Function(TEXT("RelayMessage"), &L::RelayMessage,
                   {TEXT("WorldContextObject"), TEXT("channelId"), TEXT("message"), TEXT("successCallback"),
                    TEXT("failureCallback")},
                   FUNC_BlueprintCallable);
        C.Function(TEXT("RelayMessageCulled"), &L::RelayMessageCulled,
                   {TEXT("WorldContextObject"), TEXT("channelId"), TEXT("message"), TEXT("cullingMode"),
                    TEXT("successCallback"), TEXT("failureCallback")},
                   FUNC_BlueprintCallable);
        // isReliable is third, as in the direct version, but cullingMode is fifth instead of sixth
        // because no member comes before it. A list copied from the direct entry has to lose
        // member, or the labels after message are wrong.
        C.Function(TEXT("RelayMessageCulledWithReliable"), &L::RelayMessageCulledWithReliable,
                   {TEXT("WorldContextObject"), TEXT("channelId"), TEXT("isReliable"), TEXT("message"),
                    TEXT("cullingMode"), TEXT("successCallback"), TEXT("failureCallback")},
                   FUNC_BlueprintCallable);
        C.Function(TEXT("RelayMessageWithReliable"), &L::RelayMessageWithReliable,
                   {TEXT("WorldContextObject"), TEXT("channelId"), TEXT("isReliable"), TEXT("message"),
                    TEXT("successCallback"), TEXT("failureCallback")},
                   FUNC_BlueprintCallable);
        // The ten SendRpc entries cover five choices of recipient, each with and without
        // cullingMode. They have no channelId, no isReliable and no callbacks, so the node's
        // inputs give a graph no way to learn whether a call arrived. The target and functionName
        // labels appear again on RegisterNolvaRpc, the last entry of the table.
        C.Function(
            TEXT("SendRpc"), &L::SendRpc,
            {TEXT("WorldContextObject"), TEXT("target"), TEXT("member"), TEXT("functionName"), TEXT("args")},
            FUNC_BlueprintCallable);
        // cullingMode goes before args, which keeps args as the last name in all ten entries. In
        // the relay entries the callbacks hold that last place instead.
        C.Function(TEXT("SendRpcCulled"), &L::SendRpcCulled,
                   {TEXT("WorldContextObject"), TEXT("target"), TEXT("member"), TEXT("functionName"),
                    TEXT("cullingMode"), TEXT("args")},
                   FUNC_BlueprintCallable);
        // member is gone because the function itself settles who receives the call. The entries
        // for the object owner, the other members and the room owner have these same four names.
        C.Function(TEXT("SendRpcToAll"), &L::SendRpcToAll,
                   {TEXT("WorldContextObject"), TEXT("target"), TEXT("functionName"), TEXT("args")},
                   FUNC_BlueprintCallable);
        // The other three culled entries without a member repeat these five names in this order.
        // Since the pins match, a graph can change the audience by swapping the node and
        // reconnecting the same wires.
        C.Function(TEXT("SendRpcToAllCulled"), &L::SendRpcToAllCulled,
                   {TEXT("WorldContextObject"), TEXT("target"), TEXT("functionName"), TEXT("cullingMode"),
                    TEXT("args")},
                   FUNC_BlueprintCallable);
        C.Function(TEXT("SendRpcToObjectOwner"), &L::SendRpcToObjectOwner,
                   {TEXT("WorldContextObject"), TEXT("target"), TEXT("functionName"), TEXT("args")},
                   FUNC_BlueprintCallable);
        C.Function(TEXT("SendRpcToObjectOwnerCulled"), &L::SendRpcToObjectOwnerCulled,
                   {TEXT("WorldContextObject"), TEXT("target"), TEXT("functionName"), TEXT("cullingMode"),
                    TEXT("args")},
                   FUNC_BlueprintCallable);
        C.Function(TEXT("SendRpcToOtherMembers"), &L::SendRpcToOtherMembers,
                   {TEXT("WorldContextObject"), TEXT("target"), TEXT("functionName"), TEXT("args")},
                   FUNC_BlueprintCallable);
        C.Function(TEXT("SendRpcToOtherMembersCulled"), &L::SendRpcToOtherMembersCulled,
                   {TEXT("WorldContextObject"), TEXT("target"), TEXT("functionName"), TEXT("cullingMode"),
                    TEXT("args")},
                   FUNC_BlueprintCallable);
        C.Function(TEXT("SendRpcToRoomOwner"), &L::SendRpcToRoomOwner,
                   {TEXT("WorldContextObject"), TEXT("target"), TEXT("functionName"), TEXT("args")},
                   FUNC_BlueprintCallable);
        C.Function(TEXT("SendRpcToRoomOwnerCulled"), &L::SendRpcToRoomOwnerCulled,
                   {TEXT("WorldContextObject"), TEXT("target"), TEXT("functionName"), TEXT("cullingMode"),
                    TEXT("args")},
                   FUNC_BlueprintCallable);
        // The node is run for its effect, so it has to keep its exec pins: the engine evaluates a
        // pure node when something reads its output, and with nothing connected it would not run.
        C.Function(TEXT("SetSyncTimePeriod"), &L::SetSyncTimePeriod,
                   {TEXT("WorldContextObject"), TEXT("channelId"), TEXT("period")}, FUNC_BlueprintCallable);
        C.Function(TEXT("UnpauseNetworkObjectManager"), &L::UnpauseNetworkObjectManager,
                   {TEXT("WorldContextObject"), TEXT("channelId")}, FUNC_BlueprintCallable);
        // Relay arguments and property maps.
        C.Function(TEXT("Conv_BoolArrayToNolvaRelayArg"), &L::Conv_BoolArrayToNolvaRelayArg, {TEXT("val")},
                   FUNC_BlueprintCallable | FUNC_BlueprintPure);
        // Conv_ is the engine's usual prefix for pin conversions. Such a node sits on a wire
        // between two pins and has no exec pins, which is why the pure flag is needed here. The
        // flags are separate bits joined with |, so pure is added to callable and doesn't replace
        // it.
        C.Function(TEXT("Conv_BoolToNolvaRelayArg"), &L::Conv_BoolToNolvaRelayArg, {TEXT("val")},
                   FUNC_BlueprintCallable | FUNC_BlueprintPure);
        // The 40 converters exist one per input type because a reflected function can't be a
        // template. They cover 11 single values, 10 arrays, 5 sets and 14 maps. Supporting another
        // type takes a new function in the class and a new entry here.
        C.Function(TEXT("Conv_ByteArrayToNolvaRelayArg"), &L::Conv_ByteArrayToNolvaRelayArg, {TEXT("val")},
                   FUNC_BlueprintCallable | FUNC_BlueprintPure);
        // Sets are offered for byte, float, int, string and vector. Arrays cover those five and
        // also bool, quat, rotator, text and transform, so a graph holding one of the latter kinds
        // has to use an array.
        C.Function(TEXT("Conv_ByteSetToNolvaRelayArg"), &L::Conv_ByteSetToNolvaRelayArg, {TEXT("val")},
                   FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("Conv_ByteToNolvaRelayArg"), &L::Conv_ByteToNolvaRelayArg, {TEXT("val")},
                   FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("Conv_FloatArrayToNolvaRelayArg"), &L::Conv_FloatArrayToNolvaRelayArg, {TEXT("val")},
                   FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("Conv_FloatSetToNolvaRelayArg"), &L::Conv_FloatSetToNolvaRelayArg, {TEXT("val")},
                   FUNC_BlueprintCallable | FUNC_BlueprintPure);
        // The converters label their input val, while the property and condition entries further
        // down use value. Saved graphs depend on both spellings, so they shouldn't be merged into
        // one.
        C.Function(TEXT("Conv_FloatToNolvaRelayArg"), &L::Conv_FloatToNolvaRelayArg, {TEXT("val")},
                   FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("Conv_IntArrayToNolvaRelayArg"), &L::Conv_IntArrayToNolvaRelayArg, {TEXT("val")},
                   FUNC_BlueprintCallable | FUNC_BlueprintPure);
        // Maps come with int or string keys and seven kinds of value: bool, byte, float, int,
        // rotator, string and vector, which gives 2 x 7 = 14 entries. The key is named first, so
        // IntKeyStringMap means int keys with string values.
        C.Function(TEXT("Conv_IntKeyBoolMapToNolvaRelayArg"), &L::Conv_IntKeyBoolMapToNolvaRelayArg,
                   {TEXT("val")}, FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("Conv_IntKeyByteMapToNolvaRelayArg"), &L::Conv_IntKeyByteMapToNolvaRelayArg,
                   {TEXT("val")}, FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("Conv_IntKeyFloatMapToNolvaRelayArg"), &L::Conv_IntKeyFloatMapToNolvaRelayArg,
                   {TEXT("val")}, FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("Conv_IntKeyIntMapToNolvaRelayArg"), &L::Conv_IntKeyIntMapToNolvaRelayArg,
                   {TEXT("val")}, FUNC_BlueprintCallable | FUNC_BlueprintPure);
        // Of the rotation kinds, rotator is the one offered as a map value. Quat has a single and
        // an array converter, but a map of quats has no entry in this table.
        C.Function(TEXT("Conv_IntKeyRotatorMapToNolvaRelayArg"), &L::Conv_IntKeyRotatorMapToNolvaRelayArg,
                   {TEXT("val")}, FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("Conv_IntKeyStringMapToNolvaRelayArg"), &L::Conv_IntKeyStringMapToNolvaRelayArg,
                   {TEXT("val")}, FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("Conv_IntKeyVectorMapToNolvaRelayArg"), &L::Conv_IntKeyVectorMapToNolvaRelayArg,
                   {TEXT("val")}, FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("Conv_IntSetToNolvaRelayArg"), &L::Conv_IntSetToNolvaRelayArg, {TEXT("val")},
                   FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("Conv_IntToNolvaRelayArg"), &L::Conv_IntToNolvaRelayArg, {TEXT("val")},
                   FUNC_BlueprintCallable | FUNC_BlueprintPure);
        // A network id has this one converter and no array, set or map form, so a graph with
        // several ids needs a conversion for each.
        C.Function(TEXT("Conv_NolvaNetworkIdToNolvaRelayArg"), &L::Conv_NolvaNetworkIdToNolvaRelayArg,
                   {TEXT("val")}, FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("Conv_QuatArrayToNolvaRelayArg"), &L::Conv_QuatArrayToNolvaRelayArg, {TEXT("val")},
                   FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("Conv_QuatToNolvaRelayArg"), &L::Conv_QuatToNolvaRelayArg, {TEXT("val")},
                   FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("Conv_RotatorArrayToNolvaRelayArg"), &L::Conv_RotatorArrayToNolvaRelayArg,
                   {TEXT("val")}, FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("Conv_RotatorToNolvaRelayArg"), &L::Conv_RotatorToNolvaRelayArg, {TEXT("val")},
                   FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("Conv_StringArrayToNolvaRelayArg"), &L::Conv_StringArrayToNolvaRelayArg,
                   {TEXT("val")}, FUNC_BlueprintCallable | FUNC_BlueprintPure);
        // The seven StringKey entries repeat the IntKey ones, value kind for value kind. A new
        // value kind has to be added to both families to keep them matched.
        C.Function(TEXT("Conv_StringKeyBoolMapToNolvaRelayArg"), &L::Conv_StringKeyBoolMapToNolvaRelayArg,
                   {TEXT("val")}, FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("Conv_StringKeyByteMapToNolvaRelayArg"), &L::Conv_StringKeyByteMapToNolvaRelayArg,
                   {TEXT("val")}, FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("Conv_StringKeyFloatMapToNolvaRelayArg"), &L::Conv_StringKeyFloatMapToNolvaRelayArg,
                   {TEXT("val")}, FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("Conv_StringKeyIntMapToNolvaRelayArg"), &L::Conv_StringKeyIntMapToNolvaRelayArg,
                   {TEXT("val")}, FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("Conv_StringKeyRotatorMapToNolvaRelayArg"),
                   &L::Conv_StringKeyRotatorMapToNolvaRelayArg, {TEXT("val")},
                   FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("Conv_StringKeyStringMapToNolvaRelayArg"), &L::Conv_StringKeyStringMapToNolvaRelayArg,
                   {TEXT("val")}, FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("Conv_StringKeyVectorMapToNolvaRelayArg"), &L::Conv_StringKeyVectorMapToNolvaRelayArg,
                   {TEXT("val")}, FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("Conv_StringSetToNolvaRelayArg"), &L::Conv_StringSetToNolvaRelayArg, {TEXT("val")},
                   FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("Conv_StringToNolvaRelayArg"), &L::Conv_StringToNolvaRelayArg, {TEXT("val")},
                   FUNC_BlueprintCallable | FUNC_BlueprintPure);
        // Text has an array and a single converter, but no set, and it appears as neither key nor
        // value in the map entries. For those shapes a graph has to turn the text into a string
        // first.
        C.Function(TEXT("Conv_TextArrayToNolvaRelayArg"), &L::Conv_TextArrayToNolvaRelayArg, {TEXT("val")},
                   FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("Conv_TextToNolvaRelayArg"), &L::Conv_TextToNolvaRelayArg, {TEXT("val")},
                   FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("Conv_TransformArrayToNolvaRelayArg"), &L::Conv_TransformArrayToNolvaRelayArg,
                   {TEXT("val")}, FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("Conv_TransformToNolvaRelayArg"), &L::Conv_TransformToNolvaRelayArg, {TEXT("val")},
                   FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("Conv_VectorArrayToNolvaRelayArg"), &L::Conv_VectorArrayToNolvaRelayArg,
                   {TEXT("val")}, FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("Conv_VectorSetToNolvaRelayArg"), &L::Conv_VectorSetToNolvaRelayArg, {TEXT("val")},
                   FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("Conv_VectorToNolvaRelayArg"), &L::Conv_VectorToNolvaRelayArg, {TEXT("val")},
                   FUNC_BlueprintCallable | FUNC_BlueprintPure);
        // The structure to work on is an input, and no context object or channel is listed, so the
        // five setters and five TryGet entries are not tied to a connection. Both families cover
        // bool, byte, float, int and string, which is fewer kinds than the converters accept.
        C.Function(TEXT("SetBoolProperty"), &L::SetBoolProperty,
                   {TEXT("nolvaStructure"), TEXT("propertyName"), TEXT("value")},
                   FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("SetByteProperty"), &L::SetByteProperty,
                   {TEXT("nolvaStructure"), TEXT("propertyName"), TEXT("value")},
                   FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("SetFloatProperty"), &L::SetFloatProperty,
                   {TEXT("nolvaStructure"), TEXT("propertyName"), TEXT("value")},
                   FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("SetIntProperty"), &L::SetIntProperty,
                   {TEXT("nolvaStructure"), TEXT("propertyName"), TEXT("value")},
                   FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("SetStringProperty"), &L::SetStringProperty,
                   {TEXT("nolvaStructure"), TEXT("propertyName"), TEXT("value")},
                   FUNC_BlueprintCallable | FUNC_BlueprintPure);
        // Has one name more than the setter, with result ahead of value. Reversing them here would
        // compile and put each label on the other's pin. The graph picks the kind by picking the
        // node, as no entry reports which kind a property holds.
        C.Function(TEXT("TryGetBoolProperty"), &L::TryGetBoolProperty,
                   {TEXT("nolvaStructure"), TEXT("propertyName"), TEXT("result"), TEXT("value")},
                   FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("TryGetByteProperty"), &L::TryGetByteProperty,
                   {TEXT("nolvaStructure"), TEXT("propertyName"), TEXT("result"), TEXT("value")},
                   FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("TryGetFloatProperty"), &L::TryGetFloatProperty,
                   {TEXT("nolvaStructure"), TEXT("propertyName"), TEXT("result"), TEXT("value")},
                   FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("TryGetIntProperty"), &L::TryGetIntProperty,
                   {TEXT("nolvaStructure"), TEXT("propertyName"), TEXT("result"), TEXT("value")},
                   FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("TryGetStringProperty"), &L::TryGetStringProperty,
                   {TEXT("nolvaStructure"), TEXT("propertyName"), TEXT("result"), TEXT("value")},
                   FUNC_BlueprintCallable | FUNC_BlueprintPure);
        // Query conditions and orders.
        C.Function(TEXT("CreateNolvaAndCondition"), &L::CreateNolvaAndCondition, {TEXT("conditions")},
                   FUNC_BlueprintCallable | FUNC_BlueprintPure);
        // An order takes just the field name because the direction is part of the function's name.
        // It suits the order input of the searches; the random join entries have a condition but
        // no order.
        C.Function(TEXT("CreateNolvaAscendingOrder"), &L::CreateNolvaAscendingOrder, {TEXT("fieldName")},
                   FUNC_BlueprintCallable | FUNC_BlueprintPure);
        // Bool has equals and not-equals and nothing else. The greater, less and range comparisons
        // begin with the byte entries.
        C.Function(TEXT("CreateNolvaBoolEqualsCondition"), &L::CreateNolvaBoolEqualsCondition,
                   {TEXT("fieldName"), TEXT("value")}, FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("CreateNolvaBoolNotEqualsCondition"), &L::CreateNolvaBoolNotEqualsCondition,
                   {TEXT("fieldName"), TEXT("value")}, FUNC_BlueprintCallable | FUNC_BlueprintPure);
        // Range entries take left and right where the other comparisons take value. The exclusive
        // and inclusive forms have identical labels, so the node's name is the one visible sign of
        // how the limits are treated.
        C.Function(
            TEXT("CreateNolvaByteBetweenExclusiveCondition"), &L::CreateNolvaByteBetweenExclusiveCondition,
            {TEXT("fieldName"), TEXT("left"), TEXT("right")}, FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(
            TEXT("CreateNolvaByteBetweenInclusiveCondition"), &L::CreateNolvaByteBetweenInclusiveCondition,
            {TEXT("fieldName"), TEXT("left"), TEXT("right")}, FUNC_BlueprintCallable | FUNC_BlueprintPure);
        // Byte, field, float and int share the same eight comparisons, which makes 4 x 8 = 32
        // entries. Six of the eight take fieldName and value, two take fieldName, left and right.
        // A new comparison has to be added four times to keep the families even.
        C.Function(TEXT("CreateNolvaByteEqualsCondition"), &L::CreateNolvaByteEqualsCondition,
                   {TEXT("fieldName"), TEXT("value")}, FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("CreateNolvaByteGreaterThanCondition"), &L::CreateNolvaByteGreaterThanCondition,
                   {TEXT("fieldName"), TEXT("value")}, FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("CreateNolvaByteGreaterThanEqualsCondition"),
                   &L::CreateNolvaByteGreaterThanEqualsCondition, {TEXT("fieldName"), TEXT("value")},
                   FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("CreateNolvaByteLessThanCondition"), &L::CreateNolvaByteLessThanCondition,
                   {TEXT("fieldName"), TEXT("value")}, FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("CreateNolvaByteLessThanEqualsCondition"), &L::CreateNolvaByteLessThanEqualsCondition,
                   {TEXT("fieldName"), TEXT("value")}, FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("CreateNolvaByteNotEqualsCondition"), &L::CreateNolvaByteNotEqualsCondition,
                   {TEXT("fieldName"), TEXT("value")}, FUNC_BlueprintCallable | FUNC_BlueprintPure);
        // Sorting by name puts this between the byte and field conditions, away from
        // CreateNolvaAscendingOrder, although the two are a pair with the same single input.
        C.Function(TEXT("CreateNolvaDescendingOrder"), &L::CreateNolvaDescendingOrder, {TEXT("fieldName")},
                   FUNC_BlueprintCallable | FUNC_BlueprintPure);
        // The field family names no value type, but it uses the same labels as the typed ones.
        // Check the pin types, and not the labels, when exchanging a field condition for a typed
        // one.
        C.Function(
            TEXT("CreateNolvaFieldBetweenExclusiveCondition"), &L::CreateNolvaFieldBetweenExclusiveCondition,
            {TEXT("fieldName"), TEXT("left"), TEXT("right")}, FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(
            TEXT("CreateNolvaFieldBetweenInclusiveCondition"), &L::CreateNolvaFieldBetweenInclusiveCondition,
            {TEXT("fieldName"), TEXT("left"), TEXT("right")}, FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("CreateNolvaFieldEqualsCondition"), &L::CreateNolvaFieldEqualsCondition,
                   {TEXT("fieldName"), TEXT("value")}, FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("CreateNolvaFieldGreaterThanCondition"), &L::CreateNolvaFieldGreaterThanCondition,
                   {TEXT("fieldName"), TEXT("value")}, FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("CreateNolvaFieldGreaterThanEqualsCondition"),
                   &L::CreateNolvaFieldGreaterThanEqualsCondition, {TEXT("fieldName"), TEXT("value")},
                   FUNC_BlueprintCallable | FUNC_BlueprintPure);
        // The two null checks take fieldName alone, as there is nothing to compare with. They
        // exist in the field family and have no bool, byte, float, int or string version.
        C.Function(TEXT("CreateNolvaFieldIsNotNullCondition"), &L::CreateNolvaFieldIsNotNullCondition,
                   {TEXT("fieldName")}, FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("CreateNolvaFieldIsNullCondition"), &L::CreateNolvaFieldIsNullCondition,
                   {TEXT("fieldName")}, FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("CreateNolvaFieldLessThanCondition"), &L::CreateNolvaFieldLessThanCondition,
                   {TEXT("fieldName"), TEXT("value")}, FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("CreateNolvaFieldLessThanEqualsCondition"),
                   &L::CreateNolvaFieldLessThanEqualsCondition, {TEXT("fieldName"), TEXT("value")},
                   FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("CreateNolvaFieldNotEqualsCondition"), &L::CreateNolvaFieldNotEqualsCondition,
                   {TEXT("fieldName"), TEXT("value")}, FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(
            TEXT("CreateNolvaFloatBetweenExclusiveCondition"), &L::CreateNolvaFloatBetweenExclusiveCondition,
            {TEXT("fieldName"), TEXT("left"), TEXT("right")}, FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(
            TEXT("CreateNolvaFloatBetweenInclusiveCondition"), &L::CreateNolvaFloatBetweenInclusiveCondition,
            {TEXT("fieldName"), TEXT("left"), TEXT("right")}, FUNC_BlueprintCallable | FUNC_BlueprintPure);
        // Rounding can leave two floats that look equal with different last bits, so an exact
        // comparison may miss a match. A range condition with a narrow left and right is often the
        // steadier choice in a graph.
        C.Function(TEXT("CreateNolvaFloatEqualsCondition"), &L::CreateNolvaFloatEqualsCondition,
                   {TEXT("fieldName"), TEXT("value")}, FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("CreateNolvaFloatGreaterThanCondition"), &L::CreateNolvaFloatGreaterThanCondition,
                   {TEXT("fieldName"), TEXT("value")}, FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("CreateNolvaFloatGreaterThanEqualsCondition"),
                   &L::CreateNolvaFloatGreaterThanEqualsCondition, {TEXT("fieldName"), TEXT("value")},
                   FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("CreateNolvaFloatLessThanCondition"), &L::CreateNolvaFloatLessThanCondition,
                   {TEXT("fieldName"), TEXT("value")}, FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("CreateNolvaFloatLessThanEqualsCondition"),
                   &L::CreateNolvaFloatLessThanEqualsCondition, {TEXT("fieldName"), TEXT("value")},
                   FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("CreateNolvaFloatNotEqualsCondition"), &L::CreateNolvaFloatNotEqualsCondition,
                   {TEXT("fieldName"), TEXT("value")}, FUNC_BlueprintCallable | FUNC_BlueprintPure);
        // For whole numbers an exclusive range can be restated as an inclusive one: strictly
        // between 3 and 6 is the same as from 4 to 5. With floats there is no such neighbour to
        // step to in practice, so the choice matters more there.
        C.Function(
            TEXT("CreateNolvaIntBetweenExclusiveCondition"), &L::CreateNolvaIntBetweenExclusiveCondition,
            {TEXT("fieldName"), TEXT("left"), TEXT("right")}, FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(
            TEXT("CreateNolvaIntBetweenInclusiveCondition"), &L::CreateNolvaIntBetweenInclusiveCondition,
            {TEXT("fieldName"), TEXT("left"), TEXT("right")}, FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("CreateNolvaIntEqualsCondition"), &L::CreateNolvaIntEqualsCondition,
                   {TEXT("fieldName"), TEXT("value")}, FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("CreateNolvaIntGreaterThanCondition"), &L::CreateNolvaIntGreaterThanCondition,
                   {TEXT("fieldName"), TEXT("value")}, FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("CreateNolvaIntGreaterThanEqualsCondition"),
                   &L::CreateNolvaIntGreaterThanEqualsCondition, {TEXT("fieldName"), TEXT("value")},
                   FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("CreateNolvaIntLessThanCondition"), &L::CreateNolvaIntLessThanCondition,
                   {TEXT("fieldName"), TEXT("value")}, FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("CreateNolvaIntLessThanEqualsCondition"), &L::CreateNolvaIntLessThanEqualsCondition,
                   {TEXT("fieldName"), TEXT("value")}, FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("CreateNolvaIntNotEqualsCondition"), &L::CreateNolvaIntNotEqualsCondition,
                   {TEXT("fieldName"), TEXT("value")}, FUNC_BlueprintCallable | FUNC_BlueprintPure);
        // Like CreateNolvaAndCondition, this takes conditions in the plural. The searches and
        // random joins have a single condition input, so several tests have to be merged into one
        // by these two entries before they are passed on.
        C.Function(TEXT("CreateNolvaOrCondition"), &L::CreateNolvaOrCondition, {TEXT("conditions")},
                   FUNC_BlueprintCallable | FUNC_BlueprintPure);
        // String has contains, ends-with and starts-with beside equals and not-equals. It has no
        // greater, less or range form, so a graph can't ask for an alphabetical range with the
        // string entries.
        C.Function(TEXT("CreateNolvaStringContainsCondition"), &L::CreateNolvaStringContainsCondition,
                   {TEXT("fieldName"), TEXT("value")}, FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("CreateNolvaStringEndsWithCondition"), &L::CreateNolvaStringEndsWithCondition,
                   {TEXT("fieldName"), TEXT("value")}, FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("CreateNolvaStringEqualsCondition"), &L::CreateNolvaStringEqualsCondition,
                   {TEXT("fieldName"), TEXT("value")}, FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("CreateNolvaStringNotEqualsCondition"), &L::CreateNolvaStringNotEqualsCondition,
                   {TEXT("fieldName"), TEXT("value")}, FUNC_BlueprintCallable | FUNC_BlueprintPure);
        // The last of the pure entries. RegisterNolvaRpc, which follows, goes back to a context
        // object and the plain callable flag, because it is run for its effect and needs a
        // definite place in the exec flow.
        C.Function(TEXT("CreateNolvaStringStartsWithCondition"), &L::CreateNolvaStringStartsWithCondition,
                   {TEXT("fieldName"), TEXT("value")}, FUNC_BlueprintCallable | FUNC_BlueprintPure);
        // Blueprint remote procedures.
        C.Function(TEXT("RegisterNolvaRpc"), &L::RegisterNolvaRpc,
                   {TEXT("WorldContextObject"), TEXT("target"), TEXT("functionName")},
                   FUNC_BlueprintCallable);
    })
