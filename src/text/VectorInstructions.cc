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
#define ORVATRIX_GLIBC_CPU_FEATURES 1
#endif

namespace orvatrix {

// The tables of VectorWays.cc, one a width the build made.
extern const VectorWays kBaseWays;
extern const VectorWays kPlainWays;
#if defined(__x86_64__)
extern const VectorWays kAvx2Ways;
extern const VectorWays kAvx512Ways;

namespace {

// The C library has asked the processor already, as it starts every program;
// its answer is read where it is there, since each CPUID costs a trap to the
// hypervisor on a virtual machine (some microseconds each, and the compiler's
// own feature probe makes a dozen). "Active" means the system has enabled the
// registers as well.
#if defined(ORVATRIX_GLIBC_CPU_FEATURES)
#define ORVATRIX_HAS(glibcName, compilerName) x86_cpu_active(x86_cpu_##glibcName)
#else
#define ORVATRIX_HAS(glibcName, compilerName) (__builtin_cpu_init(), __builtin_cpu_supports(compilerName))
#endif

bool BitInstructions() {
  return ORVATRIX_HAS(POPCNT, "popcnt") && ORVATRIX_HAS(BMI1, "bmi") && ORVATRIX_HAS(LZCNT, "lzcnt");
}

}  // namespace
#endif

bool ProcessorHas(VectorInstructions instructions) {
  switch (instructions) {
    case VectorInstructions::Plain:
      return true;
#if defined(__x86_64__)
    case VectorInstructions::Sse2:
      return true;
    case VectorInstructions::Avx2:
      return BitInstructions() && ORVATRIX_HAS(AVX2, "avx2");
    case VectorInstructions::Avx512:
      return BitInstructions() && ORVATRIX_HAS(AVX2, "avx2") && ORVATRIX_HAS(AVX512BW, "avx512bw");
#elif defined(__aarch64__)
    case VectorInstructions::Neon:
      return true;
#endif
    default:
      return false;
  }
}

const VectorWays* WaysFor(VectorInstructions instructions) {
  if (!ProcessorHas(instructions)) return nullptr;
  switch (instructions) {
    case VectorInstructions::Plain:
      return &kPlainWays;
#if defined(__x86_64__)
    case VectorInstructions::Avx2:
      return &kAvx2Ways;
    case VectorInstructions::Avx512:
      return &kAvx512Ways;
#endif
    default:
      // The target's own width (SSE2, Neon).
      return &kBaseWays;
  }
}

const VectorWays& BestWays() {
  static const VectorWays& best = []() -> const VectorWays& {
    for (const auto widest : {VectorInstructions::Avx512, VectorInstructions::Avx2, VectorInstructions::Neon,
                              VectorInstructions::Sse2}) {
      if (const VectorWays* ways = WaysFor(widest)) return *ways;
    }
    return kPlainWays;
  }();
  return best;
}

}  // namespace orvatrix
