# SPDX-License-Identifier: GPL-3.0-or-later
"""The files of the workloads: the BBS setup, request files, INDEX files,
subject databases, text files and directories of many files. Everything is
generated from fixed seeds, so every run writes the same bytes."""

import os

from .common import MB

CRLF = "\r\n"
HOME_ROUTE = "R:941231/2359Z @:HOMEBBS.#REGION.ST.USA.NA [Town] #:1234"

WORDS = ["packet", "radio", "Antenna", "modem", "TNC", "terminal", "program", "BBS", "satellite", "FILTER",
         "audio", "beacon", "digipeater", "manual", "guide", "log", "contest", "keyer", "Morse", "APRS",
         "weather", "station", "repeater", "HF", "VHF", "UHF", "dipole", "yagi", "coax", "balun", "tuner",
         "power", "supply", "software", "update", "driver", "utility", "archive", "listing", "notes"]

# The kinds of small request and the subject line of each.
KIND_SUBJECTS = {
    "get_ok": "GET D1 README.TXT",
    "w_list": "W",
    "w_dir": "W D1",
    "reject_dir": "GET XX FILE.TXT",
    "reject_missing": "GET D1 NOSUCH.TXT",
    "reject_type": "GET D1 PROG.EXE",
    "unrecognised": "HELLO SERVER",
}
KINDS = list(KIND_SUBJECTS)


class Random:
    """A small fixed generator, so that every run writes the same files."""

    def __init__(self, seed):
        self.state = seed

    def next(self, bound):
        self.state = (self.state * 1103515245 + 12345) & 0x7FFFFFFF
        return (self.state >> 8) % bound


def random_words(rng, least, spread):
    return " ".join(WORDS[rng.next(len(WORDS))] for _ in range(least + rng.next(spread)))


