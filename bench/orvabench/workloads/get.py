# SPDX-License-Identifier: GPL-3.0-or-later
"""GET of a 50 MB text file in parts of 20000 and of 5000, against
cat FILE > out, and dd bs=1M > out as the floor of a copy through memory,
with conv=fdatasync as the floor of a copy that must reach the disk."""

import os

from ..common import MB, Stamp, fail, median, say
from ..generate import message, write_get_text, write_setup, write_text
from ..workdir import read_output
from .. import report

GET_PART_SIZES = (20000, 5000)
BIG_NAME = os.path.join("D1", "BIG.TXT")


def prepare_text(bench):
    """The text file, generated once for every part size; its path."""
    size = bench.sizes["get_bytes"]
    text_root = os.path.join(bench.scratch, "get-text")
    source = os.path.join(text_root, "BIG.TXT")
    stamp = Stamp(text_root, dict(size=size, version=1))
    if not stamp.fresh():
        say("  generating a %d MB text file" % (size // MB))
        os.makedirs(text_root, exist_ok=True)
        write_get_text(source, size)
        stamp.mark()
    return source


def prepare_parts(bench, source, part_size):
    """The working directory whose setup sends parts of part_size, the text
    file linked into it; its path."""
    root = os.path.join(bench.scratch, "get-parts-%d" % part_size)
    big = os.path.join(root, BIG_NAME)
    stamp = Stamp(root, dict(part_size=part_size, version=1))
    if not stamp.fresh() or not os.path.exists(big) or not os.path.samefile(big, source):
        os.makedirs(os.path.join(root, "D1"), exist_ok=True)
        write_setup(root, [("D1", "D1\\", "General files")], 60000000, part_size)
        if os.path.exists(big):
            os.remove(big)
        os.link(source, big)
        write_text(os.path.join(root, "request"), message("GET D1 BIG.TXT"))
        stamp.mark()
    return root


def check_parts(size, part_size):
    def check(where):
        output = read_output(where)
        if b"Accepted > D1 BIG.TXT" not in output or output.count(b"Split #") < size // part_size // 2:
            fail("the GET reply is not the whole file in parts of %d" % part_size)
    return check


def bench_get(bench):
    """The same file sent in parts of each of GET_PART_SIZES: one working
    directory per part size (its setup gives the size), the file generated
    once and linked into each."""
    source = prepare_text(bench)
    cat = ["cat", BIG_NAME]
    for part_size in GET_PART_SIZES:
        root = prepare_parts(bench, source, part_size)
        request, check = os.path.join(root, "request"), check_parts(bench.sizes["get_bytes"], part_size)
        bench.pairs("GET of %.0f MB, parts of %d" % (os.path.getsize(source) / MB, part_size), "cat FILE > out",
                    1.2, lambda: bench.run_program(root, request, check), lambda: bench.run_baseline(root, cat))
    # cat copies inside the kernel. What any program pays that reads the file
    # into its own memory and writes it out again, before it looks at a single
    # line, is shown by dd in blocks of 1 MB, timed in pairs against cat too.
    # A run makes its reply durable before it retires the request: dd with
    # conv=fdatasync shows what the disk takes to write the bytes.
    dd = ["dd", "if=" + BIG_NAME, "bs=1M", "status=none"]
    floors = [median([bench.run_baseline(root, argv).wall / bench.run_baseline(root, cat).wall
                      for _ in range(bench.reps)]) for argv in (dd, dd + ["conv=fdatasync"])]
    bench.sections.append(report.get_floor(floors, bench.reps))
