// The movement states on their own, with the steady clock and the engine clock injected: when the owner's
// sender decides to send (the send-rate table), how a copy's receiver places, teleports and turns its actor,
// and the float property that carries a state field.
#include "Replication/NolvaMovementSyncState.h"

#include <cmath>
#include <vector>

#include "Engine/World.h"
#include "GameTypesTestContent.h"
#include "net/object/NumberImpl.h"
#include "net/object/SuperFastHash.h"
#include "net/object/WrapperObjectImpl.h"
#include "nolva/platform/engine/DateTimeClock.h"
#include "plugin/support/PluginTestWorld.h"

namespace
{

using nolva::net::object::FloatNumber;
using nolva::plugin::test::FPluginTestWorld;

constexpr int64 Ms = 1'000'000;
// FDateTime ticks per second.
constexpr int64 DateTicksPerSecond = 10'000'000;

class NolvaMovementSyncStateTest : public FPluginTestWorld
{
protected:
    void SetUp() override
    {
        FPluginTestWorld::SetUp();
        Clock.monotonic = [this] { return Now; };
        nolva::platform::engine::SetDateTimeClock([this] { return FDateTime(DateNow); });
        Actor = World()->SpawnActor<AGameTypesActor>(AGameTypesActor::StaticClass());
        ASSERT_NE(Actor, nullptr);
    }
    void TearDown() override
    {
        nolva::platform::engine::SetDateTimeClock({});
        FPluginTestWorld::TearDown();
    }
    // The component's settings over the actor's location.
    MovementSyncState::FBuffer Buffer() const
    {
        const FVector L = Actor->GetActorLocation();
        MovementSyncState::FBuffer Made({float(L.X), float(L.Y), float(L.Z)}, Clock);
        Made.m_nearDistance = 2.0f;
        Made.m_maxSpeed = 600.0f;
        Made.m_acceleration = 2048.0f;
        Made.m_damping = 0.0f;
        Made.m_reachableDistance = 400.0f;
        return Made;
    }
    // Ticks the sender every 10 ms from Now up to Until (ms), moving the actor by Step per tick and turning
    // it by TurnRadians (about Z) once at TurnAt; the times of the sends, in ms.
    std::vector<int64> Run(MovementSyncSender& Sender, int64 Until, FVector Step = FVector(0, 0, 0),
                           int64 TurnAt = -1, double TurnRadians = 0)
    {
        std::vector<int64> Sent;
        while (Now < Until * Ms)
        {
            Now += 10 * Ms;
            Actor->SetActorLocation(Actor->GetActorLocation() + Step);
            if (Now == TurnAt * Ms)
                Actor->SetActorRotation(FQuat(FVector(0, 0, 1), TurnRadians));
            bool bSend = false;
            Sender.Update(0.01f, bSend);
            if (bSend)
                Sent.push_back(Now / Ms);
        }
        return Sent;
    }

