/* The comparisons of binary64 and binary32 as libgcc defines them, all from one ordering of the
   bits in place of soft-fp's unpacking: __eqdf2 and __nedf2 give 0 for equal operands;
   __ltdf2 and __ledf2 give below, at or above zero as a is below, equal to or above b, and 1
   when the operands are unordered; __gtdf2 and __gedf2 the same but -1 when unordered;
   __unorddf2 nonzero when either operand is a NaN.  The same for binary32 (sf).  */
typedef unsigned long long u64;
typedef unsigned int u32;

/* The order of the values as unsigned integers: negatives reversed below the positives.  */
static int
order64 (u64 a, u64 b, int unordered)
{
  const u64 sign = 1ull << 63;
  const u64 infinity = 0x7FF0000000000000ull;
  if ((a & ~sign) > infinity || (b & ~sign) > infinity)
    return unordered;
  if (((a | b) & ~sign) == 0)
    return 0; /* +0 and -0 */
  a = a & sign ? ~a : a | sign;
  b = b & sign ? ~b : b | sign;
  return (a > b) - (a < b);
}

static int
order32 (u32 a, u32 b, int unordered)
{
  const u32 sign = 1u << 31;
  const u32 infinity = 0x7F800000u;
  if ((a & ~sign) > infinity || (b & ~sign) > infinity)
    return unordered;
  if (((a | b) & ~sign) == 0)
    return 0;
  a = a & sign ? ~a : a | sign;
  b = b & sign ? ~b : b | sign;
  return (a > b) - (a < b);
}

#define BITS64(x) (((union { double d; u64 u; }){ x }).u)
#define BITS32(x) (((union { float f; u32 u; }){ x }).u)

int __eqdf2 (double a, double b) { return order64 (BITS64 (a), BITS64 (b), 1); }
int __nedf2 (double a, double b) { return order64 (BITS64 (a), BITS64 (b), 1); }
int __ltdf2 (double a, double b) { return order64 (BITS64 (a), BITS64 (b), 1); }
int __ledf2 (double a, double b) { return order64 (BITS64 (a), BITS64 (b), 1); }
int __gtdf2 (double a, double b) { return order64 (BITS64 (a), BITS64 (b), -1); }
int __gedf2 (double a, double b) { return order64 (BITS64 (a), BITS64 (b), -1); }
int __unorddf2 (double a, double b) { return order64 (BITS64 (a), BITS64 (b), 2) == 2; }

int __eqsf2 (float a, float b) { return order32 (BITS32 (a), BITS32 (b), 1); }
int __nesf2 (float a, float b) { return order32 (BITS32 (a), BITS32 (b), 1); }
int __ltsf2 (float a, float b) { return order32 (BITS32 (a), BITS32 (b), 1); }
int __lesf2 (float a, float b) { return order32 (BITS32 (a), BITS32 (b), 1); }
int __gtsf2 (float a, float b) { return order32 (BITS32 (a), BITS32 (b), -1); }
int __gesf2 (float a, float b) { return order32 (BITS32 (a), BITS32 (b), -1); }
int __unordsf2 (float a, float b) { return order32 (BITS32 (a), BITS32 (b), 2) == 2; }
