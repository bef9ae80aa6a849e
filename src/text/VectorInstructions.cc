#include "text/VectorInstructions.h"

namespace orvatrix {

bool ProcessorHas(VectorInstructions instructions) {
  if (instructions == VectorInstructions::Plain) return true;
#if defined(__x86_64__)
  __builtin_cpu_init();
  switch (instructions) {
    case VectorInstructions::Sse2:
      return true;
    case VectorInstructions::Sse2Popcnt:
      return __builtin_cpu_supports("popcnt");
    case VectorInstructions::Avx2:
      return __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("avx2");
    case VectorInstructions::Plain:
      break;
  }
#endif
  return false;
}

}  // namespace orvatrix
