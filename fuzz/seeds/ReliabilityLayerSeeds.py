#!/usr/bin/env python3
# Writes the seed inputs of ReliabilityLayerFuzz into fuzz/corpus/ReliabilityLayerFuzz/: the datagrams of
# the reliable-UDP golden and packet tests, fed to a layer in each role, and a few honest sessions over a
# lossy link. Each file is named by the SHA-1 of its bytes, as libFuzzer names corpus files.
import hashlib
import os
import struct

CONNECTING, ACCEPTING = 0, 8  # side bit of an operation
INJECT, ADVANCE, TRANSFER, SEND, RESET = 0, 1, 2, 3, 4
FIX_SUM, BIG_STEP, REVERSE, DUPLICATE, RELIABLE, FULL, FRAGMENT = 0x10, 0x10, 0x10, 0x20, 0x10, 0x20, 0x40


def checksum(data):
    total = 0
    for i in range(0, len(data), 2):
        word = data[i] << 8 | (data[i + 1] if i + 1 < len(data) else 0)
        total += word
        total = (total & 0xFFFF) + (total >> 16)
    return ~total & 0xFFFF


def craft(flags, sequence, ack, extra=b"", payload=b""):
    head = bytes([flags, 8 + len(extra)]) + struct.pack(">HH", sequence, ack) + extra
    body = head + b"\0\0" + payload
    return head + struct.pack(">H", checksum(body)) + payload


def syn_block(values=(250, 50, 20, 20, 250, 200, 0, 0), version=2):
    return bytes([version]) + b"".join(struct.pack(">H", v) for v in values)


def header(connecting_first, accepting_first, settings=0):
    return struct.pack(">HHB", connecting_first, accepting_first, settings)


def inject(side, datagram, fix=False):
    return bytes([INJECT | side | (FIX_SUM if fix else 0)]) + struct.pack(">H", len(datagram)) + datagram


def advance(ms, big=False):
    return bytes([ADVANCE | (BIG_STEP if big else 0), ms])


def transfer(side, drop_mask=0, reverse=False, duplicate=False):
    return bytes([TRANSFER | side | (REVERSE if reverse else 0) | (DUPLICATE if duplicate else 0), drop_mask])


def send(side, length=4, reliable=True, fragment=False, full=False):
    op = SEND | side | (RELIABLE if reliable else 0) | (FRAGMENT if fragment else 0) | (FULL if full else 0)
    return bytes([op]) if full else bytes([op, max(length, 4) - 4])


def handshake():
    return transfer(CONNECTING) + transfer(ACCEPTING)


# The golden test's connection: connecting side 0x0102, accepting side 0x0a0b.
GOLDEN_SYN = bytes([0x01, 0x19, 0x01, 0x02, 0x00, 0x00, 0x02, 0x00, 0xfa, 0x00, 0x32, 0x00, 0x14,
                    0x00, 0x14, 0x00, 0xfa, 0x00, 0xc8, 0x00, 0x00, 0x00, 0x00, 0xe5, 0xe1])
GOLDEN_SYN_ACK = bytes([0x03, 0x19, 0x0a, 0x0b, 0x01, 0x02, 0x02, 0x00, 0xfa, 0x00, 0x32, 0x00, 0x14,
                        0x00, 0x14, 0x00, 0xfa, 0x00, 0xc8, 0x00, 0x00, 0x00, 0x00, 0xd9, 0xd6])
GOLDEN_DATA = bytes([0x02, 0x08, 0x01, 0x03, 0x0a, 0x0b, 0x8a, 0x80, 0x68, 0x69])
GOLDEN_FRAGMENT = bytes([0x82, 0x08, 0x01, 0x04, 0x0a, 0x0b, 0xae, 0x85, 0x61, 0x62, 0x63])
GOLDEN_UNRELIABLE = bytes([0x00, 0x04, 0x97, 0x92, 0x68, 0x69])
GOLDEN_ACK = bytes([0x02, 0x08, 0x01, 0x04, 0x0a, 0x0c, 0xf2, 0xe7])
GOLDEN_EAK = bytes([0x04, 0x0a, 0x01, 0x04, 0x0a, 0x0c, 0x0a, 0x0d, 0xe6, 0xd8])
GOLDEN_KEEP_ALIVE = bytes([0x10, 0x08, 0x01, 0x04, 0x0a, 0x0c, 0xe4, 0xe7])
GOLDEN_RESET = bytes([0x08, 0x08, 0x01, 0x04, 0x0a, 0x0c, 0xec, 0xe7])

