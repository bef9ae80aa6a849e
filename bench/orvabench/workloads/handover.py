# SPDX-License-Identifier: GPL-3.0-or-later
"""A run of small requests, then `orvatrix --hand-over FILE`: both timed, and
the system calls of each counted, the syncs among them."""

import os
from dataclasses import dataclass

from ..common import Stamp, fail, median, say
from ..generate import make_small_bbs, small_requests, write_requests
from ..syscalls import by_operation, parse_summary, run_traced, syncs_of
from ..workdir import check_logged, handed_over_sizes, reset_run
from .. import report

TARGET = "HANDOVER.TXT"


@dataclass
class HandOver:
    count: int           # requests of the run before each hand-over
    reps: int
    run_times: list      # wall seconds of the runs
    times: list          # wall seconds of the hand-overs
    user: float          # median CPU seconds of the hand-overs
    system: float
    moved: int           # bytes in FILE after a hand-over
    calls: dict          # {syscall: calls} of one hand-over (strace -c -f)


def prepare(bench, count):
    root = os.path.join(bench.scratch, "handover")
    stamp = Stamp(root, dict(count=count, version=1))
    if not stamp.fresh():
        say("  generating %d small requests to hand over" % count)
        make_small_bbs(root)
        write_requests(os.path.join(root, "request"), small_requests(count))
        stamp.mark()
    return root


def run_and_hand_over(bench, root, count):
    """A run on a fresh request file, then a hand-over of what it wrote,
    checked: FILE holds every byte of the replies and logs, which are gone.
    (run result, hand-over result, bytes moved)"""
    run = bench.run_program(root, os.path.join(root, "request"), check_logged(count))
    expected = handed_over_sizes(root)
    target = os.path.join(root, TARGET)
    if os.path.exists(target):
        os.remove(target)
    result = bench.run_hand_over(root, target)
    moved = os.path.getsize(target) if os.path.exists(target) else 0
    if moved != expected or handed_over_sizes(root) != 0:
        fail("the hand-over moved %d bytes of %d into %s" % (moved, expected, TARGET))
    return run, result, moved


def count_run_and_hand_over(bench, root):
    """{syscall: calls} of one run and of one hand-over, each under
    strace -c -f."""
    reset_run(root, os.path.join(root, "request"))
    run_calls = parse_summary(run_traced(bench, root, ["-c", "-f"], "c-handover-run"))
    os.remove(os.path.join(root, TARGET))
    calls = parse_summary(run_traced(bench, root, ["-c", "-f"], "c-handover", ["--hand-over", TARGET]))
    return run_calls, calls


def bench_handover(bench):
    count = bench.sizes["handover_requests"]
    root = prepare(bench, count)
    run_and_hand_over(bench, root, count)
    timed = [run_and_hand_over(bench, root, count) for _ in range(bench.reps)]
    run_calls, calls = count_run_and_hand_over(bench, root)
    figures = HandOver(count, bench.reps, [r.wall for r, _, _ in timed], [h.wall for _, h, _ in timed],
                       median([h.user for _, h, _ in timed]), median([h.system for _, h, _ in timed]),
                       timed[-1][2], calls)
    bench.sections.append(report.handover_section(figures, by_operation(calls)))
    bench.syncs.append(("a run of %d small requests before a hand-over" % count, syncs_of(run_calls)))
    bench.syncs.append(("a hand-over of what that run wrote", syncs_of(calls)))
    say("  handover: run %.1f ms, hand-over %.1f ms" % (1000 * median(figures.run_times),
                                                        1000 * median(figures.times)))
