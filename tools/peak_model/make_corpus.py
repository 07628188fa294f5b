#!/usr/bin/python3
"""Renders the peak model's audio corpus from what Debian's packages ship.

Every clip is a 48 kHz mono 32-bit float WAV under WORK/audio, listed in
WORK/corpus.csv with its rule set, source, package and fold. A fold is what the
confidence thresholds are derived on without training on it: a whole package of
recorded music, or a quarter of the generated pieces. Everything is seeded, so
two runs write the same files.

    make_corpus.py WORK [--jobs N] [--scale S]
"""

import argparse
import csv
import os
import random
import re
import shutil
import struct
import sys
import tempfile
from multiprocessing import Pool

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from audio_render import RATE, duration, run, seed_of, sox_to_clip  # noqa: E402

SOUNDFONTS = ["/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2"]
FOF_ROOT = "/usr/share/games/fretsonfire/data/songs"
DRASCULA_ROOT = "/usr/share/scummvm/drascula/audio"
# More recorded game soundtracks, as whole mixes: (name, package, folder, clips per track at
# most). Every Ogg file under the folder is a track, except that under a folder named here with
# "/music" only the files in folders called music count (the rest are sound effects).
SOUNDTRACKS = [
    ("hyperrogue", "hyperrogue-music", "/usr/share/hyperrogue/music", 4),
    ("wesnoth", "wesnoth-1.16-music", "/usr/share/games/wesnoth/1.16/data/core/music", 3),
    ("singularity", "singularity-music", "/usr/share/games/singularity/music", 4),
    ("blupi", "planetblupi-music-ogg", "/usr/share/planetblupi/music", 4),
    ("fillets", "fillets-ng-data", "/usr/share/games/fillets-ng/music", 4),
    ("lincity", "lincity-ng-data", "/usr/share/games/lincity-ng/music", 4),
    ("neverball", "neverball-common", "/usr/share/games/neverball/bgm", 4),
    ("widelands", "widelands-data", "/usr/share/games/widelands/data/music", 4),
    ("freedroid", "freedroidrpg-data", "/usr/share/freedroidrpg/data/sound/music", 4),
    ("supertux", "supertux-data", "/usr/share/games/supertux2/music", 4),
    ("megaglest", "megaglest-data", "/usr/share/games/megaglest/music", 4),
]
GENERATED_FOLDS = 4
SPEECH_TEXT = "/usr/share/common-licenses/GPL-3"

# Rule sets: 0 mix, 1 vocal, 2 bass, 3 snare and drum bus, 4 guitar, reverb and keys.
MIX, VOCAL, BASS, DRUMS, INSTRUMENT = range(5)


# ----------------------------------------------------------------------------------------------
# Standard MIDI files

def vlq(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


class Song:
    TPQ = 480

    def __init__(self, tempo):
        self.tempo = tempo
        self.events = []  # (tick, order, bytes)

    def ticks(self, beats):
        return int(round(beats * self.TPQ))

    def program(self, channel, program, volume=100, reverb=0, chorus=0):
        self.events.append((0, 0, bytes([0xC0 | channel, program])))
        self.events.append((0, 0, bytes([0xB0 | channel, 7, volume])))
        self.events.append((0, 0, bytes([0xB0 | channel, 91, reverb])))
        self.events.append((0, 0, bytes([0xB0 | channel, 93, chorus])))

    def note(self, channel, start_beats, length_beats, key, velocity):
        key = max(0, min(127, int(key)))
        velocity = max(1, min(127, int(velocity)))
        on = max(0, self.ticks(start_beats))
        off = max(on + 1, self.ticks(start_beats + length_beats))
        self.events.append((on, 2, bytes([0x90 | channel, key, velocity])))
        self.events.append((off, 1, bytes([0x80 | channel, key, 0])))

    def write(self, path):
        tempo_us = int(round(60000000 / self.tempo))
        body = bytearray(b"\x00\xFF\x51\x03" + tempo_us.to_bytes(3, "big"))
        last = 0
        for tick, _, data in sorted(self.events, key=lambda e: (e[0], e[1], e[2])):
            body += vlq(tick - last) + data
            last = tick
        body += vlq(self.TPQ * 4) + b"\xFF\x2F\x00"
        with open(path, "wb") as f:
            f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, self.TPQ))
            f.write(b"MTrk" + struct.pack(">I", len(body)) + bytes(body))


