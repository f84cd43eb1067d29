/* Subtraction as the addition of the negated subtrahend: one routine's code for both (soft-fp's
   subtraction repeats all of the addition's).  A NaN subtrahend is added as it stands, so that
   it keeps its sign, as the hardware's subtraction keeps it.  */
#include "soft-fp.h"
#include "double.h"
#include "single.h"

DFtype __adddf3 (DFtype a, DFtype b);
SFtype __addsf3 (SFtype a, SFtype b);
DFtype __subdf3 (DFtype a, DFtype b);
SFtype __subsf3 (SFtype a, SFtype b);

DFtype
__subdf3 (DFtype a, DFtype b)
{
  union { DFtype value; UDItype bits; } u = { b };
  if ((u.bits & 0x7FFFFFFFFFFFFFFFull) <= 0x7FF0000000000000ull)
    u.bits ^= 0x8000000000000000ull;
  return __adddf3 (a, u.value);
}

SFtype
__subsf3 (SFtype a, SFtype b)
{
  union { SFtype value; USItype bits; } u = { b };
  if ((u.bits & 0x7FFFFFFFu) <= 0x7F800000u)
    u.bits ^= 0x80000000u;
  return __addsf3 (a, u.value);
}
