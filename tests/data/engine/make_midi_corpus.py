#!/usr/bin/env python3
"""Writes the stored inputs of the MIDI fuzz target into midi/ (run from this folder).
Files named good_* are well-formed songs that convert to their end; the others are damaged."""
import os
import struct

def varlen(v):
    out = [v & 0x7F]
    v >>= 7
    while v:
        out.append((v & 0x7F) | 0x80)
        v >>= 7
    return bytes(reversed(out))

def track(events):
    body = b"".join(varlen(d) + bytes(e) for d, e in events)
    return b"MTrk" + struct.pack(">I", len(body)) + body

def midi(division, tracks, fmt=1, ntracks=None):
    n = len(tracks) if ntracks is None else ntracks
    return b"MThd" + struct.pack(">IHHH", 6, fmt, n, division) + b"".join(tracks)

END = [0xFF, 0x2F, 0x00]
def tempo(us):
    return [0xFF, 0x51, 0x03, us >> 16 & 0xFF, us >> 8 & 0xFF, us & 0xFF]

notes = [(0, tempo(500000)), (0, [0xB0, 7, 100]), (0, [0xC0, 5])]
for i in range(120):
    notes += [(0, [0x90, 40 + i % 40, 90]), (24, [0x80, 40 + i % 40, 0])]
song = midi(96, [track(notes + [(0, END)])])
running = midi(480, [track([(0, [0x90, 60, 100]), (10, [62, 100]), (10, [0xC1, 3]), (5, [4]), (0, END)])])
two = midi(96, [track([(0, [0x90, 60, 1]), (20, [0x80, 60, 0]), (0, END)]),
                track([(0, tempo(250000)), (0, [0x91, 64, 1]), (20, [0x81, 64, 0]), (0, END)])])
sysex = midi(96, [track([(0, [0xF0, 3, 1, 2, 0xF7]), (5, [0xFF, 0x01, 2, 0x41, 0x42]), (5, [0x90, 1, 1]), (0, END)])])
smpte = midi(0xE728, [track([(0, [0x90, 60, 1]), (40, [0x80, 60, 0]), (0, END)])])

files = {
    "good_song": song,
    "good_running_status": running,
    "good_two_tracks": two,
    "good_sysex_meta": sysex,
    "good_smpte_division": smpte,
    "cut_header": song[:10],
    "cut_chunk": song[:200],
    "chunk_length_past_end": song[:18] + struct.pack(">I", 0xFFFFFFF0) + song[22:],
    "too_many_tracks": midi(96, [track([(0, END)])], ntracks=40),
    "missing_running_status": midi(96, [track([(0, [60, 1]), (0, END)])]),
    "sysex_length_past_track": midi(96, [track([(0, [0xF0, 0x8F, 0xFF, 0xFF, 0x7F])])]),
    "meta_length_past_track": midi(96, [track([(0, [0xFF, 0x51, 0x7F, 1])])]),
    "good_tempo_zero": midi(96, [track([(0, tempo(0)), (0, [0x90, 1, 1]), (0, END)])]),
    "good_tempo_short": midi(96, [track([(0, [0xFF, 0x51, 0x01, 0x10]), (0, [0x90, 1, 1]), (0, END)])]),
    "division_zero": midi(0, [track([(0, [0x90, 1, 1]), (0, END)])]),
    "no_end_of_track": midi(96, [track([(0, [0x90, 1, 1])])]),
    "endless_varlen": midi(96, [b"MTrk" + struct.pack(">I", 6) + b"\x81\x82\x83\x84\x85\x86"]),
    "header_length_7": b"MThd" + struct.pack(">IHHH", 7, 1, 1, 96) + b"\x00" + track([(0, END)]),
}
os.makedirs("midi", exist_ok=True)
for name, data in files.items():
    with open(os.path.join("midi", name), "wb") as f:
        f.write(data)
