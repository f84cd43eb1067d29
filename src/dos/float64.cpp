// Addition, subtraction, multiplication and division of binary64 for the DOS build, in place of
// soft-fp's: the first three carry a run's arithmetic (the double-double kernels of the power
// routine), so normal operands take a short way in 386 code (below), the rest the general routines
// on the bits with 64-bit integers; the division is small. Round to nearest, ties to even; NaNs as the SSE
// unit gives them: the first NaN operand quieted, the default NaN (negative, quiet) for an invalid operation.
// Built at -Os, where the compiler shifts 64-bit integers inline: its shift helpers must not be called from
// here.
#include <bit>
#include <cstdint>
#include <utility>

#include "../uint128.h"

namespace {

using u64 = std::uint64_t;

constexpr u64 kSign = u64{1} << 63;
constexpr u64 kExponentField = u64{0x7FF} << 52;
constexpr u64 kFraction = (u64{1} << 52) - 1;
constexpr u64 kImplicit = u64{1} << 52;
constexpr u64 kQuiet = u64{1} << 51;
constexpr u64 kDefaultNaN = 0xFFF8000000000000u;
constexpr int kMaxExponent = 0x7FF;

int exponent_of(u64 bits) { return static_cast<int>(bits >> 52) & kMaxExponent; }
bool is_nan(u64 bits) { return (bits & ~kSign) > kExponentField; }

// m with its leading bit at 55 (or below it, for a subnormal, with exponent 1), three bits beyond
// the 53 of the result; exponent the biased one of bit 55. Rounded once, packed, infinity beyond.
u64 round_and_pack(u64 sign, int exponent, u64 m) {
  u64 beyond = m & 7;
  m >>= 3;
  if (beyond > 4 || (beyond == 4 && (m & 1) != 0)) ++m;
  // A carry into bit 53, or a subnormal's into bit 52, raises the exponent field by itself. The
  // exponent is below 4096 (a product's at most 3070), so the field cannot wrap past 64 bits.
  u64 bits = (static_cast<u64>(exponent - 1) << 52) + m;
  return bits >= kExponentField ? sign | kExponentField : sign | bits;
}

// The significand with its implicit bit, and the exponent of a subnormal taken as 1.
u64 significand(u64 bits, int* exponent) {
  *exponent = exponent_of(bits);
  u64 m = bits & kFraction;
  if (*exponent == 0) {
    *exponent = 1;
    return m;
  }
  return m | kImplicit;
}

// m shifted right by count, the bits shifted out kept as one sticky bit.
u64 shift_right_sticky(u64 m, int count) {
  if (count <= 0) return m;
  if (count >= 64) return m != 0 ? 1 : 0;
  return (m >> count) | ((m << (64 - count)) != 0 ? 1 : 0);
}

bool not_finite(u64 bits) { return (bits & kExponentField) == kExponentField; }

// Any operands: zeros, subnormals, infinities and NaNs included.
u64 add_bits(u64 a, u64 b) {
  if (not_finite(a) || not_finite(b)) {
    if (is_nan(a)) return a | kQuiet;
    if (is_nan(b)) return b | kQuiet;
    if (not_finite(a) && not_finite(b) && ((a ^ b) & kSign) != 0) return kDefaultNaN;  // inf - inf
    return not_finite(a) ? a : b;
  }
  if ((a & ~kSign) < (b & ~kSign)) std::swap(a, b);             // |a| >= |b|
  if ((b & ~kSign) == 0) return (a & ~kSign) == 0 ? a & b : a;  // -0 only from -0 + -0
  int exponent = 0;
  int b_exponent = 0;
  u64 m = significand(a, &exponent) << 3;
  u64 mb = shift_right_sticky(significand(b, &b_exponent) << 3, exponent - b_exponent);
  u64 sign = a & kSign;
  if (((a ^ b) & kSign) == 0) {
    m += mb;
    if (m >= u64{1} << 56) {
      m = shift_right_sticky(m, 1);
      ++exponent;
    }
    return round_and_pack(sign, exponent, m);
  }
  m -= mb;
  if (m == 0) return 0;                // an exact cancellation is +0
  int shift = __builtin_clzll(m) - 8;  // to bring the leading bit to 55
  if (shift > exponent - 1) shift = exponent - 1;
  if (shift > 0) {
    m <<= shift;
    exponent -= shift;
  }
  return round_and_pack(sign, exponent, m);
}

// The significand with its leading bit at 52 and the exponent to match, subnormals included.
u64 normalised(u64 bits, int* exponent) {
  u64 m = significand(bits, exponent);
  if ((m & kImplicit) != 0) return m;  // a normal number already is
  int shift = __builtin_clzll(m) - 11;
  *exponent -= shift;
  return m << shift;
}

u64 mul_bits(u64 a, u64 b) {
  u64 sign = (a ^ b) & kSign;
  if (not_finite(a) || not_finite(b)) {
    if (is_nan(a)) return a | kQuiet;
    if (is_nan(b)) return b | kQuiet;
    if ((a & ~kSign) == 0 || (b & ~kSign) == 0) return kDefaultNaN;  // infinity times zero
    return sign | kExponentField;
  }
  if ((a & ~kSign) == 0 || (b & ~kSign) == 0) return sign;
  int a_exponent = 0;
  int b_exponent = 0;
  u64 ma = normalised(a, &a_exponent);
  u64 mb = normalised(b, &b_exponent);
  wide::UInt128 product = wide::UInt128::product(ma, mb);  // 106 bits
  u64 low = product.low();
  u64 high = product.high();
  int exponent = a_exponent + b_exponent - 1023;
  u64 m = 0;
  if (high >= u64{1} << 41) {  // the product from 2^105 up
    m = high << 14 | low >> 50 | ((low & ((u64{1} << 50) - 1)) != 0 ? 1 : 0);
    ++exponent;
  } else {
    m = high << 15 | low >> 49 | ((low & ((u64{1} << 49) - 1)) != 0 ? 1 : 0);
  }
  if (exponent < 1) {  // subnormal, or zero: the bits below shifted out into the sticky bit
    m = shift_right_sticky(m, 1 - exponent);
    exponent = 1;
  }
  return round_and_pack(sign, exponent, m);
}

// Restoring division, one quotient bit at a time: divisions are few in a run, and this is small.
u64 div_bits(u64 a, u64 b) {
  u64 sign = (a ^ b) & kSign;
  bool a_zero = (a & ~kSign) == 0;
  bool b_zero = (b & ~kSign) == 0;
  if (not_finite(a) || not_finite(b)) {
    if (is_nan(a)) return a | kQuiet;
    if (is_nan(b)) return b | kQuiet;
    if (not_finite(a) && not_finite(b)) return kDefaultNaN;  // infinity by infinity
    return not_finite(a) ? sign | kExponentField : sign;
  }
  if (b_zero) return a_zero ? kDefaultNaN : sign | kExponentField;
  if (a_zero) return sign;
  int a_exponent = 0;
  int b_exponent = 0;
  u64 remainder = normalised(a, &a_exponent);
  u64 divisor = normalised(b, &b_exponent);
  int exponent = a_exponent - b_exponent + 1023;
  if (remainder < divisor) {  // so that the quotient is from 1 up, below 2
    remainder <<= 1;
    --exponent;
  }
  u64 m = 0;
  for (int i = 0; i < 56; ++i) {  // the leading bit lands at 55
    m <<= 1;
    if (remainder >= divisor) {
      remainder -= divisor;
      m |= 1;
    }
    remainder <<= 1;
  }
  m |= remainder != 0 ? 1 : 0;
  if (exponent < 1) {
    m = shift_right_sticky(m, 1 - exponent);
    exponent = 1;
  }
  return round_and_pack(sign, exponent, m);
}

}  // namespace

