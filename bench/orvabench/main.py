# SPDX-License-Identifier: GPL-3.0-or-later
"""Whole-run benchmarks of orvatrix against grep, cat and ls on the same data.

    bench/run-benchmarks [--quick] [--reps N] [--only NAME,...] [--program PATH]
                         [--no-build] [--keep] [--no-pin] [SCRATCH]

Every workload is generated in a scratch directory (SCRATCH, else a new
directory under $TMPDIR or /tmp; never inside the repository). Each timed run
of the program is a whole real run on a fresh copy of its request file, which
the run retires; copying it back and clearing the outputs happen outside the
timing. Program and baseline alternate (A B A B ...) after one untimed run of
each, so both meet a warm page cache. Baselines run with LC_ALL=C, the byte
semantics the program has.

Workloads (--only takes these names):
  find    FIND over the INDEX files of four databases (200 MB in all), the text
          matching only near the end (a long text and a short one),
          against grep -i -F -c TEXT (goal <= 0.8) and, where ripgrep is
          installed, rg -j1 -i -F -c TEXT, one thread as the program (<= 1.0)
  dat     number search in a 100 MB subject database whose only matching
          entry is the last, against grep -c '^Subject:'               goal <= 1.0
  datreal the same in a database of realistic 1 KB entries (one marker
          line each, nothing in the bodies that looks like one), against
          grep -c '^Subject:' (goal <= 0.9) and rg -j1 (goal <= 1.0)
  get     GET of a 50 MB text file, one reply in parts of 20000 and
          one in parts of 5000, each against cat FILE > out             goal <= 1.2
  mixed   20,000 small requests (GET, W, rejections, unrecognised):
          requests per second, and system calls per request under
          strace -c -f against the file operations the budget gives
          each request kind (orvabench/budget.py)                       goal <= 1.1
  handover a run of 2,000 small requests, then orvatrix --hand-over FILE:
          both timed, the system calls and syncs of each counted
  rss     a 500 MB request file (bodies of hundreds of MB with lines of
          megabytes, and a thousand ordinary requests): peak RSS
          against a run on an empty request file                   goal <= +1 MB
  wdir    W of a directory of 100,000 files, a quarter of them (scattered)
          over the size limit, against ls -1 DIR > out (goal <= 0.5),
          the files sized or opened (strace), and the peak RSS for 1,000
          against 100,000 files
  wover   W of a directory of 40,000 files whose first three quarters in
          name order are over the size limit, against ls -1 DIR > out
          (goal <= 1.0), the directory reads (getdents64) and sizes
          (newfstatat) it makes, and a floor: the kernel's time for one
          read of the directory (find -printf '%f') and one size per file
          reached (what find -printf '%s %f' adds), against ls
  scaling time against work and each series' log-log slope: requests
          in a run (1k to 1M), MB of INDEX searched (20 MB to 1 GB), MB
          sent by GET (50 MB to 2 GB), files listed in both size mixes
          (1k to 1M), MB of request file (50 MB to 2 GB)          goal <= 1.05

The syncs (fsync, fdatasync, syncfs, sync) of a run, of a hand-over and of a
request of the mixed workload, and the write-back hints (sync_file_range, which
makes nothing durable) beside them, are one section of the report, from the
mixed and handover workloads.

The benchmark, and so every program and baseline it runs, is held to one
processor (the last one it may use) unless --no-pin: both sides of a pair
then run where the other ran, and no run is moved between processors midway,
which on a shared or virtual machine spreads the pairs far more than the
work does.

--quick shrinks every workload about tenfold and takes 3 repetitions.
The program is build-bench/orvatrix, built (Release) when missing or out of
date unless --no-build; --program takes another Release build.
"""

import argparse
import os
import shutil
import subprocess
import tempfile
import time

from .common import MB, fail, say
from .report import print_report
from .timing import Bench, pin_to_one_processor
from .workloads import WORKLOADS

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD_DIR = os.path.join(REPO, "build-bench")
TOOLS = ("strace", "grep", "cat", "ls", "dd", "find", "/usr/bin/time")

FULL = dict(find_db_bytes=50 * MB, dat_bytes=100 * MB, get_bytes=50 * MB, mixed_requests=20000,
            kind_requests=1000, kind_traced=40, handover_requests=2000, rss_bytes=500 * MB, rss_ordinary=1000,
            wdir_files=100000, wdir_small_files=1000, wover_files=40000, reps=5,
            # The work at each point of the scaling series, steps of about 4.
            scaling=dict(requests=[1000, 4000, 16000, 64000, 250000, 1000000], find_mb=[20, 80, 320, 1024],
                         get_mb=[50, 200, 800, 2048], files=[1000, 4000, 16000, 64000, 250000, 1000000],
                         request_mb=[50, 200, 800, 2048]))
