# SPDX-License-Identifier: GPL-3.0-or-later
"""The report: the table of timed pairs, the text sections of the workloads,
the syncs; printed to stdout and kept as report.txt in the scratch
directory."""

import os

from .budget import BUDGET, TOTAL, mixed_operations, mixed_total
from .common import median, verdict
from .generate import KIND_SUBJECTS, KINDS
from .syscalls import OPERATION_NAMES, SYNC_CALLS, WRITE_BACK_HINT_CALLS, by_operation, difference_per, grouped_by_file

JOURNAL = ".REQFIL.journal"
GOAL = 1.1  # system calls per request at most this times the budget


def cpu_description():
    """(model name, physical cores as a set of (package, core))."""
    model, physical = "unknown CPU", set()
    try:
        with open("/proc/cpuinfo") as f:
            physical_id, core_id = None, None
            for line in f:
                key, _, value = line.partition(":")
                key, value = key.strip(), value.strip()
                if key == "model name":
                    model = value
                elif key == "physical id":
                    physical_id = value
                elif key == "core id":
                    core_id = value
                elif not key and physical_id is not None:
                    physical.add((physical_id, core_id))
                    physical_id = core_id = None
    except OSError:
        pass
    return model, physical


def memory_text():
    try:
        with open("/proc/meminfo") as f:
            for line in f:
                if line.startswith("MemTotal:"):
                    return ", %.0f GB memory" % (int(line.split()[1]) / 1024 / 1024)
    except OSError:
        pass
    return ""


def hardware_line():
    cores = os.cpu_count() or 0
    model, physical = cpu_description()
    core_text = "%d cores" % cores
    if physical and len(physical) != cores:
        core_text += " (%d physical)" % len(physical)
    return "Hardware: %s, %s%s, Linux %s; load average %.1f when the table was printed" % (
        core_text, model, memory_text(), os.uname().release, os.getloadavg()[0])


def timed_rows(rows):
    out = ["%-36s %10s %13s %11s  %-20s %5s %6s  %-7s %s" % (
        "workload", "program ms", "(user/sys ms)", "baseline ms", "baseline", "ratio", "goal", "verdict",
        "per-pair ratios")]
    for row in rows:
        ratios = row.ratios()
        ratio = median(ratios)
        out.append("%-36s %10.1f %13s %11.1f  %-20s %5.2f %6s  %-7s %s" %
                   (row.name, 1000 * median(row.program_times), "(%.0f/%.0f)" % (1000 * row.cpu[0], 1000 * row.cpu[1]),
                    1000 * median(row.baseline_times), row.label, ratio, "<=%.1f" % row.goal, verdict(ratio <= row.goal),
                    " ".join("%.2f" % r for r in ratios)))
    out.append("(medians; the ratio is the median of the per-pair ratios program / baseline)")
    return out


def figure(value, places=3):
    """A whole number as one, any other with `places` decimals."""
    return "%d" % value if value == int(value) else "%.*f" % (places, value)


def syncs_section(syncs):
    """One row per (what, {call: calls}) the workloads recorded: the syncs,
    call by call, apart from the write-back hints."""
    lines = ["Syncs (%s: what was written is durable once they return) and write-back hints (%s: the host "
             "starts writing back, nothing is made durable); strace -c -f" %
             (", ".join(SYNC_CALLS), ", ".join(WRITE_BACK_HINT_CALLS)),
             "  %-62s %7s  %-34s %7s" % ("", "syncs", "(by call)", "hints")]
    for what, calls in syncs:
        detail = ", ".join("%s %s" % (name, figure(calls[name], 5)) for name in SYNC_CALLS if calls[name])
        hints = sum(calls[name] for name in WRITE_BACK_HINT_CALLS)
        lines.append("  %-62s %7s  %-34s %7s" % (what, figure(sum(calls[name] for name in SYNC_CALLS), 5),
                                                 detail or "none", figure(hints, 5)))
    return "\n".join(lines)


def get_floor(floors, reps):
    through_memory, to_disk = floors
    return ("GET floor: dd bs=1M > out (read into memory and written out, no line work) "
            "takes %.2f of cat's time, and %.2f with conv=fdatasync (written to the disk, as a run's reply "
            "must be before the request is retired); medians of %d pairs" % (through_memory, to_disk, reps))


# ---------------------------------------------------------------------------
# The small requests.


def speed_lines(speed):
    rate = speed.count / median(speed.times)
    return ["Small requests: %d in one run (kinds in turn: %s)" % (speed.count, ", ".join(KINDS)),
            "  whole run, median of %d: %.3f s (empty request file: %.3f s)  ->  %.0f requests/s" %
            (speed.reps, median(speed.times), speed.empty_time, rate),
            "  CPU per request: user %.1f us, system %.1f us; %.1f minor page faults per request" %
            (1e6 * speed.user / speed.count, 1e6 * speed.system / speed.count, speed.faults / speed.count)]


