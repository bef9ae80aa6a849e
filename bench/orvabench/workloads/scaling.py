# SPDX-License-Identifier: GPL-3.0-or-later
"""Time against work: whole runs of the program alone over series of growing
work, and the log-log slope of each series (1.0 is linear)."""

import math
import os
from dataclasses import dataclass

from ..common import MB, Stamp, fail, median, remove_path, say
from ..generate import (index_lines, lines_text, make_small_bbs, message, small_requests, write_get_text,
                        write_listed_files, write_repeated, write_request_units, write_requests, write_setup,
                        write_text)
from ..workdir import check_logged, read_output, reset_run
from .. import report

# A run that takes longer than SCALING_LONG_RUN is timed once (its first run);
# a point whose run is estimated (at the slope seen so far, at least linear) to
# take longer than SCALING_POINT_BUDGET is left out with the rest of its series.
SCALING_LONG_RUN = 60.0
SCALING_POINT_BUDGET = 600.0


@dataclass
class Point:
    """One point of a series: its directory under scaling/, the parameters of
    its stamp, generate(where), check(where) after a run, the work a run
    there does as measured (work_of(where)), and the nominal work."""
    name: str
    params: dict
    generate: object
    check: object
    work_of: object
    work: float


@dataclass
class Series:
    label: str
    unit: str
    measured: list   # (work, median seconds, runs)
    left_out: list   # texts of the points left out

    def points(self):
        return [(w, t) for w, t, _ in self.measured]

    def slope(self):
        points = self.points()
        return log_log_slope(points) if len(points) > 1 else float("nan")

    def step_slopes(self):
        """The slope of each step, where there is more than one."""
        points = self.points()
        return [log_log_slope(points[i:i + 2]) for i in range(len(points) - 1)] if len(points) > 2 else []


def log_log_slope(points):
    """Least-squares slope of log(time) against log(work)."""
    xs = [math.log(w) for w, _ in points]
    ys = [math.log(t) for _, t in points]
    mx, my = sum(xs) / len(xs), sum(ys) / len(ys)
    return sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / sum((x - mx) ** 2 for x in xs)


def requests_point(count):
    def generate(where):
        make_small_bbs(where)
        write_requests(os.path.join(where, "request"), small_requests(count))
    return Point("requests-%d" % count, dict(count=count), generate, check_logged(count), lambda where: count, count)


def find_point(size):
    def generate(where):
        os.makedirs(os.path.join(where, "D1"))
        write_setup(where, [("D1", "D1\\", "Files")], 60000000, 5000)
        write_repeated(os.path.join(where, "D1", "INDEX"), lines_text(index_lines(20000, 7)), size * MB,
                       lines_text(["KITE.LZH        345  KITE final release"]))
        write_text(os.path.join(where, "request"), message("FIND KITE"))

    def check(where):
        if b"KITE final release" not in read_output(where):
            fail("the FIND reply lacks the matching line")
    return Point("find-%d" % size, dict(size=size), generate, check,
                 lambda where: os.path.getsize(os.path.join(where, "D1", "INDEX")) / MB, size)


def get_point(size):
    def generate(where):
        os.makedirs(os.path.join(where, "D1"))
        write_setup(where, [("D1", "D1\\", "Files")], 4000000000, 5000)
        write_get_text(os.path.join(where, "D1", "BIG.TXT"), size * MB)
        write_text(os.path.join(where, "request"), message("GET D1 BIG.TXT"))

    def check(where):
        output = read_output(where)
        if b"Accepted > D1 BIG.TXT" not in output or output.count(b"Split #") < size * MB // 5000 // 2:
            fail("the GET reply is not the whole file in parts")
    return Point("get-%d" % size, dict(size=size), generate, check,
                 lambda where: os.path.getsize(os.path.join(where, "D1", "BIG.TXT")) / MB, size)


def listing_points(mix, over, check_text):
    """A point maker for W of `count` files, over(n, count) saying which are
    over the limit, the reply holding check_text(count)."""
    def point(count):
        def generate(where):
            write_setup(where, [("D1", "D1\\", "Files")], 20000, 5000)
            write_listed_files(os.path.join(where, "D1"), count, lambda n: over(n, count))
            write_text(os.path.join(where, "request"), message("W D1"))

        def check(where):
            if check_text(count).encode() not in read_output(where):
                fail("the W reply of %d files lacks '%s'" % (count, check_text(count)))
        return Point("w-%s-%d" % (mix, count), dict(count=count), generate, check, lambda where: count, count)
    return point


