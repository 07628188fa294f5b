#!/usr/bin/python3
"""Baselines, thresholds, training, export and out-of-fold evaluation of the peak scoring model.

    peak_model.py baseline CANDIDATES.csv BASELINE.json
        the typical persist of candidates in clean listens, per rule set, search and
        third-octave point from 50 Hz (never below 2.00 dB)
    peak_model.py crossval CANDIDATES.csv OOF.csv THRESHOLDS.json
        per fold (a package of recorded music, or a quarter of the generated pieces), the
        baselines and trees of every other fold, and the scores they give the fold's candidates;
        from the findings those scores make, per rule set, the confidence thresholds at which
        findings are real problems at least 80 % of the time (confidence 2) and at least 50 %
        (confidence 1)
    peak_model.py train CANDIDATES.csv BASELINE.json MODEL.json
        200 boosted trees with log-loss on every fold, from the fixed base score
    peak_model.py emit BASELINE.json [MODEL.json [THRESHOLDS.json]] OUT.cpp
        writes the compiled-in tables; without a model, 200 empty trees (used between passes);
        without thresholds, the provisional ones below (the last pass replaces them)
    peak_model.py evaluate CANDIDATES.csv OOF.csv THRESHOLDS.json COMPILED.csv FINDINGS.csv MODEL.json PLAN.csv REPORT.md [LINE...]
        checks the compiled scores and findings (COMPILED.csv, FINDINGS.csv: the tool with the
        shipped tables) against the trained model, and writes the out-of-fold accuracy

CANDIDATES.csv, COMPILED.csv and FINDINGS.csv come from the vk05_peak_features tool.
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
MIN_PACKAGE = 5  # findings a package needs among them before its share counts
# A listen holds one problem or none. In deriving the thresholds the clean listen of a clip
# counts this many times, so that a third of the listens hold no problem: a finding's share of
# being real falls with the problems a listen holds, and music that needs no cut is common.
CLEAN_WEIGHT = 4.0
MAX_FINDINGS = 6
SHOWN = 3  # the findings of a listen the user sees first; the thresholds are derived on them
THINNING_BANDS = 8  # a third of an octave in 1/24-octave bands
# Above every score the trees can give: the bucket stays empty.
UNREACHED = 1000.0
RULE_SET_NAMES = ["Mix", "Vocal", "Bass", "Snare and Drum Bus", "Guitar, Reverb and Keys"]
# The mix clips' name prefixes (make_corpus.py) and where they come from.
MIX_SOURCES = {
    "mix": "generated arrangements", "fofmix": "Frets on Fire songs", "dras": "Drascula soundtrack",
    "hyperrogue": "HyperRogue soundtrack", "wesnoth": "Wesnoth soundtrack",
    "singularity": "Endgame: Singularity soundtrack", "blupi": "Planet Blupi soundtrack",
    "fillets": "Fish Fillets soundtrack", "lincity": "LinCity-NG soundtrack", "neverball": "Neverball soundtrack",
    "widelands": "Widelands soundtrack", "freedroid": "FreedroidRPG soundtrack", "supertux": "SuperTux soundtrack",
    "megaglest": "MegaGlest soundtrack",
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
    clean = [r for r in rows if r["injected"] == "0"]
    return baselines_of(np.array([int(r["rule_set"]) for r in clean]), np.array([int(r["search"]) for r in clean]),
                        np.array([float(r["f0"]) for r in clean]), np.array([float(r["frequency"]) for r in clean]))


def baselines_of(rule_sets, searches, persists, frequencies):
    """The table from the clean listens' candidates, given as arrays."""
    table = []
    counts = []
    for rule_set in range(RULE_SETS):
        for search in range(SEARCHES):
            chosen = (rule_sets == rule_set) & (searches == search)
            persist = persists[chosen]
            position = 3.0 * np.log2(frequencies[chosen] / 50.0)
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


def with_baselines(x, table, rule_sets, searches, frequencies):
    """The features again with another baseline table: the baseline, persist minus it, and the
    search's product with that."""
    t = np.array(table, dtype=np.float32)
    v = np.clip(3.0 * np.log2(frequencies / 50.0), 0.0, 24.0).astype(np.float32)
    xi = np.floor(v).astype(np.int64)
    row = (rule_sets * SEARCHES + searches) * POINTS
    a = t[row + xi]
    b = t[row + np.minimum(xi + 1, 24)]
    out = x.copy()
    out[:, 7] = a + (b - a) * (v - xi)
    out[:, 8] = out[:, 0] - out[:, 7]
    out[:, 18] = out[:, 10] * out[:, 8]
    return out


