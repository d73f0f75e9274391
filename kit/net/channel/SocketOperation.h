// A queued step of socket work (resolve, listen, connect, close, send a datagram) that a socket processor
// steps once per Process until it reports that it is done. The processor that queued it owns it.
#pragma once

namespace nolva::net::channel
{

class SocketOperation
{
public:
    virtual ~SocketOperation() = default;
    // One step; true when the operation is finished (its callback has run or nothing more will happen).
    virtual bool TryStep() = 0;
};

} // namespace nolva::net::channel