def budget_lines(calls, kinds_of_mix):
    lines = ["System calls per request (strace -c -f, minus a run on an empty request file)",
             "  %-15s %-20s %9s %11s %7s %6s  %s" % ("kind", "request", "syscalls", "prescribed", "ratio", "goal",
                                                    "verdict")]
    for kind in KINDS:
        total = sum(calls.per_kind[kind].values())
        ratio = total / TOTAL[kind]
        lines.append("  %-15s %-20s %9.1f %11d %7.2f %6s  %s" % (kind, KIND_SUBJECTS[kind], total, TOTAL[kind],
                                                              ratio, "<=%.1f" % GOAL, verdict(ratio <= GOAL)))
    per_request = (sum(calls.mixed.values()) - sum(calls.empty.values())) / calls.count
    prescribed = mixed_total(kinds_of_mix)
    ratio = per_request / prescribed
    lines.append("  %-15s %-20s %9.1f %11.1f %7.2f %6s  %s" % ("mixed run", "%d requests" % calls.count, per_request,
                                                            prescribed, ratio, "<=%.1f" % GOAL, verdict(ratio <= GOAL)))
    return lines


def operation_cells(measured, budget, shown):
    """measured/budget for an operation the budget names, else measured."""
    return ["%.1f/%s" % (measured[op], figure(budget[op], 1)) if op in budget else "%.1f" % measured[op] for op in shown]


def operation_lines(calls, kinds_of_mix):
    """Per kind and for the mixed run, the calls of each file operation beside
    the budget's."""
    per_kind = {kind: by_operation(calls.per_kind[kind]) for kind in KINDS}
    per_kind["mixed run"] = by_operation(difference_per(calls.mixed, calls.empty, calls.count))
    budget = dict(BUDGET, **{"mixed run": mixed_operations(kinds_of_mix)})
    shown = [op for op in OPERATION_NAMES
             if op in budget["mixed run"] or any(figures[op] >= 0.05 for figures in per_kind.values())]
    widths = [max(len(op), 10) for op in shown]
    lines = ["System calls per request by file operation (the same counts: measured/budget where the budget "
             "names the operation)",
             "  %-15s " % "kind" + " ".join(op.rjust(width) for op, width in zip(shown, widths))]
    for kind, measured in per_kind.items():
        cells = operation_cells(measured, budget[kind], shown)
        lines.append("  %-15s " % kind + " ".join(cell.rjust(width) for cell, width in zip(cells, widths)))
    return lines


def top_call_lines(calls):
    lines = ["Top system calls per request, by kind (strace -c -f)"]
    for kind in KINDS:
        top = sorted(((v, n) for n, v in calls.per_kind[kind].items() if v >= 0.05), reverse=True)
        lines.append("  %-15s %s" % (kind, ", ".join("%s %.1f" % (n, v) for v, n in top[:10])))
    return lines


def by_file_lines(by_file, traced):
    lines = ["Which files the calls touch, per request (strace -f -y over %d requests of each kind, less an"
             " empty run)" % traced]
    for kind in KINDS:
        lines.append("  %s (%s): %.1f calls per request" % (kind, KIND_SUBJECTS[kind], sum(by_file[kind].values())))
        for total, label, calls in grouped_by_file(by_file[kind]):
            lines.append("    %5.1f  %-40s %s" % (total, label, ", ".join("%s %.1f" % c for c in calls)))
    return lines


def journal_lines(by_file):
    lines = ["Crash-safety journal (calls on %s, per request, strace -f -y)" % JOURNAL]
    for kind in KINDS:
        journal = sorted((name, value) for (label, name), value in by_file[kind].items() if label == JOURNAL)
        lines.append("  %-15s %s" % (kind, ", ".join("%s %.1f" % item for item in journal) or "none"))
    return lines


def mixed_sections(speed, calls, kinds_of_mix, by_file, traced):
    parts = [speed_lines(speed), budget_lines(calls, kinds_of_mix), operation_lines(calls, kinds_of_mix), top_call_lines(calls),
             by_file_lines(by_file, traced), journal_lines(by_file)]
    return "\n\n".join("\n".join(part) for part in parts)


# ---------------------------------------------------------------------------
# The hand-over, memory, listings, scaling.


def handover_section(figures, operations):
    runs = "median of %d" % figures.reps
    return "\n".join([
        "Hand-over: a run of %d small requests, then orvatrix --hand-over FILE (%s)" % (figures.count, runs),
        "  run %.1f ms; hand-over %.1f ms (user %.1f ms, system %.1f ms), %d bytes into FILE" %
        (1000 * median(figures.run_times), 1000 * median(figures.times), 1000 * figures.user, 1000 * figures.system,
         figures.moved),
        "  system calls of one hand-over (strace -c -f): %d; %s" %
        (sum(figures.calls.values()), ", ".join("%s %d" % (op, n) for op, n in operations.items() if n))])