def write_text(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(text.encode("latin-1"))


def lines_text(lines):
    return "".join(line + CRLF for line in lines)


def write_repeated(path, block, total_bytes, tail=""):
    """Writes `block` (text) again and again until about total_bytes, then tail."""
    data = block.encode("latin-1")
    with open(path, "wb") as out:
        written = 0
        while written + len(data) <= total_bytes:
            out.write(data)
            written += len(data)
        out.write(tail.encode("latin-1"))


# ---------------------------------------------------------------------------
# The BBS working directory: ORVACONF.CFG, the server directory with its
# trailers, the databases.

SERVER_FILES = {
    "ROTATE.TRL": [" 2      "] + ["Tagline number %d: packet radio is fun" % n for n in range(1, 6)],
    "ORVATRIX.TRL": ["73 de the sysop of N0BBS"],
    "ORVALIST.TRL": ["Listings by the N0BBS file server"],
    "LIST.TRL": ["Send W <database> for a listing"],
    "WHAT.TRL": ["Send GET <database> <file> for a file"],
    "REQ1.TRL": ["Files of D1 are checked for viruses"],
    "REQWHAT.TRL": ["Send ITEM <number> for an entry"],
}


def write_setup(root, databases, size_limit, part_size):
    """ORVACONF.CFG naming `databases` [(name, path, description)], and the
    server directory with its trailers."""
    lines = ["REQFIL", "N0BBS"] + ["Orvaconf line %d" % n for n in range(3, 9)]
    lines += [str(size_limit), str(part_size), "SERVER\\", "", str(len(databases))]
    for number, (name, path, description) in enumerate(databases, 1):
        lines.append("%d~ %s ~ %s ~ %s" % (number, name, path, description))
    write_text(os.path.join(root, "ORVACONF.CFG"), lines_text(lines))
    server = os.path.join(root, "SERVER")
    os.makedirs(server, exist_ok=True)
    for name, content in SERVER_FILES.items():
        write_text(os.path.join(server, name), lines_text(content))


def make_small_bbs(root):
    """The BBS of the small requests: two databases, part sizes by
    destination, the files each kind of request asks for."""
    os.makedirs(root, exist_ok=True)
    write_setup(root, [("D1", "D1\\", "General files"), ("D2", "D2\\", "More files")], 20000, 5000)
    write_text(os.path.join(root, "ORVAPART.CFG"),
               lines_text(["; part sizes by destination", "LOCAL 5000", ".EU 1000 *0.5", ".NA 5000"]))
    d1 = os.path.join(root, "D1")
    write_text(os.path.join(d1, "README.TXT"),
               lines_text(["Welcome to the N0BBS file server.", "Send W D1 for a listing.", "73"]))
    write_text(os.path.join(d1, "PROG.EXE"), "MZ" + "x" * 200)
    for n in range(1, 9):
        write_text(os.path.join(d1, "FILE%02d.TXT" % n), lines_text(["File %d of D1" % n] * 5))
    write_text(os.path.join(root, "D2", "OTHER.TXT"), lines_text(["another file"]))


# ---------------------------------------------------------------------------
# Request files.


def message(subject, body_lines=(), call="N0CALL"):
    return lines_text(["SP REQFIL < %s " % call, subject, HOME_ROUTE, ""] + list(body_lines) + ["/EX"])


def small_requests(count, kinds=KINDS):
    return [kinds[n % len(kinds)] for n in range(count)]


def write_requests(path, kinds):
    with open(path, "wb") as out:
        write_small(out, kinds)


def put(out, text):
    out.write(text.encode("latin-1"))


def write_small(out, kinds):
    for kind in kinds:
        put(out, message(KIND_SUBJECTS[kind]))


SHORT_BLOCK = lines_text(["body line %d of a long message, nothing to see here" % n for n in range(2000)])
SHORT_BLOCK_COLON = lines_text(["Note: line %d of a long batch body" % n for n in range(2000)])
REQUEST_HEADER = "SP REQFIL < N0CALL %s%%s%s%s%s%s" % (CRLF, CRLF, HOME_ROUTE, CRLF, CRLF)


def write_body(out, share, long_line, first_lines=(), long_every=4, plain=SHORT_BLOCK):
    """About `share` bytes of body: the first lines, then blocks of ordinary
    lines with long_line after every long_every-th block."""
    target = out.tell() + share
    for line in first_lines:
        put(out, line + CRLF)
    n = 0
    while out.tell() < target:
        put(out, plain)
        n += 1
        if n % long_every == 0:
            put(out, long_line + CRLF)


def long_line_of(size):
    return ("L" * 79 + " ") * (size // 80)


def write_long_message(out, subject, share, long_line, first_lines=(), long_every=4, plain=SHORT_BLOCK):
    put(out, REQUEST_HEADER % subject)
    write_body(out, share, long_line, first_lines, long_every, plain)
    put(out, "/EX" + CRLF)


def write_huge_requests(path, size, ordinary):
    """Three messages whose bodies share most of `size`: a GET (skipped body),
    a BATCH (read by the batch service) and an unrecognised one, with lines of
    megabytes among ordinary lines, a line of megabytes between messages, and
    `ordinary` small requests before, between and after them."""
    kinds = small_requests(ordinary)
    thirds = [kinds[:ordinary * 3 // 10], kinds[ordinary * 3 // 10:ordinary * 6 // 10], kinds[ordinary * 6 // 10:]]
    long_line = long_line_of(4 * MB)
    # Request lines among lines of megabytes, within the first 25 lines.
    batch_first = []
    for n in range(12):
        batch_first.append("D1 FILE%02d.TXT" % (n % 8 + 1))
        batch_first.append(long_line)
    with open(path, "wb") as out:
        write_small(out, thirds[0])
        write_long_message(out, "GET D1 README.TXT", size * 40 // 100, long_line)
        put(out, "J" * (2 * MB) + CRLF)
        write_small(out, thirds[1])
        write_long_message(out, "BATCH", size * 30 // 100, long_line, batch_first, long_every=3,
                           plain=SHORT_BLOCK_COLON)
        write_long_message(out, "HELLO SERVER", size * 28 // 100, long_line, long_every=1)
        write_small(out, thirds[2])


def write_request_units(path, size):
    """At least `size` bytes of one unit of about 7 MB again and again, so that
    the work grows with the size alone: 20 small requests, then a GET, a BATCH
    and an unrecognised request whose bodies of 2 MB each hold lines of a
    megabyte, with a line of a megabyte between two of them. Returns the number
    of requests written."""
    long_line = long_line_of(MB)
    small = small_requests(20)
    requests = 0
    with open(path, "wb") as out:
        while out.tell() < size:
            write_small(out, small)
            write_long_message(out, "GET D1 README.TXT", 2 * MB, long_line)
            put(out, "J" * MB + CRLF)
            write_long_message(out, "BATCH", 2 * MB, long_line, ["D1 FILE01.TXT", long_line, "D1 FILE02.TXT"],
                               long_every=3, plain=SHORT_BLOCK_COLON)
            write_long_message(out, "HELLO SERVER", 2 * MB, long_line, long_every=2)
            requests += len(small) + 3
    return requests


# ---------------------------------------------------------------------------
# INDEX files, subject databases, text files, directories.


def index_lines(count, seed):
    rng = Random(seed)
    lines = []
    for n in range(count):
        words = random_words(rng, 4, 6)
        lines.append("%-12s %8d  %s" % ("F%05d.%s" % (n % 100000, ("ZIP", "TXT", "LZH")[n % 3]),
                                        rng.next(900000) + 100, words))
    return lines


# A long text and a short one, each on three lines near the end of the last
# INDEX file and nowhere else; the short one ends in the commonest letter, the
# hard case for a search that skips by the last byte.
FIND_TEXTS = ("QUASARBEAM", "KITE")
FIND_TAIL = ["ORBIT.ZIP     12345  QuasarBeam tracking program",
             "KITES.TXT     12345  notes on Kite aerials",
             "BEAM.TXT       2345  notes on the quasarbeam antenna",
             "FLY.ZIP        2345  a kite for the wire antenna",
             "LAST.LZH        345  QUASARBEAM final release",
             "KITE.LZH        345  KITE final release"]


def write_find_databases(root, names, size):
    """One INDEX file of about `size` bytes per database; the last one ends in
    the lines FIND_TEXTS match."""
    write_setup(root, [(n, n + "\\", "Files of " + n) for n in names], 60000000, 5000)
    for number, name in enumerate(names):
        os.makedirs(os.path.join(root, name), exist_ok=True)
        block = lines_text(index_lines(20000, 7 + number))
        tail = lines_text(FIND_TAIL) if name == names[-1] else ""
        write_repeated(os.path.join(root, name, "INDEX"), block, size, tail)
    for text in FIND_TEXTS:
        write_text(os.path.join(root, "request-" + text), message("FIND " + text))


# The number of the only entry a number search finds: the last one.
LAST_ENTRY = "31415926"
LAST_ENTRY_LINES = ["Subject: %s The last entry" % LAST_ENTRY, "Its only body line"]


def write_dat(path, size, entry_lines, before=()):
    """A subject database of about `size` bytes: the lines `before`, then
    entries entry_lines(number) numbered from 1, then the last entry."""
    with open(path, "wb") as out:
        put(out, lines_text(before))
        written, number = 0, 1
        while written < size:
            chunk = []
            for _ in range(1000):
                chunk.extend(entry_lines(number))
                number += 1
            data = lines_text(chunk).encode("latin-1")
            out.write(data)
            written += len(data)
        put(out, lines_text(LAST_ENTRY_LINES))


def decoy_entry(number):
    """An entry whose body holds texts that look like a marker and are none."""
    return ["Subject: %d Radios and antennas for the beginner" % (number % 1000000),
            "Entry text of seventy characters or so, about radios and antennas ..",
            "  indented line: Subject: is not a marker here",
            "subject: lower case is no marker either, nor are these digits 31415926"]


def realistic_entries():
    """Entries as real subject databases hold them: a marker line and about a
    kilobyte of body lines, nothing in the body that looks like a marker."""
    rng = Random(5)
    bodies = []
    for _ in range(50):
        lines, length = [], 0
        while length < 960:
            line = random_words(rng, 6, 8)
            lines.append(line)
            length += len(line) + 2
        bodies.append(lines)

    def entry(number):
        body = bodies[number % 50]
        return ["Subject: %d %s" % (number % 1000000, " ".join(body[0].split()[:5]))] + body
    return entry


def write_get_text(path, size):
    """Text lines of a few words, one in twenty empty, repeated to about size."""
    rng = Random(99)
    lines = []
    for _ in range(20000):
        line = random_words(rng, 1, 12)
        lines.append(line if rng.next(20) else "")
    write_repeated(path, lines_text(lines), size)


def write_listed_files(directory, count, over_limit):
    """count files F0000000.TXT ... of a few bytes, or (where over_limit(number)
    says so) of 30,000 bytes, over the 20,000 of the setup: sparse, so that they
    take no room. Written in a scattered order, so that the directory's own
    order is not the byte order of the names."""
    os.makedirs(directory)
    content = b"a small file\r\n"
    for n in range(count):
        number = (n * 7919) % count
        with open(os.path.join(directory, "F%07d.TXT" % number), "wb") as f:
            if over_limit(number):
                f.truncate(30000)
            else:
                f.write(content)
