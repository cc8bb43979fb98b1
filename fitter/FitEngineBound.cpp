#include "FitEngineBound.h"

#include <immintrin.h>

#include <cfenv>
#include <cmath>
#include <cstring>

#include "FloatTraps.h"

// What the bound must cover, with u = 2^-53 and v = 2^-53 + 2^-63 (a rounding
// to 64 bits and then to 53):
// - Where the engine's chains are not given: the engine's P[j] = E * P[j-1]
//   rounds each step once by at most v, so |P[j] - E^j| <= 1.001 j v E^j. The
//   bound's chain, E^j for four j at a time multiplied by E^4, is within
//   1.001 (j + 2) u of E^j: together within (2n + 8) 2u Pmax, Pmax the
//   largest E^j. The engine's X[j] = b + X[j-1] keeps b's sign and rounds each
//   step by at most v |X[j]|, so |X[j] - j b| <= 1.001 u |b| j (j + 1) / 2;
//   the bound's j * b rounds once: together within (n (n + 1) / 2 + n + 2) 2u
//   |b|. Given chains add nothing (a power below 2^-66 that the engine did
//   not prove counts for -1 in P - 1 either way, well inside the margin).
// - The engine forms a residual with five extended operations, each within
//   2^-64 of a magnitude below M = |y| + |c| |P - 1| + |a| + |X|, and rounds it
//   to double; the bound's residual takes five double operations, within
//   5.02 u M. The margin 8 u Mmax covers both, Mmax formed within 5u of its
//   value; 2^-900 covers any underflow.
// So with e the sum of these terms, every engine residual r satisfies
// (|r~| - e)(1 - u) <= |r| <= (|r~| + e)(1 + u); and (|r~| - e)^2 >= r~^2 -
// 2 e |r~| where |r~| >= e. Each step of the engine's running sum rounds by at
// most v: its sum is at least (1 - 1.001 m v)(1 - 2u)(sum r~^2 - 2 e sum |r~|)
// and at most (1 + 1.01 m u)(1 + 3u)(sum r~^2 + 2 e sum |r~| + m e^2). Both
// sums, formed in double, are within (m + 3) u of their value; the factors
// 1 - K and 1 + K, K = (m + 8) 2u, cover each rounding twice over, and
// m 2^-1000 each rounding of a square or a sum in the subnormal range.
//
// The bound is formed only where no value comes near the ends of the double
// range: |c| <= 2^100, every residual, magnitude and power of E below 2^500
// (where nothing the engine forms can overflow), and no trap flag raised.
namespace {

using Extended = long double;

constexpr double U = 0x1p-53;
constexpr double Largest = 0x1p500;
constexpr double Floor = 0x1p-900;
constexpr double Tiny = 0x1p-1000;

#define QUEL_VECTOR __attribute__((target("avx2,fma")))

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

__attribute__((noipa)) bool TrapRaised(double, double)
{
    return std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW) != 0;
}

// The sums of r~^2 and of |r~| over the points that take part, for the line
// (Exponential false) or the full model with E = exp(d/c); Pmax is the
// largest E^j formed.
struct TResidualSums {
    double squares = 0, magnitudes = 0, Pmax = 0;
};

