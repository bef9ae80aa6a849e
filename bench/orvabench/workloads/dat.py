# SPDX-License-Identifier: GPL-3.0-or-later
"""The number search in a 100 MB subject database whose only match is the
last entry: entries with decoy markers, and realistic 1 KB entries; against
grep -c '^Subject:' and rg -j1 -c '^Subject:'."""

import os

from ..common import MB, Stamp, fail, say
from ..generate import LAST_ENTRY, decoy_entry, message, realistic_entries, write_dat, write_setup, write_text
from ..workdir import read_output
from .baselines import have_ripgrep

DAT_NAME = os.path.join("SERVER", "REQFIL.DAT")


def prepare_dat(bench, name, note, entry_lines, before=()):
    """The working directory `name` with its database; its path."""
    root = os.path.join(bench.scratch, name)
    size = bench.sizes["dat_bytes"]
    stamp = Stamp(root, dict(size=size, version=1))
    if not stamp.fresh():
        say("  generating a %d MB subject database%s" % (size // MB, note))
        os.makedirs(os.path.join(root, "SERVER"), exist_ok=True)
        write_setup(root, [], 60000000, 5000)
        write_dat(os.path.join(root, DAT_NAME), size, entry_lines, before)
        write_text(os.path.join(root, "request"), message("ITEM " + LAST_ENTRY))
        stamp.mark()
    return root


def check_last_entry(where):
    if ("Subject: %s The last entry" % LAST_ENTRY).encode() not in read_output(where):
        fail("the number search did not send the last entry")


def time_search(bench, root, name, baselines):
    request = os.path.join(root, "request")
    for argv, label, goal in baselines:
        bench.pairs(name, label, goal, lambda: bench.run_program(root, request, check_last_entry),
                    lambda argv=argv: bench.run_baseline(root, argv))


def bench_dat(bench):
    root = prepare_dat(bench, "dat", "", decoy_entry, ["Lines before the first entry belong to none"])
    name = "number search, .DAT %.0f MB" % (os.path.getsize(os.path.join(root, DAT_NAME)) / MB)
    time_search(bench, root, name, [(["grep", "-c", "^Subject:", DAT_NAME], "grep -c '^Subject:'", 1.0)])


def bench_datreal(bench):
    root = prepare_dat(bench, "datreal", " of 1 KB entries", realistic_entries())
    name = "number search, 1 KB entries, %.0f MB" % (os.path.getsize(os.path.join(root, DAT_NAME)) / MB)
    baselines = [(["grep", "-c", "^Subject:", DAT_NAME], "grep -c '^Subject:'", 0.9)]
    if have_ripgrep(bench):
        baselines.append((["rg", "-j1", "-c", "^Subject:", DAT_NAME], "rg -j1 -c '^Subject:'", 1.0))
    time_search(bench, root, name, baselines)
