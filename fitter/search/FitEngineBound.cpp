#include "FitEngineBound.h"

#include <immintrin.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "FitEngineProof.h"
#include "FloatTraps.h"

// What the bound must cover, with u = 2^-53 and v = 2^-53 + 2^-63 (a rounding
// to 64 bits and then to 53):
// - Where the engine's chains are not given: the engine's P[j] = E * P[j-1]
//   rounds each step once by at most v, so |P[j] - E^j| <= 1.001 j v E^j. The
//   bound's chain P~[j] takes E, E^2 = E E, E^3 = E^2 E, E^4 = E^2 E^2 and
//   E^4 times each of those (within (j - 1) u of E^j for j <= 8), then eight
//   j at a time multiplied by E^8, formed within 1.001 u of the exact power
//   (FirstPowers), each step adding 2.002 u: within (0.2503 j + 5) u of E^j
//   beyond 8. Together within (2.002 j - 1) u E^j up to 8 and (1.253 j + 5)
//   u E^j beyond, both within (1.261 j + 5.01) u P~[j] <= (1.261 j P~[j] +
//   5.01 Pmax) u, Pmax the largest P~ formed, and within (2n + 8) 2u Pmax.
//   Each residual is given its own power's drift times c, so that the
//   residuals at small powers, most of them where E^n is large, are not held
//   to the largest.
//   The engine's X[j] = b + X[j-1] keeps b's sign and rounds each
//   step by at most v |X[j]|, so |X[j] - j b| <= 1.001 u |b| j (j + 1) / 2;
//   the bound's j * b rounds once: together within (n (n + 1) / 2 + n + 2) 2u
//   |b|. Given chains add nothing (a power below 2^-66 that the engine did
//   not prove counts for -1 in P - 1 either way, well inside the margin).
// - The engine forms a residual with five extended operations, each within
//   2^-64 of a magnitude below M = |y| + |c| |P - 1| + |a| + |X|, and rounds it
//   to double; the bound's residual takes five double operations, within
//   5.02 u M. The margin 8 u Mmax covers both, Mmax formed within 5u of its
//   value; 2^-900 covers any underflow.
// So with e[j] the sum of these terms for the point j (e their largest),
// every engine residual r satisfies (|r~| - e[j])(1 - u) <= |r| <= (|r~| +
// e[j])(1 + u); and (|r~| - e[j])^2 >= r~^2 - 2 e[j] |r~| where |r~| >= e[j].
// Each step of the engine's running sum rounds by at most v: its sum is at
// least (1 - 1.001 m v)(1 - 2u)(sum r~^2 - 2 sum e[j] |r~|) and at most
// (1 + 1.01 m u)(1 + 3u)(sum r~^2 + 2 sum e[j] |r~| + m e^2). The sums, formed
// in double, are within (m + 3) u of their value; the factors 1 - K and
// 1 + K, K = (m + 8) 2u, cover each rounding twice over, and m 2^-1000 each
// rounding of a square or a sum in the subnormal range (a power in the
// subnormal range drifts by less than 2^-1000 |c| j, which 2^-900 covers).
//
// The bound is formed only where no value comes near the ends of the double
// range: |c| <= 2^100, every residual, magnitude and power of E below 2^500
// (where nothing the engine forms can overflow), and no trap flag raised. The
// trap flags are read only where an input lies beyond the tame range below;
// inside it no operation can overflow and none can raise one.
//
// Where both chains are given, each residual is held to its own terms
// instead of the largest magnitude M: with t = c (P - 1) and s = a + X as the
// pass forms them, the pass's residual r~ lies within 3.02 u |t| + 2.01 u |s|
// + u |r~| of y - (c (P - 1) + a + X) formed exactly, and the engine's
// residual within 2^-64 (6 |c| |P - 1| + 5 |a + X| + 3 |r|) of it before
// its rounding to double, u |r| more after: together within
// e[j] = 3.1 u (|t| + |s|) + 2.1 u |r~| + 2^-900. The sum of e[j] |r~| takes
// the place of the M terms above (and of no more than they give: the largest
// e[j] still counts as 8 u M in the square of the errors).
namespace {

using Extended = long double;

constexpr double U = 0x1p-53;
constexpr double Largest = 0x1p500;
constexpr double Floor = 0x1p-900;
constexpr double Tiny = 0x1p-1000;
// Below these, no operation of a pass can overflow, and so none can raise a
// trap flag: every magnitude below 2^400, E^j below e^200 < 2^289 up to the
// last power formed (the bound's own chain runs up to eleven places past n),
// |c| <= 2^100, so that every residual stays below 2^402 and every sum below
// 2^820. Chains given by the engine are read up to four places past n, where
// they hold 0 beyond n + 1.
constexpr double Tame = 0x1p400;
constexpr double TamePower = 0x1p289;
constexpr double TameRate = 200;

// Slack for norms taken from sums that are themselves rounded.
constexpr double NormSlack = 1 + 0x1p-20;

QUEL_VECTOR inline __m256d Abs(__m256d x)
{
    return _mm256_and_pd(x, _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffLL)));
}