# ----------------------------------------------------------------------------------------------
# Trees

def is_real(wide, label, match):
    """A candidate on an injected problem of its own kind. A narrow candidate near a wide
    build-up, or a wide one near a ring, is not: shown, it would name the wrong kind (a ring
    called a build-up gets a wide cut), so training takes it as a negative."""
    return label == "1" and match == ("w" if wide == "1" else "n")


def labels_of(rows):
    return np.array([is_real(r["search"], r["label"], r["match"]) for r in rows], dtype=np.float32)


def fit(x, y):
    import xgboost as xgb

    data = xgb.DMatrix(x, label=y, base_margin=np.full(len(y), BASE_SCORE, dtype=np.float32), nthread=PARAMS["nthread"])
    return xgb.train(PARAMS, data, num_boost_round=TREE_COUNT)


def margins(booster, x):
    import xgboost as xgb

    data = xgb.DMatrix(x, base_margin=np.full(len(x), BASE_SCORE, dtype=np.float32), nthread=PARAMS["nthread"])
    return booster.predict(data, output_margin=True).astype(np.float32)


def train(rows):
    return trees_of(fit(features_of(rows), labels_of(rows)))


def trees_of(booster):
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
    lines.append("// Scores from which a finding gets confidence 2 and 1, per rule set: on music of packages the")
    lines.append("// trees were not trained on, at least %d %% of the findings at confidence 2 and %d %% of those at 1" % (
        round(100 * HIGH_PRECISION), round(100 * LOW_PRECISION)))
    lines.append("// lie on a real problem (the mean over packages); 1000 leaves a bucket empty.")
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


def package_of(fold):
    """The generated pieces are one package; every other fold is a package of its own."""
    return "generated" if fold.startswith("generated") else fold


def counted_findings(findings):
    """The findings a rule set's promise is measured on: those on recorded music when the rule set
    has any (the generated pieces are easier than music a user brings), else all."""
    recorded = [f for f in findings if package_of(f["fold"]) != "generated"]
    return recorded if recorded else findings


def package_shares(scores, labels, weights, packages):
    """For every k, over the k best-scored findings: per package with at least MIN_PACKAGE
    findings among them, the share that is real (by weight), and the mean of those shares. The
    mean is what a user's music, a package the model never heard, can expect; one package whose
    held notes score high cannot outvote the others."""
    order = np.argsort(-scores, kind="stable")
    mean = np.zeros(len(scores))
    counted = np.zeros(len(scores))
    for p in sorted(set(packages)):
        mine = (packages[order] == p).astype(np.float64)
        n = np.cumsum(mine)
        w = np.cumsum(mine * weights[order])
        hits = np.cumsum(mine * weights[order] * labels[order])
        ok = n >= MIN_PACKAGE
        mean += np.where(ok, hits / np.maximum(w, 1e-12), 0.0)
        counted += ok
    return order, np.where(counted > 0, mean / np.maximum(counted, 1), 0.0)


def lowest_threshold(scores, labels, weights, packages, precision):
    """The lowest score t such that, among the findings scored t or more (at least MIN_BUCKET),
    the packages' mean share of real ones reaches `precision`; halfway to the next lower score,
    so no finding sits on it."""
    order, mean = package_shares(scores, labels, weights, packages)
    s = scores[order]
    best = None
    for k in range(MIN_BUCKET, len(s) + 1):
        if k < len(s) and s[k] == s[k - 1]:
            continue  # equal scores fall on the same side
        if mean[k - 1] >= precision - 1e-9:
            best = k
    if best is None:
        return None
    return float(s[best - 1]) if best == len(s) else 0.5 * (float(s[best - 1]) + float(s[best]))


def weight_of(finding):
    return CLEAN_WEIGHT if finding["injected"] == "0" else 1.0


