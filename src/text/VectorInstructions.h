// The vector instructions that the searches of this folder are built for,
// found out once at run time (VectorWays.h holds the searches at each width).
#pragma once

namespace orvatrix {

// Plain code runs everywhere; SSE2 on every x86-64 and Neon (Advanced SIMD) on
// every arm64; the others where the processor says so (Avx512: AVX-512 with
// its byte instructions, BW). The AVX2 and AVX-512 ways also count and find
// bits with POPCNT, TZCNT and LZCNT.
enum class VectorInstructions { Plain, Sse2, Avx2, Neon, Avx512 };

bool ProcessorHas(VectorInstructions instructions);

}  // namespace orvatrix
