#pragma once

// The one rule that makes a floating-point sample 16 bits, for every reader and player adapter.

#include <cstdint>

// A floating-point sample (full scale -1 to 1) as 16 bits, the same in every reader: scaled by
// 32768, rounded to the nearest (ties to even) and clipped; NaN gives 0, infinities full scale.
int16_t FloatSampleToInt16(double value);