def request_file_point(size):
    def generate(where):
        make_small_bbs(where)
        total = write_request_units(os.path.join(where, "request"), size * MB)
        write_text(os.path.join(where, "requests-written"), str(total))

    def check(where):
        with open(os.path.join(where, "requests-written")) as f:
            check_logged(int(f.read()))(where)
    return Point("requestfile-%d" % size, dict(size=size), generate, check,
                 lambda where: os.path.getsize(os.path.join(where, "request")) / MB, size)


# (label, unit, key of the work in sizes["scaling"], point maker)
SERIES = [("small requests", "requests", "requests", requests_point),
          ("FIND, INDEX of", "MB", "find_mb", find_point),
          ("GET, parts of 5000, of", "MB", "get_mb", get_point),
          ("W, a quarter over the limit,", "files", "files",
           listing_points("quarter", lambda n, count: n % 4 == 3, lambda count: "Files available in the D1 Directory")),
          ("W, first 3/4 over the limit,", "files", "files",
           listing_points("first", lambda n, count: 0 < n < count * 3 // 4,
                          lambda count: "%d files over the" % (count * 3 // 4 - 1))),
          ("request file of", "MB", "request_mb", request_file_point)]


def estimated_run(measured, work):
    """The time of a run of `work` from the points measured so far: from the
    last one at the slope of the series so far, taken as at least linear.
    (A nominal work of the next point is set against the measured work of the
    last; the two differ by a block at most.)"""
    last_work, last_time, _ = measured[-1]
    slope = log_log_slope([(w, t) for w, t, _ in measured]) if len(measured) > 1 else 1.0
    return last_time * (work / last_work) ** max(1.0, slope)


def measure_point(bench, root, point):
    """Generates the point's directory when its stamp is stale, then one
    untimed run and the median of 3 (of 1 for a long run); the outputs are
    deleted after. (measured work, median seconds, runs)"""
    where = os.path.join(root, point.name)
    stamp = Stamp(where, dict(point.params, version=1))
    if not stamp.fresh():
        say("  generating %s" % point.name)
        remove_path(where)
        os.makedirs(where)
        point.generate(where)
        os.sync()  # so that no write-back of what was generated runs beside the timing
        stamp.mark()
    request = os.path.join(where, "request")
    first = bench.run_program(where, request, point.check).wall
    runs = [first] if first > SCALING_LONG_RUN else \
        [bench.run_program(where, request, point.check).wall for _ in range(3)]
    measured = (point.work_of(where), median(runs), len(runs))
    reset_run(where, None)
    return measured


def measure_series(bench, root, label, unit, points):
    series = Series(label, unit, [], [])
    for point in points:
        if series.left_out:
            series.left_out.append(str(point.work))
            continue
        if series.measured:
            estimate = estimated_run(series.measured, point.work)
            if estimate > SCALING_POINT_BUDGET:
                series.left_out.append("%s (estimated %.0f s a run)" % (point.work, estimate))
                continue
        series.measured.append(measure_point(bench, root, point))
        say("  %s %s %s: %.1f ms" % (label, point.work, unit, 1000 * series.measured[-1][1]))
    return series


def bench_scaling(bench):
    """Each series in turn. Each point's working directory is kept for the
    next run in the same scratch directory; what no series of this run uses is
    deleted."""
    root = os.path.join(bench.scratch, "scaling")
    os.makedirs(root, exist_ok=True)
    plan = [(label, unit, [maker(work) for work in bench.sizes["scaling"][key]])
            for label, unit, key, maker in SERIES]
    wanted = {point.name for _, _, points in plan for point in points}
    for name in sorted(os.listdir(root)):
        if name not in wanted:
            say("  removing %s, which no series of this run uses" % name)
            remove_path(os.path.join(root, name))
    series = [measure_series(bench, root, label, unit, points) for label, unit, points in plan]
    text = report.scaling_section(series)
    bench.sections.append(text)
    say(text)
