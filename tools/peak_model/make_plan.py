#!/usr/bin/python3
"""Plans the listens over the corpus: one clean listen per clip and a few with injected problems.

A problem is a cookbook peaking boost at a random frequency between 60 Hz and 10 kHz: a narrow
ring (Q 4 to 12, +4 to +12 dB) or a wide build-up (Q 0.7 to 1.5, +3 to +8 dB). Problems in one
listen lie at least an octave apart, so each candidate has one answer.

    make_plan.py WORK [--injected N]

reads WORK/corpus.csv and writes WORK/plan.csv (every listen), WORK/plan-clean.csv (the clean
listens of the training split, which the baselines are measured on) and WORK/plan-test.csv (the
held-out listens).
"""

import argparse
import csv
import math
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from audio_render import log_uniform, seed_of  # noqa: E402

LOW_HZ, HIGH_HZ = 60.0, 10000.0
MIN_SPACING_OCTAVES = 1.0


def draw_problems(rng):
    count = rng.choice([1, 1, 2])
    problems = []
    while len(problems) < count:
        hz = log_uniform(rng, LOW_HZ, HIGH_HZ)
        if any(abs(math.log2(hz / p[1])) < MIN_SPACING_OCTAVES for p in problems):
            continue
        if rng.random() < 0.6:
            problems.append(("n", hz, rng.uniform(4.0, 12.0), rng.uniform(4.0, 12.0)))
        else:
            problems.append(("w", hz, rng.uniform(0.7, 1.5), rng.uniform(3.0, 8.0)))
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("work")
    parser.add_argument("--injected", type=int, default=8, help="listens with injected problems per clip")
    args = parser.parse_args()

    with open(os.path.join(args.work, "corpus.csv"), newline="") as f:
        clips = list(csv.DictReader(f))

    listens = []
    for clip in clips:
        rng = random.Random(seed_of("plan", clip["clip"]))
        for variant in range(args.injected + 1):
            problems = draw_problems(rng) if variant > 0 else []
            text = "|".join("%s:%.2f:%.3f:%.2f" % p for p in problems)
            listens.append(["%s#%d" % (clip["clip"], variant), clip["clip"], clip["rule_set"], clip["split"], clip["path"], text])

    subsets = {
        "plan.csv": listens,
        "plan-clean.csv": [l for l in listens if l[3] == "train" and not l[5]],
        "plan-test.csv": [l for l in listens if l[3] == "test"],
    }
    for name, rows in subsets.items():
        with open(os.path.join(args.work, name), "w", newline="") as f:
            out = csv.writer(f, lineterminator="\n")
            out.writerow(["listen", "clip", "rule_set", "split", "path", "problems"])
            out.writerows(rows)


if __name__ == "__main__":
    main()
