// The processor's vector intrinsics, where the build target has them. Code
// built for several vector widths tests ORVATRIX_X86 (x86-64: SSE2 always,
// AVX2 in functions built for it) or __SSE2__, and keeps a plain way for the
// rest (arm64, armhf).
#pragma once

#if defined(__x86_64__)
#include <immintrin.h>
#define ORVATRIX_X86 1
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif
