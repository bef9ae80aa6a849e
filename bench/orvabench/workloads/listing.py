# SPDX-License-Identifier: GPL-3.0-or-later
"""W of a directory of many files: a quarter of 100,000 over the size limit,
and 40,000 whose first three quarters in name order are over it; against
ls -1 DIR > out, with the files the listing sized or opened, its peak RSS, its
directory reads and the kernel's floor for one read and one size per file."""

import os
import re
import shutil

from ..common import Stamp, fail, median, say
from ..generate import message, write_listed_files, write_setup, write_text
from ..syscalls import SIZE_CALLS, count_baseline_calls, count_calls, files_sized_or_opened, trace_calls
from ..workdir import read_output
from .. import report

LS = ["ls", "-1", "D1"]
OPENS = ("openat", "open")


def prepare(root, stamp, databases, directories, requests):
    """A fresh working directory: the setup naming `databases`, each
    (folder, count, over_limit) of `directories`, each (file, subject) of
    `requests`."""
    if os.path.exists(root):
        shutil.rmtree(root)
    os.makedirs(root)
    write_setup(root, databases, 20000, 5000)
    for folder, count, over_limit in directories:
        write_listed_files(os.path.join(root, folder), count, over_limit)
    for name, subject in requests:
        write_text(os.path.join(root, name), message(subject))
    stamp.mark()


def bench_wdir(bench):
    root = os.path.join(bench.scratch, "wdir")
    count, small_count = bench.sizes["wdir_files"], bench.sizes["wdir_small_files"]
    stamp = Stamp(root, dict(count=count, small=small_count, version=2))
    if not stamp.fresh():
        say("  generating directories of %d and %d files" % (count, small_count))
        # Every fourth name over the limit, the first one not: the listing
        # passes over a quarter of what it looks at.
        prepare(root, stamp, [("D1", "D1\\", "Many files"), ("D2", "D2\\", "Fewer files")],
                [("D1", count, lambda number: number % 4 == 3), ("D2", small_count, lambda number: False)],
                [("request", "W D1"), ("request-small", "W D2")])
    request = os.path.join(root, "request")

    def check(where):
        if b"Files available in the D1 Directory" not in read_output(where):
            fail("the W reply is not a listing of D1")

    bench.pairs("W of %d files, a quarter over" % count, "ls -1 DIR > out", 0.5,
                lambda: bench.run_program(root, request, check), lambda: bench.run_baseline(root, LS))
    found = files_sized_or_opened(trace_calls(bench, root, request, "wdir", SIZE_CALLS), "D1")
    touched = {name for _, name in found}
    opened = {name for call, name in found if call in OPENS}
    big_kb = median([bench.run_program(root, request, check, rss=True).maxrss_kb for _ in range(3)])
    small_kb = median([bench.run_program(root, os.path.join(root, "request-small"), rss=True).maxrss_kb
                       for _ in range(3)])
    names = [sorted(os.listdir(os.path.join(root, folder))) for folder in ("D1", "D2")]
    bench.sections.append(report.wdir_section(names[0], names[1], touched, opened, big_kb, small_kb))


def files_reached(root):
    """The files a listing of D1 had to size: those up to its last listed
    name in name order (REQFIL.OUT of the last run)."""
    listed = re.findall(rb"F\d{7}\.TXT", read_output(root))
    if not listed:
        fail("the W reply lists no file")
    last = max(listed).decode()
    return sum(1 for name in os.listdir(os.path.join(root, "D1")) if name <= last)


def bench_wover(bench):
    root = os.path.join(bench.scratch, "wover")
    count = bench.sizes["wover_files"]
    stamp = Stamp(root, dict(count=count, version=1))
    if not stamp.fresh():
        say("  generating a directory of %d files, the first three quarters over the limit" % count)
        # The first file is small, so the listing goes on past the large ones.
        prepare(root, stamp, [("D1", "D1\\", "Archives")],
                [("D1", count, lambda number: 0 < number < count * 3 // 4)], [("request", "W D1")])
    request = os.path.join(root, "request")
    over = count * 3 // 4 - 1

    def check(where):
        if ("%d files over the" % over).encode() not in read_output(where):
            fail("the W reply does not count the %d files over the limit" % over)

    bench.pairs("W of %d files, first 3/4 over" % count, "ls -1 DIR > out", 1.0,
                lambda: bench.run_program(root, request, check), lambda: bench.run_baseline(root, LS))
    program_calls = count_calls(bench, root, request, "wover")
    reached = files_reached(root)
    ls_reads = count_baseline_calls(bench, root, LS, "wover-ls").get("getdents64", 0)
    found = files_sized_or_opened(trace_calls(bench, root, request, "wover", SIZE_CALLS), "D1")
    sized = [name for call, name in found if call not in OPENS]
    opened = [name for call, name in found if call in OPENS]
    lines = report.wover_lines(count, program_calls, ls_reads, sized, opened, reached)
    bench.sections.append("\n".join(lines + report.size_floor_lines(size_floor(bench, root, count, reached))))


def size_floor(bench, root, count, reached):
    """ls -1 learns no size; a listing that leaves out the files over the limit
    sizes each file it reaches. The floor is what the kernel alone charges for
    one read of the directory and one size per file reached, against ls's whole
    time: find printing the names (a read of the directory, no stat: the entry
    tells a plain file) and find printing sizes and names (one newfstatat per
    file, relative to the directory's descriptor) give the system time of the
    read and of one size. Rounds of ls, find names, find sizes after one untimed
    run of each. (reps, files, reached, per size, floor, with ls), medians."""
    find = ["find", "D1", "-maxdepth", "1", "-type", "f", "-printf"]
    names, sizes = find + ["%f\n"], find + ["%s %f\n"]
    for argv in (LS, names, sizes):
        bench.run_baseline(root, argv)
    per_size, floor, with_ls = [], [], []
    for _ in range(bench.reps):
        t_ls = bench.run_baseline(root, LS).wall
        t_names = bench.run_baseline(root, names)
        t_sizes = bench.run_baseline(root, sizes)
        size_cost = (t_sizes.system - t_names.system) / count
        per_size.append(size_cost)
        floor.append((t_names.system + reached * size_cost) / t_ls)
        with_ls.append((t_ls + reached * (t_sizes.wall - t_names.wall) / count) / t_ls)
    return bench.reps, count, reached, median(per_size), median(floor), median(with_ls)
