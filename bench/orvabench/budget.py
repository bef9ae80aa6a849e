# SPDX-License-Identifier: GPL-3.0-or-later
"""The file operations each kind of small request is to make: the budget the
system calls of the mixed workload are held to (at most 1.1 times it).

Counted as one system call each: opening a file, closing it, testing whether
a name exists or taking the length of a file (a stat), one read of a small
file (a few hundred bytes come in one read; reading a file to its end takes
one more read that finds the end), one write of a reply or log entry (written
whole, lines gathered in a buffer). Reading the request file itself is
streamed in large blocks and counts as nothing per request. Every request
finds ORVAPART.CFG and no callbook. The budget names files and operations
only, so it holds whatever the program's code looks like inside.

The sums per kind: get_ok 38, w_list 28, w_dir 42, reject_dir 22,
reject_missing 26, reject_type 30, unrecognised 13 (as since the budget
was first set).
"""

from dataclasses import dataclass

from .generate import KINDS


@dataclass(frozen=True)
class Step:
    """Some file operations on one file: how many opens, closes, reads,
    writes and stats (an existence test, a length)."""
    what: str
    open: int = 0
    close: int = 0
    read: int = 0
    write: int = 0
    stat: int = 0

    def operations(self):
        return {"open": self.open, "close": self.close, "read": self.read, "write": self.write, "stat": self.stat}


EVERY_REQUEST = [
    Step("ORVAPART.CFG: exists, open, read, close", open=1, close=1, read=1, stat=1),
    Step("SERVER/REQFIL.DAT: exists", stat=1),
    Step("SERVER/ORVA.LOG: open for appending, write, close", open=1, close=1, write=1),
    Step("the console: the status line", write=1),
]
SIGNATURE = Step("the signature trailer: open, length, read, close", open=1, close=1, read=1, stat=1)
TAGLINE = Step("ROTATE.TRL: open, read, close; open, write, close", open=2, close=2, read=1, write=1)
DESTINATION = Step("REQFIL.OUT: open for appending", open=1)
TRAILER = Step("the closing trailer: open for appending, close; open, read, read to the end, close",
               open=2, close=2, read=2)
END = Step("the reply: write, close", write=1, close=1)
REPLY_START = [SIGNATURE, TAGLINE, DESTINATION]
DATABASE_TRAILER = Step("SERVER/REQ1.TRL: open, close, length", open=1, close=1, stat=1)
FILE_EXISTS = Step("the file asked for: exists", stat=1)
FILE_OPENED = Step("the file asked for: open, length", open=1, stat=1)
REJECTIONS_EXIST = Step("SERVER/ORVATRIX.REJ: exists", stat=1)

STEPS = {
    "get_ok": REPLY_START + [DATABASE_TRAILER, FILE_EXISTS, FILE_OPENED, REJECTIONS_EXIST,
                             Step("the file asked for: read, read to the end, close", read=2, close=1),
                             TRAILER, END],
    "w_list": REPLY_START + [TRAILER, END],
    "w_dir": REPLY_START + [Step("the directory D1: open, read, read to the end, close", open=1, read=2, close=1),
                            Step("the 10 files of D1: one size each", stat=10), TRAILER, END],
    "reject_dir": REPLY_START + [END],
    "reject_missing": REPLY_START + [DATABASE_TRAILER, FILE_EXISTS, END],
    "reject_type": REPLY_START + [DATABASE_TRAILER, FILE_EXISTS, FILE_OPENED, REJECTIONS_EXIST,
                                  Step("the file asked for: close", close=1), END],
    "unrecognised": [DESTINATION, Step("SERVER/REQFIL.ERR: exists", stat=1), END],
}
assert set(STEPS) == set(KINDS)


def operations_of(kind):
    """{operation: calls} a request of `kind` is to make."""
    result = {}
    for step in EVERY_REQUEST + STEPS[kind]:
        for operation, value in step.operations().items():
            result[operation] = result.get(operation, 0) + value
    return result


BUDGET = {kind: operations_of(kind) for kind in KINDS}
TOTAL = {kind: sum(operations.values()) for kind, operations in BUDGET.items()}


def mixed_total(kinds):
    """The budget per request of a run of the requests `kinds`."""
    return sum(TOTAL[kind] for kind in kinds) / len(kinds)


def mixed_operations(kinds):
    """{operation: calls} per request of a run of the requests `kinds`."""
    return {op: sum(BUDGET[kind][op] for kind in kinds) / len(kinds) for op in BUDGET[kinds[0]]}
