// The engine's proofs that a step formed in double precision gives the double
// the model's extended-precision step would store. Internal to the search.
#pragma once

#include <immintrin.h>

#include <cmath>

// ---- Proofs that a double-precision step rounds as the extended one ------------
//
// A step wants RN53(RN64(x)): the exact result x rounded to 64 bits and then to
// 53. Let v = RN53(x) and let the exact error x - v be known (an error-free
// product or sum gives it). Let h be half the spacing of the doubles just below
// v; it is half the spacing above too, unless v is a power of two, where the
// spacing above is twice as wide. If |x - v| < h - g, where g bounds how far the
// 64-bit roundings between x and x64 = RN64(x) can move it, then x64 lies
// strictly within h of v and RN53(x64) = v.
// - A product or a sum of two doubles is rounded to 64 bits once: g is half a
//   64-bit unit, 2^-11 h; the test uses a margin of 2^-10 h.
// - A step of the running sum rounds twice, r*r and then q + s, together by at
//   most 2^-10 h; the test uses a margin of 1.5 * 2^-10 h, which also covers
//   the rounding of the test itself. (When v is a power of two and x lies
//   above it, the spacing there is twice as wide and the margin ample.)
// About one step in a thousand is not proven and is done the extended way.
// Steps are proven only well inside the normal range, where every error-free
// transformation is exact.

#define QUEL_VECTOR __attribute__((target("avx2,fma")))
#define QUEL_LIKELY(condition) __builtin_expect(!!(condition), 1)

// h - g as a multiple of the binade 2^e of the doubles just below v, where
// h = 2^(e-53).
constexpr double ChainBound = 0x1p-53 - 0x1p-63;
constexpr double SumBound = 0x1p-53 - 0x1.8p-63;
constexpr double SmallestProven = 0x1p-960;

// 2^e for |v| in [2^e, 2^(e+1)), of the doubles just below v: v * (1 - 2^-53)
// lies below a power of two and in the binade of any other v.
QUEL_VECTOR inline double SpacingBinadeOf(double v)
{
    const __m128d mask = _mm_castsi128_pd(_mm_set1_epi64x(0x7ff0000000000000LL));
    return _mm_cvtsd_f64(_mm_and_pd(_mm_set_sd(v * (1 - 0x1p-53)), mask));
}

QUEL_VECTOR inline __m256d SpacingBinadeOf(__m256d v)
{
    const __m256d mask = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7ff0000000000000LL));
    return _mm256_and_pd(_mm256_mul_pd(v, _mm256_set1_pd(1 - 0x1p-53)), mask);
}

QUEL_VECTOR inline bool Proven(double v, double error, double bound)
{
    const double m = SpacingBinadeOf(v);
    return (std::fabs(error) < m * bound) & (m >= SmallestProven);
}

// All-ones lanes where the step is proven.
QUEL_VECTOR inline __m256d Proven(__m256d v, __m256d error, double bound)
{
    const __m256d absMask = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffLL));
    const __m256d m = SpacingBinadeOf(v);
    const __m256d small =
        _mm256_cmp_pd(_mm256_and_pd(error, absMask), _mm256_mul_pd(m, _mm256_set1_pd(bound)), _CMP_LT_OQ);
    return _mm256_and_pd(small, _mm256_cmp_pd(m, _mm256_set1_pd(SmallestProven), _CMP_GE_OQ));
}

// The chain E^j: P[i] = E * P[i-1]. The exact error of the product is
// fma(E, P[i-1], -P[i]). A power below 2^-66 can only be followed by smaller
// ones (E < 1 then), and every residual takes P - 1 in extended precision as
// -1 exactly: its last bits never count.
constexpr double NegligiblePower = 0x1p-66;

QUEL_VECTOR inline bool PowerStepProven(double E, double p, double next)
{
    return Proven(next, __builtin_fma(E, p, -next), ChainBound) | (next < NegligiblePower);
}

// All-ones lanes where next = E * p is proven.
QUEL_VECTOR inline __m256d PowerStepsProven(__m256d E, __m256d p, __m256d next)
{
    return _mm256_or_pd(Proven(next, _mm256_fmsub_pd(E, p, next), ChainBound),
                        _mm256_cmp_pd(next, _mm256_set1_pd(NegligiblePower), _CMP_LT_OQ));
}