# Chords as (root offset in semitones, quality); quality picks the chord tones.
QUALITIES = {"maj": [0, 4, 7], "min": [0, 3, 7], "dom7": [0, 4, 7, 10], "min7": [0, 3, 7, 10], "maj7": [0, 4, 7, 11]}
PROGRESSIONS = [
    [(0, "maj"), (7, "maj"), (9, "min"), (5, "maj")],
    [(0, "min"), (10, "maj"), (8, "maj"), (10, "maj")],
    [(2, "min7"), (7, "dom7"), (0, "maj7"), (0, "maj7")],
    [(0, "dom7"), (5, "dom7"), (0, "dom7"), (7, "dom7")],
    [(0, "min"), (5, "min"), (7, "min"), (0, "min")],
    [(0, "maj"), (5, "maj"), (0, "maj"), (7, "maj")],
    [(9, "min"), (5, "maj"), (0, "maj"), (7, "maj")],
    [(0, "min7"), (3, "maj7"), (5, "min7"), (7, "min7")],
]
MINOR_PENTATONIC = [0, 3, 5, 7, 10]
MAJOR_SCALE = [0, 2, 4, 5, 7, 9, 11]


def bars_for(song, seconds, beats_per_bar=4):
    return int(seconds * song.tempo / 60.0 / beats_per_bar) + 1


def humanise(rng, beat, amount=0.015):
    return beat + rng.uniform(-amount, amount)


def add_bass(song, rng, channel, key, prog, bars, style=None, velocity=95):
    style = style or rng.choice(["eighths", "rootfifth", "walking", "funk", "whole", "syncopated", "octaves"])
    root_base = 28 + (key % 12)
    if root_base > 35:
        root_base -= 12
    for bar in range(bars):
        offset, quality = prog[bar % len(prog)]
        root = root_base + offset
        if root > 40:
            root -= 12
        tones = QUALITIES[quality]
        b0 = bar * 4
        if style == "eighths":
            for i in range(8):
                song.note(channel, humanise(rng, b0 + i * 0.5), 0.45, root, velocity + rng.randint(-12, 8) + (8 if i % 2 == 0 else 0))
        elif style == "rootfifth":
            for i, step in enumerate([0, 7, 0, 7]):
                song.note(channel, humanise(rng, b0 + i), 0.9, root + step, velocity + rng.randint(-10, 10))
        elif style == "walking":
            line = [root, root + tones[1], root + 7, root + rng.choice([9, 10, 11, 12])]
            for i, k in enumerate(line):
                song.note(channel, humanise(rng, b0 + i), 0.95, k, velocity + rng.randint(-12, 6))
        elif style == "funk":
            for i in range(16):
                if rng.random() < 0.55 or i == 0:
                    k = root + rng.choice([0, 0, 0, 12, 7, 10])
                    song.note(channel, humanise(rng, b0 + i * 0.25, 0.008), rng.choice([0.12, 0.2, 0.24]), k, velocity + rng.randint(-25, 10))
        elif style == "whole":
            song.note(channel, b0, 3.9, root, velocity)
        elif style == "syncopated":
            for pos, length in [(0, 1.4), (1.5, 0.4), (2.5, 0.9), (3.5, 0.45)]:
                song.note(channel, humanise(rng, b0 + pos), length, root + rng.choice([0, 0, 7, 12]), velocity + rng.randint(-12, 8))
        else:
            for i in range(8):
                song.note(channel, humanise(rng, b0 + i * 0.5), 0.4, root + (12 if i % 2 else 0), velocity + rng.randint(-12, 8))


def chord_keys(root, quality, low, high):
    keys = []
    for octave in range(-2, 5):
        for t in QUALITIES[quality]:
            k = root + t + 12 * octave
            if low <= k <= high:
                keys.append(k)
    return keys


