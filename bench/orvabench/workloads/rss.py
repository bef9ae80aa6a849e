# SPDX-License-Identifier: GPL-3.0-or-later
"""Peak RSS over a 500 MB request file of huge bodies and lines of megabytes,
against a run on an empty request file."""

import os

from ..common import MB, Stamp, median, say
from ..generate import make_small_bbs, small_requests, write_huge_requests, write_requests, write_text
from ..workdir import check_logged
from .. import report


def bench_rss(bench):
    root = os.path.join(bench.scratch, "rss")
    size, ordinary = bench.sizes["rss_bytes"], bench.sizes["rss_ordinary"]
    stamp = Stamp(root, dict(size=size, ordinary=ordinary, version=1))
    big, plain, empty = (os.path.join(root, name) for name in ("request", "request-ordinary", "request-empty"))
    if not stamp.fresh():
        say("  generating a %d MB request file" % (size // MB))
        make_small_bbs(root)
        write_text(empty, "")
        write_huge_requests(big, size, ordinary)
        write_requests(plain, small_requests(ordinary))
        stamp.mark()
    runs = min(bench.reps, 3)

    def peak(source, check=None):
        return median([bench.run_program(root, source, check, rss=True).maxrss_kb for _ in range(runs)])

    empty_kb = peak(empty)
    plain_kb = peak(plain, check_logged(ordinary))
    big_kb = peak(big, check_logged(ordinary + 3))
    bench.sections.append(report.rss_section(runs, ordinary, os.path.getsize(big) / MB, empty_kb, plain_kb, big_kb))
    say("  rss: empty %d KB, huge %d KB" % (empty_kb, big_kb))
