/* The machine description that libgcc's soft-fp routines need for the DOS build: 32-bit words on
   a 386, little-endian, round to nearest with ties to even, no exception flags (nothing reads
   them: the program's own x87 arithmetic keeps its flags itself).  NaNs behave as the SSE unit's
   do, so that the routines can be checked bit for bit against the hardware's binary64: a NaN
   operand is passed on quieted, of two NaNs the first, and an invalid operation gives the
   default NaN, negative and quiet.  */
#ifndef SHELLWALL_SFP_MACHINE_H
#define SHELLWALL_SFP_MACHINE_H

#define _FP_W_TYPE_SIZE 32
#define _FP_W_TYPE unsigned int
#define _FP_WS_TYPE signed int
#define _FP_I_TYPE int

#define _FP_MUL_MEAT_S(R, X, Y) _FP_MUL_MEAT_1_wide(_FP_WFRACBITS_S, R, X, Y, umul_ppmm)
#define _FP_MUL_MEAT_D(R, X, Y) _FP_MUL_MEAT_2_wide(_FP_WFRACBITS_D, R, X, Y, umul_ppmm)
#define _FP_MUL_MEAT_Q(R, X, Y) _FP_MUL_MEAT_4_wide(_FP_WFRACBITS_Q, R, X, Y, umul_ppmm)
#define _FP_DIV_MEAT_S(R, X, Y) _FP_DIV_MEAT_1_loop(S, R, X, Y)
#define _FP_DIV_MEAT_D(R, X, Y) _FP_DIV_MEAT_2_udiv(D, R, X, Y)
#define _FP_DIV_MEAT_Q(R, X, Y) _FP_DIV_MEAT_4_udiv(Q, R, X, Y)

#define _FP_NANFRAC_H _FP_QNANBIT_H
#define _FP_NANFRAC_S _FP_QNANBIT_S
#define _FP_NANFRAC_D _FP_QNANBIT_D, 0
#define _FP_NANFRAC_Q _FP_QNANBIT_Q, 0, 0, 0
#define _FP_NANSIGN_H 1
#define _FP_NANSIGN_S 1
#define _FP_NANSIGN_D 1
#define _FP_NANSIGN_Q 1
#define _FP_KEEPNANFRACP 1
#define _FP_QNANNEGATEDP 0

/* Two NaN operands: the first one's sign and payload.  */
#define _FP_CHOOSENAN(fs, wc, R, X, Y, OP) \
  do {                                     \
    R##_s = X##_s;                         \
    _FP_FRAC_COPY_##wc(R, X);              \
    R##_c = FP_CLS_NAN;                    \
  } while (0)

#define _FP_TININESS_AFTER_ROUNDING 1

#define __LITTLE_ENDIAN 1234
#define __BIG_ENDIAN 4321
#define __BYTE_ORDER __LITTLE_ENDIAN

/* soft-fp's unreachable default cases, under clang.  */
void abort(void) __attribute__((__noreturn__));

#define strong_alias(name, aliasname) extern __typeof(name) aliasname __attribute__((alias(#name)));

#endif
