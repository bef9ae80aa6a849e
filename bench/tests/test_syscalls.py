# SPDX-License-Identifier: GPL-3.0-or-later
"""The reading of strace's output, on fixture text as strace 6 writes it."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from orvabench.syscalls import (Call, by_operation, files_sized_or_opened, file_label, grouped_by_file,  # noqa: E402
                                parse_call, parse_summary, parse_trace, per_request_by_file, syncs_of)

ROOT = "/tmp/orvabench.x/mixed"

SUMMARY = """\
% time     seconds  usecs/call     calls    errors syscall
------ ----------- ----------- --------- --------- ----------------
 27.10    0.000818           6       125         8 openat
 19.38    0.000585           5       117           close
 17.12    0.000517           4       122        44 newfstatat
  0.00    0.000000           0         3           fsync
------ ----------- ----------- --------- --------- ----------------
100.00    0.003019           5       367        52 total
"""

TRACE = """\
24046 execve("/work/build-bench/orvatrix", ["/work/build-bench/orvatrix"], 0x7ffe79ac4640 /* 48 vars */) = 0
24046 openat(AT_FDCWD</tmp/orvabench.x/mixed>, "ORVAPART.CFG", O_RDONLY|O_CLOEXEC) = 6</tmp/orvabench.x/mixed/ORVAPART.CFG>
24046 pread64(6</tmp/orvabench.x/mixed/ORVAPART.CFG>, "; part sizes by destination\\r\\n"..., 16384, 0) = 115
24046 close(6</tmp/orvabench.x/mixed/ORVAPART.CFG>) = 0
24046 newfstatat(AT_FDCWD</tmp/orvabench.x/mixed>, "SERVER/REQFIL.DAT", 0x7fff84fd4700, 0) = -1 ENOENT (No such file or directory)
24046 newfstatat(7</tmp/orvabench.x/mixed/D1/README.TXT>, "", {st_mode=S_IFREG|0644, st_size=162, ...}, AT_EMPTY_PATH) = 0
24046 newfstatat(3</tmp/orvabench.x/mixed/D1>, "FILE01.TXT", {st_mode=S_IFREG|0644, st_size=70, ...}, 0) = 0
24046 write(1</dev/null>, "SRV>:Orvatrix V2.13A  processing"..., 81) = 81
24046 getrandom("\\xf0\\x0b\\x53\\xf9\\xbd\\x67\\x52\\x0f", 8, GRND_NONBLOCK) = 8
24046 mmap(NULL, 8192, PROT_READ|PROT_WRITE, MAP_PRIVATE|MAP_ANONYMOUS, -1, 0) = 0x7fa24b651000
24046 rename("REQFIL.IN", ".REQFIL.IN.work") = 0
24046 fsync(5</tmp/orvabench.x/mixed/.REQFIL.journal>) = 0
24046 openat(AT_FDCWD</tmp/orvabench.x/mixed>, "SERVER/ORVA.LOG", O_WRONLY|O_APPEND|O_CLOEXEC <unfinished ...>
24047 <... openat resumed>) = 7</tmp/orvabench.x/mixed/SERVER/ORVA.LOG>
24046 --- SIGCHLD {si_signo=SIGCHLD, si_code=CLD_EXITED, si_pid=24047, si_status=0} ---
24046 +++ exited with 0 +++
"""


class SummaryTest(unittest.TestCase):
    def test_calls_column_whether_or_not_errors_are_given(self):
        self.assertEqual(parse_summary(SUMMARY), {"openat": 125, "close": 117, "newfstatat": 122, "fsync": 3})

    def test_empty_output_counts_nothing(self):
        self.assertEqual(parse_summary(""), {})


class TraceTest(unittest.TestCase):
    def test_each_kind_of_line(self):
        calls = parse_trace(TRACE)
        cases = [  # (what, expected call)
            ("execve names the program", Call("execve", "/work/build-bench/orvatrix", None, True)),
            ("openat joins the path to AT_FDCWD's", Call("openat", ROOT + "/ORVAPART.CFG", None, True)),
            ("a read on a descriptor takes its path", Call("pread64", ROOT + "/ORVAPART.CFG", 6, False)),
            ("close likewise", Call("close", ROOT + "/ORVAPART.CFG", 6, False)),
            ("a failed stat of a name", Call("newfstatat", ROOT + "/SERVER/REQFIL.DAT", None, True)),
            ("a stat of an open file names none", Call("newfstatat", ROOT + "/D1/README.TXT", 7, False)),
            ("a stat relative to a directory", Call("newfstatat", ROOT + "/D1/FILE01.TXT", 3, True)),
            ("the console", Call("write", "/dev/null", 1, False)),
            ("getrandom's bytes are no path", Call("getrandom", None, None, False)),
            ("a call on no file", Call("mmap", None, None, False)),
            ("rename's first path, relative to the working directory", Call("rename", "REQFIL.IN", None, True)),
            ("fsync", Call("fsync", ROOT + "/.REQFIL.journal", 5, False)),
            ("an unfinished call counts once", Call("openat", ROOT + "/SERVER/ORVA.LOG", None, True)),
        ]
        self.assertEqual(len(calls), len(cases), "signals, exits and resumed halves are no calls")
        for (what, expected), call in zip(cases, calls):
            self.assertEqual(call, expected, what)

    def test_quoted_path_with_escaped_quote(self):
        call = parse_call('1 openat(AT_FDCWD</w>, "A\\"B.TXT", O_RDONLY) = -1 ENOENT (No such file or directory)')
        self.assertEqual(call.path, '/w/A\\"B.TXT')


class AttributionTest(unittest.TestCase):
    def test_labels(self):
        cases = [  # (what, call, label)
            ("under the working directory: relative", Call("close", ROOT + "/SERVER/ORVA.LOG", 7, False),
             "SERVER/ORVA.LOG"),
            ("a relative name stays", Call("rename", "REQFIL.IN", None, True), "REQFIL.IN"),
            ("standard output", Call("write", "/dev/null", 1, False), "the console (standard output)"),
            ("outside the working directory", Call("openat", "/proc/meminfo", None, True), "/proc/meminfo"),
            ("a directory's trailing slash", Call("openat", ROOT + "/SERVER/", None, True), "SERVER"),
            ("the working directory", Call("openat", ROOT + "/.", None, True), "(the working directory)"),
            ("a sibling whose name starts alike", Call("openat", ROOT + "-other/X", None, True), ROOT + "-other/X"),
            ("no file", Call("brk", None, None, False), "(no file)"),
        ]
        for what, call, label in cases:
            self.assertEqual(file_label(call, ROOT), label, what)

    def test_per_request_less_the_empty_run(self):
        journal = Call("pwrite64", ROOT + "/.REQFIL.journal", 5, False)
        log = Call("write", ROOT + "/SERVER/ORVA.LOG", 7, False)
        rare = Call("openat", ROOT + "/SERVER/ORVATRIX.REJ", None, True)
        run = [journal] * 81 + [log] * 40 + [rare]
        empty = [journal]
        result = per_request_by_file(run, empty, 40, ROOT)
        self.assertEqual(result, {(".REQFIL.journal", "pwrite64"): 2.0, ("SERVER/ORVA.LOG", "write"): 1.0},
                         "a call that fewer than one request in twenty makes is left out, the empty run's calls taken off")
        self.assertEqual(grouped_by_file(result)[0], (2.0, ".REQFIL.journal", [("pwrite64", 2.0)]))

    def test_files_sized_or_opened_counts_named_calls_only(self):
        calls = [Call("newfstatat", ROOT + "/D1/F0000001.TXT", 3, True),
                 Call("openat", "D1/F0000002.TXT", None, True),
                 Call("newfstatat", ROOT + "/D1/F0000002.TXT", 8, False),  # the opened file's own length
                 Call("openat", ROOT + "/D1/", None, True),                 # the directory itself
                 Call("newfstatat", ROOT + "/D2/F0000003.TXT", None, True)]
        self.assertEqual(files_sized_or_opened(calls, "D1"),
                         [("newfstatat", "F0000001.TXT"), ("openat", "F0000002.TXT")])


class OperationTest(unittest.TestCase):
    def test_operations_and_syncs(self):
        counts = {"openat": 3, "pread64": 2, "read": 1, "newfstatat": 4, "fsync": 2, "fdatasync": 1,
                  "sync_file_range": 5, "getrandom": 1, "renameat2": 1}
        operations = by_operation(counts)
        self.assertEqual((operations["open"], operations["read"], operations["stat"], operations["sync"],
                          operations["write-back hint"], operations["rename"], operations["other"]),
                         (3, 3, 4, 3, 5, 1, 1), "a write-back hint is no sync")
        self.assertEqual(sum(operations.values()), sum(counts.values()), "every call is in one operation")
        self.assertEqual(syncs_of(counts), {"fsync": 2, "fdatasync": 1, "syncfs": 0, "sync": 0, "sync_file_range": 5})


class SyncRowTest(unittest.TestCase):
    def test_a_row_counts_syncs_apart_from_write_back_hints(self):
        from orvabench.report import syncs_section
        row = syncs_section([("a run", syncs_of({"fsync": 3, "fdatasync": 5, "sync_file_range": 8}))]).splitlines()[-1]
        self.assertEqual(row.split(), ["a", "run", "8", "fsync", "3,", "fdatasync", "5", "8"])
        row = syncs_section([("a run", syncs_of({"sync_file_range": 2}))]).splitlines()[-1]
        self.assertEqual(row.split(), ["a", "run", "0", "none", "2"], "hints alone make no sync")


if __name__ == "__main__":
    unittest.main()
