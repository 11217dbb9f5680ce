/* Stand-in for musl's internal libm.h: just what sin, cos and atan2 and
   their kernels use, with every function renamed so that these copies never
   clash with the C library's own sin, cos and atan2 in any build. */
#ifndef KORVANE_MUSL_LIBM_H
#define KORVANE_MUSL_LIBM_H

#include <float.h>
#include <math.h>
#include <stdint.h>

/* Every name that musl's copied sources use is renamed here, so those sources compile unchanged
   while their symbols stay apart from the C library's. */
#define sin korvane_sin
#define cos korvane_cos
#define atan korvane_atan
#define atan2 korvane_atan2
#define __sin korvane___sin
#define __cos korvane___cos
#define __rem_pio2 korvane___rem_pio2
#define __rem_pio2_large korvane___rem_pio2_large

/* These are the kernels and the argument reduction behind sin and cos. Declaring them through the
   macros above gives them the renamed symbols too. */
double __sin(double x, double y, int iy);
double __cos(double x, double y);
int __rem_pio2(double x, double* y);
int __rem_pio2_large(double* x, double* y, int e0, int nx, int prec);
double sin(double x);
double cos(double x);
double atan(double x);
double atan2(double y, double x);

/* Only a branch hint; it never changes the value of x. */
#define predict_false(x) __builtin_expect(x, 0)

/* The store to a volatile local cannot be optimised away, so computing x really happens, along
   with any floating-point flags that computation raises. */
static inline void fp_force_evalf(float x) {
  volatile float y;
  y = x;
  (void)y;
}
static inline void fp_force_eval(double x) {
  volatile double y;
  y = x;
  (void)y;
}
static inline void fp_force_evall(long double x) {
  volatile long double y;
  y = x;
  (void)y;
}
/* Chooses the float, double or long double helper by the operand's size, so one macro serves all
   three precisions. */
#define FORCE_EVAL(x)                         \
  do {                                        \
    if (sizeof(x) == sizeof(float)) {         \
      fp_force_evalf(x);                      \
    } else if (sizeof(x) == sizeof(double)) { \
      fp_force_eval(x);                       \
    } else {                                  \
      fp_force_evall(x);                      \
    }                                         \
  } while (0)

/* Reads the raw IEEE-754 bits of a double through a union compound literal, without converting the
   value. */
#define asuint64(f) \
  ((union {         \
    double _f;      \
    uint64_t _i;    \
  }){f})            \
      ._i
/* hi takes the sign, the exponent and the top 20 mantissa bits; lo takes the low 32 bits. For
   example, 1.0 gives hi 0x3ff00000 and lo 0. */
#define EXTRACT_WORDS(hi, lo, d) \
  do {                           \
    uint64_t __u = asuint64(d);  \
    (hi) = __u >> 32;            \
    (lo) = (uint32_t)__u;        \
  } while (0)
#define GET_HIGH_WORD(hi, d)  \
  do {                        \
    (hi) = asuint64(d) >> 32; \
  } while (0)
#define GET_LOW_WORD(lo, d)       \
  do {                            \
    (lo) = (uint32_t)asuint64(d); \
  } while (0)

#endif
