// SPDX-License-Identifier: GPL-3.0-or-later
// The vector instructions that the searches of this folder are built for
// (VectorWays.h).
#pragma once

namespace orvatrix {

// Plain code runs everywhere; SSE2 on every x86-64 and Neon (Advanced SIMD) on
// every arm64; the others where the processor says so (Avx512: AVX-512 with
// its byte instructions, BW; Sse42: SSE4.2 and POPCNT, the x86-64 of 2008 on).
enum class VectorInstructions { Plain, Sse2, Avx2, Neon, Avx512, Sse42 };

// Whether the build has ways for those instructions and the processor them.
bool ProcessorHas(VectorInstructions instructions);

}  // namespace orvatrix