def rss_section(runs, ordinary, big_mb, empty_kb, plain_kb, big_kb):
    growth = big_kb - empty_kb
    return "\n".join([
        "Peak RSS (/usr/bin/time %%M), median of %d runs" % runs,
        "  empty request file                              %8d KB" % empty_kb,
        "  %5d ordinary requests                         %8d KB" % (ordinary, plain_kb),
        "  %4.0f MB request file (3 huge bodies + %d)     %8d KB   growth %+d KB, goal <= +1024 KB  %s" %
        (big_mb, ordinary, big_kb, growth, verdict(growth <= 1024)),
        "  (the huge bodies alone, against the ordinary requests alone: %+d KB)" % (big_kb - plain_kb)])


def wdir_section(names_big, names_small, touched, opened, big_kb, small_kb):
    name_bytes = sum(len(n) for n in names_big) - sum(len(n) for n in names_small)
    growth = big_kb - small_kb
    more_names = len(names_big) - len(names_small)
    # The listing reads the directory once and holds every matching name packed:
    # its bytes, its end, its first eight bytes as a number and its place (12).
    allowed = name_bytes + 14 * more_names
    return "\n".join([
        "W of a directory: files of D1 sized or opened (strace -e trace=openat,newfstatat,statx,...)",
        "  %d files in D1; %d distinct files sized or opened, %d of them opened (the listing holds at most 200)"
        % (len(names_big), len(touched), len(opened)),
        "Peak RSS of W: %d files %d KB, %d files %d KB; growth %d KB for %d more names of %d bytes in all "
        "(%.1f bytes per name)  goal: growth <= the names and 14 bytes each  %s" %
        (len(names_small), small_kb, len(names_big), big_kb, growth, more_names,
         name_bytes, growth * 1024 / max(1, more_names), verdict(growth * 1024 <= allowed))])


def wover_lines(count, program_calls, ls_reads, sized, opened, reached):
    return ["W of %d files, the first three quarters over the limit: %d getdents64 calls, "
            "ls -1 makes %d for its one read of the directory" % (count, program_calls.get("getdents64", 0), ls_reads),
            "  the program made %d newfstatat calls (strace -c -f), %d of them (or other stat calls) on files of "
            "D1 (%d distinct), and opened %d of them; it had to size %d: the files in name order up to the last "
            "one it lists" % (program_calls.get("newfstatat", 0), len(sized), len(set(sized)), len(opened), reached)]


def size_floor_lines(figures):
    reps, count, reached, per_size, floor, with_ls = figures
    return ["W floor, first three quarters over: the kernel's time for one read of the directory and one size for "
            "each of the %d files reached takes %.2f of ls -1's time (median of %d rounds)" % (reached, floor, reps),
            "  the read: system time of find DIR -maxdepth 1 -type f -printf '%%f\\n' (no stat); one size: the "
            "system time that -printf '%%s %%f\\n' (a newfstatat per file, relative to the directory) adds, "
            "over %d files: %.2f us" % (count, 1e6 * per_size),
            "  not a floor, for comparison: ls -1 plus the wall time that find's sizes add for %d files "
            "(ls's sorting and output, find's work per file) takes %.2f of ls's time" % (reached, with_ls)]


def scaling_section(series):
    lines = ["Scaling: whole runs (one untimed, then the median of 3) against the work; slope of log(time) "
             "over log(work), goal <= 1.05"]
    for one in series:
        slope = one.slope()
        figures = ", ".join("%.0f %s %.1f ms%s" % (w, one.unit, 1000 * t, " (1 run)" if n == 1 else "")
                            for w, t, n in one.measured)
        lines.append("  %-30s slope %.2f  %s  (%s)" % (one.label, slope, verdict(slope <= 1.05), figures))
        if one.left_out:
            lines.append("  %-30s left out: %s %s" % ("", ", ".join(one.left_out), one.unit))
        steps = one.step_slopes()
        if steps:
            lines.append("  %-30s slope of each step: %s" % ("", ", ".join("%.2f" % s for s in steps)))
    return "\n".join(lines)


# ---------------------------------------------------------------------------
# The whole report.


def print_report(bench, build_note, pinned):
    out = [hardware_line()]
    where = "all runs on processor %d" % pinned if pinned is not None else "runs free to move between processors"
    out.append("Program: %s (%s); %d timed pairs per workload, program and baseline alternating, warm cache, %s"
               % (bench.program, build_note, bench.reps, where))
    if bench.rows:
        out += [""] + timed_rows(bench.rows)
    sections = ([syncs_section(bench.syncs)] if bench.syncs else []) + bench.sections
    for section in sections:
        out += ["", section]
    text = "\n".join(out)
    print(text)
    with open(os.path.join(bench.scratch, "report.txt"), "w") as f:
        f.write(text + "\n")
