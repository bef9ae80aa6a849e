// SPDX-License-Identifier: GPL-3.0-or-later
/* Preloaded (LD_PRELOAD) into the demo runs that the cross-package check
   compares, on this machine: into the native program, and into qemu, whose
   emulated programs ask it for the time. The clock is fixed, and the native
   program reads /proc/meminfo from the file that ORVATRIX_FIXED_MEMINFO names
   (qemu finds that file in the sysroot it is given), so that runs of the
   program built for different machines, at different moments, write the same
   bytes. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <time.h>

/* 2026-12-22 08:14:09 UTC */
enum { kFixedTime = 1797927249 };

time_t time(time_t* out) {
  if (out != NULL) *out = kFixedTime;
  return kFixedTime;
}

int clock_gettime(clockid_t clock, struct timespec* out) {
  if (clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE) {
    out->tv_sec = kFixedTime;
    out->tv_nsec = 0;
    return 0;
  }
  int (*real)(clockid_t, struct timespec*) = (int (*)(clockid_t, struct timespec*))dlsym(RTLD_NEXT, "clock_gettime");
  return real(clock, out);
}

int gettimeofday(struct timeval* out, void* zone) {
  (void)zone;
  out->tv_sec = kFixedTime;
  out->tv_usec = 0;
  return 0;
}

static FILE* open_fixed_or(const char* name, const char* path, const char* mode) {
  const char* meminfo = getenv("ORVATRIX_FIXED_MEMINFO");
  if (meminfo != NULL && strcmp(path, "/proc/meminfo") == 0) path = meminfo;
  FILE* (*real)(const char*, const char*) = (FILE * (*)(const char*, const char*)) dlsym(RTLD_NEXT, name);
  return real(path, mode);
}

FILE* fopen(const char* path, const char* mode) { return open_fixed_or("fopen", path, mode); }
FILE* fopen64(const char* path, const char* mode) { return open_fixed_or("fopen64", path, mode); }
