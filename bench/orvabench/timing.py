# SPDX-License-Identifier: GPL-3.0-or-later
"""Whole runs measured: wall time and CPU time from wait4, peak RSS through
/usr/bin/time, program and baseline in alternating pairs."""

import os
import subprocess
import tempfile
import time
from dataclasses import dataclass, field

from .common import fail, median, say
from .workdir import reset_run


@dataclass
class RunResult:
    wall: float
    user: float
    system: float
    maxrss_kb: int
    minor_faults: int
    status: int
    stderr: str


@dataclass
class TimedRow:
    """One row of the table: a workload timed in pairs against a baseline."""
    name: str
    program_times: list
    baseline_times: list
    goal: float
    label: str
    cpu: tuple  # median user and system seconds of the program's runs

    def ratios(self):
        return [p / b for p, b in zip(self.program_times, self.baseline_times)]


def run_measured(argv, cwd, stdout_path=None, env=None, rss=False):
    """Runs argv to its end: wall time and CPU time from wait4. With rss, the
    run goes through /usr/bin/time for its peak RSS: a child of this Python
    process would start with the parent's high-water mark (wait4's ru_maxrss
    never reports less than the RSS at fork), /usr/bin/time's is about 1 MB."""
    stdout = open(stdout_path, "wb") if stdout_path else open(os.devnull, "wb")
    rss_file = tempfile.NamedTemporaryFile(prefix="rss.", delete=False) if rss else None
    if rss_file:
        rss_file.close()
        argv = ["/usr/bin/time", "-f", "%M %R", "-o", rss_file.name] + argv
    with stdout, tempfile.TemporaryFile() as stderr:
        start = time.perf_counter()
        child = subprocess.Popen(argv, cwd=cwd, stdout=stdout, stderr=stderr, env=env)
        _, wait_status, usage = os.wait4(child.pid, 0)
        wall = time.perf_counter() - start
        child.returncode = os.waitstatus_to_exitcode(wait_status)
        stderr.seek(0)
        message_text = stderr.read().decode("latin-1", "replace")
    maxrss, faults = usage.ru_maxrss, usage.ru_minflt
    if rss_file:
        with open(rss_file.name) as f:
            maxrss, faults = (int(v) for v in f.read().split()[-2:])
        os.remove(rss_file.name)
    return RunResult(wall, usage.ru_utime, usage.ru_stime, maxrss, faults, child.returncode, message_text)


def program_env():
    env = dict(os.environ)
    for name in ("ORVATRIX_CALLBOOK", "SAMAPI", "ORVATRIX_HAND_OVER"):
        env.pop(name, None)
    return env


def baseline_env():
    env = dict(os.environ)
    env["LC_ALL"] = "C"
    return env


def pin_to_one_processor():
    """Holds this process, and the children it starts from now on, to the last
    processor it may use; returns that processor's number, or None."""
    try:
        processor = max(os.sched_getaffinity(0))
        os.sched_setaffinity(0, {processor})
        return processor
    except (AttributeError, OSError):
        return None


@dataclass
class Bench:
    """What every workload is given: the program, the scratch directory, the
    sizes and repetitions; and what it leaves for the report."""
    program: str
    scratch: str
    sizes: dict
    reps: int
    rows: list = field(default_factory=list)      # TimedRow
    sections: list = field(default_factory=list)  # text blocks after the table
    syncs: list = field(default_factory=list)     # (what, syncs) for the report's sync rows

    def run_checked(self, root, args=(), rss=False):
        """The program run once in root with args; a failed run ends the
        benchmark."""
        result = run_measured([self.program] + list(args), root, env=program_env(), rss=rss)
        if result.status != 0:
            fail("orvatrix %sended with status %d in %s:\n%s" %
                 ("".join(a + " " for a in args), result.status, root, result.stderr))
        return result

    def run_program(self, root, request_source, check=None, rss=False):
        """One whole program run on a fresh request file."""
        reset_run(root, request_source)
        result = self.run_checked(root, rss=rss)
        if check is not None:
            check(root)
        return result

    def run_hand_over(self, root, target):
        """One `orvatrix --hand-over target` on what the last run left."""
        return self.run_checked(root, ["--hand-over", target])

    def run_baseline(self, root, argv, stdout_name="out"):
        out = os.path.join(root, stdout_name)
        if os.path.exists(out):
            os.remove(out)
        result = run_measured(argv, root, stdout_path=out, env=baseline_env())
        if result.status not in (0, 1):  # grep -c says 1 when it counts nothing
            fail("%s ended with status %d:\n%s" % (argv[0], result.status, result.stderr))
        return result

    def pairs(self, name, label, goal, program_run, baseline_run):
        """One untimed run of each, then reps alternating pairs."""
        program_run()
        baseline_run()
        program_runs, baseline_times = [], []
        for _ in range(self.reps):
            program_runs.append(program_run())
            baseline_times.append(baseline_run().wall)
        cpu = (median([r.user for r in program_runs]), median([r.system for r in program_runs]))
        row = TimedRow(name, [r.wall for r in program_runs], baseline_times, goal, label, cpu)
        self.rows.append(row)
        say("  %s: program %.1f ms, %s %.1f ms, ratio %.2f (goal <= %.1f)" %
            (name, 1000 * median(row.program_times), label, 1000 * median(baseline_times), median(row.ratios()),
             goal))
