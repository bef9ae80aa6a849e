/* Preloaded (LD_PRELOAD) into the demo runs that the cross-package check
   compares: the clock and the free-memory figure are fixed, so that runs of the
   program built for different machines, at different moments, write the same
   bytes. Built by that check with each architecture's compiler. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

/* 2026-12-22 08:14:09 UTC */
enum { kFixedTime = 1797927249 };

time_t time(time_t* out) {
  if (out != NULL) *out = kFixedTime;
  return kFixedTime;
}

static const char kMeminfo[] = "MemTotal:        4000000 kB\nMemFree:         1000000 kB\nMemAvailable:    1487744 kB\n";

static FILE* open_fixed_or(const char* name, const char* path, const char* mode) {
  if (strcmp(path, "/proc/meminfo") == 0) return fmemopen((void*)kMeminfo, sizeof kMeminfo - 1, "r");
  FILE* (*real)(const char*, const char*) = (FILE * (*)(const char*, const char*)) dlsym(RTLD_NEXT, name);
  return real(path, mode);
}

FILE* fopen(const char* path, const char* mode) { return open_fixed_or("fopen", path, mode); }
FILE* fopen64(const char* path, const char* mode) { return open_fixed_or("fopen64", path, mode); }
