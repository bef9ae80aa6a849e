// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/VectorInstructions.h"

#include "text/VectorWays.h"

#if defined(__x86_64__) && defined(__GLIBC__) && __has_include(<sys/platform/x86.h>)
// The header's inline readers are C and use _Bool, which g++ takes as bool
// and clang's strict C++ does not know.
#if !defined(_Bool)
#define _Bool bool
#define ORVATRIX_BOOL_FOR_C_HEADER
#endif
#include <sys/platform/x86.h>
#if defined(ORVATRIX_BOOL_FOR_C_HEADER)
#undef _Bool
#undef ORVATRIX_BOOL_FOR_C_HEADER
#endif
// The C library has asked the processor already, as it starts every program;
// its answer is read where it is there, since each CPUID costs a trap to the
// hypervisor on a virtual machine (some microseconds each, and the compiler's
// own feature probe makes a dozen). "Active" means the system has enabled the
// registers as well.
#define ORVATRIX_HAS(glibcName, compilerName) x86_cpu_active(x86_cpu_##glibcName)
#else
#define ORVATRIX_HAS(glibcName, compilerName) (__builtin_cpu_init(), __builtin_cpu_supports(compilerName))
#endif

namespace orvatrix {

// The tables of VectorWays.cc, one a width the build made.
extern const VectorWays kBaseWays, kPlainWays, kSse42Ways, kAvx2Ways, kAvx512Ways;

const VectorWays* WaysFor(VectorInstructions instructions) {
  switch (instructions) {
    case VectorInstructions::Plain:
      return &kPlainWays;
#if defined(__x86_64__)
    case VectorInstructions::Sse2:
      return &kBaseWays;
    case VectorInstructions::Sse42:
      return ORVATRIX_HAS(SSE4_2, "sse4.2") && ORVATRIX_HAS(POPCNT, "popcnt") ? &kSse42Ways : nullptr;
    case VectorInstructions::Avx2:
    case VectorInstructions::Avx512: {
      // Both ways also count and find bits with POPCNT, TZCNT and LZCNT.
      const bool wide = ORVATRIX_HAS(AVX2, "avx2") && ORVATRIX_HAS(POPCNT, "popcnt") && ORVATRIX_HAS(BMI1, "bmi") &&
                        ORVATRIX_HAS(LZCNT, "lzcnt");
      if (instructions == VectorInstructions::Avx2) return wide ? &kAvx2Ways : nullptr;
      return wide && ORVATRIX_HAS(AVX512BW, "avx512bw") ? &kAvx512Ways : nullptr;
    }
#elif defined(__aarch64__)
    case VectorInstructions::Neon:
      return &kBaseWays;
#endif
    default:
      return nullptr;
  }
}

bool ProcessorHas(VectorInstructions instructions) { return WaysFor(instructions) != nullptr; }

const VectorWays& BestWays() {
  static const VectorWays* const best = [] {
    const VectorWays* ways = nullptr;
    for (const auto widest : {VectorInstructions::Avx512, VectorInstructions::Avx2, VectorInstructions::Sse42,
                              VectorInstructions::Neon, VectorInstructions::Sse2, VectorInstructions::Plain}) {
      if (ways == nullptr) ways = WaysFor(widest);
    }
    return ways;
  }();
  return *best;
}

}  // namespace orvatrix
