#!/usr/bin/env python3
"""Writes the stored corpus of the frame fuzz entry (tests/net/fuzz/frame_fuzz.cpp).

Each file: [awaited reply serial byte][feed slice byte, 0 = all at once][received stream].
Frames are built here from the byte layout alone. Run from this folder; needs openssl(1)."""
import os
import struct
import subprocess
import zlib

KEY = "2b7e151628aed2a6abf7158809cf4f3c"   # the fuzz entry's key
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "frames")


def aes_ecb(data):
    return subprocess.run(["openssl", "enc", "-aes-128-ecb", "-nopad", "-K", KEY],
                          input=data, capture_output=True, check=True).stdout


def stage(flags, source, payload):
    return struct.pack("<5I", flags, source, 0, 0, len(payload)) + payload


def record(rid, data, length=None):
    return struct.pack("<6Ii", 0, rid, 0, 0, 0, 0, len(data) if length is None else length) + data


def encode(rec, aes=True):
    inner = stage(0, len(rec), rec)
    if not aes:
        return stage(0, len(inner), inner)
    padded = inner + bytes(16 - len(inner) % 16)
    return struct.pack("<5I", 0x100, len(inner), 0, 0, len(padded)) + aes_ecb(padded)


def frame(piece, ftype=1, serial=1, index=1, last=1, crc=True, length=None, plen=None, pserial=1):
    words = [ftype, pserial, 0, 0, 0, 0, serial, index, last, 0, 0, 0, 0]
    body = struct.pack("<13I", *words) + struct.pack("<I", len(piece)) + piece
    out = bytearray(struct.pack("<I", len(body)) + body)
    if length is not None:
        out[0:4] = struct.pack("<i", length)
    if plen is not None:
        out[56:60] = struct.pack("<i", plen)
    if crc:
        out[16:20] = struct.pack("<I", zlib.crc32(bytes(out)))
        out[12:16] = struct.pack("<I", 1)
    return bytes(out)


def pieces(msg, size=4000):
    return [msg[i:i + size] for i in range(0, len(msg), size)]


def message(msg, ftype=1, serial=1):
    parts = pieces(msg)
    return b"".join(frame(p, ftype, serial, i + 1, int(i == len(parts) - 1))
                    for i, p in enumerate(parts))


def write(name, stream, reply=0, slice_=0):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(bytes([reply, slice_]) + stream)


def main():
    os.makedirs(OUT, exist_ok=True)
    good = encode(record(211040, b"notification data"))
    big = encode(record(211041, bytes(range(256)) * 40))
    write("good_message", message(good))
    write("good_message_bytewise", message(good), slice_=1)
    write("good_big_message_sliced", message(big), slice_=61)
    write("good_reply", message(good, ftype=2, serial=4), reply=4)
    write("good_plain_stages", message(encode(record(5, b"plain"), aes=False)))
    write("length_huge", struct.pack("<I", 0x7FFFFFFF) + bytes(64))
    write("length_negative", struct.pack("<i", -60) + bytes(64))
    write("length_24", frame(b"", crc=False, length=24)[:28])
    write("length_56", frame(b"x", length=56))
    write("length_4057", frame(bytes(4001)))
    write("piece_length_above", frame(b"abc", plen=4))
    write("piece_length_negative", frame(b"abc", plen=-1))
    write("crc_mismatch", frame(good)[:-1] + b"\x00")
    write("type_3", frame(good, ftype=3))
    write("serial_zero", frame(good, serial=0))
    write("index_negative", frame(good, index=0xFFFFFFFF))
    write("reply_not_awaited", message(good, ftype=2, serial=4))
    write("reply_later_serial", message(good, ftype=2, serial=9), reply=4)
    write("reply_gap", frame(good[:30], 2, 4, 1, 0) + frame(good[30:], 2, 4, 3, 1), reply=4)
    write("interleaved_messages",
          frame(big[:4000], 1, 1, 1, 0) + frame(good, 1, 2, 1, 1) + frame(big[4000:], 1, 1, 2, 1))
    write("truncated_frame", message(good)[:-7])
    write("cipher_source_beyond_payload",
          message(struct.pack("<5I", 0x100, 999, 0, 0, 32) + bytes(32)))
    write("cipher_payload_mismatch", message(struct.pack("<5I", 0x100, 16, 0, 0, 48) + bytes(32)))
    write("cipher_partial_block", message(struct.pack("<5I", 0x100, 17, 0, 0, 17) + bytes(17)))
    bomb = zlib.compress(bytes(4 << 20))
    write("zlib_bomb", message(stage(0, 20 + len(bomb), stage(0x400, 4 << 20, bomb))))
    write("zlib_garbage", message(stage(0, 28, stage(0x400, 8, b"\xff" * 8))))
    write("record_length_beyond_data",
          message(encode(record(7, b"12345", length=0x10000), aes=False)))
    write("record_length_negative", message(encode(record(7, b"12345", length=-8), aes=False)))
    write("record_shorter_than_prefix", message(stage(0, 30, stage(0, 10, bytes(10)))))
    # Straight assembled bytes for the direct decode path: [24-byte context][u32 n][n bytes]...
    write("assembled_piece_negative", bytes(24) + struct.pack("<i", -4) + bytes(12))
    write("assembled_piece_beyond", bytes(24) + struct.pack("<I", 100) + bytes(12))
    write("assembled_piece_over_maximum", bytes(24) + struct.pack("<I", 4001) + bytes(4001))


if __name__ == "__main__":
    main()
