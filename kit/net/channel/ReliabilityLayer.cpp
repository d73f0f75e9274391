// The reliable-UDP reliability layer.
#include "net/channel/ReliabilityLayer.h"

#include "net/channel/SocketErrors.h"

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

namespace nolva::net::channel
{

namespace
{

using util::kNanosecondsPerMillisecond;
using util::kTicksPerMillisecond;
// Limits a burst after an outage: one scan resends at most the five oldest overdue packets, and
// the others wait for later scans.
constexpr std::size_t kMaxResendsPerScan = 5;

// The connecting side acknowledges a SYN+ACK numbered 0 only with its first data (its last acknowledgement
// sent starts at 0), which would leave an accepting side unvalidated: that side starts at 1 or above.
std::uint16_t RandomInitialSequence(std::int32_t mode)
{
    // Seeded once per thread. The number drawn lies in 0 to 255 for a connecting side and in 1 to
    // 255 for an accepting one.
    thread_local std::minstd_rand generator{std::random_device{}()};
    const int lowest = mode == ReliabilityLayer::kAcceptingMode ? 1 : 0;
    return static_cast<std::uint16_t>(std::uniform_int_distribution<int>(lowest, 255)(generator));
}

// Applied to this side's own parameters and to those read from a peer's SYN, so neither can make
// the resend timer spin. A keep-alive interval of 0 is left alone because it switches the timer
// off.
ReliabilityParameters WithFloors(ReliabilityParameters parameters)
{
    parameters.retransmitTimeout =
        std::max(parameters.retransmitTimeout, ReliabilityLayer::kMinRetransmitTimeout);
    if (parameters.keepAliveInterval != 0)
    {
        parameters.keepAliveInterval =
            std::max(parameters.keepAliveInterval, ReliabilityLayer::kMinKeepAliveInterval);
    }
    return parameters;
}

// Compares whole flag bytes rather than single bits, so a combination with any other bit set is
// not taken for data.
bool IsDataFlags(std::uint8_t flags)
{
    return flags == 0 || flags == RUDPPacket::kAck ||
           flags == (RUDPPacket::kAck | RUDPPacket::kMoreFragments);
}

} // namespace

// The last acknowledged number starts one below the initial one, which leaves the SYN itself
// outstanding: with initial number 0 it is 65535, and an acknowledgement of 0 advances by one.
// Members initialise in declaration order, so m_localSequence must be declared before
// m_lastAcknowledged, and m_clock before m_executor.
ReliabilityLayer::ReliabilityLayer(std::int32_t mode, Callback onClose, Callback onConnect, util::Clock clock)
    : m_mode(mode), m_localSequence(RandomInitialSequence(mode)),
      m_lastAcknowledged(static_cast<std::uint16_t>(m_localSequence - 1)), m_clock(std::move(clock)),
      m_executor(m_clock.monotonic), m_onClose(std::move(onClose)), m_onConnect(std::move(onConnect))
{
}

// The budget may be shared and outlive this layer, so the bytes still held must be given back.
ReliabilityLayer::~ReliabilityLayer()
{
    StopTimers();
    ReleaseOutOfOrder();
}

// Packets held so far were charged to the old budget. They are dropped and given back to it before
// the switch, so no budget is returned bytes it never granted; the peer still has them
// unacknowledged.
void ReliabilityLayer::SetOutOfOrderBudget(std::shared_ptr<OutOfOrderBudget> budget)
{
    ReleaseOutOfOrder();
    m_outOfOrderBudget = std::move(budget);
}

void ReliabilityLayer::SetParameters(const ReliabilityParameters& parameters)
{
    m_parameters = WithFloors(parameters);
}

// Both numbers move together to keep the SYN outstanding. Call this before anything is built,
// because kept packets are filed under the numbers they were sent with.
void ReliabilityLayer::SetInitialSequence(std::uint16_t sequence)
{
    m_localSequence = sequence;
    m_lastAcknowledged = static_cast<std::uint16_t>(sequence - 1);
}

// Takes effect when BuildSyn starts the timer, so it must be set before that. 0 means no limit on
// the connect.
void ReliabilityLayer::SetConnectTimeout(std::uint32_t milliseconds, FailureCallback onConnectFailed)
{
    m_connectTimeout = milliseconds;
    m_onConnectFailed = std::move(onConnectFailed);
}

// The action holds a plain pointer to this layer, so the timer must not outlive it. Actions that
// repeat start a new timer themselves.
ReliabilityLayer::Timer ReliabilityLayer::StartTimer(std::int64_t milliseconds,
                                                     void (ReliabilityLayer::*action)())
{
    auto timer = std::make_unique<util::TimeoutTimer>(
        &m_executor, [this, action] { (this->*action)(); }, milliseconds);
    timer->Start();
    return timer;
}

// Files the packet under the current m_localSequence, so it must be called before that number
// moves on.
void ReliabilityLayer::Keep(const RUDPPacketPtr& packet)
{
    // A SYN does not advance the number, so building it again arrives here with the same one; the
    // first packet and its deadline stay.
    if (m_unacknowledged.count(m_localSequence) != 0)
    {
        return;
    }
    // Deadlines are in system ticks, not in the monotonic time used for the intervals.
    // OnRetransmitTimer must compare them with the same clock.
    const std::int64_t deadline =
        m_clock.SystemTicks() +
        static_cast<std::int64_t>(m_parameters.retransmitTimeout) * kTicksPerMillisecond;
    m_unacknowledged.emplace(m_localSequence, std::make_shared<ResendPacketData>(packet, deadline));
}

// Writes the start shared by all sequenced control packets. It carries the current number without
// using up a new one; the caller adds the remaining fields and the checksum and then rewinds the
// packet.
RUDPPacketPtr ReliabilityLayer::NewSequencedControl(std::uint8_t flags, std::size_t headerLength)
{
    RUDPPacketPtr packet = RUDPPacket::NewPacket(flags);
    const char length = static_cast<char>(headerLength);
    packet->Write(&length, 1);
    RUDPPacket::WriteU16(*packet, m_localSequence);
    RUDPPacket::WriteU16(*packet, m_remoteSequence);
    return packet;
}

RUDPPacketPtr ReliabilityLayer::BuildSyn(bool answer)
{
    const std::uint8_t flags = answer ? (RUDPPacket::kSyn | RUDPPacket::kAck) : RUDPPacket::kSyn;
    RUDPPacketPtr packet = NewSequencedControl(flags, RUDPPacket::kSynHeaderLength);
    const char version = static_cast<char>(RUDPPacket::kVersion);
    packet->Write(&version, 1);
    // The order and units must match ReadSynParameters. Three timeouts travel in hundreds of
    // milliseconds so that they fit 16 bits: 30000 ms is written as 300.
    const ReliabilityParameters& p = m_parameters;
    RUDPPacket::WriteU16(*packet, p.keepAliveInterval);
    RUDPPacket::WriteU16(*packet, RUDPPacket::ToHundredMilliseconds(p.idleTimeout));
    RUDPPacket::WriteU16(*packet, p.ackDelay);
    RUDPPacket::WriteU16(*packet, p.eakDelay);
    RUDPPacket::WriteU16(*packet, p.retransmitTimeout);
    RUDPPacket::WriteU16(*packet, RUDPPacket::ToHundredMilliseconds(p.spareTimeout));
    RUDPPacket::WriteU16(*packet, p.heartbeatInterval);
    RUDPPacket::WriteU16(*packet, RUDPPacket::ToHundredMilliseconds(p.heartbeatTimeout));
    RUDPPacket::AppendChecksum(*packet);
    packet->SetReadPosition(0);
    Keep(packet);
    // Only a connecting side repeats its SYN by this timer. An accepting side's SYN+ACK is
    // repeated by the retransmit timer that OnSyn starts.
    if (!answer && m_mode != kAcceptingMode && !m_connected)
    {
        m_syn = packet;
        m_synTimer = StartTimer(m_parameters.retransmitTimeout, &ReliabilityLayer::OnSynTimer);
        // Started once, so a SYN built again does not extend the overall limit.
        if (m_connectTimeout != 0 && !m_connectTimer)
        {
            m_connectTimer = StartTimer(m_connectTimeout, &ReliabilityLayer::OnConnectTimeout);
        }
    }
    return packet;
}

// Returns null when nothing may be sent: not connected, closing, an empty or oversized payload, or
// a full window. A full window uses up no number, so the caller can try the same data again later.
RUDPPacketPtr ReliabilityLayer::BuildPacket(const char* data, std::size_t length, bool reliable,
                                            bool moreFragments)
{
    const bool sequenced = moreFragments || reliable;
    if (!m_connected || m_closing || data == nullptr || length == 0 || length > RUDPPacket::kMaxPayload)
    {
        return {};
    }
    // The 16-bit difference stays right across the wrap: local 2 and last acknowledged 65534 leave
    // 4 outstanding. Unsequenced packets are not limited.
    if (sequenced && static_cast<std::uint16_t>(m_localSequence - m_lastAcknowledged) >= kMaxOutstanding)
    {
        return {};
    }
    // A fragment is sequenced even if the caller did not ask for reliability, since its payload
    // can only be joined in order.
    const std::uint8_t flags = moreFragments ? (RUDPPacket::kAck | RUDPPacket::kMoreFragments)
                               : reliable    ? RUDPPacket::kAck
                                             : 0;
    const std::size_t headerLength =
        sequenced ? RUDPPacket::kSequencedHeaderLength : RUDPPacket::kUnsequencedHeaderLength;
    RUDPPacketPtr packet = RUDPPacket::NewPacket(flags);
    const char lengthByte = static_cast<char>(headerLength);
    packet->Write(&lengthByte, 1);
    if (sequenced)
    {
        // Advanced before it is written, so the first data packet carries the SYN's number plus
        // one, and Keep below files the packet under the same number.
        ++m_localSequence;
        RUDPPacket::WriteU16(*packet, m_localSequence);
        RUDPPacket::WriteU16(*packet, m_remoteSequence);
    }
    // Holds the checksum's place until StoreChecksum fills it in, once the payload is written.
    RUDPPacket::WriteU16(*packet, 0);
    packet->Write(data, length);
    RUDPPacket::StoreChecksum(*packet, headerLength);
    packet->SetReadPosition(0);
    if (m_keepAliveTimer)
    {
        // Instead of restarting the timer (an executor entry per packet), the timer looks at this time when
        // it fires and waits out the rest of the interval.
        m_lastDataSentNs = m_clock.MonotonicNanoseconds();
    }
    if (sequenced)
    {
        Keep(packet);
        // This packet carries the newest acknowledgement, so a separate one that is still waiting
        // is no longer needed.
        m_ackTimer.reset();
        m_lastAckSent = m_remoteSequence;
    }
    return packet;
}

// The packet is returned without being kept or queued here, so this layer does not resend it.
RUDPPacketPtr ReliabilityLayer::BuildReset()
{
    RUDPPacketPtr packet = NewSequencedControl(RUDPPacket::kClose, RUDPPacket::kSequencedHeaderLength);
    RUDPPacket::AppendChecksum(*packet);
    packet->SetReadPosition(0);
    return packet;
}

// Returns true only if the caller is to deliver this very packet now. Packets it released from
// behind a gap are in m_deliveryQueue and come after it. Control packets, duplicates and packets
// ahead of a gap give false.
bool ReliabilityLayer::OnReceive(const RUDPPacketPtr& packet)
{
    if (!packet || m_closing)
    {
        return false;
    }
    stream::FixedSizeMemoryStream& datagram = *packet;
    // Must come first, as the fixed offsets read below rely on it.
    if (!RUDPPacket::IsWellFormed(datagram))
    {
        return false;
    }
    const std::uint8_t flags = datagram.GetByte(0);
    const std::size_t headerLength = datagram.GetByte(RUDPPacket::kHeaderLengthOffset);
    if (m_idleTimer)
    {
        // The idle timer's restart, read when it fires (see BuildPacket).
        m_lastHeardNs = m_clock.MonotonicNanoseconds();
    }
    // Nothing may touch this layer after CallClose, because its callback may destroy it.
    if ((flags & RUDPPacket::kClose) != 0)
    {
        CallClose();
        return false;
    }
    if ((flags & RUDPPacket::kSyn) != 0)
    {
        OnSyn(datagram);
        return false;
    }
    std::uint16_t sequence = 0;
    // A packet with no flags has neither a sequence number nor an acknowledgement.
    if (flags != 0)
    {
        sequence = RUDPPacket::ReadU16(datagram, RUDPPacket::kSequenceOffset);
        ProcessAck(RUDPPacket::ReadU16(datagram, RUDPPacket::kAcknowledgementOffset));
    }
    if ((flags & RUDPPacket::kKeepAlive) != 0)
    {
        // The acknowledgement was handled above, so what the keep-alive confirms is already gone
        // and only the rest is sent again.
        ResendUnacknowledged();
        return false;
    }
    if ((flags & RUDPPacket::kEak) != 0)
    {
        // The header length gives the count: 12 bytes, 8 of them fixed, name two packets.
        ResendNamed(datagram, (headerLength - RUDPPacket::kSequencedHeaderLength) / 2);
        return false;
    }
    // A fragment that is not sequenced (or unknown flags) could join a payload out of order: drop it.
    if (!IsDataFlags(flags))
    {
        return false;
    }
    // Moves past the header, so that the bytes available are the payload alone.
    datagram.SetReadPosition(headerLength);
    return OnData(packet, sequence, (flags & RUDPPacket::kAck) != 0);
}

void ReliabilityLayer::PollTimers()
{
    // May destroy this layer (through onClose); nothing follows.
    m_executor.Poll();
}

void ReliabilityLayer::ResendUnacknowledged()
{
    VisitUnacknowledged(
        [this](ResendPacketData& kept)
        {
            Retransmit(kept.GetPacket());
            return true;
        });
}

// With first at 10, kept packets 10 and 11 are sent again and 9 is passed over.
void ReliabilityLayer::ResendUnacknowledgedFrom(std::uint16_t first)
{
    VisitUnacknowledged(
        [this, first](ResendPacketData& kept)
        {
            const RUDPPacketPtr& packet = kept.GetPacket();
            if (!RUDPPacket::IsNewer(first, RUDPPacket::ReadU16(*packet, RUDPPacket::kSequenceOffset)))
            {
                Retransmit(packet);
            }
            return true;
        });
}

void ReliabilityLayer::ResendNamed(stream::FixedSizeMemoryStream& eak, std::size_t count)
{
    // A header length byte allows at most 123 numbers; a number named again is not sent again, so one
    // datagram draws each kept packet once at most.
    std::uint16_t resent[128];
    std::size_t resentCount = 0;
    for (std::size_t i = 0; i < count && i < std::size(resent); ++i)
    {
        const std::uint16_t number = RUDPPacket::ReadU16(eak, RUDPPacket::kExtraHeaderOffset + 2 * i);
        if (std::find(resent, resent + resentCount, number) != resent + resentCount)
        {
            continue;
        }
        // A number that is already acknowledged or was never sent is not in the map and is passed
        // over.
        const auto found = m_unacknowledged.find(number);
        if (found != m_unacknowledged.end())
        {
            resent[resentCount++] = number;
            Retransmit(found->second->GetPacket());
        }
    }
}

void ReliabilityLayer::OnSyn(stream::FixedSizeMemoryStream& packet)
{
    const std::size_t headerLength = packet.GetByte(RUDPPacket::kHeaderLengthOffset);
    // A repeated SYN needs no new answer: the SYN+ACK was kept when it was built and is resent
    // until it is acknowledged.
    if (headerLength < RUDPPacket::kSynHeaderLength || m_connected)
    {
        return;
    }
    // The peer's initial number becomes the base, so its first data packet is expected at this
    // number plus one.
    m_remoteSequence = RUDPPacket::ReadU16(packet, RUDPPacket::kSequenceOffset);
    m_lastAcknowledged = static_cast<std::uint16_t>(m_localSequence - 1);
    // The connecting side takes over the parameters in the SYN+ACK. The accepting side ignores
    // those in the SYN and announces its own, so both end up using the accepting side's values.
    if (m_mode != kAcceptingMode)
    {
        ReadSynParameters(packet);
        ProcessAck(RUDPPacket::ReadU16(packet, RUDPPacket::kAcknowledgementOffset));
        // At once rather than after ackDelay: the accepting side sends no data until it is validated. A
        // SYN+ACK numbered 0 equals the last acknowledgement sent and gets none (its first data carries it).
        if (m_remoteSequence != m_lastAckSent)
        {
            SendAck();
        }
    }
    else
    {
        m_sendQueue.push_back(BuildSyn(true));
    }
    m_connected = true;
    // The SYN+ACK reached this side, so the peer receives at its address; the accepting side waits for
    // the acknowledgement of its own SYN+ACK.
    m_validated = m_mode != kAcceptingMode;
    m_syn.reset();
    m_synTimer.reset();
    m_connectTimer.reset();
    // Comes after ReadSynParameters, so the timers run with the agreed intervals.
    StartTimers();
    if (!m_retransmitTimer)
    {
        m_retransmitTimer = StartTimer(m_parameters.retransmitTimeout, &ReliabilityLayer::OnRetransmitTimer);
    }
    // Last, since the listener behind it may close (and destroy) the connection.
    const Callback onConnect = m_onConnect;
    // The local copy stays valid even if the call destroys this layer together with m_onConnect.
    if (onConnect)
    {
        onConnect();
    }
}

// Reads the fields in the order BuildSyn wrote them. The three coarse timeouts are scaled back, so
// 300 becomes 30000 ms, and the floors are applied because the values come from the peer.
void ReliabilityLayer::ReadSynParameters(stream::FixedSizeMemoryStream& packet)
{
    std::size_t offset = RUDPPacket::kSynParametersOffset;
    const auto next = [&packet, &offset]
    {
        const std::uint16_t value = RUDPPacket::ReadU16(packet, offset);
        offset += 2;
        return value;
    };
    ReliabilityParameters p;
    p.keepAliveInterval = next();
    p.idleTimeout = next() * 100u;
    p.ackDelay = next();
    p.eakDelay = next();
    p.retransmitTimeout = next();
    p.spareTimeout = next() * 100u;
    p.heartbeatInterval = next();
    p.heartbeatTimeout = next() * 100u;
    m_parameters = WithFloors(p);
}

// Acknowledgements are cumulative. With last acknowledged 65534 and local 2, four packets are
// outstanding; an acknowledgement of 1 advances by 3 and drops 65535, 0 and 1, while one of 65533
// gives an advance of 65535 and counts as old.
void ReliabilityLayer::ProcessAck(std::uint16_t acknowledgement)
{
    const std::uint16_t advance = static_cast<std::uint16_t>(acknowledgement - m_lastAcknowledged);
    const std::uint16_t outstanding = static_cast<std::uint16_t>(m_localSequence - m_lastAcknowledged);
    // Old, or beyond anything this side has sent: ignored.
    if (advance == 0 || advance >= 0x8000 || advance > outstanding)
    {
        return;
    }
    while (m_lastAcknowledged != acknowledgement)
    {
        ++m_lastAcknowledged;
        m_unacknowledged.erase(m_lastAcknowledged);
    }
    // Whatever an accepting side has sent begins with its SYN+ACK: any advance covers it.
    if (m_connected)
    {
        m_validated = true;
    }
}

// Decides whether the payload goes to the caller now. Unreliable packets pass without any check of
// order or repetition, as they carry no number.
bool ReliabilityLayer::OnData(const RUDPPacketPtr& packet, std::uint16_t sequence, bool reliable)
{
    if (!m_connected || packet->Available() == 0)
    {
        return false;
    }
    if (!reliable)
    {
        return true;
    }
    // The cast makes 0 follow 65535; without it the sum would be 65536 and match nothing.
    if (sequence == static_cast<std::uint16_t>(m_remoteSequence + 1))
    {
        // Moved on first, because DeliverInOrder looks for the number after it. The
        // acknowledgement is scheduled last, so that it covers the released packets too.
        m_remoteSequence = sequence;
        DeliverInOrder();
        ScheduleAck();
        // Nothing is held any more, so no gap is left to report.
        if (m_outOfOrder.empty())
        {
            m_eakTimer.reset();
        }
        return true;
    }
    StoreOutOfOrder(packet, sequence);
    return false;
}

void ReliabilityLayer::StoreOutOfOrder(const RUDPPacketPtr& packet, std::uint16_t sequence)
{
    if (!RUDPPacket::IsNewer(sequence, m_remoteSequence))
    {
        ScheduleAck();
        return;
    }
    // An address that has not shown it receives holds nothing here: a good client's data validates its
    // peer before it is stored.
    if (m_mode == kAcceptingMode && !m_validated)
    {
        return;
    }
    // DeliverInOrder works the charge out again from the held copy, so both results must agree for
    // the byte count and the budget to balance. The budget is asked last, since TryTake already
    // takes the bytes and a packet refused by an earlier check must not be charged.
    const std::size_t charge = HeldCharge(*packet);
    // Past a limit the packet is not kept; the sender's resend brings it again once the gap is filled.
    if (m_outOfOrder.count(sequence) == 0 && m_outOfOrder.size() < m_outOfOrderPacketLimit &&
        m_outOfOrderBytes + charge <= m_outOfOrderLimit &&
        (m_outOfOrderBudget == nullptr || m_outOfOrderBudget->TryTake(charge)))
    {
        // A copy of its own size: the receive buffer (1280 bytes) goes back to the pool.
        const std::size_t length = packet->WritePosition();
        auto held = std::make_shared<stream::FixedSizeMemoryStream>(length);
        held->Write(packet->Data(), length);
        // Keeps the position behind the header, so the later delivery starts at the payload.
        held->SetReadPosition(packet->ReadPosition());
        m_outOfOrder.emplace(sequence, std::move(held));
        m_outOfOrderBytes += charge;
    }
    // The gap is reported even if the packet was not kept.
    ScheduleEak();
}

// Releases the unbroken run after the last number received: with 5 received and 6, 7 and 9 held, 6
// and 7 move to the delivery queue, the number becomes 7, and 9 stays.
void ReliabilityLayer::DeliverInOrder()
{
    for (;;)
    {
        const auto found = m_outOfOrder.find(static_cast<std::uint16_t>(m_remoteSequence + 1));
        if (found == m_outOfOrder.end())
        {
            return;
        }
        // Worked out before the move below, which leaves the map's pointer empty.
        const std::size_t charge = HeldCharge(*found->second);
        m_outOfOrderBytes -= charge;
        if (m_outOfOrderBudget != nullptr)
        {
            m_outOfOrderBudget->Give(charge);
        }
        m_deliveryQueue.push_back(std::move(found->second));
        m_outOfOrder.erase(found);
        ++m_remoteSequence;
    }
}

// The count is set to zero along with the map, so a second call gives back nothing more.
void ReliabilityLayer::ReleaseOutOfOrder()
{
    if (m_outOfOrderBudget != nullptr)
    {
        m_outOfOrderBudget->Give(m_outOfOrderBytes);
    }
    m_outOfOrder.clear();
    m_outOfOrderBytes = 0;
}

// Updates the kept packet itself and queues the same object, so a resend carries the newest
// acknowledgement. The checksum must be stored again after that change.
void ReliabilityLayer::Retransmit(const RUDPPacketPtr& packet)
{
    RUDPPacket::StoreU16(*packet, RUDPPacket::kAcknowledgementOffset, m_remoteSequence);
    RUDPPacket::StoreChecksum(*packet, packet->GetByte(RUDPPacket::kHeaderLengthOffset));
    m_sendQueue.push_back(packet);
}

// Visits the kept packets oldest first until the visitor returns false. With last acknowledged
// 65533 and 65534, 65535, 0 and 1 kept, the first loop takes 65534 and 65535, and the second 0 and
// 1.
template <typename Visitor>
void ReliabilityLayer::VisitUnacknowledged(Visitor&& visitor)
{
    // Every kept number lies in lastAcknowledged + 1 .. localSequence, so sequence order is numeric order
    // from the first number on, wrapping once past 65535.
    // The visitor must not change the map.
    const auto first = m_unacknowledged.lower_bound(static_cast<std::uint16_t>(m_lastAcknowledged + 1));
    for (auto it = first; it != m_unacknowledged.end(); ++it)
    {
        if (!visitor(*it->second))
        {
            return;
        }
    }
    for (auto it = m_unacknowledged.begin(); it != first; ++it)
    {
        if (!visitor(*it->second))
        {
            return;
        }
    }
}

// Waits ackDelay so that a data packet sent meanwhile can carry the acknowledgement instead.
// Nothing is scheduled if one is already waiting or the newest number has been acknowledged.
void ReliabilityLayer::ScheduleAck()
{
    if (m_ackTimer || m_remoteSequence == m_lastAckSent)
    {
        return;
    }
    m_ackTimer = StartTimer(m_parameters.ackDelay, &ReliabilityLayer::SendAck);
}

void ReliabilityLayer::SendAck()
{
    RUDPPacketPtr packet = NewSequencedControl(RUDPPacket::kAck, RUDPPacket::kSequencedHeaderLength);
    RUDPPacket::AppendChecksum(*packet);
    packet->SetReadPosition(0);
    m_lastAckSent = m_remoteSequence;
    m_sendQueue.push_back(std::move(packet));
    // Comes last because this method is also the timer's own action, and the reset destroys that
    // timer.
    m_ackTimer.reset();
}

// Keeps one request pending at a time and spaces requests by the retransmit timeout. With a
// timeout of 600 ms and the last request 200 ms ago, the next goes out in 400 ms; once the 600 ms
// have passed, eakDelay applies.
void ReliabilityLayer::ScheduleEak()
{
    if (m_eakTimer)
    {
        return;
    }
    const std::int64_t earliest = m_lastEakTime + static_cast<std::int64_t>(m_parameters.retransmitTimeout) *
                                                      kNanosecondsPerMillisecond;
    const std::int64_t now = m_clock.MonotonicNanoseconds();
    const std::int64_t delay =
        now < earliest ? (earliest - now) / kNanosecondsPerMillisecond : m_parameters.eakDelay;
    m_eakTimer = StartTimer(delay, &ReliabilityLayer::SendEak);
}

// Repeats itself while a gap remains, as the request or the resent packets may be lost too. It
// stops when no number is missing, or when OnData empties the held packets.
void ReliabilityLayer::SendEak()
{
    m_lastEakTime = m_clock.MonotonicNanoseconds();
    RUDPPacketPtr packet = BuildEak();
    if (!packet)
    {
        m_eakTimer.reset();
        return;
    }
    m_sendQueue.push_back(std::move(packet));
    m_eakTimer = StartTimer(std::max(m_parameters.eakDelay, m_parameters.retransmitTimeout),
                            &ReliabilityLayer::SendEak);
}

// Lists the numbers missing between the last one received in order and the held ones: with 5
// received and 7 and 10 held, it names 6, 8 and 9. Returns null if there is no gap.
RUDPPacketPtr ReliabilityLayer::BuildEak()
{
    // Every held number is newer than remoteSequence: numeric order from remoteSequence + 1, wrapping.
    std::vector<std::uint16_t> missing;
    std::uint16_t expected = static_cast<std::uint16_t>(m_remoteSequence + 1);
    const auto first = m_outOfOrder.lower_bound(expected);
    const auto collect = [&](std::uint16_t held)
    {
        // Stops at the most numbers one packet may name; the numbers left out can be named by a
        // later request.
        while (expected != held && missing.size() < RUDPPacket::kMaxEakNumbers)
        {
            missing.push_back(expected++);
        }
        expected = static_cast<std::uint16_t>(held + 1);
        return missing.size() < RUDPPacket::kMaxEakNumbers;
    };
    bool more = true;
    for (auto it = first; more && it != m_outOfOrder.end(); ++it)
    {
        more = collect(it->first);
    }
    for (auto it = m_outOfOrder.begin(); more && it != first; ++it)
    {
        more = collect(it->first);
    }
    if (missing.empty())
    {
        return {};
    }
    // The numbers count as part of the header, so three of them make its length 8 + 6 = 14.
    RUDPPacketPtr packet =
        NewSequencedControl(RUDPPacket::kEak, RUDPPacket::kSequencedHeaderLength + 2 * missing.size());
    for (const std::uint16_t number : missing)
    {
        RUDPPacket::WriteU16(*packet, number);
    }
    RUDPPacket::AppendChecksum(*packet);
    packet->SetReadPosition(0);
    return packet;
}

// If either interval is 0, neither timer runs: the idle limit is not used without keep-alives, and
// the other way round.
void ReliabilityLayer::StartTimers()
{
    if (m_parameters.keepAliveInterval == 0 || m_parameters.idleTimeout == 0)
    {
        return;
    }
    const std::int64_t now = m_clock.MonotonicNanoseconds();
    m_lastDataSentNs = now;
    m_lastHeardNs = now;
    m_keepAliveTimer = StartTimer(m_parameters.keepAliveInterval, &ReliabilityLayer::SendKeepAlive);
    m_idleTimer = StartTimer(m_parameters.idleTimeout, &ReliabilityLayer::OnIdleTimeout);
}

// Rounds up, so a timer started with the result does not fire before the interval is over: 1.2 ms
// left gives 2. Gives 0 once the interval has passed.
std::int64_t ReliabilityLayer::RemainingMilliseconds(std::int64_t sinceNs, std::int64_t intervalMs) const
{
    const std::int64_t left =
        sinceNs + intervalMs * kNanosecondsPerMillisecond - m_clock.MonotonicNanoseconds();
    return left > 0 ? (left + kNanosecondsPerMillisecond - 1) / kNanosecondsPerMillisecond : 0;
}

// With an interval of 2000 ms and data sent 1500 ms after the timer started, the timer fires at
// 2000 and waits another 1500. Only BuildPacket moves that time; acknowledgements and resends do
// not.
void ReliabilityLayer::SendKeepAlive()
{
    // Data went out since the timer was started: the interval runs from the last data packet.
    if (const std::int64_t wait = RemainingMilliseconds(m_lastDataSentNs, m_parameters.keepAliveInterval);
        wait > 0)
    {
        m_keepAliveTimer = StartTimer(wait, &ReliabilityLayer::SendKeepAlive);
        return;
    }
    RUDPPacketPtr packet = NewSequencedControl(RUDPPacket::kKeepAlive, RUDPPacket::kSequencedHeaderLength);
    RUDPPacket::AppendChecksum(*packet);
    packet->SetReadPosition(0);
    m_sendQueue.push_back(std::move(packet));
    m_keepAliveTimer = StartTimer(m_parameters.keepAliveInterval, &ReliabilityLayer::SendKeepAlive);
}

void ReliabilityLayer::OnIdleTimeout()
{
    // Every well-formed datagram moves m_lastHeardNs, control packets included, so a peer that
    // sends only keep-alives is not closed.
    if (const std::int64_t wait = RemainingMilliseconds(m_lastHeardNs, m_parameters.idleTimeout); wait > 0)
    {
        m_idleTimer = StartTimer(wait, &ReliabilityLayer::OnIdleTimeout);
        return;
    }
    CallClose();
}

void ReliabilityLayer::OnRetransmitTimer()
{
    const std::int64_t now = m_clock.SystemTicks();
    const std::int64_t giveUpAfter =
        static_cast<std::int64_t>(m_parameters.idleTimeout) * kTicksPerMillisecond;
    std::size_t resent = 0;
    bool giveUp = false;
    VisitUnacknowledged(
        [&](ResendPacketData& kept)
        {
            // Packets are visited in sending order, and a resend leaves the deadline as it was, so
            // the first packet not yet due normally ends the scan.
            if (kept.GetDeadline() > now)
            {
                return false;
            }
            // idleTimeout 0 means "no idle limit": never give up either.
            if (m_parameters.idleTimeout != 0 && now > kept.GetDeadline() + giveUpAfter)
            {
                // Only noted here, since closing inside the walk could destroy the map being
                // walked.
                giveUp = true;
                return false;
            }
            Retransmit(kept.GetPacket());
            return ++resent < kMaxResendsPerScan;
        });
    if (giveUp)
    {
        CallClose();
        return;
    }
    // Re-armed every time: a packet lost again is resent again.
    m_retransmitTimer = StartTimer(m_parameters.retransmitTimeout, &ReliabilityLayer::OnRetransmitTimer);
}

void ReliabilityLayer::OnSynTimer()
{
    if (m_connected || !m_syn)
    {
        m_synTimer.reset();
        return;
    }
    // Sends the same SYN with its original number, so an answer to any of the copies fits.
    Retransmit(m_syn);
    m_synTimer = StartTimer(m_parameters.retransmitTimeout, &ReliabilityLayer::OnSynTimer);
}

// Reports to the failure callback if there is one and otherwise to onClose, never to both. Setting
// m_closing first makes a later CallClose do nothing and OnReceive ignore late answers.
void ReliabilityLayer::OnConnectTimeout()
{
    if (m_connected || m_closing)
    {
        return;
    }
    m_closing = true;
    StopTimers();
    const FailureCallback onConnectFailed = m_onConnectFailed;
    if (onConnectFailed)
    {
        onConnectFailed(kErrorConnectTimeout);
        return;
    }
    const Callback onClose = m_onClose;
    if (onClose)
    {
        onClose();
    }
}

// Also runs from inside the action of one of these timers, for example when the idle timeout
// closes the connection.
void ReliabilityLayer::StopTimers()
{
    m_keepAliveTimer.reset();
    m_idleTimer.reset();
    m_ackTimer.reset();
    m_eakTimer.reset();
    m_retransmitTimer.reset();
    m_synTimer.reset();
    m_connectTimer.reset();
}

// Reports the end at most once. The flag is set before the callback runs, so a close raised from
// inside it returns at once.
void ReliabilityLayer::CallClose()
{
    if (m_closing)
    {
        return;
    }
    m_closing = true;
    StopTimers();
    // What waited behind a gap will never be delivered: its share of the budget goes back now.
    ReleaseOutOfOrder();
    // A copy: the callback may destroy this layer and with it m_onClose.
    const Callback onClose = m_onClose;
    if (onClose)
    {
        onClose();
    }
}

} // namespace nolva::net::channel
