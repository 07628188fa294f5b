#!/usr/bin/python3
"""Renders the Insights evaluation's material and its plan from Debian's music packages.

None of it is training material of the peak model (tools/peak_model/make_corpus.py): the music
comes from the Nexuiz, Warzone 2100 and Advanced Strategic Command soundtracks.

    make_material.py WORK [--excerpts N]

writes 48 kHz mono 32-bit float WAVs under WORK/material and WORK/plan.csv:
- excerpts: 30 seconds from the middle part of one track each (at most N tracks), listened to
  clean and with one injected problem each: two narrow rings (Q 6 to 10, +4 / +6 / +9 / +12 dB,
  two levels apart), a wide build-up (Q 0.8 to 1.2, +4 / +6 dB) and a narrow hole (Q 6 to 10,
  -8 / -12 dB);
- whole tracks: the first three minutes of the two longest tracks, measured as their own
  reference and listened to in twelve 15-second windows, as they are, with a -6 dB low shelf at
  100 Hz and with a +5 dB high shelf at 8 kHz before the listen.
Everything is seeded; two runs write the same plan and the same files.
"""

import argparse
import csv
import os
import random
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from audio_render import RATE, duration, log_uniform, run, seed_of, sox_to_clip  # noqa: E402

NEXUIZ_PACK = "/usr/share/games/nexuiz/data/music.pk3"
WARZONE_ROOT = "/usr/share/games/warzone2100/music"
ASC_ROOT = "/usr/share/games/asc/music"
EXCERPT_SECONDS = 30.0
WHOLE_SECONDS = 180.0
WINDOWS = 12
WINDOW_SECONDS = 15.0
RING_GAINS = [4.0, 6.0, 9.0, 12.0]
BUILD_UP_GAINS = [4.0, 6.0]
HOLE_GAINS = [-8.0, -12.0]
PEAK_HZ = (60.0, 10000.0)  # the range the model was trained on
HOLE_HZ = (100.0, 8000.0)  # the range the hole rule looks at
SHELVES = {"as-is": "", "low-shelf": "ls:100:0.707:-6", "high-shelf": "hs:8000:0.707:5"}


def decode(src, dst, tmp):
    """Any of the packages' formats to a 48 kHz mono float WAV (the mean of the channels)."""
    if src.endswith(".opus"):
        wav = os.path.join(tmp, "opus.wav")
        run(["opusdec", "--quiet", "--rate", str(RATE), "--float", src, wav])
        src = wav
    run(["sox", "-R", "-D", "-V1", src, "-b", "32", "-e", "floating-point", dst, "remix", "-", "rate", "-v", str(RATE)])


def sources(work):
    """(name, decoded WAV) of every track, decoded once into WORK/decoded."""
    folder = os.path.join(work, "decoded")
    os.makedirs(folder, exist_ok=True)
    found = []
    with zipfile.ZipFile(NEXUIZ_PACK) as pack:
        for entry in sorted(pack.namelist()):
            if entry.endswith(".ogg"):
                found.append(("nexuiz-" + os.path.basename(entry)[:-4], ("zip", entry)))
    for root, _, files in sorted(os.walk(WARZONE_ROOT)):
        for name in sorted(files):
            if name.endswith(".opus"):
                album = os.path.basename(root).split("_")[0]
                found.append(("warzone-%s-%s" % (album, name[:-5]), ("file", os.path.join(root, name))))
    for name in sorted(os.listdir(ASC_ROOT)):
        if name.endswith((".mp3", ".ogg")):
            found.append(("asc-" + name.rsplit(".", 1)[0], ("file", os.path.join(ASC_ROOT, name))))

    tracks = []
    with zipfile.ZipFile(NEXUIZ_PACK) as pack:
        for name, (where, what) in found:
            dst = os.path.join(folder, name + ".wav")
            if not os.path.exists(dst):
                with tempfile.TemporaryDirectory() as tmp:
                    src = what
                    if where == "zip":
                        src = os.path.join(tmp, os.path.basename(what))
                        with open(src, "wb") as f:
                            f.write(pack.read(what))
                    decode(src, dst[:-4] + ".part.wav", tmp)
                os.replace(dst[:-4] + ".part.wav", dst)
            tracks.append((name, dst, duration(dst)))
    return tracks


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("work")
    parser.add_argument("--excerpts", type=int, default=48)
    args = parser.parse_args()
    material = os.path.join(args.work, "material")
    os.makedirs(material, exist_ok=True)

    tracks = sources(args.work)
    by_length = sorted(tracks, key=lambda t: (-t[2], t[0]))
    whole = [t for t in by_length if t[2] >= WHOLE_SECONDS + 2][:2]
    rest = [t for t in tracks if t not in whole and t[2] >= EXCERPT_SECONDS + 10]
    rest = rest[:args.excerpts]

    rows = []
    for k, (name, path, length) in enumerate(rest):
        rng = random.Random(seed_of("excerpt", name))
        start = rng.uniform(0.25, 0.6) * (length - EXCERPT_SECONDS)
        dst = os.path.join(material, "excerpt-%s.wav" % name)
        if not os.path.exists(dst):
            sox_to_clip(path, dst, start, EXCERPT_SECONDS)  # peak-normalised, as the training corpus is
        ring = ("p", log_uniform(rng, *PEAK_HZ), rng.uniform(6.0, 10.0), RING_GAINS[k % 4])
        build_up = ("p", log_uniform(rng, *PEAK_HZ), rng.uniform(0.8, 1.2), BUILD_UP_GAINS[k % 2])
        hole = ("p", log_uniform(rng, *HOLE_HZ), rng.uniform(6.0, 10.0), HOLE_GAINS[k % 2])
        # A second ring listen, two gain steps away, so every ring level is heard 24 times.
        ring_2 = ("p", log_uniform(rng, *PEAK_HZ), rng.uniform(6.0, 10.0), RING_GAINS[(k + 2) % 4])
        rows.append(["%s#clean" % name, "excerpt", "clean", name, dst, "0", "", ""])
        for listen, kind, problem in (("ring", "ring", ring), ("ring-2", "ring", ring_2), ("build-up", "build-up", build_up),
                                      ("hole", "hole", hole)):
            rows.append(["%s#%s" % (name, listen), "excerpt", kind, name, dst, "0", "%s:%.2f:%.3f:%.1f" % problem, ""])

    for name, path, _ in whole:
        dst = os.path.join(material, "whole-%s.wav" % name)
        if not os.path.exists(dst):
            sox_to_clip(path, dst, 0.0, WHOLE_SECONDS + 1.0)  # the last window's first spectrum needs 8,192 samples more
        for variant, shelf in SHELVES.items():
            for w in range(WINDOWS):
                rows.append(["%s#%s#%d" % (name, variant, w), "window", variant, name, dst, "%.1f" % (w * WINDOW_SECONDS), shelf, dst])

    with open(os.path.join(args.work, "plan.csv"), "w", newline="") as f:
        out = csv.writer(f, lineterminator="\n")
        out.writerow(["listen", "group", "variant", "track", "path", "start", "filters", "reference"])
        out.writerows(rows)
    print("material: %d excerpts, %d whole tracks (%s), %d listens" % (
        len(rest), len(whole), ", ".join(t[0] for t in whole), len(rows)))


if __name__ == "__main__":
    main()