QUEL_VECTOR inline double Total(__m256d x)
{
    alignas(32) double lanes[4];
    _mm256_store_pd(lanes, x);
    return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}

// NaN where either is: the checks on the result then refuse the bounds.
inline double Larger(double x, double y)
{
    return x < y ? y : x;
}

// A number at least the square root of x >= 0 and, for a normal x, at most
// 6.1 % above it: the exponent halved with the mantissa beside it, read as a
// chord of the square root between powers of four, which lies above it. It
// saves the square root's long latency where a bound will do.
inline double UpperRoot(double x)
{
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    bits = (bits >> 1) + 0x1ff8000000000000;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// x, or 0 where x is negative or NaN, without the library call of std::fmax.
inline double NotBelowZero(double x)
{
    return x > 0 ? x : 0;
}

__attribute__((noipa)) bool TrapRaised(double, double)
{
    return std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW) != 0;
}

// The sums of r~^2 and |r~| over the points that take part, for the line
// (Exponential false) or the full model with E = exp(d/c); Pmax is the
// largest E^j formed. Where the powers are formed here, also the sum of
// |r~| j E^j, which weighs each residual by the drift of its power; with
// Moments, also the sums of r~ and j r~.
struct TResidualSums {
    double squares = 0, magnitudes = 0, drifting = 0, sum = 0, jSum = 0, Pmax = 0;
    double terms = -1;  // where both chains are given, the sum of (|t| + |s|) |r~| (above); else -1
    double powerSquares = 0;  // with Moments, the sum of (j E^j)^2 where the powers are formed here
};

// The lanes of a pass's sums.
struct TLaneSums {
    __m256d squares, magnitudes, drifting, sum, jSum, powerSquares, terms;

    QUEL_VECTOR void Clear()
    {
        squares = magnitudes = drifting = sum = jSum = powerSquares = terms = _mm256_setzero_pd();
    }

    QUEL_VECTOR void Add(const TLaneSums& other)
    {
        squares = _mm256_add_pd(squares, other.squares);
        magnitudes = _mm256_add_pd(magnitudes, other.magnitudes);
        drifting = _mm256_add_pd(drifting, other.drifting);
        sum = _mm256_add_pd(sum, other.sum);
        jSum = _mm256_add_pd(jSum, other.jSum);
        powerSquares = _mm256_add_pd(powerSquares, other.powerSquares);
        terms = _mm256_add_pd(terms, other.terms);
    }
};

// Four points from i on, with the powers P there; Masked where one of them
// may not take part (or lie past n).
template <bool Exponential, bool KnownPowers, bool KnownSteps, bool Moments, bool Masked = true>
QUEL_VECTOR __attribute__((always_inline)) inline void AddFour(const TBoundPoints& p, int i, __m256d va, __m256d vb,
                                                               __m256d vc, __m256d P, const double* steps,
                                                               TLaneSums& lanes)
{
    const __m256d one = _mm256_set1_pd(1);
    const __m256d j = _mm256_load_pd(p.j + i);
    const __m256d X = KnownSteps ? _mm256_loadu_pd(steps + i) : _mm256_mul_pd(j, vb);
    const __m256d line = _mm256_add_pd(va, X);
    const __m256d y = _mm256_load_pd(p.y + i);
    __m256d residual, term = _mm256_setzero_pd();
    if constexpr (Exponential) {
        term = _mm256_mul_pd(_mm256_sub_pd(P, one), vc);
        residual = _mm256_sub_pd(y, _mm256_add_pd(term, line));
    } else {
        residual = _mm256_sub_pd(line, y);
    }
    if constexpr (Masked) residual = _mm256_and_pd(residual, _mm256_load_pd(p.mask + i));
    const __m256d magnitude = Abs(residual);
    lanes.squares = _mm256_fmadd_pd(residual, residual, lanes.squares);
    // The bounds from the residuals' own terms need no sum of magnitudes.
    if constexpr (!(Exponential && KnownPowers && KnownSteps))
        lanes.magnitudes = _mm256_add_pd(lanes.magnitudes, magnitude);
    if constexpr (Exponential && KnownPowers && KnownSteps)
        lanes.terms = _mm256_fmadd_pd(_mm256_add_pd(Abs(term), Abs(line)), magnitude, lanes.terms);
    if constexpr (Exponential && !KnownPowers) {
        const __m256d weight = _mm256_mul_pd(j, P);
        lanes.drifting = _mm256_fmadd_pd(magnitude, weight, lanes.drifting);
        if constexpr (Moments) {
            const __m256d taking = Masked ? _mm256_and_pd(weight, _mm256_load_pd(p.mask + i)) : weight;
            lanes.powerSquares = _mm256_fmadd_pd(taking, taking, lanes.powerSquares);
        }
    }
    if constexpr (Moments) {
        lanes.sum = _mm256_add_pd(lanes.sum, residual);
        lanes.jSum = _mm256_fmadd_pd(j, residual, lanes.jSum);
    }
}

