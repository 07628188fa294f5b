#!/usr/bin/python3
"""Scores the Insights evaluation: what the user is shown against what was injected.

    score.py PLAN.csv RESULTS.csv REPORT.md [--processor PROCESSOR.csv] [LINE...]

Found: a shown finding (valid, not suppressed) of the injected kind ("Ring around", "Build-up
around", "Hole around") within a sixth of an octave of the injected frequency. A comparison
statement "Close to your reference" lies outside its margin when a band of its area lies beyond
the reference's normal range (the vk05_insights_eval tool's beyond_db). PROCESSOR.csv holds the
records the processor itself showed for the same listens; the report says how many agree.
"""

import collections
import csv
import math
import os
import re
import sys

OCTAVES = 1.0 / 6.0
TITLES = {"ring": "Ring around", "build-up": "Build-up around", "hole": "Hole around"}
CLOSE = "Close to your reference"
AREAS = ["Low", "Mid", "Top"]


def read(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def near(record, hz):
    return abs(math.log2(float(record["frequency"]) / hz)) <= OCTAVES


def live(record):
    return record["valid"] == "1" and record["suppressed"] == "0"


def broad(record):
    """A shelf, a pass filter or a wide bell: a move on an area, not on a narrow peak."""
    return int(record["kind"]) != 0 or float(record["q"]) < 2.0


def shipped_thresholds():
    """The Mix rule set's low and high thresholds as the build compiled them in."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "analysis", "PeakModelData.cpp")
    values = {}
    with open(path) as f:
        for name, body in re.findall(r"peak(High|Low)Threshold\[peakRuleSets\] = \{([^}]*)\}", f.read()):
            values[name] = [float(v.strip().rstrip("f")) for v in body.split(",")]
    return (values["Low"][0], values["High"][0]) if len(values) == 2 else None


def fraction(count, total):
    return "%d of %d (%.0f %%)" % (count, total, 100.0 * count / total) if total else "none"


def main():
    plan = read(sys.argv[1])
    results = collections.defaultdict(lambda: collections.defaultdict(list))
    for r in read(sys.argv[2]):
        results[r["listen"]][r["list"]].append(r)
    lines = sys.argv[4:]
    out = ["# Insights on music the model never saw", ""]
    if lines[:1] == ["--processor"]:
        shown_by = collections.defaultdict(list)
        for r in read(lines[1]):
            shown_by[r["listen"]].append(r)
        key = lambda records: [(r["rank"], r["valid"], r["suppressed"], r["title"], r["frequency"], r["gain"], r["confidence"])
                               for r in sorted(records, key=lambda r: int(r["rank"]))]
        same = sum(key(shown_by[p["listen"]]) == key(results[p["listen"]]["shown"]) for p in plan)
        lines = lines[2:] + ["The processor itself (a fresh one per listen, blocks of 512 samples, the listen started on it,"
                             " the findings read back) showed the same three records in %d of %d listens." % (same, len(plan))]
    out += lines
    out.append("")

    excerpts = [p for p in plan if p["group"] == "excerpt"]
    windows = [p for p in plan if p["group"] == "window"]

    # Injected problems
    out.append("## Injected problems (focus Mix, flat EQ, the three shown findings)")
    out.append("")
    out.append("| injected | listens | found at any confidence | at confidence 1 or more | at confidence 2 | in the full list | shown as the other peak kind |")
    out.append("|---|---|---|---|---|---|---|")
    other = {"ring": "Build-up around", "build-up": "Ring around", "hole": None}
    for kind in ("ring", "build-up", "hole"):
        chosen = [p for p in excerpts if p["variant"] == kind]
        gains = sorted({float(p["filters"].split(":")[3]) for p in chosen}, key=abs)
        for gain in gains + [None]:
            rows = [p for p in chosen if gain is None or float(p["filters"].split(":")[3]) == gain]
            counts = [0, 0, 0, 0, 0]
            for p in rows:
                hz = float(p["filters"].split(":")[1])
                res = results[p["listen"]]
                hits = [r for r in res["shown"] if live(r) and r["title"].startswith(TITLES[kind]) and near(r, hz)]
                listed = [r for r in res["shown"] + res["list"] if live(r) and r["title"].startswith(TITLES[kind]) and near(r, hz)]
                confidence = max([int(r["confidence"]) for r in hits], default=-1)
                counts[0] += bool(hits)
                counts[1] += confidence >= 1
                counts[2] += confidence >= 2
                counts[3] += bool(listed)
                counts[4] += bool(other[kind]) and any(
                    live(r) and r["title"].startswith(other[kind]) and near(r, hz) for r in res["shown"])
            label = "%s, %+g dB" % (kind, gain) if gain is not None else "**%s, all**" % kind
            cells = [fraction(c, len(rows)) for c in counts]
            if kind == "hole":
                cells[1] = cells[2] = "-"
                cells[4] = "-"
            out.append("| %s | %d | %s |" % (label, len(rows), " | ".join(cells)))
    out.append("")
    ring_listens = [p for p in excerpts if p["variant"] == "ring"]
    for name, at_least in (("+9 dB and more", 9.0), ("+6 dB", 6.0), ("+4 dB", 4.0)):
        chosen = [p for p in ring_listens if (float(p["filters"].split(":")[3]) >= at_least if at_least == 9.0
                                              else float(p["filters"].split(":")[3]) == at_least)]
        found = sum(any(live(r) and r["title"].startswith("Ring around") and near(r, float(p["filters"].split(":")[1]))
                        and int(r["confidence"]) >= 1 for r in results[p["listen"]]["shown"]) for p in chosen)
        goal = " (goal: at least 70 %)" if at_least == 9.0 else ""
        out.append("Rings of %s found at confidence 1 or more: %s%s." % (name, fraction(found, len(chosen)), goal))
        out.append("")
    as_build_up = sum(any(live(r) and r["title"].startswith("Build-up around") and near(r, float(p["filters"].split(":")[1]))
                          for r in results[p["listen"]]["shown"]) for p in ring_listens)
    out.append("Rings shown as build-ups: %s (goal: at most 1 in 16)." % fraction(as_build_up, len(ring_listens)))
    out.append("")

    # What a confidence means here: a finding is real when it names the injected kind near it.
    shown_peaks = []  # (listen, record, real, near any kind)
    for p in excerpts:
        if p["variant"] == "hole":
            continue
        hz = float(p["filters"].split(":")[1]) if p["filters"] else None
        for r in results[p["listen"]]["shown"]:
            if live(r) and not r["title"].startswith("Hole around"):
                close = hz is not None and near(r, hz)
                shown_peaks.append((p, r, close and r["title"].startswith(TITLES[p["variant"]]), close))
    out.append("Shown peak findings on the clean, ring and build-up listens, by confidence: the share that is")
    out.append("real (names the injected kind within a sixth of an octave of it; what a confidence promises:")
    out.append("confidence 1 at least 50 %, confidence 2 at least 80 %), and the share near the injected problem")
    out.append("whatever kind it names.")
    out.append("")
    out.append("| share | confidence 0 | confidence 1 | confidence 2 |")
    out.append("|---|---|---|---|")
    for label, column in (("real", 2), ("near the problem, any kind", 3)):
        cells = []
        for c in range(3):
            chosen = [x for x in shown_peaks if int(x[1]["confidence"]) == c]
            cells.append("%.2f of %d" % (sum(x[column] for x in chosen) / len(chosen), len(chosen)) if chosen else "none")
        out.append("| %s | %s |" % (label, " | ".join(cells)))
    out.append("")

    # The same findings against other low thresholds of the Mix rule set (scores do not depend on it).
    thresholds = shipped_thresholds()
    if thresholds:
        out.append("Other low thresholds for the Mix rule set (a finding at or above it has confidence 1 or more):")
        out.append("real share of those findings, rings found that high, build-ups found that high, and clean")
        out.append("excerpts with such a finding. The shipped threshold is %.4g." % thresholds[0])
        out.append("")
        out.append("| low threshold | findings | real | rings +9 dB and more | rings +6 dB | rings +4 dB | build-ups | rings shown as build-ups | clean excerpts |")
        out.append("|---|---|---|---|---|---|---|---|---|")
        grid = sorted({round(thresholds[0], 4)} | {x / 4.0 for x in range(-8, 9)})
        for t in grid:
            above = [x for x in shown_peaks if float(x[1]["score"]) >= t]
            real = sum(x[2] for x in above)
            cells = ["%d" % len(above), "%.2f" % (real / len(above)) if above else "-"]
            for at_least, exact in ((9.0, False), (6.0, True), (4.0, True)):
                chosen = [p for p in ring_listens if (float(p["filters"].split(":")[3]) == at_least if exact
                                                      else float(p["filters"].split(":")[3]) >= at_least)]
                found = sum(any(x[0] is p and x[2] for x in above) for p in chosen)
                cells.append("%d of %d" % (found, len(chosen)))
            build_ups = [p for p in excerpts if p["variant"] == "build-up"]
            cells.append("%d of %d" % (sum(any(x[0] is p and x[2] for x in above) for p in build_ups), len(build_ups)))
            cells.append("%d" % sum(x[0]["variant"] == "ring" and x[3] and not x[2] for x in above))
            clean_listens = [p for p in excerpts if p["variant"] == "clean"]
            cells.append("%d of %d" % (sum(any(x[0] is p for x in above) for p in clean_listens), len(clean_listens)))
            out.append("| %s | %s |" % (("**%.4g** (shipped)" if t == round(thresholds[0], 4) else "%.4g") % t, " | ".join(cells)))
        out.append("")

    # Clean excerpts
    clean = [p for p in excerpts if p["variant"] == "clean"]
    by_confidence = [0, 0, 0]
    for p in clean:
        confidences = [int(r["confidence"]) for r in results[p["listen"]]["shown"] if live(r)]
        for c in range(3):
            by_confidence[c] += any(x >= c for x in confidences)
    out.append("## Clean excerpts")
    out.append("")
    out.append("| shows a finding | at any confidence | at confidence 1 or more | at confidence 2 |")
    out.append("|---|---|---|---|")
    out.append("| clean excerpts | %s |" % " | ".join(fraction(c, len(clean)) for c in by_confidence))
    out.append("")
    out.append("Goals: at most 15 %% of clean excerpts with a confidence-1 finding, measured %s; at most 5 %% with a"
               " confidence-2 finding, measured %s." % (fraction(by_confidence[1], len(clean)), fraction(by_confidence[2], len(clean))))
    out.append("")

    # Holes measured but not shown
    measured = shown = listens_with = listens_hidden = 0
    for p in excerpts:
        res = results[p["listen"]]
        holes = res["hole"]
        visible = [r for r in res["shown"] if r["title"].startswith("Hole around")]
        measured += len(holes)
        shown += len(visible)
        listens_with += bool(holes)
        listens_hidden += bool(holes) and not visible
    injected = [p for p in excerpts if p["variant"] == "hole"]
    injected_measured = sum(any(near(r, float(p["filters"].split(":")[1])) for r in results[p["listen"]]["hole"]) for p in injected)
    injected_shown = sum(any(r["title"].startswith("Hole around") and near(r, float(p["filters"].split(":")[1]))
                             for r in results[p["listen"]]["shown"]) for p in injected)
    live_peaks = [sum(1 for r in results[p["listen"]]["shown"] + results[p["listen"]]["list"]
                      if live(r) and not r["title"].startswith("Hole around")) for p in excerpts]
    out.append("## Holes measured but not shown")
    out.append("")
    out.append("The merge lists the live peaks before the holes, so a hole is shown only when fewer than three")
    out.append("peaks are live.")
    out.append("")
    out.append("- Every excerpt listen (%d): %d holes measured in %d listens; %d shown; %d listens measure a hole"
               " and show none." % (len(excerpts), measured, listens_with, shown, listens_hidden))
    out.append("- Injected holes (%d): measured %s, shown %s." % (
        len(injected), fraction(injected_measured, len(injected)), fraction(injected_shown, len(injected))))
    out.append("- Live peaks per listen: median %d, from %d to %d." % (
        sorted(live_peaks)[len(live_peaks) // 2], min(live_peaks), max(live_peaks)))
    out.append("")

    # Reference windows
    out.append("## Whole tracks against themselves as the reference (twelve 15-second windows)")
    out.append("")
    out.append("| track | as it is: no move in any area | -6 dB low shelf at 100 Hz: a broad Low boost | +5 dB high shelf at 8 kHz: a broad Top cut |")
    out.append("|---|---|---|---|")
    tracks = sorted({p["track"] for p in windows})
    totals = [0, 0, 0, 0]
    for track in tracks:
        cells = []
        for variant in ("as-is", "low-shelf", "high-shelf"):
            rows = [p for p in windows if p["track"] == track and p["variant"] == variant]
            hits = 0
            for p in rows:
                shown_records = sorted(results[p["listen"]]["shown"], key=lambda r: int(r["rank"]))
                if variant == "as-is":
                    hits += not any(live(r) for r in shown_records)
                elif variant == "low-shelf":
                    low = shown_records[0]
                    hits += live(low) and float(low["gain"]) > 0 and broad(low)
                else:
                    top = shown_records[2]
                    hits += live(top) and float(top["gain"]) < 0 and broad(top)
            cells.append("%d of %d" % (hits, len(rows)))
            totals[["as-is", "low-shelf", "high-shelf"].index(variant)] += hits
        totals[3] += len([p for p in windows if p["track"] == track and p["variant"] == "as-is"])
        out.append("| %s | %s |" % (track, " | ".join(cells)))
    out.append("| all | %s |" % " | ".join("%d of %d" % (t, totals[3]) for t in totals[:3]))
    out.append("")

    titles = collections.Counter()
    for p in windows:
        for r in results[p["listen"]]["shown"]:
            titles[(p["variant"], AREAS[int(r["rank"])], r["title"] if not live(r) else r["title"].split(" around")[0].split(" at ")[0])] += 1
    out.append("What the areas say, per variant (titles of moves without their frequency):")
    out.append("")
    out.append("| variant | area | statement | windows |")
    out.append("|---|---|---|---|")
    for (variant, area, title), count in sorted(titles.items()):
        out.append("| %s | %s | %s | %d |" % (variant, area, title or "(nothing)", count))
    out.append("")

    close = [r for p in windows for r in results[p["listen"]]["shown"] if r["title"] == CLOSE]
    outside = [r for r in close if float(r["beyond_db"]) > 0.0]
    far = [r for r in close if float(r["beyond_db"]) > 1.0]
    worst = max([float(r["beyond_db"]) for r in close], default=0.0)
    out.append("\"%s\" statements: %d; outside the margin they state: %d (more than 1 dB outside: %d); the worst %.1f dB"
               " outside (goal: none)." % (CLOSE, len(close), len(outside), len(far), max(worst, 0.0)))
    out.append("")

    with open(sys.argv[3], "w") as f:
        f.write("\n".join(out) + "\n")
    print("\n".join(out))


if __name__ == "__main__":
    main()