// powers and steps, where given, are the engine's chains; otherwise the
// chains are formed here.
template <bool Exponential, bool KnownPowers, bool KnownSteps>
QUEL_VECTOR TResidualSums ResidualSums(const TBoundPoints& p, double a, double b, double c, double E,
                                       const double* powers, const double* steps)
{
    const __m256d va = _mm256_set1_pd(a), vb = _mm256_set1_pd(b), vc = _mm256_set1_pd(c);
    const __m256d one = _mm256_set1_pd(1);
    const double E2 = E * E;
    __m256d power = _mm256_setr_pd(E, E2, E2 * E, E2 * E2);
    const __m256d E4 = _mm256_set1_pd(E2 * E2);
    __m256d squares = _mm256_setzero_pd(), magnitudes = _mm256_setzero_pd();
    for (int i = 0; i < p.n; i += 4) {
        const __m256d X = KnownSteps ? _mm256_loadu_pd(steps + i) : _mm256_mul_pd(_mm256_load_pd(p.j + i), vb);
        const __m256d line = _mm256_add_pd(va, X);
        const __m256d y = _mm256_load_pd(p.y + i);
        __m256d residual;
        if constexpr (Exponential) {
            const __m256d P = KnownPowers ? _mm256_loadu_pd(powers + i) : power;
            residual = _mm256_sub_pd(y, _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(P, one), vc), line));
            if constexpr (!KnownPowers) power = _mm256_mul_pd(power, E4);
        } else {
            residual = _mm256_sub_pd(line, y);
        }
        residual = _mm256_and_pd(residual, _mm256_load_pd(p.mask + i));
        squares = _mm256_fmadd_pd(residual, residual, squares);
        magnitudes = _mm256_add_pd(magnitudes, Abs(residual));
    }
    TResidualSums sums;
    sums.squares = Total(squares);
    sums.magnitudes = Total(magnitudes);
    if constexpr (Exponential) {
        // The last powers formed lie beyond every j of the series: above
        // every E^j when E >= 1, and E is the largest when E < 1. The same
        // holds for the engine's chain, which rounds monotonically.
        if constexpr (KnownPowers) {
            sums.Pmax = Larger(powers[0], powers[p.n - 1]);
        } else {
            alignas(32) double lanes[4];
            _mm256_store_pd(lanes, power);
            sums.Pmax = Larger(Larger(E, lanes[0]), Larger(Larger(lanes[1], lanes[2]), lanes[3]));
        }
    }
    return sums;
}

}  // namespace

void LayOutForBound(const TMeasurementSeries& series, TBoundPoints& points)
{
    points.n = series.n;
    points.count = 0;
    points.yMax = 0;
    for (int i = 0; i < TBoundPoints::Capacity; ++i) {
        const int j = i + 1;
        const bool takesPart = j <= series.n && !(series.y[j] < PresentThreshold);
        points.count += takesPart;
        points.y[i] = takesPart ? series.y[j] : 0;
        points.yMax = std::fmax(points.yMax, std::fabs(points.y[i]));
        const long long bits = takesPart ? -1 : 0;
        std::memcpy(&points.mask[i], &bits, sizeof bits);
        points.j[i] = j;
    }
}

bool ResidualSumBounds(const TBoundPoints& points, double a, double b, double c, double d, TSumBounds& bounds,
                       const double* powers, const double* steps)
{
    const bool exponential = std::isgreater(c, 0.0);
    double E = 0;
    if (exponential) {
        if (!(c <= 0x1p100)) return false;
        if (!powers) E = std::exp(static_cast<double>(Extended(d) / c));
    }
    TResidualSums sums;
    if (!exponential)
        sums = steps ? ResidualSums<false, false, true>(points, a, b, c, E, powers, steps)
                     : ResidualSums<false, false, false>(points, a, b, c, E, powers, steps);
    else if (powers)
        sums = steps ? ResidualSums<true, true, true>(points, a, b, c, E, powers, steps)
                     : ResidualSums<true, true, false>(points, a, b, c, E, powers, steps);
    else
        sums = steps ? ResidualSums<true, false, true>(points, a, b, c, E, powers, steps)
                     : ResidualSums<true, false, false>(points, a, b, c, E, powers, steps);
    const double n = points.n;
    const double absC = exponential ? c : 0;
    const double Xmax = steps ? Larger(std::fabs(steps[0]), std::fabs(steps[points.n - 1])) : std::fabs(b) * n;
    const double magnitude = points.yMax + std::fabs(a) + Xmax + absC * (sums.Pmax + 1);
    const double stepDrift = steps ? 0 : std::fabs(b) * ((0.5 * n * (n + 1) + n + 2) * 2 * U);
    const double powerDrift = powers ? 0 : absC * sums.Pmax * ((2 * n + 8) * 2 * U);
    const double error = Floor + 8 * U * magnitude + stepDrift + powerDrift;
    if (TrapRaised(sums.squares + sums.magnitudes, error)) {
        ClearFloatingPointFlags();
        return false;
    }
    if (!(magnitude < Largest && sums.Pmax < Largest && sums.squares < Largest * Largest)) return false;
    const double K = (points.count + 8) * 2 * U;
    const double spread = 2 * error * sums.magnitudes * (1 + K);
    const double subnormal = points.count * Tiny;
    bounds.low = std::fmax(0, (sums.squares * (1 - K) - spread) * (1 - K) - subnormal);
    bounds.high = (sums.squares * (1 + K) + spread + points.count * error * error) * (1 + K) + subnormal;
    return true;
}