    int64 Now = 0;
    int64 DateNow = 1000 * DateTicksPerSecond;
    nolva::net::util::Clock Clock;
    AGameTypesActor* Actor = nullptr;
};

// A standing owner sends once, at the first decision after the maximum period (nothing the copies know of
// it has been sent yet), then nothing while it stands. A turn of 0.01 rad waits for the maximum period after
// that send; one of 0.03 rad goes as soon as the minimum period allows.
TEST_F(NolvaMovementSyncStateTest, TheSendRateFollowsTheTable)
{
    struct Case
    {
        const char* Name;
        int64 TurnAt;
        double TurnRadians;
        std::vector<int64> Sent;
    };
    const Case Cases[] = {
        {"standing", -1, 0.0, {500}},
        {"turn of 0.01 rad", 700, 0.01, {500, 1000}},
        {"turn of 0.03 rad", 700, 0.03, {500, 700}},
        {"turn of 0.03 rad within the minimum period", 550, 0.03, {500, 600}},
    };
    for (const Case& C : Cases)
    {
        SCOPED_TRACE(C.Name);
        Now = 0;
        Actor->SetActorRotation(FQuat::Identity);
        MovementSyncSender Sender(Actor, Buffer(), Clock);
        EXPECT_EQ(Run(Sender, 3000, FVector(0, 0, 0), C.TurnAt, C.TurnRadians), C.Sent);
    }
}

// Along a line the copies predict exactly, the owner sends only once per maximum period.
TEST_F(NolvaMovementSyncStateTest, ConstantVelocitySendsOnlyAtTheMaximumPeriod)
{
    MovementSyncSender Sender(Actor, Buffer(), Clock);
    // 100 units per second.
    const std::vector<int64> Sent = Run(Sender, 6000, FVector(1, 0, 0));
    ASSERT_GE(Sent.size(), 6u);
    for (size_t I = Sent.size() - 4; I < Sent.size(); ++I)
        EXPECT_EQ(Sent[I] - Sent[I - 1], 500) << "send " << I;
    EXPECT_FLOAT_EQ(Sender.Velocity[0], 100.0f);
    // The Y and Z flags are the state's: Z is sent when its flag is set, as here.
    EXPECT_FLOAT_EQ(Sender.Velocity[1], 0.0f);
}

// A velocity needs time: a frame of no time sends nothing, and the next frame measures a finite velocity.
TEST_F(NolvaMovementSyncStateTest, AFrameOfNoTimeNeitherSendsNorSteps)
{
    MovementSyncSender Sender(Actor, Buffer(), Clock);
    Now = 600 * Ms;
    Actor->SetActorLocation(FVector(50, 0, 0));
    bool bSend = true;
    Sender.Update(0.0f, bSend);
    EXPECT_FALSE(bSend);
    Sender.Update(-1.0f, bSend);
    EXPECT_FALSE(bSend);
    Actor->SetActorLocation(FVector(51, 0, 0));
    Sender.Update(0.01f, bSend);
    EXPECT_TRUE(bSend);
    EXPECT_TRUE(std::isfinite(Sender.Velocity[0]));
    EXPECT_FLOAT_EQ(Sender.Velocity[0], 100.0f);

    Actor->SetActorLocation(FVector(0, 0, 0));
    MovementSyncReceiver Receiver(Actor, Buffer(), Clock);
    Receiver.Position[0] = 1000.0f;
    Receiver.OnTargetReceived();
    Receiver.Update(0.0f, bSend);
    EXPECT_EQ(Actor->GetActorLocation(), FVector(0, 0, 0));
}

// Beyond ReachableDistance a copy is placed at the sampled position at once; within it the copy catches up
// at limited speed.
TEST_F(NolvaMovementSyncStateTest, ACopyFartherThanTheReachableDistanceIsPlacedAtOnce)
{
    struct Case
    {
        float Distance;
        bool bPlaced;
    };
    for (const Case& C : {Case{390.0f, false}, Case{410.0f, true}})
    {
        SCOPED_TRACE(C.Distance);
        Actor->SetActorLocation(FVector(0, 0, 0));
        Now = 0;
        MovementSyncReceiver Receiver(Actor, Buffer(), Clock);
        Now = 1000 * Ms;
        Receiver.Position[0] = C.Distance;
        Receiver.OnTargetReceived();
        Now += 10 * Ms;
        bool bSend = true;
        Receiver.Update(0.01f, bSend);
        EXPECT_FALSE(bSend);
        const double X = Actor->GetActorLocation().X;
        if (C.bPlaced)
            EXPECT_NEAR(X, C.Distance, 0.01);
        else
            EXPECT_LT(X, 0.5 * C.Distance);
    }
}

// The first rotation is taken over at once; the next is turned to over the interval it took to arrive, on
// past the target up to alpha 2, and held there.
TEST_F(NolvaMovementSyncStateTest, TheTurnGoesOnPastTheTargetUpToAlphaTwoAndStays)
{
    MovementSyncReceiver Receiver(Actor, Buffer(), Clock);
    int64 Received = DateNow;
    auto Receive = [&](float Yaw)
    {
        Receiver.Rotation[2] = Yaw;
        Receiver.OnTargetReceived();
    };
    auto YawAfter = [&](double Seconds)
    {
        DateNow = Received + static_cast<int64>(Seconds * DateTicksPerSecond);
        Now += 10 * Ms;
        bool bSend = false;
        Receiver.Update(0.01f, bSend);
        return Actor->GetActorRotation().Yaw;
    };
    Receive(10.0f);
    EXPECT_NEAR(YawAfter(0.0), 10.0, 1e-3);
    DateNow += DateTicksPerSecond / 2;
    Received = DateNow;
    Receive(20.0f);
    EXPECT_FLOAT_EQ(Receiver.RotationInterval, 0.5f);
    struct Case
    {
        double Seconds;
        double Yaw;
    };
    for (const Case& C : {Case{0.25, 15.0}, Case{0.5, 20.0}, Case{1.0, 30.0}, Case{5.0, 30.0}})
    {
        SCOPED_TRACE(C.Seconds);
        EXPECT_NEAR(YawAfter(C.Seconds), C.Yaw, 1e-3);
    }
}

// A state field takes only a finite float; anything else leaves it as it was.
TEST_F(NolvaMovementSyncStateTest, AFloatPropertyTakesOnlyFiniteFloats)
{
    float Field = 3.0f;
    FloatSyncProperty Numbered(7, "", &Field);
    FloatSyncProperty Keyed(0, "NolvaMovementSynchronizer.MaxSpeed", &Field);
    EXPECT_EQ(Numbered.GetId(), 7);
    EXPECT_EQ(Keyed.GetId(), nolva::net::object::SuperFastHash("NolvaMovementSynchronizer.MaxSpeed"));
    const float Refused[] = {std::nanf(""), INFINITY, -INFINITY};
    for (float Value : Refused)
    {
        SCOPED_TRACE(Value);
        Numbered.SetValue(std::make_shared<FloatNumber>(Value));
        EXPECT_EQ(Field, 3.0f);
    }
    Numbered.SetValue(std::make_shared<nolva::net::object::StringObject>("4"));
    EXPECT_EQ(Field, 3.0f);
    Numbered.SetValue(std::make_shared<FloatNumber>(4.5f));
    EXPECT_EQ(Field, 4.5f);
    const auto Held = Keyed.GetValue();
    const auto* Value = dynamic_cast<const FloatNumber*>(Held.get());
    ASSERT_NE(Value, nullptr);
    EXPECT_EQ(Value->m_value, 4.5f);
}

} // namespace
