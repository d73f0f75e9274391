// Blueprint functions as remote procedures, called directly as the kit's RPC manager would: which
// parameters take an argument and where the context goes, which calls run the function, and the parameter
// blocks those calls build.
#include "Replication/NolvaBlueprintRpcProcedure.h"

#include "NolvaNetworkFacade.h"
#include "NolvaUtf8.h"
#include "ProcedureTestTypes.h"
#include "UObject/UObjectGlobals.h"
#include "Values/ComparableWrapperObjectImpl.h"
#include "Values/StructWrapperObjects.h"
#include "client/ingame/rpc/RpcContext.h"
#include "client/match/room/model/MatchRoomMember.h"
#include "net/object/NumberImpl.h"
#include "net/object/WrapperObjectImpl.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace
{

using namespace nolva::net::object;
using FStringObject = ComparableWrapperObjectImpl<FString, -33>;

// An int32 argument. It fits a Count parameter and doubles as the wrong type where a string is
// expected.
std::shared_ptr<Object> Count(int32 Value) { return std::make_shared<Int32Number>(Value); }
std::shared_ptr<Object> Label(const char16_t* Value)
{
    return std::make_shared<FStringObject>(FString(Value));
}
std::shared_ptr<Object> Note(const FString& Value)
{
    return std::make_shared<FTextObject>(FText::FromString(Value));
}

// As the kit appends it: the caller's member when the room knows it.
std::shared_ptr<Object> ContextOf(std::optional<std::pair<long long, long long>> MemberAndRoom)
{
    // With no member given, the sender stays as the constructor left it. The call table expects a
    // function that wants the context not to run then.
    auto Context = std::make_shared<nolva::client::ingame::rpc::RpcContext>();
    if (MemberAndRoom)
    {
        Context->m_sender = std::make_shared<nolva::client::match::room::model::MatchRoomMember>();
        // Member id first, room id second: the pair {5, 9} has to reach the function as
        // SenderMemberId 5 and RoomId 9.
        Context->m_sender->m_primaryKey = MemberAndRoom->first;
        Context->m_sender->m_roomId = MemberAndRoom->second;
    }
    return Context;
}

// Gives each test one live target. Procedures made on it record their runs in Target->Runs, which
// is how the tests tell whether a call got through.
class NolvaBlueprintRpcProcedureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Target = NewObject<UProcedureTarget>();
        // The collector does not see the fixture's plain pointer, so only the root set keeps the
        // target alive between calls.
        Target->AddToRoot();
    }
    void TearDown() override
    {
        // A test that destroys the target itself sets the pointer to null, and there is nothing
        // left to unroot.
        if (Target == nullptr)
            return;
        // The root reference goes first, because a rooted object survives collection. Collecting
        // here ends the target with its test instead of leaving it to the next one.
        Target->RemoveFromRoot();
        Target->MarkAsGarbage();
        CollectGarbage();
    }
    // Does not check that the function exists: an unknown name still gives a procedure, one whose
    // GetFunction() is null.
    FNolvaBlueprintRpcProcedure Make(const char16_t* Function) const
    {
        return FNolvaBlueprintRpcProcedure(Target, FString(Function));
    }

    UProcedureTarget* Target = nullptr;
};

// What a procedure must know about its function as soon as it is constructed, before any call.
struct PlacementCase
{
    const char16_t* Function;
    bool bFound;
    // Can be false for a function that was found: one parameter without a conversion is enough, as
    // with Named.
    bool bInitialized;
    // One for each parameter that takes an argument, the context included, so ContextBetween has
    // 3. Named expects 0 although its int32 parameter could convert.
    size_t Converters;
    // Position among the converters, not among all parameters, and -1 without a context.
    // ContextAfterOut skips Out, so its context has index 0 and Count index 1, which makes 2
    // converters.
    int32 ContextIndex;
};

