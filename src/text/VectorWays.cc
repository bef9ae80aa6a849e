// The table of VectorWays.h at the width that the compiler's options give;
// ORVATRIX_WAYS names it (see cmake/VectorWays.cmake).
#include "text/VectorWays.h"

#include "text/ByteMasksWay.h"
#include "text/BytePairWay.h"
#include "text/CaseBlindWay.h"
#include "text/EitherByteWay.h"
#include "text/PlainLineStretchWay.h"

#if !defined(ORVATRIX_WAYS)
#define ORVATRIX_WAYS kBaseWays
#endif

namespace orvatrix {

extern const VectorWays ORVATRIX_WAYS;
const VectorWays ORVATRIX_WAYS = {ClassifyWindowsWay,
                                  ScanPlainLinesWay,
                                  FindBytePairWay,
                                  {FindEitherByteWay<false>, FindEitherByteWay<true>},
                                  {FindCaseBlindWay<false>, FindCaseBlindWay<true>}};

}  // namespace orvatrix
