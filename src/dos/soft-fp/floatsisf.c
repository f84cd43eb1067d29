/* int to binary32 through binary64, which holds every int exactly: one rounding, as soft-fp's own
   routine rounds, in a few bytes instead of its own conversion code.  */
#include "soft-fp.h"
#include "double.h"
#include "single.h"

DFtype __floatsidf (SItype i);
SFtype __truncdfsf2 (DFtype a);
SFtype __floatsisf (SItype i);

SFtype
__floatsisf (SItype i)
{
  return __truncdfsf2 (__floatsidf (i));
}