seeds = {}
golden = header(0x0102, 0x0a0b)

# The accepting side fed the connecting side's golden datagrams.
seeds["golden-accepting"] = golden + b"".join(
    inject(ACCEPTING, d) for d in (GOLDEN_SYN, GOLDEN_DATA, GOLDEN_FRAGMENT, GOLDEN_UNRELIABLE, GOLDEN_ACK,
                                   GOLDEN_EAK, GOLDEN_KEEP_ALIVE)) + advance(20) + inject(ACCEPTING, GOLDEN_RESET)
# The connecting side fed the accepting side's answer and then the golden test's received data.
seeds["golden-connecting"] = (golden + inject(CONNECTING, GOLDEN_SYN_ACK)
                              + send(CONNECTING, 4) + send(CONNECTING, 4, reliable=False, fragment=True)
                              + inject(CONNECTING, craft(0x02, 0x0a0c, 0x0104, payload=b"x")) + advance(20)
                              + inject(CONNECTING, craft(0x02, 0x0a0e, 0x0104, payload=b"z")) + advance(20)
                              + advance(210) + inject(CONNECTING, craft(0x04, 0x0a0c, 0x0104, b"\x01\x03\x01\x04"))
                              + inject(CONNECTING, craft(0x10, 0x0a0c, 0x0104)) + advance(250)
                              + inject(CONNECTING, GOLDEN_RESET))
# The packet test's malformed and edge datagrams, to both roles.
bad_sum = bytearray(craft(0x01, 1, 0, syn_block()))
bad_sum[24] ^= 0x10
edge = [bytes(bad_sum), craft(0x01, 1, 0, bytes(16)), craft(0x02, 1, 0, payload=b"x"),
        bytes([0x00, 0x04]) + struct.pack(">H", checksum(bytes([0, 4, 0, 0]) + b"x")) + b"x",
        bytes([0x00, 0x02]), bytes([0x01]), craft(0x03, 1, 0, syn_block()), craft(0x01, 1, 0, syn_block(version=1))]
seeds["packet-edges"] = header(1, 0x8000) + b"".join(inject(CONNECTING, d) + inject(ACCEPTING, d) for d in edge)
# A SYN+ACK whose parameters are all zero (raised to the floors), then the whole-window answer.
seeds["zero-parameters"] = (header(0xfff0, 7) + inject(CONNECTING, craft(0x03, 7, 0xfff0, syn_block((0,) * 8)))
                            + b"".join(send(CONNECTING, 8) for _ in range(24))
                            + inject(CONNECTING, craft(0x10, 7, 0xfff0)) + advance(10) + advance(255, big=True))

# Honest sessions: handshake, data both ways, loss, reordering, duplicates, and time passing.
for name, settings in (("honest-defaults", 0x00), ("honest-short", 0x05), ("honest-small-limit", 0x21),
                       ("honest-floors", 0x1f)):
    ops = handshake() + advance(20)
    for round_ in range(12):
        ops += send(CONNECTING, 4 + round_ * 20) + send(ACCEPTING, 8, fragment=round_ % 3 == 0)
        ops += send(CONNECTING, full=True) + send(ACCEPTING, 6, reliable=False)
        ops += transfer(CONNECTING, drop_mask=0x05 if round_ % 2 else 0, reverse=round_ % 4 == 1)
        ops += transfer(ACCEPTING, drop_mask=0x02, duplicate=round_ % 5 == 0)
        ops += advance(25) + transfer(ACCEPTING) + transfer(CONNECTING)
    for _ in range(10):
        ops += advance(255) + transfer(CONNECTING) + transfer(ACCEPTING)
    ops += transfer(CONNECTING) + send(ACCEPTING, 4) + b"\x0c" + transfer(ACCEPTING) + transfer(CONNECTING)
    seeds[name] = header(0xfffa, 0x7ffe, settings) + ops
# Silence after the handshake: keep-alives, then the idle time-out and the give-up.
seeds["idle"] = header(300, 400) + handshake() + send(CONNECTING, 10) + advance(255, big=True) * 3

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "corpus", "ReliabilityLayerFuzz")
os.makedirs(out, exist_ok=True)
for data in seeds.values():
    with open(os.path.join(out, hashlib.sha1(data).hexdigest()), "wb") as f:
        f.write(data)
print(f"{len(seeds)} seeds in {os.path.normpath(out)}")
