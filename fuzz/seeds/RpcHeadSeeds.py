#!/usr/bin/env python3
# Writes the seed inputs of RpcHeadFuzz into fuzz/corpus/RpcHeadFuzz/: relayed payloads (whole calls as the
# kit writes them, cut or hostile ones, and objects that are no call), each behind the two bytes of parties
# and kind under which the devserver checks it. Each file is named by the SHA-1 of its bytes, as libFuzzer
# names corpus files.
import hashlib
import os

DIRECT, SENDER_OWNS_ROOM, TARGET_OWNS_ROOM = 1, 2, 4
SENDER_OWNS_OBJECT, TARGET_OWNS_OBJECT, NO_OBJECT_OWNER, NO_KINDS = 8, 16, 32, 64

# The RpcMessage class id, three values; the arguments are the built-in vector (-17).
HEAD = bytes.fromhex("d60f50d2ded393")
VECTOR = bytes.fromhex("d610ffffffef")
STRING_A = bytes.fromhex("d60dfffffff1a161")

CALL = HEAD + VECTOR + bytes.fromhex("92") + STRING_A + bytes.fromhex("c0 cf0000000100000000 fe")
EMPTY = HEAD + VECTOR + bytes.fromhex("90 0c 07")


def in_ext(payload, length_bytes):
    """The payload with its fixext 4 header written as ext 8, 16 or 32, which the kit's reader takes too."""
    return bytes([0xC6 + length_bytes.bit_length()]) + (4).to_bytes(length_bytes, "big") + payload[1:]


WHOLE_CALLS = [CALL, EMPTY] + [in_ext(call, n) for call in (CALL, EMPTY) for n in (1, 2, 4)]

PAYLOADS = {
    "two arguments, one nil": CALL,
    "no arguments": EMPTY,
    "the limits of both numbers": HEAD + VECTOR + bytes.fromhex("90 d38000000000000000 d27fffffff"),
    "arguments that are no vector": HEAD + STRING_A + bytes.fromhex("0c 07"),
    "an instance id as text": HEAD + VECTOR + bytes.fromhex("90 a161 07"),
    "too few values": bytes.fromhex("d60f50d2ded392") + VECTOR + bytes.fromhex("90 0c"),
    "an argument count far past the bytes": HEAD + VECTOR + bytes.fromhex("dd7fffffff 0c 07"),
    "a hash past 32 bits": HEAD + VECTOR + bytes.fromhex("90 0c ceffffffff"),
    "cut by one byte": CALL[:-1],
    "a byte after the hash": EMPTY + b"\x00",
    "a string, no call": STRING_A,
    "nil": bytes.fromhex("c0"),
    "a call in ext 8": in_ext(CALL, 1),
    "a call in ext 16": in_ext(CALL, 2),
    "a call in ext 32": in_ext(CALL, 4),
    "no arguments in ext 8": in_ext(EMPTY, 1),
    "no arguments in ext 16": in_ext(EMPTY, 2),
    "no arguments in ext 32": in_ext(EMPTY, 4),
    "an ext 8 call cut inside its header": in_ext(CALL, 1)[:4],
    "an ext 8 call with five bytes of id": bytes.fromhex("c705 0f 0050d2ded3 93") + CALL[7:],
}

# (parties, kind) pairs: each kind against parties that pass it and that refuse it.
CHECKS = [
    (DIRECT, 0),
    (DIRECT | TARGET_OWNS_ROOM, 1),
    (SENDER_OWNS_ROOM, 1),
    (SENDER_OWNS_ROOM, 2),
    (DIRECT | TARGET_OWNS_ROOM, 2),
    (DIRECT | TARGET_OWNS_OBJECT, 3),
    (TARGET_OWNS_OBJECT, 3),
    (SENDER_OWNS_OBJECT, 4),
    (NO_OBJECT_OWNER | SENDER_OWNS_ROOM, 4),
    (DIRECT | SENDER_OWNS_ROOM | SENDER_OWNS_OBJECT, 5),
    (DIRECT, 0xFF),
    (NO_KINDS, 2),
]


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "corpus", "RpcHeadFuzz")
    os.makedirs(folder, exist_ok=True)
    seeds = set()
    for i, payload in enumerate(PAYLOADS.values()):
        # Every payload under one check, the whole calls under every check.
        checks = CHECKS if payload in WHOLE_CALLS else [CHECKS[i % len(CHECKS)]]
        for parties, kind in checks:
            seeds.add(bytes([parties, kind]) + payload)
    for seed in sorted(seeds):
        with open(os.path.join(folder, hashlib.sha1(seed).hexdigest()), "wb") as out:
            out.write(seed)


if __name__ == "__main__":
    main()
