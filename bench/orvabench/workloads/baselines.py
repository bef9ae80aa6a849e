# SPDX-License-Identifier: GPL-3.0-or-later
"""Baselines that are there only on some machines."""

import shutil

from ..common import say


def have_ripgrep(bench):
    """ripgrep is a baseline where it is installed (Debian: ripgrep); the
    benchmark installs nothing, and says once what it left out."""
    if shutil.which("rg"):
        return True
    note = "rg (ripgrep, Debian package ripgrep) is not installed: its baselines are left out"
    if note not in bench.sections:
        say("  " + note)
        bench.sections.append(note)
    return False
