# SPDX-License-Identifier: GPL-3.0-or-later
"""The workloads, in the order they run; --only takes their names."""

from . import dat, find, get, handover, listing, mixed, rss, scaling

WORKLOADS = [("find", find.bench_find), ("dat", dat.bench_dat), ("datreal", dat.bench_datreal),
             ("get", get.bench_get), ("mixed", mixed.bench_mixed), ("handover", handover.bench_handover),
             ("rss", rss.bench_rss), ("wdir", listing.bench_wdir), ("wover", listing.bench_wover),
             ("scaling", scaling.bench_scaling)]
