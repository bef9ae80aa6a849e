#include "text/VectorInstructions.h"

namespace orvatrix {

#if defined(__x86_64__)
namespace {

bool BitInstructions() {
  return __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("lzcnt");
}

}  // namespace
#endif

bool ProcessorHas(VectorInstructions instructions) {
  if (instructions == VectorInstructions::Plain) return true;
#if defined(__x86_64__)
  __builtin_cpu_init();
  switch (instructions) {
    case VectorInstructions::Sse2:
      return true;
    // The ways built for these also count bits and find the first and last
    // set bit with their own instructions (POPCNT, BMI1's TZCNT, LZCNT).
    case VectorInstructions::Sse2Popcnt:
      return BitInstructions();
    case VectorInstructions::Avx2:
      return BitInstructions() && __builtin_cpu_supports("avx2");
    case VectorInstructions::Plain:
      break;
  }
#endif
  return false;
}

}  // namespace orvatrix
