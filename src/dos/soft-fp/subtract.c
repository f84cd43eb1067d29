/* Subtraction as the addition of the negated subtrahend: one routine's code for both (soft-fp's
   subtraction repeats all of the addition's).  A NaN subtrahend is added as it stands, so that
   it keeps its sign, as the hardware's subtraction keeps it.  binary64's is float64.cpp's.  */
#include "soft-fp.h"
#include "double.h"
#include "single.h"

SFtype __addsf3 (SFtype a, SFtype b);
SFtype __subsf3 (SFtype a, SFtype b);

SFtype
__subsf3 (SFtype a, SFtype b)
{
  union { SFtype value; USItype bits; } u = { b };
  if ((u.bits & 0x7FFFFFFFu) <= 0x7F800000u)
    u.bits ^= 0x80000000u;
  return __addsf3 (a, u.value);
}
