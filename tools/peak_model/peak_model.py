#!/usr/bin/python3
"""Baselines, training, export and held-out evaluation of the peak scoring model.

    peak_model.py baseline CANDIDATES.csv BASELINE.json
        the typical persist of candidates in clean training listens, per rule set, search and
        third-octave point from 50 Hz (never below 2.00 dB)
    peak_model.py train CANDIDATES.csv BASELINE.json MODEL.json
        200 boosted trees with log-loss on the training split, from the fixed base score
    peak_model.py emit BASELINE.json [MODEL.json [THRESHOLDS.json]] OUT.cpp
        writes the compiled-in tables; without a model, 200 empty trees (used between passes);
        without thresholds, the provisional ones below (the last pass replaces them)
    peak_model.py thresholds FINDINGS.csv THRESHOLDS.json
        per rule set, the confidence thresholds at which the held-out findings are real problems
        at least 80 % of the time (confidence 2) and at least 50 % (confidence 1)
    peak_model.py evaluate CANDIDATES.csv FINDINGS.csv MODEL.json THRESHOLDS.json PLAN.csv REPORT.md [LINE...]
        checks the compiled scores against the trained model and writes held-out accuracy

CANDIDATES.csv and FINDINGS.csv come from the vk05_peak_features tool.
"""

import csv
import json
import math
import struct
import sys

import numpy as np

BASE_SCORE = -2.634907
TREE_COUNT = 200
FEATURE_COUNT = 20
RULE_SETS = 5
SEARCHES = 2
POINTS = 25
MIN_BASELINE_DB = 2.0
SEED = 20240611
# Provisional thresholds for the passes before the model exists; never shipped.
PROVISIONAL_THRESHOLDS = {"high": [0.0764761, 0.544685, 0.677095, 1.00898, 0.546058],
                          "low": [-1.59427, -0.45926, -0.950696, -1.31096, -0.979859]}
# What the buckets promise: the share of real problems among findings at confidence 2 and 1.
HIGH_PRECISION = 0.8
LOW_PRECISION = 0.5
MIN_BUCKET = 20  # findings a bucket needs before its share is trusted
# Above every score the trees can give: the bucket stays empty.
UNREACHED = 1000.0
RULE_SET_NAMES = ["Mix", "Vocal", "Bass", "Snare and Drum Bus", "Guitar, Reverb and Keys"]
# The mix clips' name prefixes (make_corpus.py) and where they come from.
MIX_SOURCES = {
    "mix": "generated arrangements", "fofmix": "Frets on Fire songs", "dras": "Drascula soundtrack",
    "hyperrogue": "HyperRogue soundtrack", "wesnoth": "Wesnoth soundtrack",
    "singularity": "Endgame: Singularity soundtrack", "blupi": "Planet Blupi soundtrack",
}
PARAMS = {
    "objective": "binary:logistic",
    "eval_metric": "logloss",
    "tree_method": "hist",
    "max_depth": 4,
    "eta": 0.1,
    "min_child_weight": 4.0,
    "gamma": 0.5,
    "lambda": 1.0,
    "subsample": 0.8,
    "colsample_bytree": 0.9,
    "max_bin": 256,
    "seed": SEED,
    "nthread": 8,
}