def derive_thresholds(findings):
    high, low = [], []
    for r in range(RULE_SETS):
        chosen = counted_findings([f for f in findings if int(f["rule_set"]) == r and int(f["rank"]) < SHOWN])
        scores = np.array([float(f["score"]) for f in chosen], dtype=np.float64)
        labels = np.array([int(f["real"]) for f in chosen], dtype=np.float64)
        weights = np.array([weight_of(f) for f in chosen], dtype=np.float64)
        packages = np.array([package_of(f["fold"]) for f in chosen])
        capped = np.array([is_capped(r, float(f["frequency"])) for f in chosen], dtype=bool)
        t2 = lowest_threshold(scores[~capped], labels[~capped], weights[~capped], packages[~capped], HIGH_PRECISION)
        t2 = UNREACHED if t2 is None else f32(t2)
        # Confidence 1 holds what confidence 2 does not take.
        rest = ~((scores >= t2) & ~capped)
        t1 = lowest_threshold(scores[rest], labels[rest], weights[rest], packages[rest], LOW_PRECISION)
        t1 = t2 if t1 is None else min(f32(t1), t2)
        high.append(t2)
        low.append(t1)
    return {"high": high, "low": low}


def confidence_of(thresholds, rule_set, frequency, score):
    c = 2 if score >= thresholds["high"][rule_set] else (1 if score >= thresholds["low"][rule_set] else 0)
    return min(c, 1) if is_capped(rule_set, frequency) else c


def findings_of(rows, scores):
    """What the findings receive, as the compiled thinning picks it: per listen the candidates by
    score, best first (equal scores in scan order), each kept unless fewer than a third of an
    octave from one kept, at most six."""
    by_listen = {}
    for i, r in enumerate(rows):
        by_listen.setdefault(r["listen"], []).append(i)
    out = []
    for listen, indices in by_listen.items():
        kept = []
        for i in sorted(indices, key=lambda i: -float(scores[i])):
            hz = float(rows[i]["frequency"])
            if any(abs(round(24.0 * math.log2(hz / k))) < THINNING_BANDS for k in kept):
                continue
            r = rows[i]
            out.append({"listen": listen, "clip": r["clip"], "rule_set": r["rule_set"], "fold": r["fold"],
                        "injected": r["injected"], "rank": str(len(kept)), "wide": r["search"], "frequency": r["frequency"],
                        "score": float(scores[i]), "label": r["label"], "match": r["match"],
                        "real": int(is_real(r["search"], r["label"], r["match"]))})
            kept.append(hz)
            if len(kept) == MAX_FINDINGS:
                break
    return out


def cross_validate(rows):
    """Out-of-fold scores: each fold scored by baselines and trees made without it."""
    x = features_of(rows)
    y = labels_of(rows)
    rule_sets = np.array([int(r["rule_set"]) for r in rows])
    searches = np.array([int(r["search"]) for r in rows])
    frequencies = np.array([float(r["frequency"]) for r in rows])
    clean = np.array([r["injected"] == "0" for r in rows])
    folds = np.array([r["fold"] for r in rows])
    scores = np.zeros(len(rows), dtype=np.float32)
    for fold in sorted(set(folds)):
        inside = folds == fold
        outside_clean = ~inside & clean
        table, _ = baselines_of(rule_sets[outside_clean], searches[outside_clean], x[outside_clean, 0], frequencies[outside_clean])
        xf = with_baselines(x, table, rule_sets, searches, frequencies)
        booster = fit(xf[~inside], y[~inside])
        scores[inside] = margins(booster, xf[inside])
        print("fold %s: %d candidates" % (fold, inside.sum()), flush=True)
    return scores


# ----------------------------------------------------------------------------------------------

def per_problem_auc(rows, scores, plan, rule_set, kind, search):
    """Each injected problem of the kind counted once, by its best candidate of the search within a
    sixth of an octave (the one the findings would keep), against the natural peaks."""
    by_listen = {}
    for r, s in zip(rows, scores):
        if int(r["rule_set"]) == rule_set and int(r["search"]) == search:
            by_listen.setdefault(r["listen"], []).append((r, float(s)))
    positives, negatives = [], []
    for listen in plan:
        if int(listen["rule_set"]) != rule_set:
            continue
        candidates = by_listen.get(listen["listen"], [])
        negatives += [s for c, s in candidates if c["match"] == "-"]
        for problem in listen["problems"].split("|") if listen["problems"] else []:
            problem_kind, hz = problem.split(":")[:2]
            near = [s for c, s in candidates if abs(math.log2(float(c["frequency"]) / float(hz))) <= 1.0 / 6.0]
            if problem_kind == kind and near:
                positives.append(max(near))
    labels = np.r_[np.ones(len(positives)), np.zeros(len(negatives))]
    return auc(labels, np.r_[positives, negatives])