// E, E^2, E^3, E^4 into first and E^5 ... E^8 into second, each by products
// of doubles (within (j - 1) u of E^j), and E^8 into E8 within 1.001 u of
// the exact power: its squares formed as pairs of doubles, each product's
// rounding kept by the fused multiply-add, and rounded once. E8 is first
// read after the first eight points, which cover its longer wait.
QUEL_VECTOR __attribute__((always_inline)) inline void FirstPowers(double E, __m256d& first, __m256d& second,
                                                                   __m256d& E8)
{
    const double h2 = E * E, l2 = __builtin_fma(E, E, -h2);
    const double h4 = h2 * h2, l4 = __builtin_fma(h2, h2, -h4) + 2 * h2 * l2;
    const double h8 = h4 * h4, l8 = __builtin_fma(h4, h4, -h8) + 2 * h4 * l4;
    first = _mm256_setr_pd(E, h2, h2 * E, h4);
    second = _mm256_mul_pd(first, _mm256_set1_pd(h4));
    E8 = _mm256_set1_pd(h8 + l8);
}

// powers and steps, where given, are the engine's chains; otherwise the
// chains are formed here. Eight points a step, in two sets of lanes, so that
// no sum waits on its last addition; the powers of each four formed from
// those four before by E^8, and the last four, if any, alone.
template <bool Exponential, bool KnownPowers, bool KnownSteps, bool Moments>
QUEL_VECTOR TResidualSums ResidualSums(const TBoundPoints& p, double a, double b, double c, double E,
                                       const double* powers, const double* steps)
{
    const __m256d va = _mm256_set1_pd(a), vb = _mm256_set1_pd(b), vc = _mm256_set1_pd(c);
    __m256d first = _mm256_setzero_pd(), second = first, vE8 = first;
    if constexpr (Exponential && !KnownPowers) FirstPowers(E, first, second, vE8);
    TLaneSums lanes, other;
    lanes.Clear();
    other.Clear();
    // Eight points from i on, in the two sets of lanes; the powers formed
    // here move on by E^8.
    auto eight = [&](int i, auto masked) QUEL_VECTOR {
        constexpr bool Masked = decltype(masked)::value;
        AddFour<Exponential, KnownPowers, KnownSteps, Moments, Masked>(
            p, i, va, vb, vc, KnownPowers ? _mm256_loadu_pd(powers + i) : first, steps, lanes);
        AddFour<Exponential, KnownPowers, KnownSteps, Moments, Masked>(
            p, i + 4, va, vb, vc, KnownPowers ? _mm256_loadu_pd(powers + i + 4) : second, steps, other);
        if constexpr (Exponential && !KnownPowers) {
            first = _mm256_mul_pd(first, vE8);
            second = _mm256_mul_pd(second, vE8);
        }
    };
    int i = 0;
    // Where every point takes part, only the last eight can hold one that
    // does not (past n).
    const int unmasked = p.count == p.n ? p.n : 0;
    for (; i + 8 <= unmasked; i += 8) eight(i, std::false_type{});
    for (; i + 4 < p.n; i += 8) eight(i, std::true_type{});
    // The powers of the four after the last four taken.
    __m256d beyond = first;
    if (i < p.n) {
        AddFour<Exponential, KnownPowers, KnownSteps, Moments>(p, i, va, vb, vc,
                                                               KnownPowers ? _mm256_loadu_pd(powers + i) : first,
                                                               steps, lanes);
        beyond = second;
    }
    lanes.Add(other);
    TResidualSums sums;
    sums.squares = Total(lanes.squares);
    sums.magnitudes = Total(lanes.magnitudes);
    if constexpr (Exponential && KnownPowers && KnownSteps) sums.terms = Total(lanes.terms);
    if constexpr (Moments) {
        sums.sum = Total(lanes.sum);
        sums.jSum = Total(lanes.jSum);
    }
    if constexpr (Exponential) {
        // The last powers formed lie beyond every j of the series: above
        // every E^j when E >= 1, and E is the largest when E < 1. The same
        // holds for the engine's chain, which rounds monotonically.
        if constexpr (KnownPowers) {
            sums.Pmax = Larger(powers[0], powers[p.n - 1]);
        } else {
            sums.drifting = Total(lanes.drifting);
            if constexpr (Moments) sums.powerSquares = Total(lanes.powerSquares);
            alignas(32) double last[4];
            _mm256_store_pd(last, beyond);
            sums.Pmax = Larger(Larger(E, last[0]), Larger(Larger(last[1], last[2]), last[3]));
        }
    }
    return sums;
}

