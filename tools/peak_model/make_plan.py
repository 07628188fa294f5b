#!/usr/bin/python3
"""Plans the listens over the corpus: one clean listen per clip and a few with one injected problem.

A problem is a cookbook peaking boost at a random frequency between 60 Hz and 10 kHz: a narrow
ring (Q 4 to 12, +4 to +12 dB) or a wide build-up (Q 0.7 to 1.5, +3 to +8 dB). One problem a
listen, as the evaluation of Insights injects them: how often a finding is real depends on how
many problems a listen holds.

    make_plan.py WORK [--injected N]

reads WORK/corpus.csv and writes WORK/plan.csv (every listen; its fold column is the clip's fold)
and WORK/plan-clean.csv (the clean listens, which the baselines are measured on).
"""

import argparse
import csv
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from audio_render import log_uniform, seed_of  # noqa: E402

LOW_HZ, HIGH_HZ = 60.0, 10000.0


def draw_problems(rng):
    hz = log_uniform(rng, LOW_HZ, HIGH_HZ)
    if rng.random() < 0.6:
        return [("n", hz, rng.uniform(4.0, 12.0), rng.uniform(4.0, 12.0))]
    return [("w", hz, rng.uniform(0.7, 1.5), rng.uniform(3.0, 8.0))]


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
            listens.append(["%s#%d" % (clip["clip"], variant), clip["clip"], clip["rule_set"], clip["fold"], clip["path"], text])

    subsets = {
        "plan.csv": listens,
        "plan-clean.csv": [l for l in listens if not l[5]],
    }
    for name, rows in subsets.items():
        with open(os.path.join(args.work, name), "w", newline="") as f:
            out = csv.writer(f, lineterminator="\n")
            out.writerow(["listen", "clip", "rule_set", "fold", "path", "problems"])
            out.writerows(rows)


if __name__ == "__main__":
    main()
