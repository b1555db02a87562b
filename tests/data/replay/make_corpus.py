#!/usr/bin/env python3
"""Writes the stored corpus of the replay reader's fuzz entry (tests/replay/fuzz/replay_fuzz.cpp).

Each file is a whole ".lmrep" file, table or match layout, built here from the byte layout alone:
a few good ones, a few with a damaged count, offset, length or chair, and a few that inflate
beyond the reader's caps. Run from this folder."""
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def records(items, lengths=None):
    lengths = lengths or [len(d) for _, _, d in items]
    return b"".join(struct.pack("<3I", t, i, n) + d for (t, i, d), n in zip(items, lengths))


ITEMS = [(0, 211040, b"\x11" * 40), (0, 222170, b""), (1500, 229160, b"\x01\x02\x03"), (26000, 211080, b"\x33" * 16)]


def player_block(i, chair=None):
    block = bytearray([0xA0 + i]) * 192
    struct.pack_into("<i", block, 12, i if chair is None else chair)
    return bytes(block)


def table_file(players=4, items=ITEMS, count=None, snapshot=False, body_size=None, name=b"kwzp", tail=b"",
               lengths=None, chair=2, player_chair=None):
    table = bytearray(216)
    struct.pack_into("<I", table, 8, players)
    blocks = [player_block(i, player_chair if i == 1 else None) for i in range(min(players, 16))]
    body = bytes(table) + b"".join(blocks) + records(items, lengths)
    snap = 0xFFFFFFFF
    if snapshot:
        snap = 108 + len(body)
        body += records([(0, 211160, b"\x44" * 20)])
    body += tail
    head = bytearray(108)
    head[0:6] = b"LmRep\0"
    head[6:6 + len(name)] = name
    struct.pack_into("<5I", head, 16, 77, 3, 1, 0, 0)
    struct.pack_into("<4I", head, 52, len(items) if count is None else count, items[-1][0] if items else 0, snap,
                     len(body) if body_size is None else body_size)
    struct.pack_into("<Ii", head, 68, 1001, chair)
    return bytes(head) + zlib.compress(body)


def match_file(players=4, count=None):
    table = bytearray(252)
    struct.pack_into("<I", table, 12, players)
    body = bytes(table) + b"".join(bytes([0xB0 + i]) * 180 for i in range(min(players, 16))) + records(ITEMS)
    head = bytearray(172)
    head[0:5] = b"LmRep"
    head[5:9] = b"kwzp"
    struct.pack_into("<2I", head, 16, 3, 1)
    struct.pack_into("<4I", head, 48, len(ITEMS) if count is None else count, 26000, 0xFFFFFFFF, len(body))
    struct.pack_into("<2I", head, 64, 1001, 2)
    return bytes(head) + zlib.compress(body)


FILES = {
    "good_table": table_file(),
    "good_table_snapshot": table_file(snapshot=True),
    "good_table_no_records": table_file(items=[]),
    "good_match": match_file(),
    "other_game": table_file(name=b"zzmj"),
    "nine_chairs": table_file(players=9),
    "count_beyond_body": table_file(count=9),
    "cut_stream": table_file()[:-1],
    "length_past_end": table_file(lengths=[40, 0, 3, 1000]),
    "body_size_short": table_file(body_size=500),
    "body_size_huge": table_file(body_size=0xFFFFFFFF),
    "match_nine_players": match_file(players=9),
    "match_count_beyond_body": match_file(count=5),
    "header_only": table_file()[:108],
    "chair_largest_word": table_file(chair=0x7FFFFFFF),
    "chair_negative": table_file(chair=-5),
    "player_chair_largest_word": table_file(player_chair=0x7FFFFFFF),
    "player_chair_nine": table_file(player_chair=9),
    # Small files that inflate far beyond a round: refused before they are walked.
    "million_empty_records": table_file(items=[(0, 229160, b"")] * 1000000),
    "thrown_tiles_past_the_body_cap": table_file(items=[(10, 211060, b"\x07" * 84)] * 60000),
    "records_past_the_count_cap": table_file(items=[(0, 229160, b"")] * 16385),
}

if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    for name, data in FILES.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)
