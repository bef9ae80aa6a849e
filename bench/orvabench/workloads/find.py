# SPDX-License-Identifier: GPL-3.0-or-later
"""FIND over the INDEX files of four databases, the texts matching only near
the end, against grep -i -F -c and rg -j1 -i -F -c."""

import os

from ..common import MB, Stamp, fail, say
from ..generate import FIND_TEXTS, write_find_databases
from ..workdir import read_output
from .baselines import have_ripgrep

DATABASES = ["D1", "D2", "D3", "D4"]


def check_find(text):
    def check(where):
        lines = read_output(where).split(b"\r\n")
        found = sum(1 for line in lines if text.encode() in line.upper() and b"  " in line[:14])
        if found != 3:
            fail("the FIND %s reply holds %d of the 3 matching INDEX lines" % (text, found))
    return check


def bench_find(bench):
    root = os.path.join(bench.scratch, "find")
    size = bench.sizes["find_db_bytes"]
    stamp = Stamp(root, dict(size=size, version=2))
    if not stamp.fresh():
        say("  generating %d INDEX files of %d MB" % (len(DATABASES), size // MB))
        os.makedirs(root, exist_ok=True)
        write_find_databases(root, DATABASES, size)
        stamp.mark()
    files = [os.path.join(n, "INDEX") for n in DATABASES]
    total_mb = sum(os.path.getsize(os.path.join(root, f)) for f in files) / MB
    for text in FIND_TEXTS:
        request, check = os.path.join(root, "request-" + text), check_find(text)
        name = "FIND %s, %d INDEX files, %.0f MB" % (text, len(DATABASES), total_mb)
        baselines = [(["grep", "-i", "-F", "-c", text], "grep -i -F -c", 0.8)]
        if have_ripgrep(bench):
            baselines.append((["rg", "-j1", "-i", "-F", "-c", text], "rg -j1 -i -F -c", 1.0))
        for argv, label, goal in baselines:
            bench.pairs(name, label, goal, lambda: bench.run_program(root, request, check),
                        lambda argv=argv: bench.run_baseline(root, argv + files))
