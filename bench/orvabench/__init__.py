# SPDX-License-Identifier: GPL-3.0-or-later
"""Whole-run benchmarks of orvatrix: bench/run-benchmarks is the command.

The modules, each with one job:
  common     messages, medians, the stamp that keeps a generated workload
  generate   the workloads' files: the BBS setup, request files, INDEX, .DAT,
             text files and directories of many files
  workdir    the working directory between runs: clearing what a run wrote,
             reading what it wrote
  timing     whole runs measured (wall, CPU, peak RSS), program and baseline
             in alternating pairs, holding the benchmark to one processor
  syscalls   strace run and read: calls per name, calls by file operation and
             by file touched, the syncs
  budget     the file operations each kind of small request is to make
  report     the table and the text sections printed at the end
  workloads  one module per workload (find, dat, get, mixed, rss, listing,
             handover, scaling)
  main       the command line
"""
