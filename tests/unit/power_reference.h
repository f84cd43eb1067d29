// The power routine as it stood before its fixed-point kernels, kept as the oracle that the new
// one must match bit for bit: ln x and e^u in double-double arithmetic for every exponent but the
// integral ones and 1.5, with the C library's classification (trunc, fmod, frexp). Test code only.
#pragma once

#include "arith.h"

namespace power_reference {

fp::ext pow(double x, double y);

}  // namespace power_reference
