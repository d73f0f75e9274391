// The plugin's typed procedures: the conversions of one kit object to a float, a vector or a quaternion,
// and the warnings a call with a wrong argument list gives, seen through a log handler put in place after
// the network is initialised (the plugin's own handler writes nothing).
#include "Replication/TypedRpcProcedure.h"

#include "NolvaNetworkFacade.h"
#include "Values/ComparableWrapperObjectImpl.h"
#include "Values/StructWrapperObjects.h"
#include "net/logging/LogManager.h"
#include "net/object/NumberImpl.h"
#include "plugin/support/PluginTestWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace nolva::net::object;
using FVectorObject = ComparableWrapperObjectImpl<FVector, -36>;
using nolva::net::logging::LogManager;

// Searched for inside each logged line, so text around it does not matter, but the wording has to
// match what the procedures write.
constexpr const char* TooFew = "Too few arguments for the function call";
constexpr const char* Mismatch =
    "Received argument types do not match the argument list of the stored function";

// Keeps the lines of every level, so that a message the test did not expect is noticed too.
class FRecordingHandler final : public nolva::net::logging::LogHandler
{
public:
    bool IsEnabled(nolva::net::logging::LogLevel) override { return true; }
    void Write(nolva::net::logging::LogLevel, const std::string& Text) override { Lines.push_back(Text); }
    std::vector<std::string> Lines;
};

// Runs each call with a recording log handler in place, so a test can compare the exact warnings
// the call gave.
class TypedRpcProcedureTest : public nolva::plugin::test::FPluginTestWorld
{
protected:
    void SetUp() override
    {
        FPluginTestWorld::SetUp();
        ASSERT_NE(Initialize(), nullptr);
        // Log belongs to the fixture, so the manager must not own it: false here, against true for
        // the handler made with new in TearDown.
        LogManager::GetInstance().SetLogHandler(&Log, false);
    }
    void TearDown() override
    {
        // Log is destroyed with the fixture, so another handler has to take over before then, or
        // later lines would go to a dead object.
        LogManager::GetInstance().SetLogHandler(new nolva::net::logging::ConsoleLogHandler, true);
        FPluginTestWorld::TearDown();
    }
    // The warnings of one call, each either text.
    std::vector<std::string> Warnings(const std::function<void()>& Call)
    {
        // Drops the lines of earlier calls, so the result covers this call alone.
        Log.Lines.clear();
        Call();
        std::vector<std::string> Found;
        for (const std::string& Line : Log.Lines)
            for (const char* Text : {TooFew, Mismatch})
                if (Line.find(Text) != std::string::npos)
                    Found.emplace_back(Text);
        // A line with neither text makes the counts differ, so an unexpected message fails the
        // test even if the returned list is right.
        EXPECT_EQ(Found.size(), Log.Lines.size()) << "other lines were written";
        return Found;
    }

    FRecordingHandler Log;
};

struct FMoveCall
{
    FVector From;
    FVector To;
    FQuat Rotation;
};

// Good and bad calls alternate on one procedure: a refused call gives exactly one warning, does
// not reach the callable, and leaves the next good call working.
TEST_F(TypedRpcProcedureTest, WrongArgumentListsWarnOnceAndLeaveTheProcedureWorking)
{
    std::vector<FMoveCall> Calls;
    // The type list fixes the order in which arguments are converted and handed to the callable.
    const auto Procedure =
        MakeTypedRpcProcedure<FVector, FVector, FQuat>(FString(u"Move"),
                                                       [&](FVector From, FVector To, FQuat Rotation) {
                                                           Calls.push_back({From, To, Rotation});
                                                       });
    EXPECT_EQ(Procedure->m_hash, UNolvaNetworkFacade::ProcedureIdOf(FString(u"Move")));
    EXPECT_EQ(Procedure->m_permission, 0);
    EXPECT_FALSE(Procedure->WantsContext());

    // A unit quaternion: 0.36 + 0.64 = 1.
    const FQuat Turn(0, 0.6, 0, 0.8);
    const auto A = std::make_shared<FVectorObject>(FVector(1, 2, 3));
    const auto B = std::make_shared<FVectorObject>(FVector(4, 5, 6));
    const auto Q = std::make_shared<FQuatObject>(Turn);

    EXPECT_EQ(Warnings([&] { Procedure->Call({A, B}); }), std::vector<std::string>{TooFew});
    EXPECT_TRUE(Calls.empty());

    // Four arguments for three parameters: the surplus one is ignored without a warning, whereas a
    // Blueprint procedure refuses such a call.
    EXPECT_TRUE(Warnings([&] { Procedure->Call({A, B, Q, std::make_shared<FloatNumber>(1.f)}); }).empty());
    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_EQ(Calls[0].From, FVector(1, 2, 3));
    EXPECT_EQ(Calls[0].To, FVector(4, 5, 6));
    EXPECT_EQ(Calls[0].Rotation, Turn);

    EXPECT_EQ(Warnings(
                  [&] {
                      Procedure->Call({std::make_shared<FloatNumber>(1.f), B, Q});
                  }),
              std::vector<std::string>{Mismatch});
    // A null element still counts as an argument. The list is long enough, and it is the
    // conversion that fails, hence the other warning.
    EXPECT_EQ(Warnings([&] { Procedure->Call({A, nullptr, Q}); }), std::vector<std::string>{Mismatch});
    EXPECT_EQ(Calls.size(), 1u);

    // The vectors are swapped, so From is (4, 5, 6) and this run cannot be mistaken for the first.
    EXPECT_TRUE(Warnings([&] { Procedure->Call({B, A, Q}); }).empty());
    ASSERT_EQ(Calls.size(), 2u);
    EXPECT_EQ(Calls[1].From, FVector(4, 5, 6));
}

