// Two game instances through the development server: this test is member A (facade, library, server), a
// nolva-test-instance child is member B. What B sees arrives as its stdout lines; waits are bounded by lines.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest-spi.h>

#include <algorithm>

#include "plugin/content/GarageContent.h"
#include "plugin/content/MovementContent.h"
#include "plugin/twoprocess/TwoProcessWorld.h"

namespace
{

using namespace nolva::plugin::test;
using nolva::plugin::test::instance::FInstanceLine;

// Joins the ids in ascending order, so lists compare equal whatever order they came in: {7, 3}
// gives "3,7", and no ids give an empty string. B's "ids" value is compared with this same form.
std::string Ids(std::vector<int32> Values)
{
    std::sort(Values.begin(), Values.end());
    std::string List;
    for (const int32 Id : Values)
        List += (List.empty() ? "" : ",") + std::to_string(Id);
    return List;
}

class TwoProcessTest : public FTwoProcessWorld
{
};

// Over each transport: B joins A's room, hears A's relays (to the room, to B) with A's member id, and leaves;
// A sees it come and go.
TEST_F(TwoProcessTest, MemberBJoinsHearsARelayAndLeaves)
{
    ASSERT_NE(Initialize(), nullptr);
    // Each protocol has its own channel. A does not leave its room within the loop, and the member
    // lists are asked for by channel, so an earlier pass does not show up in a later one.
    const struct Case
    {
        const char* Protocol;
        int32 Channel;
    } Cases[] = {{"TCP", 1}, {"UDP", 2}, {"MULTIPORT", 3}};
    for (const Case& C : Cases)
    {
        SCOPED_TRACE(C.Protocol);
        const int32 RoomId = OpenRoomInA(C.Protocol, C.Channel);
        ASSERT_NE(RoomId, 0);
        const int32 AId = Library::GetCurrentRoomMember(World(), C.Channel).Id;
        // A fresh child for each pass, as the Quit at the end of the pass ends it.
        FTestInstance* B = StartInstance();
        ASSERT_NE(B, nullptr);
        const std::string Ch = std::to_string(C.Channel);
        // The order matters: init, then connect, then join, each answered before the next is sent.
        ASSERT_TRUE(Command(*B, {"init"}, "ok"));
        ASSERT_TRUE(Command(*B, {"connect", Ch, C.Protocol}, "connected"));
        const auto Joined = Command(*B, {"join", Ch, std::to_string(RoomId)}, "room-joined");
        ASSERT_TRUE(Joined);
        EXPECT_EQ(Joined->Get("room"), std::to_string(RoomId));
        // A missing member id becomes 0 here, since std::stoi throws on text without a number.
        const int32 BId = std::stoi(Joined->Get("member").value_or("0"));
        EXPECT_NE(BId, AId);

        // B's room-joined line can reach the test before A has heard of B, so A is run until it
        // counts two members and only then are the ids compared.
        ASSERT_TRUE(RunUntil([&] { return MemberIdsInA(C.Channel).size() == 2; }));
        EXPECT_EQ(Ids(MemberIdsInA(C.Channel)), Ids({AId, BId}));
        const auto Members = Command(*B, {"members", Ch}, "members");
        ASSERT_TRUE(Members);
        EXPECT_EQ(Members->Get("ids"), Ids({AId, BId}));

        // First a relay to the whole room, then one addressed to B alone; B must report them as
        // direct=0 and direct=1.
        for (const bool bDirect : {false, true})
        {
            // The probe's count keeps growing over both relays and all three transports, so the
            // wait below looks for an increase and not for a fixed number.
            const size_t Answers = Probe->Answers();
            // The text holds spaces and an equals sign, which also separate the parts of an
            // instance line, so it must come back from B unescaped and whole.
            const FNolvaRelayArg Text = Library::Conv_StringToNolvaRelayArg(FString(u"lap one = done"));
            if (bDirect)
                Library::DirectRelayMessageWithReliable(
                    World(), C.Channel, true, Text,
                    Library::GetCurrentRoomMemberById(World(), C.Channel, BId),
                    Probe->Bind<FNolvaRoomDirectRelayDelegate>("OnChannel"), Probe->Failure());
            else
                Library::RelayMessageWithReliable(World(), C.Channel, true, Text,
                                                  Probe->Bind<FNolvaRoomRelayDelegate>("OnChannel"),
                                                  Probe->Failure());
            ASSERT_TRUE(RunUntil([&] { return Probe->Answers() > Answers; }));
            ASSERT_TRUE(Probe->Failures.empty()) << Probe->Failures.front().first;
            // A's own answer does not show that B has the message; B's line does. The stepper
            // keeps A's side running during the wait.
            const auto Heard = B->WaitFor("relay", Stepper());
            ASSERT_TRUE(Heard) << B->Problem();
            EXPECT_EQ(Heard->Get("from"), std::to_string(AId));
            EXPECT_EQ(Heard->Get("channel"), Ch);
            EXPECT_EQ(Heard->Get("direct"), bDirect ? "1" : "0");
            EXPECT_EQ(Heard->Get("class"), "-33");
            EXPECT_EQ(Heard->Get("text"), "lap one = done");
        }

        // B leaves by command while its process still runs, so A's count falls back to one because
        // of the leave and not because the child ended.
        ASSERT_TRUE(Command(*B, {"leave", Ch}, "room-left"));
        ASSERT_TRUE(RunUntil([&] { return MemberIdsInA(C.Channel).size() == 1; }));
        EXPECT_EQ(Ids(MemberIdsInA(C.Channel)), Ids({AId}));

        const auto Status = B->Quit(Stepper());
        ASSERT_TRUE(Status) << B->Problem();
        // The exit code has a meaning only when WIFEXITED holds, so that is tested first.
        EXPECT_TRUE(WIFEXITED(*Status) && WEXITSTATUS(*Status) == 0) << "wait status " << *Status;
    }
}

// B's own view of a join: the member it sees arrive after it carries that member's id, and a leave it sees.
TEST_F(TwoProcessTest, MemberBSeesAnotherInstanceComeAndGo)
{
    ASSERT_NE(Initialize(), nullptr);
    const int32 RoomId = OpenRoomInA();
    FTestInstance* B = StartInstance();
    FTestInstance* C = StartInstance();
    ASSERT_TRUE(B && C);
    const std::string Ch = std::to_string(Channel);
    // Both children are connected before either joins, so only the joins and what follows them
    // happen in the room.
    for (FTestInstance* Member : {B, C})
    {
        ASSERT_TRUE(Command(*Member, {"init"}, "ok"));
        ASSERT_TRUE(Command(*Member, {"connect", Ch, "TCP"}, "connected"));
    }
    // B must be in the room before C joins, or it would have no arrival to see.
    ASSERT_TRUE(Command(*B, {"join", Ch, std::to_string(RoomId)}, "room-joined"));
    const auto CJoined = Command(*C, {"join", Ch, std::to_string(RoomId)}, "room-joined");
    ASSERT_TRUE(CJoined);
    // The waits on B follow the order of events: join, relay, leave. A wait consumes the lines it
    // passes over, so a line awaited too late would already be gone.
    const auto Arrived = B->WaitFor("member-joined", Stepper());
    ASSERT_TRUE(Arrived) << B->Problem();
    EXPECT_EQ(Arrived->Get("member"), CJoined->Get("member"));

    // Here the sender is the other child and not A, so B's "from" must carry the id C was given
    // when it joined.
    ASSERT_TRUE(Command(*C, {"relay", Ch, "from c"}, "relayed"));
    const auto Heard = B->WaitFor("relay", Stepper());
    ASSERT_TRUE(Heard) << B->Problem();
    EXPECT_EQ(Heard->Get("from"), CJoined->Get("member"));
    EXPECT_EQ(Heard->Get("text"), "from c");

    ASSERT_TRUE(Command(*C, {"leave", Ch}, "room-left"));
    const auto Gone = B->WaitFor("member-left", Stepper());
    ASSERT_TRUE(Gone) << B->Problem();
    EXPECT_EQ(Gone->Get("member"), CJoined->Get("member"));
}

// Both members load the content's game types: type ids travel on the wire, so B's table is A's.
TEST_F(TwoProcessTest, BothMembersReadTheSameGameTypes)
{
    const UNolvaNetworkFacade* Facade = Initialize();
    ASSERT_NE(Facade, nullptr);
    ASSERT_NE(Facade->GetGameTypes(), nullptr);
    const std::string InA = content::DescribeGameTypes(*Facade->GetGameTypes());
    // Ids without an entry are left out.
    EXPECT_EQ(InA, std::string("1:") + content::RacerPath + ",2:" + content::RunnerPath + ",3:" +
                       content::GaragePath + ",5:" + content::RpcRunnerPath + ",6:" + content::GliderPath);
    FTestInstance* B = StartInstance();
    ASSERT_NE(B, nullptr);
    // The types command is refused before init, as BadCommandsAreRefusedByName checks.
    ASSERT_TRUE(Command(*B, {"init"}, "ok"));
    const auto InB = Command(*B, {"types"}, "types");
    ASSERT_TRUE(InB);
    EXPECT_EQ(InB->Get("ids"), InA);
}

// The racer the replication work syncs: its replicated variables, their notify, and the notify's count.
TEST_F(TwoProcessTest, TheRacerContentHasItsReplicatedVariables)
{
    UClass* Racer = content::RacerClass();
    ASSERT_NE(Racer, nullptr);
    EXPECT_EQ(Racer->GetPathName(), FString(UTF8_TO_TCHAR(content::RacerPath)));
    // Three kinds of variable: replicated with a notify, replicated without one, and not
    // replicated at all. A null Notify means the RepNotify flag must be clear and the function
    // name empty.
    const struct Case
    {
        const TCHAR* Name;
        bool bReplicated;
        const TCHAR* Notify;
    } Cases[] = {
        {TEXT("Laps"), true, TEXT("OnRep_Laps")},
        {TEXT("Tint"), true, nullptr},
        {TEXT("LapsNotifyCount"), false, nullptr},
    };
    for (const Case& C : Cases)
    {
        SCOPED_TRACE(TCHAR_TO_UTF8(C.Name));
        const FProperty* Property = Racer->FindPropertyByName(FName(C.Name));
        ASSERT_NE(Property, nullptr);
        EXPECT_EQ(Property->HasAnyPropertyFlags(CPF_Net), C.bReplicated);
        EXPECT_EQ(Property->HasAnyPropertyFlags(CPF_RepNotify), C.Notify != nullptr);
        EXPECT_EQ(Property->RepNotifyFunc, C.Notify != nullptr ? FName(C.Notify) : FName());
    }
    UFunction* Notify = Racer->FindFunctionByName(FName(TEXT("OnRep_Laps")));
    ASSERT_NE(Notify, nullptr);
    // No parameters: this is what allows ProcessEvent to be given a null parameter block below.
    EXPECT_EQ(Notify->ParmsSize, 0);

    AActor* Spawned = World()->SpawnActor(Racer);
    ASSERT_NE(Spawned, nullptr);
    EXPECT_EQ(content::LapsNotifies(Spawned), 0);
    // The notify is called directly with no replication involved, so the step from 0 to 1 comes
    // from the function's own body.
    Spawned->ProcessEvent(Notify, nullptr);
    EXPECT_EQ(content::LapsNotifies(Spawned), 1);
    // The count is the actor's own: another racer starts at none.
    AActor* Other = World()->SpawnActor(Racer);
    ASSERT_NE(Other, nullptr);
    EXPECT_EQ(content::LapsNotifies(Other), 0);
    // A null actor counts as zero notifies.
    EXPECT_EQ(content::LapsNotifies(nullptr), 0);
}

// Commands the instance refuses before anything is sent, each with the command's name; B keeps reading.
TEST_F(TwoProcessTest, BadCommandsAreRefusedByName)
{
    FTestInstance* B = StartInstance();
    ASSERT_NE(B, nullptr);
    // In order: an unknown command, a join without its room, a channel that is no number, a room
    // id beyond the int32 limit of 2147483647, an unknown protocol, a quit with an extra word, and
    // types before init. The refused quit must not end the child, since the types case still needs
    // an answer from it.
    const struct Case
    {
        std::vector<std::string> Words;
        const char* Command;
    } Cases[] = {
        {{"spin", "3"}, "spin"},
        {{"join", "3"}, "join"},
        {{"join", "three", "7"}, "join"},
        {{"join", "3", "99999999999"}, "join"},
        {{"connect", "3", "CARRIER"}, "connect"},
        {{"quit", "now"}, "quit"},
        {{"types"}, "types"},
    };
    for (const Case& C : Cases)
    {
        SCOPED_TRACE(C.Words[0] + " with " + std::to_string(C.Words.size() - 1) + " words");
        const auto Refused = Command(*B, C.Words, "error");
        ASSERT_TRUE(Refused);
        EXPECT_EQ(Refused->Get("command"), C.Command);
        // The reason only has to be there; its wording is left open.
        EXPECT_TRUE(Refused->Get("reason"));
    }
    // A room operation before any connection reaches the library, which reports it.
    ASSERT_TRUE(Command(*B, {"init"}, "ok"));
    // The answer is a "failed" line with a code here, unlike the "error" line of a command the
    // instance itself refuses.
    const auto Failed = Command(*B, {"create", "3"}, "failed");
    ASSERT_TRUE(Failed);
    EXPECT_EQ(Failed->Get("command"), "create");
    EXPECT_EQ(Failed->Get("code"), "102");
}

// An instance that ends before the line a test waits for is reported at once, never waited on.
TEST_F(TwoProcessTest, AnInstanceThatEndsEarlyIsReported)
{
    // The first case never gets ready and exits with 2, so it has no End and awaits "ready"
    // itself. The others are ended after "ready" and await a room-joined that cannot come, as no
    // join was sent.
    const struct Case
    {
        const char* Name;
        std::vector<std::string> Arguments;
        // What ends it once it is ready (not run when it never gets ready).
        std::function<void(FTestInstance&)> End;
        const char* AwaitedLine;
        std::function<bool(int)> ExpectedStatus;
    } Cases[] = {
        {"unknown flag",
         {"--colour", "red"},
         nullptr,
         "ready",
         [](int S) { return WIFEXITED(S) && WEXITSTATUS(S) == 2; }},
        {"quit", ServerPorts(), [](FTestInstance& I) { I.Send({"quit"}); }, "room-joined",
         [](int S) { return WIFEXITED(S) && WEXITSTATUS(S) == 0; }},
        {"stdin closed", ServerPorts(), [](FTestInstance& I) { I.CloseInput(); }, "room-joined",
         [](int S) { return WIFEXITED(S) && WEXITSTATUS(S) == 0; }},
        {"killed", ServerPorts(), [](FTestInstance& I) { ::kill(I.GetPid(), SIGKILL); }, "room-joined",
         [](int S) { return WIFSIGNALED(S) && WTERMSIG(S) == SIGKILL; }},
    };
    for (const Case& C : Cases)
    {
        SCOPED_TRACE(C.Name);
        // Built in the loop body, so the child is gone before the next case starts.
        FTestInstance Instance(C.Arguments);
        // Holds for the unknown flag too: the spawn succeeds, and it is the running program that
        // rejects its arguments.
        ASSERT_TRUE(Instance.Started()) << Instance.Problem();
        if (C.End)
        {
            ASSERT_TRUE(Instance.WaitFor("ready", Stepper())) << Instance.Problem();
            C.End(Instance);
        }
        EXPECT_FALSE(Instance.WaitFor(C.AwaitedLine, Stepper()));
        EXPECT_TRUE(Instance.OutputEnded()) << Instance.Problem();
        // The exact text tells the end of the output from a spent line budget or the safety cap.
        EXPECT_EQ(Instance.Problem(), "the instance's output ended");
        // Send may still succeed if the pipe has not closed yet, or fail if it has. Either is
        // accepted, as long as no answer follows; with the output ended, the wait returns without
        // delay.
        EXPECT_FALSE(Instance.Send({"members", "3"}) && Instance.WaitFor("members", Stepper()));
        std::optional<int> Status;
        // The output can end a moment before the process can be reaped, and ExitStatus does not
        // block, so it is asked again until it has a status.
        ASSERT_TRUE(RunUntil([&] { return (Status = Instance.ExitStatus()).has_value(); }));
        EXPECT_TRUE(C.ExpectedStatus(*Status)) << "wait status " << *Status;
    }
}

// A wait passes over at most its budget of other lines.
TEST_F(TwoProcessTest, AWaitGivesUpAfterItsLineBudget)
{
    FTestInstance* B = StartInstance();
    ASSERT_NE(B, nullptr);
    // Five commands give five "members" lines. The wait below counts them as other lines, and the
    // fifth exceeds its budget of 4.
    for (int I = 0; I < 5; ++I)
        ASSERT_TRUE(B->Send({"members", "3"}));
    EXPECT_FALSE(B->WaitFor("room-joined", Stepper(), 4));
    EXPECT_EQ(B->Problem(), "more than 4 other lines");
    ASSERT_TRUE(B->Send({"members", "3"}));
    // A budget of 0 demands that the very next line matches. It holds because the wait that gave
    // up had consumed the fifth line as well.
    EXPECT_TRUE(B->WaitFor("members", Stepper(), 0)) << B->Problem();
}

// Kept outside any function because the instance is gone when its pid is checked, and
// EXPECT_FATAL_FAILURE cannot use the local variables of the test around it.
pid_t AbandonedPid = 0;

// Fails an assertion while its instance runs.
void AbandonInstance()
{
    FTestInstance Instance({"--tcp", "1"});
    // There is no fixture here to step, so the wait gets a null Step and sleeps in poll between
    // reads.
    ASSERT_TRUE(Instance.WaitFor("ready", nullptr)) << Instance.Problem();
    // Stored before the assertion below, which returns from the function and so runs the
    // instance's destructor.
    AbandonedPid = Instance.GetPid();
    ASSERT_TRUE(false) << "abandoned";
}

// No instance outlives its harness: not after a normal end, not after a failed assertion inside the scope.
TEST_F(TwoProcessTest, NoChildOutlivesItsHarness)
{
    // Declared outside the scope so that the pid can still be checked once the destructor has run.
    pid_t Pid = 0;
    {
        FTestInstance Instance(ServerPorts());
        ASSERT_TRUE(Instance.WaitFor("ready", Stepper())) << Instance.Problem();
        Pid = Instance.GetPid();
        ASSERT_GT(Pid, 0);
        // Shows that the check can say no: the child is running, so waitpid finds it and returns
        // 0.
        EXPECT_FALSE(IsGoneChild(Pid));
    }
    EXPECT_TRUE(IsGoneChild(Pid));

    // Passes only if the call makes one fatal failure whose text contains "abandoned", so a child
    // that never got ready is not mistaken for the intended failure.
    EXPECT_FATAL_FAILURE(AbandonInstance(), "abandoned");
    // Guards the next check: for a pid of 0, waitpid would ask about any child in this process
    // group.
    ASSERT_GT(AbandonedPid, 0);
    EXPECT_TRUE(IsGoneChild(AbandonedPid));
}

TEST(InstanceLinesTest, LinesRoundTripAndBadLinesAreRejected)
{
    FInstanceLine Line{"relay", {}};
    // The value holds what could break the format: a space, an equals sign, a percent sign, a
    // newline and two bytes outside printable ASCII. The second value is empty.
    Line.With("text", "a b=c%d\n\x01\xff").With("from", "");
    const std::string Text = Line.Format();
    EXPECT_EQ(Text.find('\n'), std::string::npos);
    // One space before each of the two pairs and no more, so the space inside the value must have
    // been escaped.
    EXPECT_EQ(std::count(Text.begin(), Text.end(), ' '), 2);
    const auto Parsed = FInstanceLine::Parse(Text);
    ASSERT_TRUE(Parsed);
    EXPECT_EQ(Parsed->Name, "relay");
    EXPECT_EQ(Parsed->Get("text"), "a b=c%d\n\x01\xff");
    EXPECT_EQ(Parsed->Get("from"), "");
    // A key that was not written gives nothing, which differs from the empty value of "from"
    // above.
    EXPECT_FALSE(Parsed->Get("channel"));

    // In order: no text, only blanks, a pair where the name belongs, a word without an equals
    // sign, an escape cut short, an escape that is not hexadecimal, and a bad escape in a key.
    for (const char* Bad : {"", "   ", "a=b", "relay text", "relay text=%4", "relay text=%zz", "relay %G=1"})
    {
        SCOPED_TRACE(Bad);
        EXPECT_FALSE(FInstanceLine::Parse(Bad));
    }
}

} // namespace