def read_rows(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def features_of(rows):
    return np.array([[float(r["f%d" % i]) for i in range(FEATURE_COUNT)] for r in rows], dtype=np.float32)


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def f32_below(x):
    """The largest float32 below x: 'go right when greater than it' then equals 'go left when below x'."""
    bits = struct.unpack("<I", struct.pack("<f", x))[0]
    if x > 0:
        bits -= 1
    elif x < 0:
        bits += 1
    else:
        bits = 0x80000001
    return struct.unpack("<f", struct.pack("<I", bits))[0]


def format_float(x):
    x = f32(x)
    text = "%.9g" % x
    if "e" not in text and "." not in text:
        text += ".0"
    return text + "f"


# ----------------------------------------------------------------------------------------------
# Baselines

def weighted_median(values, weights):
    order = np.argsort(values, kind="stable")
    v = values[order]
    w = weights[order]
    cumulative = np.cumsum(w)
    return float(v[np.searchsorted(cumulative, 0.5 * cumulative[-1])])


def compute_baselines(rows):
    clean = [r for r in rows if r["split"] == "train" and r["injected"] == "0"]
    table = []
    counts = []
    for rule_set in range(RULE_SETS):
        for search in range(SEARCHES):
            chosen = [r for r in clean if int(r["rule_set"]) == rule_set and int(r["search"]) == search]
            persist = np.array([float(r["f0"]) for r in chosen])
            position = np.array([3.0 * math.log2(float(r["frequency"]) / 50.0) for r in chosen])
            for point in range(POINTS):
                value = None
                for half_width in (1.0, 2.0, 4.0, 8.0, 64.0):
                    weights = np.maximum(0.0, 1.0 - np.abs(position - point) / half_width)
                    if weights.sum() >= 12.0:
                        value = weighted_median(persist, weights)
                        break
                if value is None:
                    value = MIN_BASELINE_DB
                table.append(max(MIN_BASELINE_DB, round(value, 2)))
                counts.append(int(np.sum(np.abs(position - point) <= 0.5)))
    return table, counts


def baseline_at(table, rule_set, search, frequency):
    v = min(max(3.0 * math.log2(frequency / 50.0), 0.0), 24.0)
    x = int(math.floor(v))
    row = (rule_set * SEARCHES + search) * POINTS
    a = table[row + x]
    b = table[row + min(x + 1, 24)]
    return a + (b - a) * (v - x)


# ----------------------------------------------------------------------------------------------
# Trees

def is_cross_kind(row):
    """A narrow candidate near a wide build-up, or a wide one near a ring: positive by the label
    rule, but it looks like neither problem."""
    return row["label"] == "1" and (row["search"], row["match"]) in (("0", "w"), ("1", "n"))


def train(rows):
    import xgboost as xgb

    # Cross-kind positives stay out of training, so they do not blur what either search learns;
    # the evaluation still counts them.
    train_rows = [r for r in rows if r["split"] == "train" and not is_cross_kind(r)]
    x = features_of(train_rows)
    y = np.array([int(r["label"]) for r in train_rows], dtype=np.float32)
    data = xgb.DMatrix(x, label=y, base_margin=np.full(len(y), BASE_SCORE, dtype=np.float32), nthread=PARAMS["nthread"])
    booster = xgb.train(PARAMS, data, num_boost_round=TREE_COUNT)
    model = json.loads(booster.save_raw("json").decode())
    trees = []
    for tree in model["learner"]["gradient_booster"]["model"]["trees"]:
        left, right = tree["left_children"], tree["right_children"]
        # Renumber breadth first from the root: children come after their parents and nodes
        # that no walk reaches are dropped.
        order = [0]
        for i in order:
            if left[i] != -1:
                order += [left[i], right[i]]
        index = {old: new for new, old in enumerate(order)}
        nodes = []
        for i in order:
            if left[i] == -1:
                nodes.append({"feature": 0, "left": 0, "right": 0, "leaf": 1, "threshold": 0.0,
                              "value": f32(tree["split_conditions"][i])})
            else:
                nodes.append({"feature": tree["split_indices"][i], "left": index[left[i]], "right": index[right[i]],
                              "leaf": 0, "threshold": f32_below(f32(tree["split_conditions"][i])),
                              "value": f32(tree["base_weights"][i])})
        trees.append(nodes)
    assert len(trees) == TREE_COUNT
    return trees


def score(trees, x):
    """The compiled scorer's arithmetic: single precision, trees in order, right when greater."""
    out = np.full(len(x), np.float32(BASE_SCORE), dtype=np.float32)
    for nodes in trees:
        feature = np.array([n["feature"] for n in nodes])
        left = np.array([n["left"] for n in nodes])
        right = np.array([n["right"] for n in nodes])
        leaf = np.array([n["leaf"] for n in nodes], dtype=bool)
        threshold = np.array([n["threshold"] for n in nodes], dtype=np.float32)
        value = np.array([n["value"] for n in nodes], dtype=np.float32)
        at = np.zeros(len(x), dtype=np.int64)
        for _ in range(64):
            active = ~leaf[at]
            if not active.any():
                break
            goes_right = ~(x[np.arange(len(x)), feature[at]] <= threshold[at])
            at = np.where(active, np.where(goes_right, right[at], left[at]), at)
        out = (out + value[at]).astype(np.float32)
    return out


def auc(labels, scores):
    labels = np.asarray(labels)
    scores = np.asarray(scores, dtype=np.float64)
    positives = int(labels.sum())
    negatives = len(labels) - positives
    if positives == 0 or negatives == 0:
        return float("nan")
    order = np.argsort(scores, kind="stable")
    ranks = np.empty(len(scores))
    sorted_scores = scores[order]
    i = 0
    while i < len(scores):
        j = i
        while j + 1 < len(scores) and sorted_scores[j + 1] == sorted_scores[i]:
            j += 1
        ranks[order[i:j + 1]] = 0.5 * (i + j) + 1.0
        i = j + 1
    return (ranks[labels == 1].sum() - positives * (positives + 1) / 2.0) / (positives * negatives)


# ----------------------------------------------------------------------------------------------
# The generated source

def node_bytes(n):
    return struct.pack("<hhhBxff", n["feature"], n["left"], n["right"], n["leaf"], f32(n["threshold"]), f32(n["value"]))


def describe(n):
    if n["leaf"]:
        return "leaf %s" % format_float(n["value"])[:-1]
    return "f%d > %s ? %d : %d" % (n["feature"], format_float(n["threshold"])[:-1], n["right"], n["left"])


def emit(baseline, trees, thresholds, path):
    if thresholds is None:
        thresholds = PROVISIONAL_THRESHOLDS
    if trees is None:
        trees = [[{"feature": 0, "left": 0, "right": 0, "leaf": 1, "threshold": 0.0, "value": 0.0}]] * TREE_COUNT
    roots = []
    node_count = 0
    lines = [
        '#include "analysis/PeakModel.h"',
        "",
        "// Generated by tools/peak_model/run.sh, which renders its corpus from Debian packages and",
        "// trains on it; rerunning it rewrites this file byte for byte. Do not edit by hand.",
        "",
        "namespace velk",
        "{",
        "namespace",
        "{",
        "    // clang-format off",
        "    const uint8_t trainedPeakTreeNodes[] = {",
    ]
    for t, tree in enumerate(trees):
        roots.append(node_count)
        lines.append("        // tree %d" % t)
        for i, n in enumerate(tree):
            lines.append("        " + ", ".join("0x%02x" % b for b in node_bytes(n)) + ", // %d: %s" % (i, describe(n)))
        node_count += len(tree)
    lines.append("    };")
    lines.append("")
    lines.append("    const int32_t trainedPeakTreeRoots[peakTreeCount] = {")
    for i in range(0, len(roots), 10):
        lines.append("        " + ", ".join(str(r) for r in roots[i:i + 10]) + ",")
    lines.append("    };")
    lines.append("    // clang-format on")
    lines.append("} // namespace")
    lines.append("")
    lines.append("const PeakTreeTable peakTrees {")
    lines.append("    trainedPeakTreeNodes,")
    lines.append("    sizeof (trainedPeakTreeNodes),")
    lines.append("    %d, // nodes" % node_count)
    lines.append("    trainedPeakTreeRoots,")
    lines.append("    peakTreeCount,")
    lines.append("};")
    lines.append("")
    lines.append("// Scores from which a finding gets confidence 2 and 1, per rule set: on held-out listens at")
    lines.append("// least %d %% of the findings at confidence 2 and %d %% of those at 1 lie on a real problem." % (
        round(100 * HIGH_PRECISION), round(100 * LOW_PRECISION)))
    lines.append("const float peakHighThreshold[peakRuleSets] = { %s };" % ", ".join(format_float(t) for t in thresholds["high"]))
    lines.append("const float peakLowThreshold[peakRuleSets] = { %s };" % ", ".join(format_float(t) for t in thresholds["low"]))
    lines.append("")
    lines.append("// Typical persist of candidates in clean material, in dB: rows of 25 third-octave points")
    lines.append("// from 50 Hz to 12.8 kHz.")
    lines.append("// clang-format off")
    lines.append("const float peakBaselineDb[peakRuleSets * peakSearches * peakBaselinePoints] = {")
    for row in range(RULE_SETS * SEARCHES):
        lines.append("    // rule set %d, %s" % (row // 2, "wide" if row % 2 else "narrow"))
        values = ["%.2ff" % v for v in baseline[row * POINTS:(row + 1) * POINTS]]
        lines.append("    " + ", ".join(values[:13]) + ",")
        lines.append("    " + ", ".join(values[13:]) + ",")
    lines.append("};")
    lines.append("// clang-format on")
    lines.append("} // namespace velk")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    return node_count


# ----------------------------------------------------------------------------------------------
# Confidence thresholds

def is_capped(rule_set, frequency):
    """On whole mixes a finding from 2 to 6 kHz gets at most confidence 1."""
    return rule_set == 0 and 2000.0 <= frequency <= 6000.0


def lowest_threshold(scores, labels, precision):
    """The lowest score t such that at least `precision` of the findings scored t or more are real,
    over at least MIN_BUCKET findings; halfway to the next lower score, so no finding sits on it."""
    order = np.argsort(-scores, kind="stable")
    s, hits = scores[order], np.cumsum(labels[order])
    best = None
    for k in range(MIN_BUCKET, len(s) + 1):
        if k < len(s) and s[k] == s[k - 1]:
            continue  # equal scores fall on the same side
        if hits[k - 1] >= precision * k:
            best = k
    if best is None:
        return None
    return float(s[best - 1]) if best == len(s) else 0.5 * (float(s[best - 1]) + float(s[best]))


def derive_thresholds(findings):
    high, low = [], []
    for r in range(RULE_SETS):
        chosen = [f for f in findings if f["split"] == "test" and int(f["rule_set"]) == r]
        scores = np.array([float(f["score"]) for f in chosen], dtype=np.float64)
        labels = np.array([int(f["label"]) for f in chosen], dtype=np.int64)
        capped = np.array([is_capped(r, float(f["frequency"])) for f in chosen], dtype=bool)
        t2 = lowest_threshold(scores[~capped], labels[~capped], HIGH_PRECISION)
        t2 = UNREACHED if t2 is None else f32(t2)
        # Confidence 1 holds what confidence 2 does not take.
        rest = ~((scores >= t2) & ~capped)
        t1 = lowest_threshold(scores[rest], labels[rest], LOW_PRECISION)
        t1 = t2 if t1 is None else min(f32(t1), t2)
        high.append(t2)
        low.append(t1)
    return {"high": high, "low": low}


def confidence_of(thresholds, rule_set, frequency, score):
    c = 2 if score >= thresholds["high"][rule_set] else (1 if score >= thresholds["low"][rule_set] else 0)
    return min(c, 1) if is_capped(rule_set, frequency) else c


# ----------------------------------------------------------------------------------------------

def per_problem_auc(rows, plan, rule_set, kind, search):
    """Each injected problem of the kind counted once, by its best candidate of the search within a
    sixth of an octave (the one the findings would keep), against the natural peaks."""
    by_listen = {}
    for r in rows:
        if int(r["rule_set"]) == rule_set and r["split"] == "test" and int(r["search"]) == search:
            by_listen.setdefault(r["listen"], []).append(r)
    positives, negatives = [], []
    for listen in plan:
        if int(listen["rule_set"]) != rule_set or listen["split"] != "test":
            continue
        candidates = by_listen.get(listen["listen"], [])
        negatives += [float(c["score"]) for c in candidates if c["label"] == "0"]
        for problem in listen["problems"].split("|") if listen["problems"] else []:
            problem_kind, hz = problem.split(":")[:2]
            near = [float(c["score"]) for c in candidates
                    if abs(math.log2(float(c["frequency"]) / float(hz))) <= 1.0 / 6.0]
            if problem_kind == kind and near:
                positives.append(max(near))
    labels = np.r_[np.ones(len(positives)), np.zeros(len(negatives))]
    return auc(labels, np.r_[positives, negatives])


def evaluate(rows, findings, trees, thresholds, plan, report_path, extra):
    x = features_of(rows)
    compiled = np.array([float(r["score"]) for r in rows], dtype=np.float32)
    ours = score(trees, x)
    worst = float(np.max(np.abs(compiled - ours))) if len(rows) else 0.0
    test = np.array([r["split"] == "test" for r in rows])
    labels = np.array([int(r["label"]) for r in rows])
    match = np.array([r["match"] for r in rows])
    rule_set = np.array([int(r["rule_set"]) for r in rows])
    search = np.array([int(r["search"]) for r in rows])
    natural = labels == 0

    out = ["# Peak model: held-out accuracy", ""]
    out.append("Held-out listens only (their sources are not in the training split). The scores are the")
    out.append("compiled model's; they differ from the trained trees' by at most %.3g." % worst)
    out.append("")
    out.append("Every candidate the scan finds (before the six best are chosen). Positive: within a sixth")
    out.append("of an octave of an injected problem; natural peaks are the others. AUC by search; then")
    out.append("rings against natural peaks in the narrow search, with candidates near a wide build-up")
    out.append("left out; then each ring once, by its best narrow candidate; the same for build-ups in")
    out.append("the wide search; and the precision at the rule set's high threshold.")
    out.append("")
    out.append("| rule set | candidates | positive | AUC narrow | AUC wide | rings vs natural | each ring | build-ups vs natural | each build-up | at high threshold | precision there |")
    out.append("|---|---|---|---|---|---|---|---|---|---|---|")
    for r in range(RULE_SETS):
        sel = test & (rule_set == r)
        narrow = sel & (search == 0)
        wide = sel & (search == 1)
        rings = narrow & ((match == "n") | natural)
        build_ups = wide & ((match == "w") | natural)
        high = sel & (compiled >= np.float32(thresholds["high"][r]))
        precision = "%.3f" % labels[high].mean() if high.any() else "-"
        out.append("| %d %s | %d | %d | %.3f | %.3f | %.3f | %.3f | %.3f | %.3f | %d | %s |" % (
            r, RULE_SET_NAMES[r], sel.sum(), labels[sel].sum(), auc(labels[narrow], compiled[narrow]),
            auc(labels[wide], compiled[wide]), auc(labels[rings], compiled[rings]),
            per_problem_auc(rows, plan, r, "n", 0), auc(labels[build_ups], compiled[build_ups]),
            per_problem_auc(rows, plan, r, "w", 1), high.sum(), precision))
    out.append("")
    out.append("Mixes by source: rings against natural peaks in the narrow search, and each ring once.")
    out.append("")
    out.append("| source | listens | rings | rings vs natural | each ring |")
    out.append("|---|---|---|---|---|")
    family = np.array([r["clip"].split("_")[0] for r in rows])
    for name in sorted(set(family[test & (rule_set == 0)])):
        sel = test & (rule_set == 0) & (family == name)
        rings = sel & (search == 0) & ((match == "n") | natural)
        listens = [l for l in plan if l["split"] == "test" and l["clip"].split("_")[0] == name]
        ring_count = sum(p.startswith("n:") for l in listens for p in (l["problems"].split("|") if l["problems"] else []))
        out.append("| %s | %d | %d | %.3f | %.3f |" % (MIX_SOURCES.get(name, name), len(listens), ring_count, auc(labels[rings], compiled[rings]),
                                                    per_problem_auc([r for r, s in zip(rows, sel) if s], listens, 0, "n", 0)))
    out.append("")
    out.append("What the findings receive (at most six candidates per listen, a third of an octave apart):")
    out.append("the share that lies on an injected problem, by confidence, with the thresholds derived")
    out.append("from these findings (confidence 2 at least %.0f %% real, confidence 1 at least %.0f %%)." % (
        100 * HIGH_PRECISION, 100 * LOW_PRECISION))
    out.append("")
    out.append("| rule set | low threshold | high threshold | confidence 0 | confidence 1 | confidence 2 |")
    out.append("|---|---|---|---|---|---|")
    held = [f for f in findings if f["split"] == "test"]
    for f in held:
        f["confidence"] = confidence_of(thresholds, int(f["rule_set"]), float(f["frequency"]), float(f["score"]))
    for r in list(range(RULE_SETS)) + [None]:
        cells = ["", ""] if r is None else ["%.4g" % thresholds["low"][r], "%.4g" % thresholds["high"][r]]
        for c in range(3):
            chosen = [f for f in held if int(f["confidence"]) == c and (r is None or int(f["rule_set"]) == r)]
            hits = sum(int(f["label"]) for f in chosen)
            cells.append("%.3f of %d" % (hits / len(chosen), len(chosen)) if chosen else "none")
        out.append("| %s | %s |" % ("all" if r is None else "%d %s" % (r, RULE_SET_NAMES[r]), " | ".join(cells)))
    out.append("")
    out.extend(extra)
    with open(report_path, "w") as f:
        f.write("\n".join(out) + "\n")
    return worst


def load_trees(path):
    with open(path) as f:
        return json.load(f)["trees"]


def main():
    command = sys.argv[1]
    if command == "baseline":
        rows = read_rows(sys.argv[2])
        table, counts = compute_baselines(rows)
        with open(sys.argv[3], "w") as f:
            json.dump({"baseline": table, "counts": counts}, f, indent=0)
    elif command == "train":
        rows = read_rows(sys.argv[2])
        with open(sys.argv[3]) as f:
            baseline = json.load(f)["baseline"]
        # The tool's baseline feature must be the table being trained with.
        for r in rows[:: max(1, len(rows) // 2000)]:
            expected = baseline_at(baseline, int(r["rule_set"]), int(r["search"]), float(r["frequency"]))
            if abs(expected - float(r["f7"])) > 1e-3:
                raise SystemExit("baseline feature differs from the table: %s vs %s" % (r["f7"], expected))
        trees = train(rows)
        with open(sys.argv[4], "w") as f:
            json.dump({"trees": trees}, f)
    elif command == "emit":
        with open(sys.argv[2]) as f:
            baseline = json.load(f)["baseline"]
        trees = load_trees(sys.argv[3]) if len(sys.argv) > 4 else None
        thresholds = None
        if len(sys.argv) > 5:
            with open(sys.argv[4]) as f:
                thresholds = json.load(f)
        count = emit(baseline, trees, thresholds, sys.argv[-1])
        print("wrote %s: %d nodes" % (sys.argv[-1], count))
    elif command == "thresholds":
        thresholds = derive_thresholds(read_rows(sys.argv[2]))
        with open(sys.argv[3], "w") as f:
            json.dump(thresholds, f, indent=1)
        print("thresholds: low %s, high %s" % (thresholds["low"], thresholds["high"]))
    elif command == "evaluate":
        rows = read_rows(sys.argv[2])
        findings = read_rows(sys.argv[3])
        trees = load_trees(sys.argv[4])
        with open(sys.argv[5]) as f:
            thresholds = json.load(f)
        plan = read_rows(sys.argv[6])
        worst = evaluate(rows, findings, trees, thresholds, plan, sys.argv[7], sys.argv[8:])
        if worst > 1e-4:
            raise SystemExit("compiled scores differ from the trained trees by %g" % worst)
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main()
