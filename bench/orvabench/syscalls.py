# SPDX-License-Identifier: GPL-3.0-or-later
"""System-call accounting: runs the program under strace and reads what it
wrote. Everything here is about system calls and the files they touch, never
about the program's own functions, so that a change inside the program
changes none of it."""

import os
import re
from dataclasses import dataclass

from .common import fail
from .timing import baseline_env, program_env, run_measured
from .workdir import reset_run

# The calls that make written data durable (a sync), reported call by call.
SYNC_CALLS = ("fsync", "fdatasync", "syncfs", "sync")
# A write-back hint: sync_file_range (the program passes SYNC_FILE_RANGE_WRITE)
# lets the host start writing a range back and returns. It writes no metadata
# and flushes no disk cache, so it makes nothing durable, whatever its flags.
WRITE_BACK_HINT_CALLS = ("sync_file_range",)

# The file operation each system call is, for the budget and the report.
OPERATIONS = [
    ("open", ("openat", "open", "creat", "openat2")),
    ("close", ("close",)),
    ("read", ("read", "pread64", "readv", "preadv", "preadv2")),
    ("write", ("write", "pwrite64", "writev", "pwritev", "pwritev2")),
    ("stat", ("newfstatat", "fstat", "stat", "lstat", "statx", "fstatat64", "access", "faccessat", "faccessat2")),
    ("directory read", ("getdents64", "getdents")),
    ("rename", ("rename", "renameat", "renameat2")),
    ("delete", ("unlink", "unlinkat", "rmdir")),
    ("sync", SYNC_CALLS),
    ("write-back hint", WRITE_BACK_HINT_CALLS),
    ("seek", ("lseek",)),
    ("lock", ("flock", "fcntl")),
    ("truncate", ("ftruncate", "truncate")),
    ("memory", ("mmap", "munmap", "mremap", "mprotect", "madvise", "brk")),
]
OPERATION_OF = {call: operation for operation, calls in OPERATIONS for call in calls}
OPERATION_NAMES = [operation for operation, _ in OPERATIONS] + ["other"]

# The calls that take a file's size or open it, for strace -e trace=.
SIZE_CALLS = ["openat", "open", "newfstatat", "stat", "lstat", "statx", "fstatat64"]


def operation_of(call):
    return OPERATION_OF.get(call, "other")


def by_operation(counts):
    """{syscall: calls} -> {operation: calls}, every operation present."""
    result = dict.fromkeys(OPERATION_NAMES, 0)
    for call, value in counts.items():
        result[operation_of(call)] += value
    return result


def syncs_of(counts):
    """{call: calls} of the syncs and write-back hints in a {syscall: calls},
    every such call present."""
    return {call: counts.get(call, 0) for call in SYNC_CALLS + WRITE_BACK_HINT_CALLS}


def difference_per(counts, base, divisor):
    """{syscall: (counts - base) / divisor} over the names of either."""
    return {name: (counts.get(name, 0) - base.get(name, 0)) / divisor for name in set(counts) | set(base)}


# ---------------------------------------------------------------------------
# Reading strace's output.


def parse_summary(text):
    """strace -c's table -> {syscall: calls}."""
    counts = {}
    for line in text.splitlines():
        tokens = line.split()
        if len(tokens) < 5 or not re.match(r"^[\d.]+$", tokens[0]):
            continue
        name = tokens[-1]
        if name != "total":
            counts[name] = int(tokens[3])
    return counts


@dataclass(frozen=True)
class Call:
    """One system call of a trace made with -y: its name, the path of the file
    it acts on (None for a call on no file), the descriptor in its first
    argument (for an *at call the directory's; None for AT_FDCWD and for a
    call that takes a path alone), and whether it names the file by a path of
    its own (an open, a stat of a name) rather than by a descriptor."""
    name: str
    path: object
    fd: object
    named: bool


CALL_LINE = re.compile(r"^(?:\d+\s+)?(\w+)\((.*)$")
# The first argument: AT_FDCWD or a descriptor, with -y the path it stands for.
DESCRIPTOR = re.compile(r'^(AT_FDCWD|\d+)(?:<([^>]*)>)?(?:, |\))')
QUOTED = re.compile(r'^"((?:[^"\\]|\\.)*)"')
# Where a call names a file: the calls whose first argument is a directory
# and whose second a path in it, and those whose first argument is a path.
# Any other quoted argument is data (what a write writes, getrandom's bytes).
DIRECTORY_CALLS = {"openat", "openat2", "newfstatat", "fstatat64", "statx", "faccessat", "faccessat2", "unlinkat",
                   "renameat", "renameat2", "mkdirat", "mknodat", "linkat", "readlinkat", "fchmodat", "fchownat",
                   "utimensat", "name_to_handle_at"}