def add_guitar(song, rng, channel, key, prog, bars, style=None, velocity=90):
    style = style or rng.choice(["strum", "arpeggio", "power", "lead", "strum"])
    for bar in range(bars):
        offset, quality = prog[bar % len(prog)]
        root = 40 + (key + offset) % 12
        b0 = bar * 4
        if style == "strum":
            voicing = chord_keys(root, quality, root, root + 24)[:6]
            pattern = rng.choice([[0, 1, 2, 3], [0, 1.5, 2, 2.5, 3.5], [0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5]])
            for i, pos in enumerate(pattern):
                down = i % 2 == 0
                order = voicing if down else list(reversed(voicing))
                spread = rng.uniform(0.02, 0.06)
                for j, k in enumerate(order):
                    song.note(channel, b0 + pos + j * spread, 0.9, k, velocity + rng.randint(-15, 5) - (0 if down else 12))
        elif style == "arpeggio":
            voicing = chord_keys(root, quality, root, root + 24)
            for i in range(8):
                song.note(channel, humanise(rng, b0 + i * 0.5), 1.2, voicing[(i * 2 + (i // 4)) % len(voicing)], velocity + rng.randint(-15, 5))
        elif style == "power":
            for i in range(8):
                if rng.random() < 0.85:
                    for k in (root, root + 7, root + 12):
                        song.note(channel, humanise(rng, b0 + i * 0.5, 0.006), 0.42, k, velocity + rng.randint(-10, 8))
        else:
            pos = 0.0
            k = root + 12
            while pos < 4:
                length = rng.choice([0.25, 0.5, 0.5, 1.0])
                k = root + 12 + MINOR_PENTATONIC[rng.randrange(5)] + 12 * rng.choice([0, 0, 1])
                song.note(channel, humanise(rng, b0 + pos), length * 0.95, k, velocity + rng.randint(-15, 10))
                pos += length


def add_keys(song, rng, channel, key, prog, bars, style=None, velocity=85):
    style = style or rng.choice(["block", "arp", "pad", "comp", "melody"])
    for bar in range(bars):
        offset, quality = prog[bar % len(prog)]
        root = 48 + (key + offset) % 12
        b0 = bar * 4
        right = chord_keys(root, quality, 60, 76)[:4]
        if style == "block":
            song.note(channel, b0, 1.9, root - 12, velocity)
            song.note(channel, b0 + 2, 1.9, root - 12 + 7, velocity - 10)
            for pos in (0, 2):
                for k in right:
                    song.note(channel, humanise(rng, b0 + pos), 1.9, k, velocity + rng.randint(-12, 4))
        elif style == "arp":
            notes = chord_keys(root, quality, 48, 84)
            for i in range(16):
                song.note(channel, humanise(rng, b0 + i * 0.25, 0.008), 0.4, notes[(i * 3) % len(notes)], velocity + rng.randint(-20, 5))
        elif style == "pad":
            for k in [root - 12] + right:
                song.note(channel, b0, 3.95, k, velocity - 10)
        elif style == "comp":
            song.note(channel, b0, 3.9, root - 12, velocity)
            for pos in (0.5, 1.5, 2.5, 3.5):
                for k in right:
                    song.note(channel, humanise(rng, b0 + pos), 0.35, k, velocity + rng.randint(-15, 0))
        else:
            for k in right[:3]:
                song.note(channel, b0, 3.9, k - 12, velocity - 20)
            pos = 0.0
            while pos < 4:
                length = rng.choice([0.5, 0.5, 1.0, 0.25])
                k = 72 + (key % 12) + MAJOR_SCALE[rng.randrange(7)]
                song.note(channel, humanise(rng, b0 + pos), length, k, velocity + rng.randint(-10, 10))
                pos += length


DRUM_KITS = [0, 8, 16, 24, 25, 32, 40]


def add_drums(song, rng, bars, style=None, velocity=100, snare_only=False):
    ch = 9
    snare = rng.choice([38, 38, 40])
    kick = rng.choice([35, 36])
    hat = rng.choice([42, 42, 44])
    style = style or rng.choice(["rock", "funk", "halftime", "disco", "shuffle", "busy"])
    for bar in range(bars):
        b0 = bar * 4
        fill = bar % 4 == 3 and rng.random() < 0.6
        if snare_only:
            if style in ("rock", "disco", "shuffle"):
                for pos in (1, 3):
                    song.note(ch, humanise(rng, b0 + pos, 0.008), 0.2, snare, velocity + rng.randint(-8, 8))
                for i in range(16):
                    if i % 4 != 0 and rng.random() < 0.25:
                        song.note(ch, humanise(rng, b0 + i * 0.25, 0.008), 0.1, snare, rng.randint(18, 45))
            elif style == "halftime":
                song.note(ch, b0 + 2, 0.2, snare, velocity)
                if rng.random() < 0.5:
                    song.note(ch, b0 + 3.75, 0.1, snare, rng.randint(25, 50))
            elif style == "funk":
                for i in range(16):
                    accent = i in (4, 12)
                    if accent or rng.random() < 0.35:
                        song.note(ch, humanise(rng, b0 + i * 0.25, 0.006), 0.1, snare, velocity if accent else rng.randint(20, 55))
            else:
                for i in range(16):
                    song.note(ch, humanise(rng, b0 + i * 0.25, 0.006), 0.1, snare, (velocity if i % 4 == 0 else rng.randint(40, 80)))
            if fill:
                for i in range(8):
                    song.note(ch, b0 + 3 + i * 0.125, 0.1, snare, 40 + i * 9)
            if rng.random() < 0.1:
                song.note(ch, humanise(rng, b0 + 0.5), 0.2, 37, 70)
            continue
        if bar % 4 == 0:
            song.note(ch, b0, 1.0, rng.choice([49, 57]), velocity - 5)
        step = 0.25 if style in ("funk", "busy") else 0.5
        ride = rng.random() < 0.15
        for i in range(int(4 / step)):
            pos = i * step
            if fill and pos >= 3:
                continue
            cymbal = 51 if ride else (46 if (style == "disco" and i % 2 == 1) else hat)
            if style == "shuffle" and i % 2 == 1:
                pos += step * 0.33
            song.note(ch, humanise(rng, b0 + pos, 0.008), 0.2, cymbal, velocity - 25 + rng.randint(-15, 10) + (10 if i % 2 == 0 else 0))
        if style == "halftime":
            kicks, snares = [0, 2.5], [2]
        elif style == "disco":
            kicks, snares = [0, 1, 2, 3], [1, 3]
        elif style == "funk":
            kicks, snares = [0, 0.75, 2.5], [1, 3]
        elif style == "busy":
            kicks, snares = [0, 0.5, 1.75, 2.5, 3.25], [1, 3]
        else:
            kicks, snares = [0, 2, 2.5], [1, 3]
        for pos in kicks:
            if not (fill and pos >= 3):
                song.note(ch, humanise(rng, b0 + pos, 0.006), 0.3, kick, velocity + rng.randint(-10, 5))
        for pos in snares:
            if not (fill and pos >= 3):
                song.note(ch, humanise(rng, b0 + pos, 0.006), 0.3, snare, velocity + rng.randint(-8, 8))
        if style in ("funk", "busy"):
            for i in range(16):
                if rng.random() < 0.2:
                    song.note(ch, humanise(rng, b0 + i * 0.25, 0.006), 0.1, snare, rng.randint(20, 45))
        if fill:
            toms = rng.sample([41, 43, 45, 47, 48, 50], 3)
            for i in range(8):
                song.note(ch, b0 + 3 + i * 0.125, 0.15, toms[i * 3 // 8], velocity - 10 + rng.randint(-10, 10))


def add_melody(song, rng, channel, key, bars, low=64, density=0.7, velocity=90):
    for bar in range(bars):
        pos = 0.0
        while pos < 4:
            length = rng.choice([0.5, 1.0, 1.0, 1.5, 2.0])
            if rng.random() < density:
                k = low + (key % 12) + MAJOR_SCALE[rng.randrange(7)] + 12 * rng.choice([0, 0, 1])
                song.note(channel, humanise(rng, bar * 4 + pos), length * 0.95, k, velocity + rng.randint(-12, 8))
            pos += length


BASS_PROGRAMS = [32, 33, 34, 35, 36, 37, 38, 39]
GUITAR_PROGRAMS = [24, 25, 26, 27, 28, 29, 30]
KEYS_PROGRAMS = [0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 80, 81, 88, 89, 90]
LEAD_PROGRAMS = [56, 65, 66, 71, 73, 81, 61]
VOICE_PROGRAMS = [52, 53, 54, 85]


def piece_seconds(kind):
    # A snare alone is silent between hits, and a listen counts only the hops with signal.
    return 40.0 if kind == "snare" else 26.0


def make_song(kind, rng):
    """One generated piece: returns the song and whether to keep the synth's reverb."""
    tempo = rng.uniform(72, 150)
    song = Song(tempo)
    key = rng.randrange(12)
    prog = rng.choice(PROGRESSIONS)
    bars = bars_for(song, piece_seconds(kind))
    wet = False
    if kind == "bass":
        song.program(0, rng.choice(BASS_PROGRAMS))
        add_bass(song, rng, 0, key, prog, bars)
    elif kind == "guitar":
        prog_no = rng.choice(GUITAR_PROGRAMS)
        song.program(0, prog_no)
        style = "power" if prog_no in (29, 30) and rng.random() < 0.6 else None
        add_guitar(song, rng, 0, key, prog, bars, style)
    elif kind == "keys":
        song.program(0, rng.choice(KEYS_PROGRAMS))
        add_keys(song, rng, 0, key, prog, bars)
    elif kind == "snare":
        # Busy enough that most hops of a listen hold a hit.
        song.tempo = rng.uniform(95, 160)
        bars = bars_for(song, piece_seconds(kind))
        song.program(9, rng.choice(DRUM_KITS))
        add_drums(song, rng, bars, rng.choice(["rock", "funk", "march", "shuffle"]), snare_only=True)
    elif kind == "drums":
        song.program(9, rng.choice(DRUM_KITS))
        add_drums(song, rng, bars)
    elif kind == "choir":
        song.program(0, rng.choice(VOICE_PROGRAMS))
        add_melody(song, rng, 0, key, bars, low=rng.choice([52, 60, 64]), density=0.85)
    else:  # a full arrangement
        wet = True
        song.program(9, rng.choice(DRUM_KITS), volume=100, reverb=30)
        add_drums(song, rng, bars)
        song.program(0, rng.choice(BASS_PROGRAMS), volume=100, reverb=10)
        add_bass(song, rng, 0, key, prog, bars)
        if rng.random() < 0.7:
            song.program(1, rng.choice(KEYS_PROGRAMS), volume=80, reverb=50, chorus=30)
            add_keys(song, rng, 1, key, prog, bars, velocity=70)
        if rng.random() < 0.7:
            song.program(2, rng.choice(GUITAR_PROGRAMS), volume=85, reverb=40, chorus=20)
            add_guitar(song, rng, 2, key, prog, bars, velocity=80)
        if rng.random() < 0.6:
            song.program(3, rng.choice(LEAD_PROGRAMS), volume=90, reverb=60)
            add_melody(song, rng, 3, key, bars, velocity=85)
    return song, wet


def render_midi(task):
    kind, index, rule_set, dst, seed = task
    rng = random.Random(seed)
    song, wet = make_song(kind, rng)
    font = SOUNDFONTS[0] if (kind in ("snare", "drums", "mix") or rng.random() < 0.7) else SOUNDFONTS[1]
    with tempfile.TemporaryDirectory() as tmp:
        mid = os.path.join(tmp, "piece.mid")
        raw = os.path.join(tmp, "raw.wav")
        song.write(mid)
        run(["fluidsynth", "-q", "-n", "-i", "-g", "0.5", "-r", str(RATE), "-O", "float", "-T", "wav",
             "-o", "synth.reverb.active=%d" % (1 if wet else 0), "-o", "synth.chorus.active=%d" % (1 if wet else 0),
             "-o", "synth.cpu-cores=1", "-F", raw, font, mid])
        sox_to_clip(raw, dst, start=0.0, length=piece_seconds(kind), gain_db=-rng.uniform(0, 8))
    return dst


def speech_texts():
    with open(SPEECH_TEXT, encoding="utf-8") as f:
        words = re.sub(r"\s+", " ", f.read()).split(" ")
    return [w for w in words if re.search(r"[A-Za-z]", w)]


SPEECH_LANGUAGES = ["en-gb", "en-us", "en-gb-scotland", "en-gb-x-rp", "en-029", "en-us-nyc", "en-gb-x-gbclan", "en-gb-x-gbcwmd"]
SPEECH_VARIANTS = ["m1", "m2", "m3", "m4", "m5", "m6", "m7", "m8", "f1", "f2", "f3", "f4", "f5", "klatt", "klatt2", "klatt3",
                   "adam", "Alex", "Alicia", "Andrea", "Andy", "Annie", "aunty", "belinda", "benjamin", "caleb", "david", "ed",
                   "edward", "john", "linda", "max", "Michael", "Mike", "paul", "rob", "robert", "steph", "travis", "victor",
                   "zac", "anika", "grandpa", "grandma", "norbert", "shelby"]


def render_speech(task):
    _, index, rule_set, dst, seed = task
    rng = random.Random(seed)
    words = speech_texts()
    start = rng.randrange(len(words) - 120)
    text = " ".join(words[start:start + 95])
    voice = "%s+%s" % (rng.choice(SPEECH_LANGUAGES), rng.choice(SPEECH_VARIANTS))
    with tempfile.TemporaryDirectory() as tmp:
        raw = os.path.join(tmp, "speech.wav")
        voiced = os.path.join(tmp, "voiced.wav")
        room = os.path.join(tmp, "room.wav")
        run(["espeak-ng", "-v", voice, "-s", str(rng.randint(135, 185)), "-p", str(rng.randint(25, 75)),
             "-g", str(rng.randint(1, 6)), "-w", raw, text])
        sox_to_clip(raw, voiced)
        # A quiet room tone under the voice, as a microphone hears, so the top octave is not empty.
        run(["sox", "-R", "-D", "-V1", "-n", "-r", str(RATE), "-c", "1", "-b", "32", "-e", "floating-point", room,
             "synth", "%.3f" % duration(voiced), "pinknoise", "gain", "-n", "%.2f" % -rng.uniform(50, 58)])
        run(["sox", "-R", "-D", "-V1", "-m", voiced, room, "-b", "32", "-e", "floating-point", raw.replace(".wav", "_room.wav")])
        sox_to_clip(raw.replace(".wav", "_room.wav"), dst, gain_db=-rng.uniform(0, 8))
    return dst


def render_reverb(task):
    _, index, rule_set, dst, seed, dry = task
    rng = random.Random(seed)
    # Wet only, as a reverb return carries it; the tail is kept.
    extra = ["pad", "0", "3", "reverb", "-w", str(rng.randint(40, 95)), str(rng.randint(20, 80)),
             str(rng.randint(60, 100)), "100", str(rng.randint(0, 40))]
    sox_to_clip(dry, dst, gain_db=-rng.uniform(0, 8), extra=extra)
    return dst


def cut_recording(task):
    _, index, rule_set, dst, seed, sources, start, length = task
    rng = random.Random(seed)
    if len(sources) == 1:
        sox_to_clip(sources[0], dst, start=start, length=length, gain_db=-rng.uniform(0, 6))
    else:
        with tempfile.TemporaryDirectory() as tmp:
            mixed = os.path.join(tmp, "mix.wav")
            run(["sox", "-R", "-D", "-V1", "-m"] + sources + ["-b", "32", "-e", "floating-point", mixed,
                 "trim", "%.3f" % start, "%.3f" % length])
            sox_to_clip(mixed, dst, gain_db=-rng.uniform(0, 6))
    return dst


def tracks_in(folder):
    """The Ogg tracks under the folder, as sorted paths; FOLDER/music means the folders called
    music anywhere under FOLDER."""
    only_music = folder.endswith("/music") and not os.path.isdir(folder)
    root = folder[: -len("/music")] if only_music else folder
    found = []
    for where, _, files in os.walk(root):
        if only_music and os.path.basename(where) != "music":
            continue
        found += [os.path.join(where, f) for f in files if f.endswith(".ogg")]
    return sorted(found)


def dispatch(task):
    kind = task[0]
    if kind == "speech":
        return render_speech(task)
    if kind == "reverb":
        return render_reverb(task)
    if kind == "recording":
        return cut_recording(task)
    return render_midi(task)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("work")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 4)
    parser.add_argument("--scale", type=float, default=1.0, help="multiplies the generated clip counts")
    args = parser.parse_args()

    audio_dir = os.path.join(args.work, "audio")
    if os.path.isdir(audio_dir):
        shutil.rmtree(audio_dir)
    os.makedirs(audio_dir)

    def count(n):
        return max(4, int(round(n * args.scale)))

    rows = []    # clip, rule set, kind, source, package, fold
    tasks = []

    def add(kind, rule_set, source, package, fold, task_tail=(), name=None):
        index = len(rows)
        clip = name or "%s_%03d" % (kind, sum(1 for r in rows if r[2] == kind))
        path = os.path.join(audio_dir, clip + ".wav")
        rows.append((clip, rule_set, kind, source, package, fold, path))
        tasks.append((kind, index, rule_set, path, seed_of("clip", clip)) + tuple(task_tail))
        return path

    def generated_fold(n):
        return "generated-%d" % (n % GENERATED_FOLDS)

    # Generated pieces, each its own source.
    generated = [("mix", MIX, 50), ("choir", VOCAL, 30), ("bass", BASS, 150), ("snare", DRUMS, 75),
                 ("drums", DRUMS, 75), ("guitar", INSTRUMENT, 55), ("keys", INSTRUMENT, 55)]
    dry_for_reverb = {"speech": [], "snare": [], "keys": [], "guitar": []}
    for kind, rule_set, n in generated:
        for i in range(count(n)):
            path = add(kind, rule_set, "%s_%03d" % (kind, i), "generated", generated_fold(i))
            if kind in dry_for_reverb:
                dry_for_reverb[kind].append((path, generated_fold(i), i))
    for i in range(count(120)):
        path = add("speech", VOCAL, "speech_%03d" % i, "generated", generated_fold(i))
        dry_for_reverb["speech"].append((path, generated_fold(i), i))

    # Recorded music: whole mixes and the guitar stems of the same songs. A song is one source, a
    # package (one album of songs each) one fold.
    songs = sorted(os.path.join(d, s) for d in sorted(os.listdir(FOF_ROOT)) for s in sorted(os.listdir(os.path.join(FOF_ROOT, d)))
                   if os.path.isfile(os.path.join(FOF_ROOT, d, s, "guitar.ogg")))
    clip_len = 21.0
    for n, song in enumerate(songs):
        folder = os.path.join(FOF_ROOT, song)
        stems = sorted(os.path.join(folder, f) for f in os.listdir(folder) if f.endswith(".ogg"))
        guitar = os.path.join(folder, "guitar.ogg")
        length = duration(guitar)
        package = "fretsonfire-songs-" + song.split("/")[0]
        source = "fof:" + song
        for c in range(int((length - 20) // 30)):
            add("recording", MIX, source, package, package, (stems, 10 + c * 30, clip_len), name="fofmix_%02d_%02d" % (n, c))
            # A guitar stem rests now and then: a longer clip still holds 15 s of playing.
            add("recording", INSTRUMENT, source, package, package, ([guitar], 20 + c * 30, 30.0), name="fofgtr_%02d_%02d" % (n, c))
    tracks = sorted((f for f in os.listdir(DRASCULA_ROOT) if f.endswith(".ogg")), key=lambda f: int(re.sub(r"\D", "", f)))
    for n, track in enumerate(tracks):
        path = os.path.join(DRASCULA_ROOT, track)
        length = duration(path)
        for c in range(min(4, int((length - 4) // 24))):
            add("recording", MIX, "drascula:" + track, "drascula-music", "drascula-music", ([path], 2 + c * 24, clip_len),
                name="dras_%02d_%d" % (n, c))
    for name, package, folder, most in SOUNDTRACKS:
        for n, path in enumerate(tracks_in(folder)):
            track = os.path.relpath(path, folder if os.path.isdir(folder) else os.path.dirname(folder))
            length = duration(path)
            clips = min(most, int((length - 10) // 25))
            # Spread over the track, clear of the intro and the fade.
            step = (length - 10 - clip_len) / clips if clips else 0
            for c in range(clips):
                add("recording", MIX, "%s:%s" % (name, track), package, package, ([path], 5 + c * step, clip_len),
                    name="%s_%02d_%d" % (name, n, c))

    # Wet-only versions of dry clips; a wet clip keeps its dry clip's fold.
    with Pool(args.jobs) as pool:
        pool.map(dispatch, tasks, chunksize=1)
    dry_tasks_start = len(tasks)
    for kind, picks in sorted(dry_for_reverb.items()):
        for path, fold, i in picks[: count(20 if kind == "speech" else 14)]:
            add("reverb", INSTRUMENT, "reverb_of_%s_%03d" % (kind, i), "generated", fold, (path,), name="reverb_%s_%03d" % (kind, i))
    with Pool(args.jobs) as pool:
        pool.map(dispatch, tasks[dry_tasks_start:], chunksize=1)

    with open(os.path.join(args.work, "corpus.csv"), "w", newline="") as f:
        out = csv.writer(f, lineterminator="\n")
        out.writerow(["clip", "rule_set", "kind", "source", "package", "fold", "path", "seconds"])
        for clip, rule_set, kind, source, package, fold, path in rows:
            out.writerow([clip, rule_set, kind, source, package, fold, path, "%.3f" % duration(path)])
    print("corpus: %d clips" % len(rows))


if __name__ == "__main__":
    main()
