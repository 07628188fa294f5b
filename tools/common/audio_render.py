"""What the tools' audio scripts share: seeds, external commands and sox renders.

Every render is seeded and dither-free, so two runs write the same files.
"""

import hashlib
import math
import subprocess
import sys

RATE = 48000


def seed_of(*parts):
    """A 64-bit seed that depends only on the parts' text."""
    text = "/".join(str(p) for p in parts)
    return int.from_bytes(hashlib.sha256(text.encode()).digest()[:8], "little")


def log_uniform(rng, lo, hi):
    """A value between lo and hi, evenly spread on a log scale (as frequencies are heard)."""
    return math.exp(rng.uniform(math.log(lo), math.log(hi)))


def run(cmd):
    """Runs the command and returns its output; a failure ends the script with its errors."""
    result = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if result.returncode != 0:
        sys.stderr.write("failed: %s\n%s\n" % (" ".join(cmd), result.stderr.decode(errors="replace")))
        raise SystemExit(1)
    return result.stdout


def sox_to_clip(src, dst, start=None, length=None, gain_db=0.0, extra=()):
    """Decodes src to a mono 48 kHz float clip, peak-normalised to -1 dBFS plus gain_db.
    -R seeds sox's random generators and -D turns dither off, so output repeats exactly."""
    cmd = ["sox", "-R", "-D", "-V1", src, "-b", "32", "-e", "floating-point", dst, "remix", "-"]
    if start is not None:
        cmd += ["trim", "%.3f" % start, "%.3f" % length]
    cmd += list(extra)
    cmd += ["rate", "-v", str(RATE), "gain", "-n", "%.2f" % (-1.0 + gain_db)]
    run(cmd)


def duration(path):
    """The file's length in seconds."""
    return float(run(["soxi", "-D", path]).decode().strip())