template <bool Moments>
TResidualSums ResidualSumsOf(const TBoundPoints& p, bool exponential, double a, double b, double c, double E,
                             const double* powers, const double* steps)
{
    if (!exponential)
        return steps ? ResidualSums<false, false, true, Moments>(p, a, b, c, E, powers, steps)
                     : ResidualSums<false, false, false, Moments>(p, a, b, c, E, powers, steps);
    if (powers)
        return steps ? ResidualSums<true, true, true, Moments>(p, a, b, c, E, powers, steps)
                     : ResidualSums<true, true, false, Moments>(p, a, b, c, E, powers, steps);
    return steps ? ResidualSums<true, false, true, Moments>(p, a, b, c, E, powers, steps)
                 : ResidualSums<true, false, false, Moments>(p, a, b, c, E, powers, steps);
}

// The pass of FormedChainSums (below): its lanes, and the chains' last
// values.
template <bool FormSteps>
struct TChainPass {
    const TBoundPoints& p;
    double* const powers;
    double* const steps;
    double* const lessOne;
    const double E, b;
    const __m256d va, vc, vE;
    __m256d threshold = _mm256_setzero_pd();
    __m256d squares = _mm256_setzero_pd(), terms = _mm256_setzero_pd();
    __m256d provenLanes = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    // The values are put together from the chains' own registers: read back
    // from the stores just made, they would wait for the stores to retire.
    double P0 = E, X0 = b;

    // Four points from i on. Tail where some may lie past n (or a step past
    // n + 1) or not take part; OneBinade where every power lies in the
    // binade of the threshold's, so that the proof needs no binade of its own.
    template <bool Tail, bool OneBinade>
    QUEL_VECTOR __attribute__((always_inline)) void Four(int i)
    {
        const __m256d one = _mm256_set1_pd(1);
        const double P1 = E * P0, P2 = E * P1, P3 = E * P2, P4 = E * P3;
        const __m256d current = _mm256_setr_pd(P0, P1, P2, P3), next = _mm256_setr_pd(P1, P2, P3, P4);
        P0 = P4;
        _mm256_storeu_pd(powers + i + 1, next);
        __m256d X;
        if constexpr (FormSteps) {
            const double X1 = b + X0, X2 = b + X1, X3 = b + X2, X4 = b + X3;
            X = _mm256_setr_pd(X0, X1, X2, X3);
            _mm256_storeu_pd(steps + i + 1, _mm256_setr_pd(X1, X2, X3, X4));
            X0 = X4;
        } else {
            X = _mm256_loadu_pd(steps + i);
        }
        __m256d stepsProven;
        if constexpr (OneBinade)
            stepsProven = _mm256_cmp_pd(Abs(_mm256_fmsub_pd(vE, current, next)), threshold, _CMP_LT_OQ);
        else
            stepsProven = PowerStepsProven(vE, current, next);
        if constexpr (Tail) {
            // Steps past j = n + 1 are not the chain's.
            const __m256d lastJ = _mm256_set1_pd(p.n + 1);
            stepsProven = _mm256_or_pd(stepsProven, _mm256_cmp_pd(_mm256_loadu_pd(p.j + i + 1), lastJ, _CMP_GT_OQ));
        }
        provenLanes = _mm256_and_pd(provenLanes, stepsProven);
        const __m256d line = _mm256_add_pd(va, X);
        const __m256d y = _mm256_load_pd(p.y + i);
        const __m256d lessOneHere = _mm256_sub_pd(current, one);
        if (lessOne) _mm256_storeu_pd(lessOne + i, lessOneHere);
        const __m256d term = _mm256_mul_pd(lessOneHere, vc);
        __m256d residual = _mm256_sub_pd(y, _mm256_add_pd(term, line));
        if constexpr (Tail) residual = _mm256_and_pd(residual, _mm256_load_pd(p.mask + i));
        const __m256d magnitude = Abs(residual);
        squares = _mm256_fmadd_pd(residual, residual, squares);
        terms = _mm256_fmadd_pd(_mm256_add_pd(Abs(term), Abs(line)), magnitude, terms);
    }

