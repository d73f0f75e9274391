// A plugin test world whose other room members are plain kit clients in this process: every frame runs the
// game (with the facade's pump) and the server, then polls the fixture's kit clients, so a test waits on
// both sides in one loop.
#pragma once

#include <functional>
#include <memory>

#include "client/ingame/network/NolvaClient.h"
#include "client/ingame/network/RoomServerConnection.h"
#include "plugin/support/PluginTestWorld.h"

namespace nolva::plugin::test
{

class FKitClientWorld : public FPluginTestWorld
{
protected:
    // Polls the kit clients the fixture holds at that moment.
    virtual void PollKitClients() = 0;

    bool PumpUntil(const std::function<bool()>& Done, int Frames = 5000)
    {
        return TickUntil(
            [&]
            {
                PollKitClients();
                return Done();
            },
            Frames);
    }
    void PumpFrames(int Frames)
    {
        PumpUntil([] { return false; }, Frames);
    }
    bool PumpAnswers(size_t Count)
    {
        return PumpUntil([&] { return Probe->Answers() >= Count; });
    }

    // A kit client's connection to the server's room listener of that protocol, or null when it failed.
    std::shared_ptr<nolva::client::ingame::network::RoomServerConnection>
    ConnectKitClient(const std::shared_ptr<nolva::client::ingame::network::NolvaClient>& Client,
                     int Protocol = 0)
    {
        std::shared_ptr<nolva::client::ingame::network::RoomServerConnection> Connection;
        bool Failed = false;
        Client->ConnectRoomServer(
            "127.0.0.1", Server->GetRoomPort(Protocol), Protocol,
            [&](auto Args) { Connection = Args.m_connection; }, [&](auto) { Failed = true; });
        EXPECT_TRUE(PumpUntil([&] { return Connection != nullptr || Failed; }));
        return Connection;
    }
};

} // namespace nolva::plugin::test