PATH_CALLS = {"open", "creat", "stat", "lstat", "access", "execve", "rename", "unlink", "rmdir", "mkdir", "truncate",
              "chdir", "readlink", "statfs", "chmod", "chown", "lchown", "utime", "utimes", "link", "symlink", "mknod"}


def parse_call(line):
    """One line of `strace -f -y` -> a Call, or None for what is no call (a
    signal, an exit, the second half of a call that strace split)."""
    match = CALL_LINE.match(line)
    if not match or "resumed>" in line:
        return None
    name, rest = match.group(1), match.group(2)
    descriptor = DESCRIPTOR.match(rest)
    directory, fd = None, None
    if descriptor:
        fd = None if descriptor.group(1) == "AT_FDCWD" else int(descriptor.group(1))
        directory = descriptor.group(2)
        rest = rest[descriptor.end():]
    quoted = QUOTED.match(rest) if name in (DIRECTORY_CALLS if descriptor else PATH_CALLS) else None
    if quoted and quoted.group(1):
        path = quoted.group(1)
        if directory and not path.startswith("/"):
            path = directory + "/" + path
        return Call(name, path, fd, True)
    return Call(name, directory, fd, False)


def parse_trace(text):
    return [call for call in map(parse_call, text.splitlines()) if call is not None]


def file_label(call, root):
    """What a call acts on, for the report: a path under the working directory
    relative to it, the console for standard output and error."""
    if call.fd in (1, 2) and not call.named:
        return "the console (standard %s)" % ("output" if call.fd == 1 else "error")
    if call.path is None:
        return "(no file)"
    path = os.path.normpath(call.path)
    if os.path.isabs(path) and os.path.commonpath([path, root]) == root:
        path = os.path.relpath(path, root)
    return "(the working directory)" if path == "." else path


def per_file_counts(calls, root):
    """{(file, syscall): calls}."""
    counts = {}
    for call in calls:
        key = (file_label(call, root), call.name)
        counts[key] = counts.get(key, 0) + 1
    return counts


def per_request_by_file(calls, empty_calls, requests, root):
    """{(file, syscall): calls per request}: the calls of a run of `requests`
    requests less those of a run on an empty request file, where at least one
    request in twenty makes the call."""
    counts = per_file_counts(calls, root)
    base = per_file_counts(empty_calls, root)
    result = {}
    for key, value in counts.items():
        extra = (value - base.get(key, 0)) / requests
        if extra >= 0.05:
            result[key] = extra
    return result


def grouped_by_file(per_request):
    """[(total, file, [(syscall, calls)])], the most called file first."""
    groups = {}
    for (label, name), value in per_request.items():
        groups.setdefault(label, []).append((name, value))
    result = [(sum(v for _, v in calls), label, sorted(calls, key=lambda c: (-c[1], c[0])))
              for label, calls in groups.items()]
    return sorted(result, key=lambda g: (-g[0], g[1]))


# ---------------------------------------------------------------------------
# Running the program under strace.


def run_traced(bench, root, options, tag, program_args=()):
    """One run of the program in root under `strace OPTIONS -o FILE`, with
    nothing reset; the text strace wrote."""
    output = os.path.join(bench.scratch, "strace-%s.txt" % tag)
    argv = ["strace"] + options + ["-o", output, bench.program] + list(program_args)
    result = run_measured(argv, root, env=program_env())
    if result.status != 0:
        fail("orvatrix %s under strace ended with status %d:\n%s" %
             (" ".join(program_args), result.status, result.stderr))
    with open(output, encoding="latin-1") as f:
        return f.read()


def count_baseline_calls(bench, root, argv, tag):
    """A baseline's argv run once in root under strace -c -f; {syscall: calls}."""
    output = os.path.join(bench.scratch, "strace-c-%s.txt" % tag)
    run_measured(["strace", "-c", "-f", "-o", output] + argv, root, env=baseline_env())
    with open(output, encoding="latin-1") as f:
        return parse_summary(f.read())


def count_calls(bench, root, request_source, tag):
    """A run on a fresh copy of request_source under strace -c -f;
    {syscall: calls}."""
    reset_run(root, request_source)
    return parse_summary(run_traced(bench, root, ["-c", "-f"], "c-" + tag))


def trace_calls(bench, root, request_source, tag, only=None):
    """A run on a fresh copy of request_source under strace -f -y (-e trace=
    the calls `only` when given); [Call]."""
    reset_run(root, request_source)
    options = ["-f", "-y"] + (["-e", "trace=" + ",".join(only)] if only else [])
    return parse_trace(run_traced(bench, root, options, "y-" + tag))


def files_sized_or_opened(calls, directory):
    """[(syscall, file name)] of the calls in `calls` that name a file of
    `directory` (a folder of the working directory) by its path."""
    found = []
    for call in calls:
        if not call.named:
            continue
        parts = call.path.replace("\\", "/").split("/")
        if len(parts) >= 2 and parts[-2] == directory and parts[-1]:
            found.append((call.name, parts[-1]))
    return found