    template <bool OneBinade>
    QUEL_VECTOR int Run()
    {
        int i = 0;
        // Where every point takes part, only the last four can hold a point
        // past n or a step past n + 1.
        const int whole = p.count == p.n ? p.n - 4 : 0;
        for (; i < whole; i += 4) Four<false, OneBinade>(i);
        for (; i < p.n; i += 4) Four<true, OneBinade>(i);
        return i;
    }
};

// The sums of ResidualSums with the engine's chains given, the powers formed
// here first, the engine's way: powers[i] = E^(i+1) for i = 0 ... n, each
// step E * P in double precision, and whether every step is proven to give
// what the extended step would (FitEngineProof.h); with FormSteps the steps
// b*(i+1) too, each b + X, which needs no proof; with lessOne also E^j - 1
// beside the powers. The chains wait on each step; the bound's work on the
// values just formed fills the wait.
template <bool FormSteps>
QUEL_VECTOR TResidualSums FormedChainSums(const TBoundPoints& p, double a, double b, double c, double E,
                                          double* powers, double* steps, double* lessOne, bool& proven)
{
    TChainPass<FormSteps> pass{p, powers, steps, lessOne, E, b, _mm256_set1_pd(a), _mm256_set1_pd(c),
                               _mm256_set1_pd(E)};
    powers[0] = E;
    if constexpr (FormSteps) steps[0] = b;
    // Powers of E >= 1 stay at or above 1, those of E < 1 below it. Where
    // E^(n+5) stays below 1.9998 (or above 0.50007), which (E - 1) (n + 5) <
    // 0.693 tells as ln E <= E - 1 (or 2 (E - 1) (n + 5) > -0.693 as ln E >=
    // 2 (E - 1) for E >= 1/2), the chain, which drifts from E^j by less than
    // 2^-40 up to j = 516, lies in one binade, [1, 2) (or (1/2, 1)), where the
    // proof's binade is 1 (or 1/2); E^j = 1 only for E = 1, whose steps are
    // exact.
    const double span = (E - 1) * (p.n + 5);
    const bool up = E >= 1 && span < 0.693;
    const bool down = E < 1 && 2 * span > -0.693;
    int i;
    if (up || down) {
        pass.threshold = _mm256_set1_pd((up ? 1 : 0.5) * ChainBound);
        i = pass.template Run<true>();
    } else {
        i = pass.template Run<false>();
    }
    const __m256d squares = pass.squares, terms = pass.terms;
    const __m256d provenLanes = pass.provenLanes;
    for (int k = p.n + 1; k <= i; ++k) {
        powers[k] = 0;
        if constexpr (FormSteps) steps[k] = 0;
    }
    if (lessOne) lessOne[p.n] = powers[p.n] - 1;
    proven = _mm256_movemask_pd(provenLanes) == 0xF;
    TResidualSums sums;
    sums.squares = Total(squares);
    sums.terms = Total(terms);
    sums.Pmax = Larger(powers[0], powers[p.n - 1]);
    return sums;
}

// The moments of a pass whose residuals each lie within near of the
// engine's (and so of the exact residuals of its chains), but for the drift
// of the powers where they are formed here: (1.261 j P~ + 5.01 Pmax) u |c|
// each, in norm within the sums of the two terms' norms. Each sum
// of the pass rounds by at most K of the sum of its terms' magnitudes,
// bounded by the Cauchy-Schwarz inequality for the signed ones.
void KeepMoments(const TBoundPoints& p, const TResidualSums& sums, bool exponential, bool formedPowers, bool close,
                 double a, double b, double c, double near, double K, TResidualMoments& m)
{
    m.exponential = exponential;
    m.close = close;
    m.a = a, m.b = b, m.c = c;
    m.Pmax = sums.Pmax;
    const double drift =
        exponential && formedPowers
            ? c * U * (1.261 * UpperRoot(sums.powerSquares) * NormSlack + 5.01 * sums.Pmax * p.rootCount)
            : 0;
    m.gap = (p.rootCount * near + drift) * (1 + 4 * U);
    m.rr = sums.squares, m.r1 = sums.sum, m.rj = sums.jSum;
    m.root = UpperRoot(sums.squares);
    m.rrError = K * sums.squares;
    m.r1Error = K * p.rootCount * m.root * NormSlack;
    m.rjError = K * p.rootJ2 * m.root * NormSlack;
}

}  // namespace