def check_compiled(compiled_rows, compiled_findings, trees):
    """How far the compiled scores lie from the trees', and the listens whose findings differ from
    the thinning this script does."""
    compiled = np.array([float(r["score"]) for r in compiled_rows], dtype=np.float32)
    ours = score(trees, features_of(compiled_rows))
    worst = float(np.max(np.abs(compiled - ours))) if len(compiled_rows) else 0.0
    key = lambda f: (f["listen"], f["rank"], f["wide"], f["frequency"])
    mine = {}
    for f in findings_of(compiled_rows, compiled):
        mine.setdefault(f["listen"], []).append(key(f))
    theirs = {}
    for f in compiled_findings:
        theirs.setdefault(f["listen"], []).append(key(f))
    differ = sum(mine.get(k) != theirs.get(k) for k in set(mine) | set(theirs))
    return worst, differ, len(set(mine) | set(theirs))


def pooled(chosen):
    weight = sum(weight_of(f) for f in chosen)
    return sum(weight_of(f) * f["real"] for f in chosen) / weight


def package_mean(chosen):
    """The mean over packages with at least MIN_PACKAGE of the findings of their share real."""
    by_package = {}
    for f in chosen:
        by_package.setdefault(package_of(f["fold"]), []).append(f)
    shares = [pooled(fs) for fs in by_package.values() if len(fs) >= MIN_PACKAGE]
    return sum(shares) / len(shares) if shares else float("nan")


def share(chosen):
    """The packages' mean share real (a clean listen counting CLEAN_WEIGHT times), the share over
    all of them and the count."""
    if not chosen:
        return "none"
    return "%.3f (%.3f) of %d" % (package_mean(chosen), pooled(chosen), len(chosen))