extern "C" {

// The general addition, for what __adddf3's short way leaves to it.
u64 float64_add_general(u64 a, u64 b) { return add_bits(a, b); }

// The general multiplication, for what __muldf3's short way leaves to it.
u64 float64_mul_general(u64 a, u64 b) { return mul_bits(a, b); }

double __divdf3(double a, double b) {  // NOLINT(bugprone-reserved-identifier)
  return std::bit_cast<double>(div_bits(std::bit_cast<u64>(a), std::bit_cast<u64>(b)));
}

}  // extern "C"

// __adddf3 and __subdf3, the short way for normal operands on the 386's 32-bit registers: the
// compiler's 64-bit code for it kept spilling its words to the stack, and these two routines run
// more than half of a run's instructions. The same text assembles as 16-bit code with operand
// prefixes (the DOS build) and as 32-bit code (its checks on Linux); arguments on the stack, the
// result in EDX:EAX. a and b are put in order, |a| >= |b|; b's significand is shifted right by
// the exponents' difference d, the bits shifted out kept in a third word (the half at its top, a
// sticky bit at its bottom); the sum, or the difference (at most one bit to bring back up for
// d >= 2, exact with a normalisation for d <= 1), rounds once to nearest, ties to even. For
// d > 54, b is below a quarter of a's last place and the sum is a; so it is for a zero b and a
// finite a other than zero. Other zeros, subnormals, infinities, NaNs and subnormal differences go
// to float64_add_general with the operands as they came.
// __subdf3 negates b in its place on the stack (not a NaN, which keeps its sign) and adds.
// __muldf3 takes normal operands whose product's exponent is normal or beyond (an infinity): the
// 106-bit product of the significands from four 32-by-32-bit products, its top 53 bits and the
// rest word below them rounded as the sum is; the rest to float64_mul_general.
asm(R"(
        .section .text.__subdf3,"ax",@progbits
        .globl  __subdf3
__subdf3:                               # b's high word: a NaN is not negated
        movl    16(%esp), %ecx
        andl    $0x7fffffff, %ecx
        cmpl    $0x7ff00000, %ecx
        ja      1f
        jb      2f
        cmpl    $0, 12(%esp)
        jne     1f
2:      xorb    $0x80, 19(%esp)
1:      jmp     __adddf3

        .section .text.__adddf3,"ax",@progbits
        .globl  __adddf3
__adddf3:                               # a in EDX:EAX, b in ECX:EBX, |a| >= |b|
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        pushl   %ebp
        movl    20(%esp), %eax
        movl    24(%esp), %edx
        movl    28(%esp), %ebx
        movl    32(%esp), %ecx
        movl    %edx, %esi
        andl    $0x7fffffff, %esi
        movl    %ecx, %edi
        andl    $0x7fffffff, %edi
        cmpl    %ebx, %eax
        movl    %esi, %ebp
        sbbl    %edi, %ebp
        jae     1f
        xchgl   %eax, %ebx
        xchgl   %edx, %ecx
        xchgl   %esi, %edi
1:      shrl    $20, %esi               # the exponents: a's in ESI, b's in EDI
        shrl    $20, %edi
        jz      .Lsmall
        cmpl    $0x7ff, %esi
        je      .Lgeneral
        movl    %esi, %ebp              # d
        subl    %edi, %ebp
        cmpl    $54, %ebp
        ja      .Ldone
        pushl   %edx                    # the sign of the result, a's
        movl    %ecx, %edi              # EDI bit 31: the signs differ
        xorl    %edx, %edi
        andl    $0xfffff, %edx
        orl     $0x100000, %edx
        andl    $0xfffff, %ecx
        orl     $0x100000, %ecx
        xchgl   %ecx, %ebp              # the significands in EDX:EAX and EBP:EBX, d in ECX
        testl   %edi, %edi
        jns     .Lshift
        cmpl    $1, %ecx
        ja      .Lshift

        shldl   %cl, %eax, %edx         # a - b for d <= 1, exact, in b's units
        shll    %cl, %eax
        subl    %ebx, %eax
        sbbl    %ebp, %edx
        movl    %eax, %edi
        orl     %edx, %edi
        jz      .Lzero
        cmpl    $0x200000, %edx
        jae     .Lhalve
        subl    %ecx, %esi              # the leading bit to 52, ESI the exponent
        testl   %edx, %edx
        jnz     3f
        xchgl   %eax, %edx
        subl    $32, %esi
3:      bsrl    %edx, %ecx
        subl    $20, %ecx
        jbe     4f
        shrdl   %cl, %edx, %eax
        shrl    %cl, %edx
        addl    %ecx, %esi
        jmp     5f
4:      negl    %ecx
        shldl   %cl, %eax, %edx
        shll    %cl, %eax
        subl    %ecx, %esi
5:      cmpl    $1, %esi
        jl      .Lgeneral_pushed
        xorl    %edi, %edi
        jmp     .Lpack
.Lhalve:                                # 54 bits: the last one to the rest word
        xorl    %edi, %edi
        shrdl   $1, %eax, %edi
        shrdl   $1, %edx, %eax
        shrl    $1, %edx
        jmp     .Lround

.Lshift:                                # b >> d into EBP:EBX and the rest word EDI
        pushl   %edi
        xorl    %edi, %edi
        cmpb    $32, %cl
        jb      6f
        movl    %ebx, %edi
        movl    %ebp, %ebx
        subb    $32, %cl
        movl    $1, %ebp                # the bits shifted out of the rest word: sticky
        shll    %cl, %ebp
        decl    %ebp
        andl    %edi, %ebp
        shrdl   %cl, %ebx, %edi
        shrl    %cl, %ebx
        testl   %ebp, %ebp
        jz      7f
        orl     $1, %edi
        xorl    %ebp, %ebp
        jmp     7f
6:      shrdl   %cl, %ebx, %edi
        shrdl   %cl, %ebp, %ebx
        shrl    %cl, %ebp
7:      popl    %ecx
        testl   %ecx, %ecx
        js      .Lsubtract
        addl    %ebx, %eax              # the sum, and its carry into bit 53 shifted back
        adcl    %ebp, %edx
        cmpl    $0x200000, %edx
        jb      .Lround
        movl    %edi, %ecx
        andl    $1, %ecx
        shrdl   $1, %eax, %edi
        orl     %ecx, %edi
        shrdl   $1, %edx, %eax
        shrl    $1, %edx
        incl    %esi
        jmp     .Lround
.Lsubtract:                             # the difference, and a bit brought back up
        negl    %edi
        sbbl    %ebx, %eax
        sbbl    %ebp, %edx
        cmpl    $0x100000, %edx
        jae     .Lround
        shldl   $1, %eax, %edx
        shldl   $1, %edi, %eax
        shll    $1, %edi
        decl    %esi
.Lround:                                # to nearest, ties to even, on the rest word
        cmpl    $0x80000000, %edi
        jb      .Lpack
        ja      8f
        testb   $1, %al
        jz      .Lpack
8:      addl    $1, %eax
        adcl    $0, %edx
.Lpack:                                 # the leading bit adds one to the exponent
        decl    %esi
        shll    $20, %esi
        addl    %esi, %edx
        popl    %ecx
        cmpl    $0x7ff00000, %edx       # infinity beyond
        jb      9f
        movl    $0x7ff00000, %edx
        xorl    %eax, %eax
9:      andl    $0x80000000, %ecx
        orl     %ecx, %edx
.Ldone:
        popl    %ebp
        popl    %edi
        popl    %esi
        popl    %ebx
        retl
.Lzero:                                 # an exact cancellation is +0
        popl    %ecx
        xorl    %edx, %edx
        jmp     .Ldone
.Lsmall:                                # b zero: a + b is a, if a is finite and not zero
        movl    %ecx, %ebp
        andl    $0x7fffffff, %ebp
        orl     %ebx, %ebp
        jnz     .Lgeneral
        cmpl    $0x7ff, %esi
        je      .Lgeneral
        movl    %edx, %ebp
        andl    $0x7fffffff, %ebp
        orl     %eax, %ebp
        jnz     .Ldone
        jmp     .Lgeneral
.Lgeneral_pushed:
        popl    %ecx
.Lgeneral:
        popl    %ebp
        popl    %edi
        popl    %esi
        popl    %ebx
        jmp     float64_add_general

        .section .text.__muldf3,"ax",@progbits
        .globl  __muldf3
__muldf3:                               # both normal, the product's exponent from 1 up
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        pushl   %ebp
        movl    24(%esp), %esi
        shrl    $20, %esi
        andl    $0x7ff, %esi
        jz      .Lmul_general
        cmpl    $0x7ff, %esi
        je      .Lmul_general
        movl    32(%esp), %edi
        shrl    $20, %edi
        andl    $0x7ff, %edi
        jz      .Lmul_general
        cmpl    $0x7ff, %edi
        je      .Lmul_general
        leal    -1023(%esi,%edi), %esi  # the exponent of a product below 2^105
        cmpl    $1, %esi
        jl      .Lmul_general
        movl    24(%esp), %edx
        movl    32(%esp), %ecx
        movl    %edx, %edi
        xorl    %ecx, %edi
        pushl   %edi                    # the sign of the product
        andl    $0xfffff, %edx          # the high words of the significands, in place
        orl     $0x100000, %edx
        movl    %edx, 28(%esp)
        andl    $0xfffff, %ecx
        orl     $0x100000, %ecx
        movl    %ecx, 36(%esp)
        movl    24(%esp), %eax          # the 106-bit product in EDX:EDI:ECX:EBX
        mull    32(%esp)
        movl    %eax, %ebx
        movl    %edx, %ecx
        movl    24(%esp), %eax
        mull    36(%esp)
        addl    %eax, %ecx
        adcl    $0, %edx
        movl    %edx, %edi
        movl    28(%esp), %eax
        mull    32(%esp)
        addl    %eax, %ecx
        adcl    %edx, %edi
        movl    28(%esp), %eax
        mull    36(%esp)
        addl    %eax, %edi
        adcl    $0, %edx
        cmpl    $0x200, %edx            # from 2^105 up: 53 bits beyond the result's last place
        jae     1f
        shldl   $12, %edi, %edx
        shldl   $12, %ecx, %edi
        shll    $12, %ecx
        jmp     2f
1:      shldl   $11, %edi, %edx
        shldl   $11, %ecx, %edi
        shll    $11, %ecx
        incl    %esi
2:      negl    %ebx                    # the lowest word as a sticky bit of the rest word
        adcl    $0, %ecx
        movl    %edi, %eax
        movl    %ecx, %edi
        jmp     .Lround
.Lmul_general:
        popl    %ebp
        popl    %edi
        popl    %esi
        popl    %ebx
        jmp     float64_mul_general
)");