// With no parameters there is nothing to convert, so surplus arguments, even a null one, do not
// stop the call.
TEST_F(TypedRpcProcedureTest, WithoutParametersEveryCallRunsAndAnEmptyCallableNone)
{
    int Runs = 0;
    const auto Jump = MakeTypedRpcProcedure<>(FString(u"Jump"), [&] { ++Runs; });
    EXPECT_TRUE(Warnings([&] { Jump->Call({std::make_shared<FloatNumber>(1.f), nullptr}); }).empty());
    EXPECT_EQ(Runs, 1);

    const auto Empty = MakeTypedRpcProcedure<FVector, FVector, FQuat>(FString(u"Move"), nullptr);
    // Three arguments are expected and none given, yet no warning comes: an empty callable ends
    // the call before the list is judged.
    EXPECT_TRUE(Warnings([&] { Empty->Call({}); }).empty());
}

// A procedure whose callable drops the last reference to it, as one that unregisters itself would: the
// callable runs to its end on its own copy.
TEST_F(TypedRpcProcedureTest, CallableOutlivesItsProcedureDuringTheCall)
{
    // Declared before it is assigned, so that the lambda can capture it by reference and reset it.
    std::shared_ptr<TypedRpcProcedure<>> Held;
    // The callable owns State. If destroying the procedure also destroyed the callable being run,
    // the string read after reset() would be gone.
    Held = MakeTypedRpcProcedure<>(FString(u"Leave"),
                                   [&Held, State = std::make_shared<std::string>("state of the call")]
                                   {
                                       Held.reset();
                                       EXPECT_EQ(*State, "state of the call");
                                   });
    // A raw pointer adds no owner, so the reset() inside the callable destroys the procedure in
    // the middle of this Call.
    TypedRpcProcedure<>* Raw = Held.get();
    Raw->Call({});
    EXPECT_EQ(Held, nullptr);
}

// A failed conversion must leave the output alone, so each refusal is followed by a check that the
// earlier value is still there.
TEST(TryGetArgumentTest, EachFormOfTheTypeConvertsAndOthersLeaveTheValue)
{
    const FQuat Turn(0, 0.6, 0, 0.8);
    FQuat Rotation;
    // The temporary shared_ptr lives to the end of the full expression, so the raw pointer is
    // valid throughout the call.
    EXPECT_TRUE(TryGetArgument(std::make_shared<FQuatObject>(Turn).get(), Rotation));
    EXPECT_EQ(Rotation, Turn);
    EXPECT_FALSE(TryGetArgument(std::make_shared<FVectorObject>(FVector(1, 2, 3)).get(), Rotation));
    EXPECT_EQ(Rotation, Turn);

    FVector Vector(9, 9, 9);
    EXPECT_TRUE(TryGetArgument(std::make_shared<FVectorObject>(FVector(1, 2, 3)).get(), Vector));
    EXPECT_EQ(Vector, FVector(1, 2, 3));
    EXPECT_FALSE(TryGetArgument(std::make_shared<FloatNumber>(4.f).get(), Vector));
    EXPECT_FALSE(TryGetArgument(nullptr, Vector));
    EXPECT_EQ(Vector, FVector(1, 2, 3));

    float Float = 7.f;
    EXPECT_TRUE(TryGetArgument(std::make_shared<FloatNumber>(2.5f).get(), Float));
    EXPECT_EQ(Float, 2.5f);
    // A double is not narrowed to a float, even for a value such as 1.0 that would fit exactly.
    EXPECT_FALSE(TryGetArgument(std::make_shared<DoubleNumber>(1.0).get(), Float));
    EXPECT_FALSE(TryGetArgument(std::make_shared<FQuatObject>(Turn).get(), Float));
    EXPECT_EQ(Float, 2.5f);
}

} // namespace
