# SPDX-License-Identifier: GPL-3.0-or-later
"""The working directory of a run: clearing what a run wrote before the next,
reading what it wrote for the checks."""

import os
import shutil

from .common import fail

# What a run (or a hand-over) leaves in the working directory and the server
# directory.
RUN_OUTPUTS = ("REQFIL.IN", "REQFIL.OLD", "REQFIL.OUT", "ERROR.LOG")
LOGS = ("ORVA.LOG", "INPUT.TXT")


def reset_run(root, request_source):
    """Clears what a run wrote and puts a fresh copy of the request file in
    place; nothing of this is timed."""
    for name in os.listdir(root):
        if name.startswith(".REQFIL") or name in RUN_OUTPUTS or name.endswith(".OUT") or name == "out":
            os.remove(os.path.join(root, name))
    for name in LOGS:
        path = os.path.join(root, "SERVER", name)
        if os.path.exists(path):
            os.remove(path)
    if request_source is not None:
        shutil.copyfile(request_source, os.path.join(root, "REQFIL.IN"))


def read_output(root):
    with open(os.path.join(root, "REQFIL.OUT"), "rb") as f:
        return f.read()


def logged_requests(root):
    try:
        with open(os.path.join(root, "SERVER", "ORVA.LOG"), "rb") as f:
            return sum(1 for line in f if b" ** " in line)
    except OSError:
        return 0


def handed_over_sizes(root):
    """The bytes a hand-over of REQFIL takes: the replies and each request log."""
    paths = [os.path.join(root, "REQFIL.OUT")] + [os.path.join(root, "SERVER", name) for name in LOGS]
    return sum(os.path.getsize(path) for path in paths if os.path.exists(path))


def check_logged(expected):
    """A check after a run: the request log holds `expected` entries."""
    def check(where):
        if logged_requests(where) != expected:
            fail("the request log holds %d entries, not %d" % (logged_requests(where), expected))
    return check