def evaluate(rows, oof, findings, thresholds, plan, checked, report_path, extra):
    labels = labels_of(rows)
    match = np.array([r["match"] for r in rows])
    rule_set = np.array([int(r["rule_set"]) for r in rows])
    search = np.array([int(r["search"]) for r in rows])
    natural = match == "-"
    worst, differ, listens = checked

    out = ["# Peak model: accuracy on packages it was not trained on", ""]
    out.append("Every figure comes from out-of-fold scores: each fold (a package of recorded music, or a quarter")
    out.append("of the generated pieces) is scored by baselines and trees made without it. The shipped tables")
    out.append("are made from every fold; their compiled scores differ from the trained trees' by at most")
    out.append("%.3g, and in %d of %d listens the compiled findings differ from this script's thinning." % (worst, differ, listens))
    out.append("")
    out.append("Every candidate the scan finds (before the six best are chosen). Real: within a sixth of an")
    out.append("octave of an injected problem of the candidate's own kind; natural peaks lie near none. AUC by")
    out.append("search; then rings against natural peaks in the narrow search; then each ring once, by its best")
    out.append("narrow candidate; the same for build-ups in the wide search.")
    out.append("")
    out.append("| rule set | candidates | real | AUC narrow | AUC wide | rings vs natural | each ring | build-ups vs natural | each build-up |")
    out.append("|---|---|---|---|---|---|---|---|---|")
    for r in range(RULE_SETS):
        sel = rule_set == r
        narrow = sel & (search == 0)
        wide = sel & (search == 1)
        rings = narrow & ((match == "n") | natural)
        build_ups = wide & ((match == "w") | natural)
        out.append("| %d %s | %d | %d | %.3f | %.3f | %.3f | %.3f | %.3f | %.3f |" % (
            r, RULE_SET_NAMES[r], sel.sum(), labels[sel].sum(), auc(labels[narrow], oof[narrow]),
            auc(labels[wide], oof[wide]), auc(labels[rings], oof[rings]),
            per_problem_auc(rows, oof, plan, r, "n", 0), auc(labels[build_ups], oof[build_ups]),
            per_problem_auc(rows, oof, plan, r, "w", 1)))
    out.append("")
    out.append("Mixes by source: rings against natural peaks in the narrow search, and each ring once.")
    out.append("")
    out.append("| source | listens | rings | rings vs natural | each ring |")
    out.append("|---|---|---|---|---|")
    family = np.array([r["clip"].split("_")[0] for r in rows])
    for name in sorted(set(family[rule_set == 0])):
        sel = (rule_set == 0) & (family == name)
        rings = sel & (search == 0) & ((match == "n") | natural)
        listens = [l for l in plan if l["clip"].split("_")[0] == name and l["rule_set"] == "0"]
        ring_count = sum(p.startswith("n:") for l in listens for p in (l["problems"].split("|") if l["problems"] else []))
        out.append("| %s | %d | %d | %.3f | %.3f |" % (MIX_SOURCES.get(name, name), len(listens), ring_count, auc(labels[rings], oof[rings]),
                                                    per_problem_auc([r for r, s in zip(rows, sel) if s], oof[sel], listens, 0, "n", 0)))
    out.append("")
    out.append("What the findings receive (at most six candidates per listen, a third of an octave apart; here")
    out.append("the first three, which the user is shown), by confidence with the thresholds derived from")
    out.append("them: the share that is real as the mean over packages with at least %d of the findings, in" % MIN_PACKAGE)
    out.append("brackets the share over all findings, and the number of findings. A rule set with recorded")
    out.append("music (Mix; Guitar, Reverb and Keys) counts only that; the others count the generated pieces,")
    out.append("as one package (the row \"all\" counts everything). A clean listen counts %g times (a third of" % CLEAN_WEIGHT)
    out.append("the listens hold no problem, the others one). Confidence 2 promises at least %.0f %% real," % (100 * HIGH_PRECISION))
    out.append("confidence 1 at least %.0f %%, on the mean package." % (100 * LOW_PRECISION))
    out.append("")
    out.append("| rule set | low threshold | high threshold | confidence 0 | confidence 1 | confidence 2 |")
    out.append("|---|---|---|---|---|---|")
    for f in findings:
        f["confidence"] = confidence_of(thresholds, int(f["rule_set"]), float(f["frequency"]), float(f["score"]))
    for r in list(range(RULE_SETS)) + [None]:
        cells = ["", ""] if r is None else ["%.4g" % thresholds["low"][r], "%.4g" % thresholds["high"][r]]
        for c in range(3):
            if r is None:
                chosen = [f for f in findings if f["confidence"] == c and int(f["rank"]) < SHOWN]
            else:
                chosen = counted_findings([f for f in findings if int(f["rule_set"]) == r and int(f["rank"]) < SHOWN])
                chosen = [f for f in chosen if f["confidence"] == c]
            cells.append(share(chosen))
        out.append("| %s | %s |" % ("all" if r is None else "%d %s" % (r, RULE_SET_NAMES[r]), " | ".join(cells)))
    out.append("")
    out.append("Mixes by package: the findings at confidence 1 or more, the share real.")
    out.append("")
    out.append("| package | findings | real |")
    out.append("|---|---|---|")
    for p in sorted({package_of(f["fold"]) for f in findings if f["rule_set"] == "0"}):
        chosen = [f for f in findings if f["rule_set"] == "0" and int(f["rank"]) < SHOWN and package_of(f["fold"]) == p
                  and f["confidence"] >= 1]
        out.append("| %s | %d | %s |" % (p, len(chosen), "%.3f" % pooled(chosen) if chosen else "-"))
    out.append("")
    out.append("Mixes, the first three findings of each listen (what the user is shown when no hole comes")
    out.append("first): injected problems found as their own kind, found as the other kind, and at")
    out.append("confidence 1 or more.")
    out.append("")
    out.append("| injected | listens | found | as the other kind | own kind at confidence 1 or more |")
    out.append("|---|---|---|---|---|")
    first = {}
    for f in findings:
        if f["rule_set"] == "0" and int(f["rank"]) < SHOWN:
            first.setdefault(f["listen"], []).append(f)
    for kind, name, low, high in (("n", "rings +4 to +6 dB", 4.0, 6.0), ("n", "rings +6 to +9 dB", 6.0, 9.0),
                                  ("n", "rings +9 to +12 dB", 9.0, 12.0), ("w", "build-ups +3 to +8 dB", 3.0, 8.0)):
        chosen = [l for l in plan if l["rule_set"] == "0" and l["problems"].startswith(kind + ":") and "|" not in l["problems"]
                  and low <= float(l["problems"].split(":")[3]) < high + (kind == "w")]
        counts = [0, 0, 0]
        for l in chosen:
            hz = float(l["problems"].split(":")[1])
            near = [f for f in first.get(l["listen"], []) if abs(math.log2(float(f["frequency"]) / hz)) <= 1.0 / 6.0]
            own = [f for f in near if f["real"]]
            counts[0] += bool(own)
            counts[1] += any(not f["real"] for f in near)
            counts[2] += any(f["confidence"] >= 1 for f in own)
        out.append("| %s | %d | %s |" % (name, len(chosen), " | ".join("%d (%.0f %%)" % (c, 100.0 * c / max(1, len(chosen))) for c in counts)))
    out.append("")
    out.append("Mixes, other low thresholds (a finding at or above one has confidence 1 or more): the share of")
    out.append("such findings on recorded music that is real (mean over packages, in brackets over all of")
    out.append("them, weighted as above), the rings and build-ups among the first three findings that reach")
    out.append("it, and the clean listens with such a finding (recorded and generated).")
    out.append("")
    out.append("| low threshold | findings | real | rings +9 to +12 dB | rings +6 to +9 dB | rings +4 to +6 dB | build-ups | clean listens |")
    out.append("|---|---|---|---|---|---|---|---|")
    mix = counted_findings([f for f in findings if f["rule_set"] == "0" and int(f["rank"]) < SHOWN])
    groups = []
    for kind, low, high in (("n", 9.0, 12.0), ("n", 6.0, 9.0), ("n", 4.0, 6.0), ("w", 3.0, 9.0)):
        groups.append([l for l in plan if l["rule_set"] == "0" and l["problems"].startswith(kind + ":") and "|" not in l["problems"]
                       and low <= float(l["problems"].split(":")[3]) < high])
    clean_listens = {l["listen"] for l in plan if l["rule_set"] == "0" and not l["problems"]}
    for t in sorted({round(thresholds["low"][0], 4)} | {x / 2.0 for x in range(-4, 5)}):
        above = [f for f in mix if f["score"] >= t]
        cells = ["%d" % len(above), share(above).split(" of ")[0] if above else "-"]
        for chosen in groups:
            found = 0
            for l in chosen:
                hz = float(l["problems"].split(":")[1])
                found += any(f["real"] and f["score"] >= t and abs(math.log2(float(f["frequency"]) / hz)) <= 1.0 / 6.0
                             for f in first.get(l["listen"], []))
            cells.append("%.0f %%" % (100.0 * found / max(1, len(chosen))))
        cells.append("%.0f %%" % (100.0 * len({f["listen"] for f in above if f["listen"] in clean_listens}) / max(1, len(clean_listens))))
        out.append("| %s | %s |" % (("**%.4g** (shipped)" if t == round(thresholds["low"][0], 4) else "%.4g") % t, " | ".join(cells)))
    out.append("")
    out.extend(extra)
    with open(report_path, "w") as f:
        f.write("\n".join(out) + "\n")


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
    elif command == "crossval":
        rows = read_rows(sys.argv[2])
        scores = cross_validate(rows)
        with open(sys.argv[3], "w") as f:
            f.write("score\n" + "".join("%.9g\n" % s for s in scores))
        thresholds = derive_thresholds(findings_of(rows, scores))
        with open(sys.argv[4], "w") as f:
            json.dump(thresholds, f, indent=1)
        print("thresholds: low %s, high %s" % (thresholds["low"], thresholds["high"]))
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
    elif command == "evaluate":
        rows = read_rows(sys.argv[2])
        oof = np.array([float(r["score"]) for r in read_rows(sys.argv[3])], dtype=np.float32)
        with open(sys.argv[4]) as f:
            thresholds = json.load(f)
        checked = check_compiled(read_rows(sys.argv[5]), read_rows(sys.argv[6]), load_trees(sys.argv[7]))
        plan = read_rows(sys.argv[8])
        evaluate(rows, oof, findings_of(rows, oof), thresholds, plan, checked, sys.argv[9], sys.argv[10:])
        if checked[0] > 1e-4:
            raise SystemExit("compiled scores differ from the trained trees by %g" % checked[0])
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main()
