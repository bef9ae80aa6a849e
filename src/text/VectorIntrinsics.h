// The processor's vector intrinsics, where the build target has them. Code
// built for several vector widths tests ORVATRIX_X86 (x86-64: SSE2 always,
// AVX2 in functions built for it), __SSE2__ or ORVATRIX_NEON (arm64, whose
// Advanced SIMD every processor has), and keeps a plain way for the rest
// (armhf).
#pragma once

#if defined(__x86_64__)
#include <immintrin.h>
#define ORVATRIX_X86 1
#elif defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__aarch64__)
#include <arm_neon.h>
#define ORVATRIX_NEON 1
#endif