void LayOutForBound(const TMeasurementSeries& series, TBoundPoints& points)
{
    points.n = series.n;
    points.count = 0;
    points.yMax = 0;
    points.j1 = points.j2 = points.j4 = 0;
    for (int i = 0; i < TBoundPoints::Capacity; ++i) {
        const int j = i + 1;
        const bool takesPart = j <= series.n && TakesPartInModel(series.y[j]);
        points.count += takesPart;
        points.y[i] = takesPart ? series.y[j] : 0;
        points.yMax = std::fmax(points.yMax, std::fabs(points.y[i]));
        const long long bits = takesPart ? -1 : 0;
        std::memcpy(&points.mask[i], &bits, sizeof bits);
        points.j[i] = j;
        if (takesPart) {
            const double jj = static_cast<double>(j) * j;
            points.j1 += j;
            points.j2 += jj;
            points.j4 += jj * jj;
        }
    }
    points.rootCount = std::sqrt(static_cast<double>(points.count));
    points.rootJ2 = std::sqrt(points.j2);
    points.rootJ4 = std::sqrt(points.j4);
}

namespace {

// The bounds from a pass's sums (see above); tame where no operation of the
// pass can have raised a trap flag.
bool BoundsFromSums(const TBoundPoints& points, const TResidualSums& sums, bool exponential, bool tame, double a,
                    double b, double c, bool powers, const double* steps, TSumBounds& bounds,
                    TResidualMoments* moments)
{
    const double n = points.n;
    const double absC = exponential ? c : 0;
    const double Xmax = steps ? Larger(std::fabs(steps[0]), std::fabs(steps[points.n - 1])) : std::fabs(b) * n;
    const double magnitude = points.yMax + std::fabs(a) + Xmax + absC * (sums.Pmax + 1);
    const double stepDrift = steps ? 0 : std::fabs(b) * ((0.5 * n * (n + 1) + n + 2) * 2 * U);
    const double powerDrift = powers ? 0 : absC * sums.Pmax * ((2 * n + 8) * 2 * U);
    const double near = Floor + 8 * U * magnitude + stepDrift;
    const double error = near + powerDrift;
    if (!tame && TrapRaised(sums.squares + sums.magnitudes, error)) {
        ClearFloatingPointFlags();
        return false;
    }
    if (!(magnitude < Largest && sums.Pmax < Largest && sums.squares < Largest * Largest)) return false;
    const double K = (points.count + 8) * 2 * U;
    // Where the residuals' own terms are at hand (see above), the roundings of
    // the sums are counted as they fall: the pass's, each term through at
    // most m / 4 + 3 additions, within (m / 4 + 8) u; the engine's running
    // sum, m steps of at most v each and the rounding of each square, within
    // (m + 8) u. Otherwise K covers each twice over. Each residual's power
    // drifts by at most (1.261 j P~ + 5.01 Pmax) u of it.
    const bool own = sums.terms >= 0;
    const double passK = own ? (0.25 * points.count + 8) * U : K;
    const double sumK = own ? (points.count + 8) * U : K;
    // |r~| <= 1 + r~^2 / 2 bounds the floor's sum of |r~| without one of its own.
    const double floored = Floor * (points.count + sums.squares);
    const double weighed =
        own ? (floored + 3.1 * U * sums.terms) * (1 + passK) + 2.1 * U * sums.squares
        : near * sums.magnitudes +
              (powers ? 0 : absC * U * (1.261 * sums.drifting + 5.01 * sums.Pmax * sums.magnitudes));
    const double spread = 2 * weighed * (1 + passK);
    const double subnormal = points.count * Tiny;
    bounds.low = NotBelowZero((sums.squares * (1 - passK) - spread) * (1 - sumK) - subnormal);
    bounds.high = (sums.squares * (1 + passK) + spread + points.count * error * error) * (1 + sumK) + subnormal;
    if (moments)
        KeepMoments(points, sums, exponential, !powers, (powers || !exponential) && steps, a, b, c, near, K, *moments);
    return true;
}

}  // namespace