// Builds a procedure for each function of the target and compares what it worked out from the
// parameter list. Nothing is called here.
TEST_F(NolvaBlueprintRpcProcedureTest, ArgumentsAreTheParametersBeforeTheReturnValueButOutParameters)
{
    const PlacementCase Cases[] = {
        {u"CountAndLabel", true, true, 2, -1},
        {u"ContextFirst", true, true, 2, 0},
        // Engine names ignore case.
        {u"ContextBetween", true, true, 3, 1},
        {u"ContextLast", true, true, 3, 2},
        // Counted among the parameters that take an argument: the out parameter before it is not.
        {u"ContextAfterOut", true, true, 2, 0},
        {u"ContextNamedSender", true, true, 2, -1},
        // A context by reference takes no argument, so it is no context parameter.
        {u"ContextByReference", true, true, 1, -1},
        {u"CountWithOut", true, true, 1, -1},
        {u"CountWithOutNote", true, true, 1, -1},
        {u"CountWithReturn", true, true, 1, -1},
        // An array by reference still takes one; doubles have no kit array, so every call fails later.
        {u"Doubles", true, true, 1, -1},
        {u"Ints", true, true, 1, -1},
        // No conversion for FName: registered, never called.
        {u"Named", true, false, 0, -1},
        {u"Nothing", true, true, 0, -1},
        {u"Missing", false, false, 0, -1},
        {u"countandlabel", true, true, 2, -1},
    };
    for (const PlacementCase& Case : Cases)
    {
        SCOPED_TRACE(ToUtf8(FString(Case.Function)));
        FNolvaBlueprintRpcProcedure Procedure = Make(Case.Function);
        EXPECT_EQ(Procedure.GetFunction() != nullptr, Case.bFound);
        EXPECT_EQ(Procedure.IsInitialized(), Case.bInitialized);
        EXPECT_EQ(Procedure.GetConverters().size(), Case.Converters);
        EXPECT_EQ(Procedure.GetContextIndex(), Case.ContextIndex);
        EXPECT_EQ(Procedure.WantsContext(), Case.ContextIndex != -1);
        // The id comes from the name as it was given, so it is expected even for Missing, where no
        // function was found.
        EXPECT_EQ(Procedure.m_hash, UNolvaNetworkFacade::ProcedureIdOf(FString(Case.Function)));
        EXPECT_EQ(Procedure.m_permission, 0);
        for (const auto& Converter : Procedure.GetConverters())
            EXPECT_NE(Converter, nullptr);
    }
    // Finding the function ignores case but the id does not. Both spellings run the same function
    // under different ids, so caller and receiver have to spell the name alike.
    EXPECT_NE(Make(u"countandlabel").m_hash, Make(u"CountAndLabel").m_hash);
    // Construction on a null target must get through and leave a procedure without a context.
    EXPECT_FALSE(FNolvaBlueprintRpcProcedure(nullptr, FString(u"CountAndLabel")).WantsContext());
}

// One call and the run it should leave behind.
struct CallCase
{
    const char* Name;
    const char16_t* Function;
    // In the order the RPC manager passes them: no entry for out parameters or the return value,
    // and the context at the end wherever the function declares it.
    ObjectVector Arguments;
    // Null: the function must not run.
    std::optional<FProcedureRun> Expected;
};

