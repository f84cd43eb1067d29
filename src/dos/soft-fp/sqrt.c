/* sqrt for the DOS build's runtime, correctly rounded, from soft-fp's square root of binary64: a
   negative operand gives the default NaN, a NaN itself quieted.  */
#include "soft-fp.h"
#include "double.h"

#ifdef SHELLWALL_DOS_RUNTIME_PREFIX
#define sqrt shellwall_dos_sqrt
#endif

double sqrt (double a);

double
sqrt (double a)
{
  FP_DECL_EX;
  FP_DECL_D (A);
  FP_DECL_D (R);
  double r;

  FP_INIT_ROUNDMODE;
  FP_UNPACK_D (A, a);
  FP_SQRT_D (R, A);
  FP_PACK_D (r, R);
  FP_HANDLE_EXCEPTIONS;
  return r;
}