bool ResidualSumBounds(const TBoundPoints& points, double a, double b, double c, double d, TSumBounds& bounds,
                       const double* powers, const double* steps, TResidualMoments* moments, const TRate* rate)
{
    const bool exponential = std::isgreater(c, 0.0);
    const int last = points.n;  // j = n + 1
    double E = 0;
    bool tame = points.yMax < Tame && std::fabs(a) < Tame &&
                (steps ? Larger(std::fabs(steps[0]), std::fabs(steps[last])) : std::fabs(b) * (points.n + 4)) < Tame;
    if (exponential) {
        if (!(c <= 0x1p100)) return false;
        if (powers) {
            tame &= Larger(powers[0], powers[last]) < TamePower;
        } else {
            tame &= c >= 0x1p-100 && std::fabs(d) <= 0x1p900;
            const double q = rate ? rate->q : static_cast<double>(Extended(d) / c);
            tame &= q * (points.n + 12) < TameRate;
            E = rate ? rate->E : std::exp(q);
        }
    }
    const TResidualSums sums = moments ? ResidualSumsOf<true>(points, exponential, a, b, c, E, powers, steps)
                                      : ResidualSumsOf<false>(points, exponential, a, b, c, E, powers, steps);
    return BoundsFromSums(points, sums, exponential, tame, a, b, c, powers != nullptr, steps, bounds, moments);
}

bool FormChainsWithBounds(const TBoundPoints& points, double a, double b, double c, double E, double* powers,
                          double* steps, bool formSteps, double* lessOne, TSumBounds& bounds, bool& proven)
{
    const TResidualSums sums = formSteps ? FormedChainSums<true>(points, a, b, c, E, powers, steps, lessOne, proven)
                                         : FormedChainSums<false>(points, a, b, c, E, powers, steps, lessOne, proven);
    const bool tame = points.yMax < Tame && std::fabs(a) < Tame &&
                      Larger(std::fabs(steps[0]), std::fabs(steps[points.n])) < Tame &&
                      c <= 0x1p100 && Larger(powers[0], powers[points.n]) < TamePower;
    if (!(c <= 0x1p100)) {
        if (!tame && TrapRaised(sums.squares + sums.magnitudes, powers[points.n] + steps[points.n]))
            ClearFloatingPointFlags();
        return false;
    }
    return BoundsFromSums(points, sums, true, tame, a, b, c, true, steps, bounds, nullptr);
}



// ---- Bounds from the moments -------------------------------------------------
//
// What they must cover, with u and v as above:
// - The moments' residuals lie within the pass's error of the exact
//   residuals of the engine's chains: the moments' gap, in norm.
// - The trial's residuals, formed by the engine, lie within 5 * 2^-64 M' +
//   u M' of their exact values, M' the trial's magnitude: 2 u M' each.
// - A move of a by delta changes every exact residual by delta, D takes
//   delta rounded, within u |delta|. A move of b changes them by delta j and
//   by the drift of both b*j chains, 1.001 u |b| j (j + 1) / 2 <= 1.001 u |b|
//   j^2 each.
// - The moments' sums round as KeepMoments says, and evaluating the
//   formulas below rounds by far less than the 32 u of their terms'
//   magnitudes they are given; 2^-900 per point covers every rounding in the
//   subnormal range.
// Every magnitude, the gap and the point stay below 2^250 and the residuals'
// norm below 2^260, so no product comes near the end of the double range.
namespace {

constexpr double MomentLargest = 0x1p250;

// The change D = alpha + beta j of a move, the norm of what it leaves out of
// the exact change, and the trial's a and b.
struct TMoveTerms {
    double alpha = 0, beta = 0;
    double expansion = 0;
    double a = 0, b = 0;
};

// Moments whose point, residuals and gap stay in the range above.
bool InRange(const TBoundPoints& p, const TResidualMoments& m)
{
    return m.rr < MomentLargest * MomentLargest * 0x1p20 && m.gap < MomentLargest &&
           std::fabs(m.a) < MomentLargest && std::fabs(m.b) * (p.n + 1) < MomentLargest;
}

bool MoveTermsOf(const TBoundPoints& p, const TResidualMoments& m, TVaries varies, double value, TMoveTerms& t)
{
    if (!InRange(p, m)) return false;
    const double sign = m.exponential ? 1 : -1;  // the line's residual is the model less y
    t.a = m.a, t.b = m.b;
    const double delta = varies == TVaries::A ? value - m.a : value - m.b;
    if (varies == TVaries::A) {
        if (!(std::fabs(value) < MomentLargest)) return false;
        t.alpha = sign * delta;
        t.expansion = U * std::fabs(delta) * p.rootCount;
        t.a = value;
        return true;
    }
    if (varies != TVaries::B || !(std::fabs(value) * (p.n + 1) < MomentLargest)) return false;
    t.beta = sign * delta;
    t.expansion = U * std::fabs(delta) * p.rootJ2 + 1.002 * U * (std::fabs(m.b) + std::fabs(value)) * p.rootJ4;
    t.b = value;
    return true;
}

// The largest magnitude of a residual's terms at the moments' point with a
// and b moved: |y| + |a| + |b| j + c (E^j + 1).
double MagnitudeAt(const TBoundPoints& p, const TResidualMoments& m, double a, double b)
{
    const double line = p.yMax + std::fabs(a) + std::fabs(b) * (p.n + 1) * (1 + 0x1p-30);
    return m.exponential ? line + m.c * (m.Pmax * NormSlack + 1) : line;
}

// The sum of (r~ - D)^2, with a bound on its distance from the value formed.
double MovedSquares(const TBoundPoints& p, const TResidualMoments& m, const TMoveTerms& t, double& error)
{
    const double count = p.count;
    const double alpha = t.alpha, beta = t.beta, A = std::fabs(alpha), B = std::fabs(beta);
    const double Q = m.rr - 2 * (alpha * m.r1 + beta * m.rj) + (alpha * alpha * count + beta * beta * p.j2 +
                                                               2 * alpha * beta * p.j1);
    const double w = A * p.rootCount + B * p.rootJ2;
    const double T = m.rr + 2 * (std::fabs(alpha * m.r1) + std::fabs(beta * m.rj)) + w * w;
    const double coefficients = 1 + A + B;
    error = m.rrError + 2 * (A * m.r1Error + B * m.rjError) + 32 * U * T +
            Floor * (count + 8) * coefficients * coefficients;
    return Q;
}

}  // namespace

