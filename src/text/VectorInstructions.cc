#include "text/VectorInstructions.h"

#if defined(__x86_64__) && defined(__GLIBC__) && __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#define ORVATRIX_GLIBC_CPU_FEATURES 1
#endif

namespace orvatrix {

#if defined(__x86_64__)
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
  return ORVATRIX_HAS(POPCNT, "popcnt") && ORVATRIX_HAS(BMI1, "bmi") &&
         ORVATRIX_HAS(LZCNT, "lzcnt");
}

}  // namespace
#endif

bool ProcessorHas(VectorInstructions instructions) {
  if (instructions == VectorInstructions::Plain) return true;
#if defined(__x86_64__)
  switch (instructions) {
    case VectorInstructions::Sse2:
      return true;
    // The ways built for these also count bits and find the first and last
    // set bit with their own instructions (POPCNT, BMI1's TZCNT, LZCNT).
    case VectorInstructions::Sse2Popcnt:
      return BitInstructions();
    case VectorInstructions::Avx2:
      return BitInstructions() && ORVATRIX_HAS(AVX2, "avx2");
    case VectorInstructions::Avx512:
      return BitInstructions() && ORVATRIX_HAS(AVX512BW, "avx512bw");
    case VectorInstructions::Plain:
    case VectorInstructions::Neon:
      break;
  }
#elif defined(__aarch64__)
  if (instructions == VectorInstructions::Neon) return true;
#endif
  return false;
}

}  // namespace orvatrix