QUICK = dict(find_db_bytes=5 * MB, dat_bytes=10 * MB, get_bytes=5 * MB, mixed_requests=2000,
             kind_requests=200, kind_traced=20, handover_requests=200, rss_bytes=60 * MB, rss_ordinary=200,
             wdir_files=10000, wdir_small_files=1000, wover_files=4000, reps=3,
             scaling=dict(requests=[1000, 4000, 16000], find_mb=[20, 40, 80], get_mb=[20, 40, 80],
                          files=[1000, 4000, 16000], request_mb=[10, 20, 40]))


def parse_arguments():
    parser = argparse.ArgumentParser(prog="run-benchmarks", description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("scratch", nargs="?", help="directory for the workloads (default: new under $TMPDIR)")
    parser.add_argument("--quick", action="store_true", help="workloads about a tenth of the size, 3 repetitions")
    parser.add_argument("--reps", type=int, help="timed pairs per workload")
    parser.add_argument("--only", help="comma-separated workloads: " + ",".join(n for n, _ in WORKLOADS))
    parser.add_argument("--program", help="the orvatrix program to measure (a Release build)")
    parser.add_argument("--no-build", action="store_true", help="do not build build-bench/orvatrix")
    parser.add_argument("--keep", action="store_true", help="keep a scratch directory made by this run")
    parser.add_argument("--no-pin", action="store_true", help="let the runs move between processors")
    return parser.parse_args()


def build_type(program):
    cache = os.path.join(os.path.dirname(os.path.abspath(program)), "CMakeCache.txt")
    try:
        with open(cache) as f:
            for line in f:
                if line.startswith("CMAKE_BUILD_TYPE:"):
                    return line.split("=", 1)[1].strip()
    except OSError:
        pass
    return "unknown build type"


def build_program():
    if not os.path.exists(os.path.join(BUILD_DIR, "CMakeCache.txt")):
        say("configuring a Release build in %s" % BUILD_DIR)
        generator = ["-G", "Ninja"] if shutil.which("ninja") else []
        subprocess.run(["cmake", "-S", REPO, "-B", BUILD_DIR, "-DCMAKE_BUILD_TYPE=Release", "-DORVATRIX_TESTS=OFF"]
                       + generator, check=True, stdout=subprocess.DEVNULL)
    say("building %s" % os.path.join(BUILD_DIR, "orvatrix"))
    subprocess.run(["cmake", "--build", BUILD_DIR, "--target", "orvatrix", "-j", str(min(4, os.cpu_count() or 2))],
                   check=True, stdout=subprocess.DEVNULL)
    return os.path.join(BUILD_DIR, "orvatrix")


def choose_program(args):
    """The program to measure, and its build type."""
    if args.program:
        program = os.path.abspath(args.program)
    elif args.no_build:
        program = os.path.join(BUILD_DIR, "orvatrix")
    else:
        program = build_program()
    if not os.access(program, os.X_OK):
        fail("no program at %s; build it with -DCMAKE_BUILD_TYPE=Release" % program)
    kind = build_type(program)
    if kind != "Release":
        say("warning: %s is a %s build; figures are meant for -DCMAKE_BUILD_TYPE=Release" % (program, kind))
    return program, kind


def choose_scratch(args):
    """The scratch directory, made when missing; and whether this run made it."""
    made = args.scratch is None
    scratch = os.path.abspath(args.scratch) if args.scratch else \
        tempfile.mkdtemp(prefix="orvatrix-bench.", dir=os.environ.get("TMPDIR") or "/tmp")
    if os.path.commonpath([scratch, REPO]) == REPO:
        fail("the scratch directory must lie outside the repository")
    os.makedirs(scratch, exist_ok=True)
    return scratch, made


def chosen_workloads(args):
    names = [n for n, _ in WORKLOADS]
    chosen = args.only.split(",") if args.only else names
    unknown = set(chosen) - set(names)
    if unknown:
        fail("no workload named " + ", ".join(sorted(unknown)))
    return [(name, run) for name, run in WORKLOADS if name in chosen]


def main():
    args = parse_arguments()
    pinned = None if args.no_pin else pin_to_one_processor()
    for tool in TOOLS:
        if shutil.which(tool) is None:
            fail("%s is needed" % tool)
    program, kind = choose_program(args)
    scratch, made = choose_scratch(args)
    sizes = dict(QUICK if args.quick else FULL)
    workloads = chosen_workloads(args)
    bench = Bench(program, scratch, sizes, args.reps or sizes["reps"])
    started = time.perf_counter()
    say("workloads in %s" % scratch)
    for name, run in workloads:
        say("[%s]" % name)
        run(bench)
    print_report(bench, kind, pinned)
    if made and not args.keep:
        shutil.rmtree(scratch, ignore_errors=True)
        say("done in %.0f s" % (time.perf_counter() - started))
    else:
        say("done in %.0f s; report also in %s" % (time.perf_counter() - started, os.path.join(scratch, "report.txt")))