// A call runs the function with every value in place or not at all. Wrong types, a wrong number of
// arguments, a null element and a context without a member each stop it.
TEST_F(NolvaBlueprintRpcProcedureTest, CallsRunOnlyWhenEveryArgumentConverts)
{
    const auto Context59 = ContextOf(std::pair{5ll, 9ll});
    // In "context between" the arguments are 3, "b", context and the context index is 1, so the
    // function receives 3, context, "b". ContextNamedSender has no context index, so its context
    // is an ordinary argument and stands first, in parameter order.
    const CallCase Cases[] = {
        {"in order", u"CountAndLabel", {Count(7), Label(u"x")}, FProcedureRun{"", 7, FString(u"x")}},
        {"swapped", u"CountAndLabel", {Label(u"x"), Count(7)}, std::nullopt},
        {"too few", u"CountAndLabel", {Count(7)}, std::nullopt},
        {"too many", u"CountAndLabel", {Count(7), Label(u"x"), Count(1)}, std::nullopt},
        {"empty element", u"CountAndLabel", {Count(7), nullptr}, std::nullopt},
        {"context first", u"ContextFirst", {Count(7), Context59}, FProcedureRun{"", 7, {}, {}, {5, 9}}},
        {"context between",
         u"ContextBetween",
         {Count(3), Label(u"b"), Context59},
         FProcedureRun{"", 3, FString(u"b"), {}, {5, 9}}},
        {"context last",
         u"ContextLast",
         {Count(3), Label(u"c"), Context59},
         FProcedureRun{"", 3, FString(u"c"), {}, {5, 9}}},
        {"context after an out parameter",
         u"ContextAfterOut",
         {Count(6), Context59},
         FProcedureRun{"", 6, {}, {}, {5, 9}}},
        {"context without member", u"ContextFirst", {Count(7), ContextOf(std::nullopt)}, std::nullopt},
        {"context named otherwise",
         u"ContextNamedSender",
         {Context59, Count(2)},
         FProcedureRun{"", 2, {}, {}, {5, 9}}},
        {"out parameter", u"CountWithOut", {Count(4)}, FProcedureRun{"", 4}},
        {"out text", u"CountWithOutNote", {Count(4)}, FProcedureRun{"", 4}},
        {"return value", u"CountWithReturn", {Count(4)}, FProcedureRun{"", 4}},
        {"rejected array", u"Doubles", {Count(4)}, std::nullopt},
        {"no conversion", u"Named", {Label(u"n"), Count(4)}, std::nullopt},
        {"no parameters", u"Nothing", {}, FProcedureRun{}},
        {"no parameters, one argument", u"Nothing", {Count(1)}, std::nullopt},
        {"no function", u"Missing", {}, std::nullopt},
    };
    for (const CallCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        // All cases share one target, so without this the size below would include the runs of
        // earlier cases.
        Target->Runs.clear();
        Make(Case.Function).Call(Case.Arguments);
        // Has to be an ASSERT: front() below needs an element.
        ASSERT_EQ(Target->Runs.size(), Case.Expected ? 1u : 0u);
        if (!Case.Expected)
            continue;
        const FProcedureRun& Run = Target->Runs.front();
        // The function name and the note are not compared, which is why the table leaves the name
        // empty.
        EXPECT_EQ(Run.Count, Case.Expected->Count);
        EXPECT_EQ(Run.Label, Case.Expected->Label);
        EXPECT_EQ(Run.Context.SenderMemberId, Case.Expected->Context.SenderMemberId);
        EXPECT_EQ(Run.Context.RoomId, Case.Expected->Context.RoomId);
    }
}

// Texts longer than any inline buffer: a value written over a zeroed string, or left undestroyed after a
// failed conversion, shows under ASan.
TEST_F(NolvaBlueprintRpcProcedureTest, StringAndTextParametersLiveAndDieInTheBlock)
{
    const FString LongLabel = FString(u"a label long enough to live on the heap, not inline");
    const FString LongNote = FString(u"a note long enough to live on the heap, not inline either");
    FNolvaBlueprintRpcProcedure Procedure = Make(u"Texts");
    ASSERT_TRUE(Procedure.IsInitialized());

    Procedure.Call(ObjectVector{std::make_shared<FStringObject>(LongLabel), Note(LongNote), Count(3)});
    ASSERT_EQ(Target->Runs.size(), 1u);
    // The run holds copies made inside the function, so they can be compared after the call has
    // returned.
    EXPECT_EQ(Target->Runs[0].Label, LongLabel);
    EXPECT_EQ(Target->Runs[0].Note, LongNote);
    EXPECT_EQ(Target->Runs[0].Count, 3);

    // The last conversion fails after the two texts were written.
    Procedure.Call(ObjectVector{std::make_shared<FStringObject>(LongLabel), Note(LongNote), Label(u"3")});
    // Still the one run from the first call: "3" is a string object and does not convert to the
    // int32 parameter.
    EXPECT_EQ(Target->Runs.size(), 1u);
}

// A procedure may outlive the object it was made for, and a late call then has to return without
// touching it.
TEST_F(NolvaBlueprintRpcProcedureTest, CallAfterTheTargetIsGoneDoesNothing)
{
    // Made while the target is alive, so the function is found and only the later loss of the
    // object can stop the call.
    FNolvaBlueprintRpcProcedure Procedure = Make(u"CountAndLabel");
    Target->RemoveFromRoot();
    Target->MarkAsGarbage();
    CollectGarbage();
    // Tells TearDown that the object is already gone.
    Target = nullptr;
    // The arguments fit the signature, so they are no reason to refuse the call. No target is left
    // to inspect: the test passes if the call returns without using the destroyed object.
    Procedure.Call(ObjectVector{Count(1), Label(u"x")});
}

} // namespace
