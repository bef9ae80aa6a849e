# SPDX-License-Identifier: GPL-3.0-or-later
"""Small helpers every module of the benchmark uses."""

import os
import shutil
import statistics
import sys

MB = 1 << 20


def say(text):
    """Progress goes to stderr; the report alone goes to stdout."""
    print(text, file=sys.stderr, flush=True)


def fail(text):
    say("run-benchmarks: " + text)
    sys.exit(1)


def median(values):
    return statistics.median(values) if values else float("nan")


def verdict(ok):
    return "ok" if ok else "MISSED"


def remove_path(path):
    if os.path.isdir(path) and not os.path.islink(path):
        shutil.rmtree(path)
    elif os.path.lexists(path):
        os.remove(path)


class Stamp:
    """Reuses a workload generated earlier in the same scratch directory when
    its parameters are the same."""

    def __init__(self, root, params):
        self.path = os.path.join(root, ".generated")
        self.params = repr(sorted(params.items()))

    def fresh(self):
        try:
            with open(self.path) as f:
                return f.read() == self.params
        except OSError:
            return False

    def mark(self):
        with open(self.path, "w") as f:
            f.write(self.params)
