# SPDX-License-Identifier: GPL-3.0-or-later
"""20,000 small requests of seven kinds: requests per second, the system
calls of each kind against the file operations of the budget, and the syncs
of the run, of a hand-over of what it wrote and per request."""

import os
from dataclasses import dataclass

from ..common import Stamp, median, say
from ..generate import KINDS, make_small_bbs, small_requests, write_requests, write_text
from ..syscalls import (count_calls, difference_per, parse_summary, per_request_by_file, run_traced, syncs_of,
                        trace_calls)
from ..workdir import check_logged
from .. import report
from .handover import TARGET as HAND_OVER_FILE


@dataclass
class Speed:
    count: int
    reps: int
    times: list        # wall seconds of the timed runs
    user: float        # median CPU seconds of those runs
    system: float
    empty_time: float  # median wall seconds of a run on an empty request file
    faults: int        # minor page faults beyond those of an empty run


@dataclass
class Calls:
    """strace -c -f figures: {syscall: calls} of a run on an empty request
    file, of the mixed run and of a hand-over of what it wrote;
    {kind: {syscall: calls per request}}."""
    count: int
    empty: dict
    mixed: dict
    hand_over: dict
    per_kind: dict


def prepare(bench):
    """The BBS and its request files: the mix, an empty one, and of each kind
    one for counting and a shorter one for tracing. (root, requests folder)."""
    root = os.path.join(bench.scratch, "mixed")
    count, per_kind, traced = (bench.sizes[k] for k in ("mixed_requests", "kind_requests", "kind_traced"))
    stamp = Stamp(root, dict(count=count, per_kind=per_kind, traced=traced, version=1))
    requests_dir = os.path.join(bench.scratch, "mixed-requests")
    if not stamp.fresh():
        say("  generating %d small requests" % count)
        make_small_bbs(root)
        os.makedirs(requests_dir, exist_ok=True)
        write_requests(os.path.join(requests_dir, "mixed"), small_requests(count))
        write_text(os.path.join(requests_dir, "empty"), "")
        for kind in KINDS:
            write_requests(os.path.join(requests_dir, kind), [kind] * per_kind)
            write_requests(os.path.join(requests_dir, kind + "-traced"), [kind] * traced)
        stamp.mark()
    return root, requests_dir


def measure_speed(bench, root, requests_dir, count):
    """Whole runs, no baseline: one untimed, then reps; the page faults from
    one more run of each under /usr/bin/time."""
    mixed, empty = os.path.join(requests_dir, "mixed"), os.path.join(requests_dir, "empty")
    check = check_logged(count)
    bench.run_program(root, mixed, check)
    runs = [bench.run_program(root, mixed, check) for _ in range(bench.reps)]
    empty_time = median([bench.run_program(root, empty).wall for _ in range(bench.reps)])
    faults = bench.run_program(root, mixed, check, rss=True).minor_faults - \
        bench.run_program(root, empty, rss=True).minor_faults
    return Speed(count, bench.reps, [r.wall for r in runs], median([r.user for r in runs]),
                 median([r.system for r in runs]), empty_time, faults)


def count_per_kind(bench, root, requests_dir, count):
    """System calls per request, kind by kind, beyond those of a run on an
    empty request file, and those of the mixed run and of a hand-over of what
    it wrote (strace -c -f)."""
    per_kind = bench.sizes["kind_requests"]
    empty = count_calls(bench, root, os.path.join(requests_dir, "empty"), "empty")
    mixed = count_calls(bench, root, os.path.join(requests_dir, "mixed"), "mixed")
    hand_over = parse_summary(run_traced(bench, root, ["-c", "-f"], "c-mixed-hand-over",
                                         ["--hand-over", HAND_OVER_FILE]))
    os.remove(os.path.join(root, HAND_OVER_FILE))
    kinds = {kind: difference_per(count_calls(bench, root, os.path.join(requests_dir, kind), kind), empty, per_kind)
             for kind in KINDS}
    return Calls(count, empty, mixed, hand_over, kinds)


def trace_per_kind(bench, root, requests_dir):
    """{kind: {(file, syscall): calls per request}} from strace -f -y over the
    shorter request file of each kind, less an empty run."""
    traced = bench.sizes["kind_traced"]
    empty = trace_calls(bench, root, os.path.join(requests_dir, "empty"), "empty")
    return {kind: per_request_by_file(trace_calls(bench, root, os.path.join(requests_dir, kind + "-traced"), kind),
                                      empty, traced, root) for kind in KINDS}


def bench_mixed(bench):
    root, requests_dir = prepare(bench)
    count = bench.sizes["mixed_requests"]
    speed = measure_speed(bench, root, requests_dir, count)
    say("  mixed: %.0f requests per second" % (count / median(speed.times)))
    say("  counting system calls (strace -c -f)")
    calls = count_per_kind(bench, root, requests_dir, count)
    say("  attributing system calls to files (strace -f -y)")
    by_file = trace_per_kind(bench, root, requests_dir)
    bench.sections.append(report.mixed_sections(speed, calls, small_requests(count), by_file,
                                                bench.sizes["kind_traced"]))
    bench.syncs.append(("mixed workload: per run (%d small requests)" % count, syncs_of(calls.mixed)))
    bench.syncs.append(("mixed workload: per hand-over (of what that run wrote)", syncs_of(calls.hand_over)))
    bench.syncs.append(("mixed workload: per request (the run's, over its %d requests)" % count,
                        syncs_of(difference_per(calls.mixed, {}, count))))
    bench.syncs.append(("a run on an empty request file", syncs_of(calls.empty)))