bool MovedSumBounds(const TBoundPoints& points, const TResidualMoments& m, TVaries varies, double value,
                    TSumBounds& bounds)
{
    TMoveTerms t;
    if (!MoveTermsOf(points, m, varies, value, t)) return false;
    const double M = MagnitudeAt(points, m, t.a, t.b);
    if (!(M < MomentLargest)) return false;
    const double count = points.count;
    const double gap = (m.gap + t.expansion + points.rootCount * (2 * U * M + Floor)) * (1 + 16 * U);
    double error;
    const double Q = MovedSquares(points, m, t, error);
    // With x = |r~ - D| and g the gap, |r'| lies within g of x, and x^2 within
    // error of Q. Then (x - g)^2 >= x^2 - g (x^2 / s + s) and (x + g)^2 <=
    // x^2 + g (x^2 / s + s) + g^2 for any s > 0: s near x, from the norms at
    // hand, costs next to nothing and saves the square roots.
    const double s = m.root + std::fabs(t.alpha) * points.rootCount + std::fabs(t.beta) * points.rootJ2 + 0x1p-200;
    const double low = NotBelowZero(Q - error), high = NotBelowZero(Q + error);
    const double lowSquare = low * (1 - 4 * U) - gap * (low / s + s) * (1 + 8 * U);
    const double highSquare = (high + gap * (high / s + s + gap)) * (1 + 8 * U);
    const double K = (count + 8) * 2 * U;
    const double subnormal = count * Tiny;
    bounds.low = lowSquare > 0 ? NotBelowZero((lowSquare * (1 - K) - subnormal) * (1 - K)) : 0;
    bounds.high = (highSquare * (1 + K) + subnormal) * (1 + K);
    return true;
}

bool MoveMoments(const TBoundPoints& points, TResidualMoments& m, TVaries varies, double value)
{
    TMoveTerms t;
    if (!MoveTermsOf(points, m, varies, value, t)) return false;
    const double count = points.count;
    const double alpha = t.alpha, beta = t.beta, A = std::fabs(alpha), B = std::fabs(beta);
    double error;
    const double rr = MovedSquares(points, m, t, error);
    m.r1Error += 4 * U * (std::fabs(m.r1) + A * count + B * points.j1);
    m.rjError += 4 * U * (std::fabs(m.rj) + A * points.j1 + B * points.j2);
    m.r1 -= alpha * count + beta * points.j1;
    m.rj -= alpha * points.j1 + beta * points.j2;
    m.rr = NotBelowZero(rr);
    m.root = UpperRoot(m.rr);
    m.rrError = error;
    m.gap = (m.gap + t.expansion) * (1 + 4 * U);
    m.a = t.a, m.b = t.b;
    return MagnitudeAt(points, m, m.a, m.b) < MomentLargest;
}
