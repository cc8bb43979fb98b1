#include "FitEngine.h"

#include <immintrin.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "FitEngineBound.h"
#include "FitEngineProof.h"
#include "FitEngineSpeed.h"
#include "FloatTraps.h"

// Arithmetic: every formula is evaluated in extended precision in the written
// operand order and rounded to double where a value is stored, so the search
// takes the same path on every machine with the same exponential.
//
// Speed. A pass evaluates the residual sum up to fifteen times, which is all of
// the engine's time. Each sum holds three chains of dependent steps (E^j, b*j
// and the running sum of squares), and every step, rounded to double through
// memory, waits for the one before. The fast sums keep the exact results and
// lose that wait:
// - A chain is run in double precision. A double-precision step of b*j is
//   exact in extended precision, so it is the same step. One of E^j gives the
//   same double as the extended-precision step rounded to double unless the
//   exact result lies within a 64-bit unit of a point halfway between two
//   doubles. Its exact rounding error, from an error-free product, tells; the
//   steps are checked in blocks, four at a time. A step that is not proven
//   (about one in a thousand) is done the extended way and the steps after it
//   again.
// - Most sums are never formed. A search only compares sums, and rigorous
//   bounds on a sum (FitEngineBound.h) cost a fraction of it: a trial whose
//   lower bound reaches the current sum's upper bound is not taken, one whose
//   upper bound is below the current sum's lower bound is taken, and its
//   bounds stand for the current sum. A sum is formed only for a near-tie,
//   and the best sum when the trend step, the observer or the end reads it.
//   The bounds are first taken from chains formed four at a time, then, where
//   they do not decide, from the chains as the model forms them. A trial of a
//   or b is first held to bounds from a few sums over the current point's
//   residuals, its moments, in a few operations: the first trial at a point
//   forms them in its pass, and the moves of a and b carry them along.
// - The running sum takes each square with a fused multiply-add, so that the
//   double-precision step rounds once, as the extended one nearly does.
// - The residuals themselves are formed in extended precision as written;
//   E^j - 1 comes ready from the double unit where it is exact.
// - E^j depends only on c and d, and b*j only on b: a trial reads the chains of
//   the current point that it shares and forms only the one it changes.
// - A trial at a point the search has left for a lower sum is not taken, with
//   no sum at all: the c search often tries the point it has just left. A few
//   recent sums are remembered for the points the search comes back to (the
//   best one, the current one).
// - Trials of c and d go straight to their own chains where the bounds from
//   powers formed four at a time seldom decide, as they do near the end.
// Any trap flag raised in a fast sum sends it to the plain sum, which faults
// exactly where the one-by-one arithmetic would. A flag is read only where one
// can be raised: an overflow in a fast sum or a chain leaves an infinite sum
// or chain end (d/c aside, which is checked on its own), and a move or a step
// far below the end of the double range cannot overflow. Reading the flags
// costs more than a bound on a hundred points, and clearing them eight times
// that. The fast sums need the processor's fused multiply-add and four-wide
// double arithmetic; without them every sum is the plain one.
namespace {

using Extended = long double;

double Stored(Extended value)
{
    return static_cast<double>(value);
}

// Within a residual sum every input is finite and the only infinity comes from
// the exponential, so the first fault is always an overflow; an invalid
// operation can only follow one. A sum that overflowed anywhere (the rate d/c,
// E^j, a residual, its square, the running sum) is +infinity: a trial the
// search never takes. The chain values are passed so that their last updates
// are made before the flags are read.
__attribute__((noipa)) double CheckedSum(double value, double, double)
{
    if (std::fetestexcept(FE_OVERFLOW)) {
        ClearFloatingPointFlags();
        return INFINITY;
    }
    CheckFloatingPointTraps();
    return value;
}

// True when a trap flag is raised; the values are passed so that the
// operations producing them are done before the flags are read.
__attribute__((noipa)) bool TrapRaised(double, double, double)
{
    return std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW) != 0;
}

// The residual sum exactly as the model defines it, one rounding after the
// other; the trap flags must be clear on entry.
double PlainSum(const TMeasurementSeries& series, double a, double b, double c, double d)
{
    const double* y = series.y;
    double sum = 0;
    const bool exponential = std::isgreater(c, 0.0);
    double E = 0, P = 0;
    if (exponential) {
        const double q = CheckedSum(Stored(Extended(d) / c), 0, 0);
        if (std::isinf(q)) return q;
        E = std::exp(q);
        ClearFloatingPointFlags();  // the exponential never traps
        P = E;
    }
    double X = b;
    for (int j = 1; j <= series.n; ++j) {
        if (TakesPartInModel(y[j])) {
            double r;
            if (exponential)
                r = Stored(Extended(y[j]) - ((Extended(P) - 1) * c + (Extended(a) + X)));
            else
                r = Stored((Extended(a) + X) - y[j]);
            sum = Stored(Extended(r) * r + sum);
        }
        if (exponential) P = Stored(Extended(E) * P);
        X = Stored(Extended(b) + X);
    }
    return CheckedSum(sum, P, X);
}

// Steps are proven in blocks of this many.
constexpr int Block = 48;

QUEL_VECTOR inline bool AllSet(__m256d lanes)
{
    return _mm256_movemask_pd(lanes) == 0xF;
}

// The chain E^j: P[i] = E * P[i-1].
struct TPowerChain {
    static constexpr bool ExactInDouble = false;
    QUEL_VECTOR static double Next(double E, double p) { return E * p; }

    QUEL_VECTOR static bool StepProven(double E, double p, double next) { return PowerStepProven(E, p, next); }

    QUEL_VECTOR static __m256d StepsProven(__m256d E, __m256d p, __m256d next) { return PowerStepsProven(E, p, next); }

    QUEL_VECTOR static double ExtendedStep(double E, double p) { return Stored(Extended(E) * p); }
};

// The chain b*j: X[i] = b + X[i-1]. X[i-1] has b's sign and, for i <= 511,
// |X[i-1]| < 2^10 |b|, so the exact sum spans at most 64 bits: the extended
// step is exact and rounds once to double, as the double step does.
struct TStepChain {
    static constexpr bool ExactInDouble = true;
    QUEL_VECTOR static double Next(double b, double x) { return b + x; }
};
static_assert(SeriesCapacity + 1 <= 511, "b*j formed in double needs no proof up to 511");

// Whether chain[i] = Next(factor, chain[i-1]) is proven for i = from ... to.
template <typename TChain>
QUEL_VECTOR __attribute__((always_inline)) inline bool ChainProven(double factor, const double* chain, int from, int to)
{
    const __m256d f = _mm256_set1_pd(factor);
    __m256d proven = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    int i = from;
    for (; i + 3 <= to; i += 4)
        proven = _mm256_and_pd(proven, TChain::StepsProven(f, _mm256_loadu_pd(chain + i - 1), _mm256_loadu_pd(chain + i)));
    bool all = AllSet(proven);
    for (; i <= to; ++i) all &= TChain::StepProven(factor, chain[i - 1], chain[i]);
    return all;
}

// The first i in from ... to whose step is not proven, or to + 1.
template <typename TChain>
QUEL_VECTOR inline int FirstUnprovenStep(double factor, const double* chain, int from, int to)
{
    const __m256d f = _mm256_set1_pd(factor);
    int i = from;
    for (; i + 3 <= to; i += 4) {
        const int proven =
            _mm256_movemask_pd(TChain::StepsProven(f, _mm256_loadu_pd(chain + i - 1), _mm256_loadu_pd(chain + i)));
        if (proven != 0xF) return i + __builtin_ctz(~proven);
    }
    for (; i <= to; ++i)
        if (!TChain::StepProven(factor, chain[i - 1], chain[i])) return i;
    return to + 1;
}

// Repairs chain[from ... to], formed in double precision after a proven
// chain[from - 1]: the first step not proven is done the extended way, the
// steps after it again in double precision, until every step is proven.
// True when a value changed.
template <typename TChain>
QUEL_VECTOR inline bool RepairChain(double factor, double* chain, int from, int to)
{
    bool changed = false;
    for (int i = FirstUnprovenStep<TChain>(factor, chain, from, to); i <= to;
         i = FirstUnprovenStep<TChain>(factor, chain, i + 1, to)) {
        ++ResidualSumCounts().repairs;
        // Most steps not proven give the extended step's double all the
        // same: the steps after them stand.
        const double extended = TChain::ExtendedStep(factor, chain[i - 1]);
        if (extended == chain[i]) continue;
        chain[i] = extended;
        changed = true;
        if (std::isinf(chain[i])) {
            // Every later step of an overflowed chain gives infinity again.
            for (int k = i + 1; k <= to; ++k) chain[k] = chain[i];
            return true;
        }
        for (int k = i + 1; k <= to; ++k) chain[k] = TChain::Next(factor, chain[k - 1]);
    }
    return changed;
}

// chain[i] for i = from ... to, proven block by block.
template <typename TChain>
QUEL_VECTOR inline void FormChain(double factor, double* chain, int from, int to)
{
    for (int first = from; first <= to; first += Block) {
        const int last = std::min(to, first + Block - 1);
        for (int i = first; i <= last; ++i) chain[i] = TChain::Next(factor, chain[i - 1]);
        if constexpr (!TChain::ExactInDouble) {
            if (!QUEL_LIKELY(ChainProven<TChain>(factor, chain, first, last)))
                RepairChain<TChain>(factor, chain, first, last);
        }
    }
}

// The running sum of squares: sums[k] = r[k]*r[k] + sums[k-1], sums[-1] = s.
// A step is one fused multiply-add, the exact s + r*r rounded once (adding a
// rounded square would often meet an exact tie that the extended sum breaks
// the other way). Its exact error is (sigma - t) + (e + pl), with pl the
// square's rounding error, sigma = s + r*r rounded and e the error of that sum
// (two-sum); sigma - t is exact, and rounding e + pl costs far less than the
// margin. A zero residual leaves the sum as it is, whatever its size.
QUEL_VECTOR inline double SquareStep(double s, double r)
{
    return __builtin_fma(r, r, s);
}

QUEL_VECTOR inline bool SquareStepProven(double s, double r, double t)
{
    const double ph = r * r;
    const double sigma = s + ph;
    const double bv = sigma - s;
    const double e = (s - (sigma - bv)) + (ph - bv);
    return Proven(t, (sigma - t) + (e + __builtin_fma(r, r, -ph)), SumBound) | (r == 0);
}

// Lanes set where sums[k + i] = sums[k + i - 1] + r[k + i]^2 is proven, i < 4.
QUEL_VECTOR inline __m256d FourSquaresProven(const double* r, const double* sums, int k)
{
    const __m256d rk = _mm256_loadu_pd(r + k), t = _mm256_loadu_pd(sums + k);
    const __m256d sk = _mm256_loadu_pd(sums + k - 1);
    const __m256d ph = _mm256_mul_pd(rk, rk);
    const __m256d sigma = _mm256_add_pd(sk, ph);
    const __m256d bv = _mm256_sub_pd(sigma, sk);
    const __m256d e = _mm256_add_pd(_mm256_sub_pd(sk, _mm256_sub_pd(sigma, bv)), _mm256_sub_pd(ph, bv));
    const __m256d error = _mm256_add_pd(_mm256_sub_pd(sigma, t), _mm256_add_pd(e, _mm256_fmsub_pd(rk, rk, ph)));
    return _mm256_or_pd(Proven(t, error, SumBound), _mm256_cmp_pd(rk, _mm256_setzero_pd(), _CMP_EQ_OQ));
}

// Whether sums[k] = sums[k-1] + r[k]*r[k] is proven for k = 0 ... count - 1;
// sums[-1] is the sum before.
QUEL_VECTOR __attribute__((always_inline)) inline bool SquaresProven(const double* r, const double* sums, int count)
{
    __m256d proven = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    int k = 0;
    for (; k + 4 <= count; k += 4) proven = _mm256_and_pd(proven, FourSquaresProven(r, sums, k));
    bool all = AllSet(proven);
    for (; k < count; ++k) all &= SquareStepProven(sums[k - 1], r[k], sums[k]);
    return all;
}

// The first k in from ... count - 1 whose step is not proven, or count.
QUEL_VECTOR inline int FirstUnprovenSquare(const double* r, const double* sums, int from, int count)
{
    int k = from;
    for (; k + 4 <= count; k += 4) {
        const int proven = _mm256_movemask_pd(FourSquaresProven(r, sums, k));
        if (proven != 0xF) return k + __builtin_ctz(~proven);
    }
    for (; k < count; ++k)
        if (!SquareStepProven(sums[k - 1], r[k], sums[k])) return k;
    return count;
}

// Repairs sums[0 ... count - 1] after a proven sums[-1], as RepairChain does.
// Returns the last sum.
QUEL_VECTOR inline double RepairSquares(const double* r, double* sums, int count)
{
    for (int k = FirstUnprovenSquare(r, sums, 0, count); k < count; k = FirstUnprovenSquare(r, sums, k + 1, count)) {
        ++ResidualSumCounts().repairs;
        sums[k] = Stored(Extended(r[k]) * r[k] + sums[k - 1]);
        for (int i = k + 1; i < count; ++i) sums[i] = SquareStep(sums[i - 1], r[i]);
    }
    return sums[count - 1];
}

// ---- Fast sums -------------------------------------------------------------

// What a fast sum reads and forms. A chain of the sum's own (E^j when c or d
// changes, b*j when b changes, both for a sum on its own) is formed into the
// given array, indexed by j = 1 ... n + 1; the others are read from the
// current point's.
struct TFastSumInput {
    const double* y;
    int n;
    const bool* takesPart;  // by j; kept apart from y, which only the extended unit reads
    const int* points;      // the j that take part, ascending
    int pointCount;
    double a, b, c;
    double E;              // exp(d/c), when the powers are formed
    const double* powers;  // E^j, or E^j - 1 (see below), when read
    const double* steps;   // b*j, when read
    double* ownPowers;
    double* ownLessOne;    // E^j - 1, when the powers are formed
    double* ownSteps;
};

// The residual at one point, in extended precision as the model defines it;
// with LessOne, P holds E^j - 1.
template <bool Exponential, bool LessOne>
inline double Residual(const double& y, double P, double c, double a, double X)
{
    if constexpr (!Exponential)
        return Stored((Extended(a) + X) - y);
    else if constexpr (LessOne)
        return Stored(Extended(y) - (Extended(P) * c + (Extended(a) + X)));
    else
        return Stored(Extended(y) - ((Extended(P) - 1) * c + (Extended(a) + X)));
}

// E^j - 1 for i = from ... to. The residual needs E^j - 1, which is exact in
// double while E^j lies in [0.5, 2^53]: then it is taken from a chain of its
// own, formed by the double unit, and the extended unit has one operation less
// per residual.
QUEL_VECTOR inline void FormLessOne(const double* P, double* lessOne, int from, int to)
{
    int i = from;
    for (; i + 3 <= to; i += 4)
        _mm256_storeu_pd(lessOne + i, _mm256_sub_pd(_mm256_loadu_pd(P + i), _mm256_set1_pd(1)));
    for (; i <= to; ++i) lessOne[i] = P[i] - 1;
}

// An own chain runs ChainLead points ahead of the residuals, so that a value
// is proven before it is read and is read by the extended unit well after the
// double unit stored it; the running sum adds the residuals SumLag behind their
// forming, for the same reason the other way round.
constexpr int ChainLead = Block;
constexpr int SumLag = 8;

// A chain of the sum's own, with E^j - 1 beside the powers when lessOne is
// given.
template <typename TChain>
struct TOwnChain {
    double factor;
    double* chain;
    double* lessOne;
    double value = 0;
    int provenTo = 0;

    QUEL_VECTOR void Start(int n)
    {
        chain[1] = factor;
        provenTo = std::min(n + 1, ChainLead + 1);
        FormChain<TChain>(factor, chain, 2, provenTo);
        if (lessOne) FormLessOne(chain, lessOne, 1, provenTo);
        value = chain[provenTo];
    }

    // Forms chain[j + ChainLead + 1].
    QUEL_VECTOR void FormAhead(int j, int n)
    {
        if (j + ChainLead < n + 1) chain[j + ChainLead + 1] = value = TChain::Next(factor, value);
    }

    QUEL_VECTOR void ProveUpTo(int to)
    {
        if (to <= provenTo) return;
        if constexpr (!TChain::ExactInDouble) {
            if (!QUEL_LIKELY(ChainProven<TChain>(factor, chain, provenTo + 1, to))) {
                RepairChain<TChain>(factor, chain, provenTo + 1, to);
                value = chain[to];
            }
        }
        if (lessOne) FormLessOne(chain, lessOne, provenTo + 1, to);
        provenTo = to;
    }
};

// The running sums of one fast evaluation, checked block by block: the sums
// from checked on are proven, or repaired (sums[-1] is 0). Returns the last
// sum.
QUEL_VECTOR __attribute__((always_inline)) inline double CheckSquares(const double* residuals, double* sums, int& checked, int added)
{
    const int count = added - checked;
    double sum = sums[added - 1];
    if (!QUEL_LIKELY(SquaresProven(residuals + checked, sums + checked, count)))
        sum = RepairSquares(residuals + checked, sums + checked, count);
    checked = added;
    return sum;
}

// False when a trap flag was raised.
template <bool OwnPowers, bool OwnSteps, bool Exponential, bool LessOne = false>
QUEL_VECTOR bool FastSum(const TFastSumInput& in, double& result)
{
    const double* y = in.y;
    const int n = in.n;
    double residuals[SeriesCapacity];
    double sumStore[SeriesCapacity + 1];
    double* sums = sumStore + 1;
    sums[-1] = 0;
    double sum = 0;
    int added = 0, checked = 0;
    if constexpr (!OwnPowers && !OwnSteps) {
        // Neither chain changes: only the points that take part are visited.
        const int count = in.pointCount;
        for (int k0 = 0; k0 < count; k0 += Block) {
            const int k1 = std::min(count, k0 + Block);
            for (int k = k0; k < k1; ++k) {
                const int j = in.points[k];
                residuals[k] = Residual<Exponential, LessOne>(y[j], Exponential ? in.powers[j] : 0, in.c, in.a, in.steps[j]);
                if (k >= SumLag) {
                    sums[added] = sum = SquareStep(sum, residuals[added]);
                    ++added;
                }
            }
            if (added > checked) sum = CheckSquares(residuals, sums, checked, added);
        }
        for (; added < count; ++added) sums[added] = sum = SquareStep(sum, residuals[added]);
        if (added > checked) sum = CheckSquares(residuals, sums, checked, added);
        result = sum;
        return std::isfinite(result);
    } else {
        TOwnChain<TPowerChain> powers{in.E, in.ownPowers, LessOne ? in.ownLessOne : nullptr};
        TOwnChain<TStepChain> steps{in.b, in.ownSteps, nullptr};
        if constexpr (OwnPowers) powers.Start(n);
        if constexpr (OwnSteps) steps.Start(n);
        const double* P = OwnPowers ? (LessOne ? in.ownLessOne : in.ownPowers) : in.powers;
        const double* X = OwnSteps ? in.ownSteps : in.steps;
        int formed = 0;
        for (int j0 = 1; j0 <= n; j0 += Block) {
            const int j1 = std::min(n, j0 + Block - 1);
            for (int j = j0; j <= j1; ++j) {
                if constexpr (OwnPowers) powers.FormAhead(j, n);
                if constexpr (OwnSteps) steps.FormAhead(j, n);
                if (in.takesPart[j])
                    residuals[formed++] = Residual<Exponential, LessOne>(y[j], Exponential ? P[j] : 0, in.c, in.a, X[j]);
                if (formed - added > SumLag) {
                    sums[added] = sum = SquareStep(sum, residuals[added]);
                    ++added;
                }
            }
            const int to = std::min(n + 1, j1 + ChainLead + 1);
            if constexpr (OwnPowers) powers.ProveUpTo(to);
            if constexpr (OwnSteps) steps.ProveUpTo(to);
            if (added > checked) sum = CheckSquares(residuals, sums, checked, added);
        }
        for (; added < formed; ++added) sums[added] = sum = SquareStep(sum, residuals[added]);
        if (added > checked) sum = CheckSquares(residuals, sums, checked, added);
        result = sum;
        return std::isfinite(result) && (!OwnPowers || std::isfinite(in.ownPowers[n + 1])) &&
               (!OwnSteps || std::isfinite(in.ownSteps[n + 1]));
    }
}

bool& FastSumsChosen()
{
    static bool chosen = FastResidualSumsAvailable();
    return chosen;
}

// The rate of the exponential as the plain sum forms it, for c > 0. The flags
// are clear on return where they were clear: the exponential never traps, and
// an overflow of d/c or of the exponential shows as an infinite q or E.
TRate RateOf(double c, double d)
{
    TRate rate;
    rate.q = Stored(Extended(d) / c);
    rate.E = std::exp(rate.q);
    if (std::isinf(rate.q) || std::isinf(rate.E)) ClearFloatingPointFlags();
    return rate;
}

// Starts a sum with its own powers. False where d/c itself overflowed: the
// sum is then +infinity, which the plain sum returns, and every power would
// be 0 or infinite. An infinite E shows in the chains. Sets exact when every
// E^j up to j = n + 1 lies in [0.55, e^36], well inside [0.5, 2^53] for the
// few units in the last place that the chain's roundings add.
bool PreparePowers(const TRate& rate, int n, double& E, bool& exact)
{
    if (std::isinf(rate.q)) return false;
    E = rate.E;
    const double span = rate.q * (n + 1);
    exact = span > -0.59 && span < 36;
    return true;
}

// A sum at a point that shares no chain with the current one: both chains
// are its own.
double SumOnItsOwn(const TMeasurementSeries& series, const bool* takesPart, double a, double b, double c,
                   double d)
{
    if (FastSumsChosen()) {
        double powers[SeriesCapacity + 2], lessOne[SeriesCapacity + 2], steps[SeriesCapacity + 2];
        TFastSumInput in{series.y, series.n, takesPart, nullptr, 0, a, b, c, 0, nullptr, nullptr, powers, lessOne, steps};
        double result;
        bool formed;
        if (std::isgreater(c, 0.0)) {
            bool exact;
            formed = PreparePowers(RateOf(c, d), series.n, in.E, exact) &&
                     (exact ? FastSum<true, true, true, true>(in, result) : FastSum<true, true, true>(in, result));
        } else {
            formed = FastSum<false, true, false>(in, result);
        }
        if (formed) return result;
        ClearFloatingPointFlags();
        ++ResidualSumCounts().fallbacks;
    }
    return PlainSum(series, a, b, c, d);
}

// ---- The search -------------------------------------------------------------

#ifdef QUEL_ENGINE_SHADOW
constexpr bool ShadowMode = true;
#else
constexpr bool ShadowMode = false;
#endif

// Below this a bound's own roundings in the subnormal range could matter.
constexpr double SmallestBoundedSum = 0x1p-800;

constexpr int ChainCapacity = SeriesCapacity + 2;

// The chains a trial's sum reads, indexed by j = 1 ... n + 1.
struct TTrialChains {
    bool exponential = false;
    bool exact = false;  // lessOne holds E^j - 1, exact
    double c = 0;
    const double* powers = nullptr;
    const double* lessOne = nullptr;
    const double* steps = nullptr;
    bool bounded = false;  // bounds on the trial's sum were formed with its powers
    TSumBounds bounds;
};

// b*j for j = 1 ... n + 1 as the model forms it.
QUEL_VECTOR void FormSteps(double b, double* steps, int n)
{
    steps[1] = b;
    FormChain<TStepChain>(b, steps, 2, n + 1);
}

// Whether forming a chain overflowed; clears the flags. An overflow leaves
// every later value of the chain infinite, the last one too.
bool ChainOverflowed(double last)
{
    if (std::isfinite(last)) return false;
    ClearFloatingPointFlags();
    return true;
}

std::uint64_t BitsOf(double x)
{
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

// A point by the exact bits of its parameters, compared whole without a
// branch per parameter.
struct TPointBits {
    std::uint64_t bits[4];

    static TPointBits Of(double a, double b, double c, double d)
    {
        return {{BitsOf(a), BitsOf(b), BitsOf(c), BitsOf(d)}};
    }

    bool operator==(const TPointBits& other) const
    {
        return ((bits[0] ^ other.bits[0]) | (bits[1] ^ other.bits[1]) | (bits[2] ^ other.bits[2]) |
                (bits[3] ^ other.bits[3])) == 0;
    }
};

class TEngineRun {
public:
    TEngineRun(const TMeasurementSeries& series, const TFitStart& start, double ThreeSN2,
               TFitEngineState& engine, TFitObserver* observer)
        : series(series), y(series.y), ThreeSN2(ThreeSN2), engine(engine), before(engine),
          observer(observer), fast(FastSumsChosen()), freeA(!start.FixedA), freeB(!start.FixedB),
          freeC(!start.FixedC), freeD(!start.FixedD), a(start.a), b(start.b), c(start.c), d(start.d)
    {
    }

    TFitOutcome Run();

private:
    TFitOutcome Search();
    const TMeasurementSeries& series;
    const double* y;
    const double ThreeSN2;
    TFitEngineState& engine;
    const TFitEngineState before;  // put back when the search is stopped
    TFitObserver* const observer;
    const bool fast;  // the fast sums are used
    const bool freeA, freeB, freeC, freeD;

    double a, b, c, d;
    double StepA = 0.05, StepB = 0.05, StepC = 0.05, StepD = 0.05;
    int ValidCount = 0;
    double TargetSum = 0;
    // The current sum, or while currentPending only bounds on it: the sum at
    // the current point is formed when a comparison needs it.
    double CurrentSum = 0;
    TSumBounds current;
    bool currentPending = false;
    bool currentClose = true;  // the bounds came from the current point's own chains
    // The same for the best sum, engine.BestSum, the sum at bestPoint.
    TSumBounds best;
    bool bestPending = false;
    double bestPoint[4] = {NAN, NAN, NAN, NAN};
    bool TrendStarted = false;
    double TrendA = 0, TrendB = 0, TrendC = 0, TrendD = 0;
    int LoopAt80 = -200000000, LoopAt90 = -200000000;
    bool Lift80Pending = true, Lift90Pending = true, Lift100Pending = true;
    bool RestartAvailable = true;
    long long Passes = 0;

    // The points that take part, and the chains of the current point and of
    // the last trial, swapped in when that trial is taken.
    bool takesPart[SeriesCapacity + 1] = {};
    int points[SeriesCapacity];
    double chainStore[6][ChainCapacity] = {};
    double* powers = chainStore[0];
    double* trialPowers = chainStore[1];
    double* lessOne = chainStore[2];
    double* trialLessOne = chainStore[3];
    double* steps = chainStore[4];
    double* trialSteps = chainStore[5];
    bool powersValid = false;   // powers hold E^j for the current c > 0 and d
    bool lessOneValid = false;  // and lessOne holds E^j - 1, exact
    bool stepsValid = false;    // steps hold b*j for the current b
    bool powersOverflowed = false, stepsOverflowed = false;  // in forming the valid chains
    bool trialChainFormed = false, trialLessOneFormed = false;
    TBoundPoints boundPoints;  // laid out when the fast sums are used
    // The current point's moments, formed in the first bounds' pass of a trial
    // of a or b and carried over the moves of a and b; and that trial's.
    TResidualMoments moments, trialMoments;
    bool momentsValid = false, trialMomentsFormed = false;

    // How often the bounds from chains formed four at a time decided a trial
    // of c or d, by the trial's step (its binary exponent), the older trials
    // counting less. Where they seldom decide, the trial goes straight to its
    // own chains, but for one trial in sixteen that keeps the record.
    struct TLooseRecord {
        double tried = 0, decided = 0;
        unsigned skipped = 0;
    };
    static constexpr int LooseSteps = 64;
    TLooseRecord looseRecords[2][LooseSteps];
    template <TVaries V>
    TLooseRecord* LooseRecordOf();
    bool LooseWorthTrying(TLooseRecord* record);
    bool Recorded(TLooseRecord* record, bool decided);

    // The last points the search left for a trial's lower sum, since the
    // point was last set anew: every sum since is lower still, so a trial at
    // one of them is not taken. The c search often tries the point it has just
    // left.
    static constexpr int LeftCapacity = 4;
    TPointBits left[LeftCapacity] = {};
    int leftUsed = 0, leftNext = 0;

    // Recent sums, by the exact bits of their point.
    struct TRemembered {
        TPointBits point;
        double sum;
    };
    static constexpr int MemoryCapacity = 8;
    TRemembered memory[MemoryCapacity] = {};
    int memoryUsed = 0, memoryNext = 0;

    // Recent rates: a point's rate is asked for by the bounds of its trials,
    // by its chains and by its sum.
    struct TRememberedRate {
        double c, d;
        TRate rate;
    };
    static constexpr int RateCapacity = 4;
    TRememberedRate rates[RateCapacity] = {};
    int ratesUsed = 0, ratesNext = 0;

    const TRate& RateAt(double tc, double td);
    bool Recall(double ta, double tb, double tc, double td, double& sum) const;
    void Remember(double ta, double tb, double tc, double td, double sum);
    double SumAt(double ta, double tb, double tc, double td);
    void SetCurrent(double sum);
    bool CloseInOnCurrent();
    double CurrentExact();
    bool ChainsSumAtCurrent(double& sum);
    void SetBest(double sum, double pa, double pb, double pc, double pd);
    double BestExact();
    bool CurrentBelowBest();
    bool Below(double sum);
    bool DecidedByBounds(double ta, double tb, double tc, double td, const double* trialPowers, const double* trialSteps,
                         bool formMoments, bool& taken, const TRate* rate = nullptr);
    bool DecidedBy(const TSumBounds& bounds, bool close, double ta, double tb, double tc, double td, bool& taken);
    template <TVaries V>
    void AdoptTrialMoments(bool taken);
    template <TVaries V>
    bool DecidedByMoments(double value, bool& taken);
    template <TVaries V>
    void MomentsMoved(double value);
    bool Decided(const TSumBounds& bounds, bool closeIn, bool& taken);
    void TakeBounds(const TSumBounds& bounds, bool close);
    void ShadowCheck(double ta, double tb, double tc, double td, const TSumBounds& bounds, bool taken);
    template <TVaries V>
    bool TrialTaken(double value);
    template <TVaries V>
    bool FormTrialChains(double value, TTrialChains& chains, const TRate& rate);
    template <TVaries V>
    bool FastTrialSum(double value, const TTrialChains& chains, double& sum);
    template <TVaries V>
    void Taken();
    // The point was set anew (a trend step, a lift, a restart): its sum may
    // lie above those of the points left before.
    void PointMoved()
    {
        powersValid = stepsValid = momentsValid = false;
        leftUsed = 0;
    }
    void Leaving();
    bool LeftBefore(double ta, double tb, double tc, double td) const;
    void UsePowers();
    void UseSteps();
    bool FormPowersBounded(double tc, double E, double* into, double* lessOneInto, TSumBounds& bounds);
    template <TVaries V>
    bool Attempt(double& p, double step, bool& upFirst);

    void SetUp();
    void TrendStep();
    void Lifts();
    void SearchC();
    void SearchD();
    void SearchB();
    void SearchA();
    bool CurvatureEnds();
    void Restart();
    void FloorSteps();
    void RecordBest();
    bool Observed();
    TFitOutcome Finish(int code);
    TFitOutcome Stop();
};

// Far below the end of the double range a move or a step's scaling cannot
// overflow, and so raises no trap flag: the check, which costs more than the
// step itself, is left to the values near the end.
constexpr double Unbounded = 0x1p1000;

double Scaled(double step, double factor)
{
    const double scaled = Stored(Extended(step) * factor);
    return step < Unbounded ? scaled : CheckedValue(scaled);
}

// p moved up or down by step.
double Moved(double p, double step, bool up)
{
    const double moved = Stored(up ? Extended(p) + step : Extended(p) - step);
    return std::fabs(p) < Unbounded && step < Unbounded ? moved : CheckedValue(moved);
}

bool SameBits(double x, double y)
{
    return std::memcmp(&x, &y, sizeof x) == 0;
}

// Bounds narrowed by other bounds on the same sum, both free of NaN.
void Narrow(TSumBounds& bounds, const TSumBounds& other)
{
    if (bounds.low < other.low) bounds.low = other.low;
    if (other.high < bounds.high) bounds.high = other.high;
}

// The current point is left for a trial taken.
void TEngineRun::Leaving()
{
    left[leftNext] = TPointBits::Of(a, b, c, d);
    leftNext = (leftNext + 1) % LeftCapacity;
    leftUsed = std::max(leftUsed, leftNext == 0 ? LeftCapacity : leftNext);
}

bool TEngineRun::LeftBefore(double ta, double tb, double tc, double td) const
{
    const TPointBits point = TPointBits::Of(ta, tb, tc, td);
    for (int i = 0; i < leftUsed; ++i)
        if (left[i] == point) return true;
    return false;
}

// The rate at c > 0 and d.
const TRate& TEngineRun::RateAt(double tc, double td)
{
    for (int i = 0; i < ratesUsed; ++i)
        if (SameBits(rates[i].c, tc) && SameBits(rates[i].d, td)) return rates[i].rate;
    TRememberedRate& remembered = rates[ratesNext];
    remembered = {tc, td, RateOf(tc, td)};
    ratesNext = (ratesNext + 1) % RateCapacity;
    ratesUsed = std::max(ratesUsed, ratesNext == 0 ? RateCapacity : ratesNext);
    return remembered.rate;
}

bool TEngineRun::Recall(double ta, double tb, double tc, double td, double& sum) const
{
    const TPointBits point = TPointBits::Of(ta, tb, tc, td);
    for (int i = 0; i < memoryUsed; ++i) {
        if (memory[i].point == point) {
            sum = memory[i].sum;
            return true;
        }
    }
    return false;
}

void TEngineRun::Remember(double ta, double tb, double tc, double td, double sum)
{
    memory[memoryNext] = {TPointBits::Of(ta, tb, tc, td), sum};
    memoryNext = (memoryNext + 1) % MemoryCapacity;
    memoryUsed = std::max(memoryUsed, memoryNext == 0 ? MemoryCapacity : memoryNext);
}

// Where a trial of c or d keeps its record; none for a or b.
template <TVaries V>
TEngineRun::TLooseRecord* TEngineRun::LooseRecordOf()
{
    if constexpr (V == TVaries::A || V == TVaries::B) return nullptr;
    const double step = V == TVaries::C ? StepC : StepD;
    const int exponent = static_cast<int>((BitsOf(step) >> 52) & 0x7ff) - 1023;  // steps are normal and positive
    const int at = std::min(LooseSteps - 1, std::max(0, -exponent));
    return &looseRecords[V == TVaries::D][at];
}

// A pass of the loose bounds costs about half of one that forms the trial's
// powers (and decides whatever the loose one would): worth it where it
// decides at least half of the trials.
bool TEngineRun::LooseWorthTrying(TLooseRecord* record)
{
    if (!record || record->tried < 8 || record->decided >= 0.5 * record->tried) return true;
    return ++record->skipped % 16 == 0;
}

bool TEngineRun::Recorded(TLooseRecord* record, bool decided)
{
    if (record) {
        record->tried = record->tried * (63.0 / 64) + 1;
        record->decided = record->decided * (63.0 / 64) + decided;
    }
    return decided;
}

// A sum at a point that shares no chain with the current one.
double TEngineRun::SumAt(double ta, double tb, double tc, double td)
{
    TResidualSumCounts& counts = ResidualSumCounts();
    ++counts.requested;
    double sum;
    if (Recall(ta, tb, tc, td, sum)) {
        ++counts.cached;
        return sum;
    }
    ++counts.computed;
    sum = SumOnItsOwn(series, takesPart, ta, tb, tc, td);
    Remember(ta, tb, tc, td, sum);
    return sum;
}

void TEngineRun::SetCurrent(double sum)
{
    CurrentSum = current.low = current.high = sum;
    currentPending = false;
}

double TEngineRun::CurrentExact()
{
    if (!currentPending) return CurrentSum;
    TResidualSumCounts& counts = ResidualSumCounts();
    double sum;
    if (!ChainsSumAtCurrent(sum)) {
        SetCurrent(SumAt(a, b, c, d));
        return CurrentSum;
    }
    ++counts.requested;
    ++counts.computed;
    Remember(a, b, c, d, sum);
    SetCurrent(sum);
    return CurrentSum;
}

// The sum at the current point from its chains, where they are formed and
// did not overflow: the sum then need not form them again. False where it is
// not formed so; the flags are then as they were.
bool TEngineRun::ChainsSumAtCurrent(double& sum)
{
    const bool exponential = std::isgreater(c, 0.0);
    if (!fast || !stepsValid || stepsOverflowed || (exponential && (!powersValid || powersOverflowed))) return false;
    TFastSumInput in{y, series.n, takesPart, points, ValidCount, a, 0, c, 0,
                     lessOneValid ? lessOne : powers, steps, nullptr, nullptr, nullptr};
    const bool formed = !exponential ? FastSum<false, false, false>(in, sum)
                        : lessOneValid ? FastSum<false, false, true, true>(in, sum)
                                       : FastSum<false, false, true>(in, sum);
    if (formed) return true;
    ClearFloatingPointFlags();
    return false;
}

void TEngineRun::SetBest(double sum, double pa, double pb, double pc, double pd)
{
    bestPoint[0] = pa, bestPoint[1] = pb, bestPoint[2] = pc, bestPoint[3] = pd;
    engine.BestSum = best.low = best.high = sum;
    bestPending = false;
}

double TEngineRun::BestExact()
{
    const double* p = bestPoint;
    if (bestPending) SetBest(SumAt(p[0], p[1], p[2], p[3]), p[0], p[1], p[2], p[3]);
    return engine.BestSum;
}

// Whether a sum is below the current one, from the current sum's bounds where
// they tell.
bool TEngineRun::Below(double sum)
{
    for (bool closer = true; closer; closer = CloseInOnCurrent()) {
        if (sum < current.low) return true;
        if (!(sum < current.high)) return false;
    }
    return std::isgreater(CurrentExact(), sum);
}

bool TEngineRun::CurrentBelowBest()
{
    // A pass that moved nothing leaves the best point's own sum.
    if (SameBits(a, bestPoint[0]) && SameBits(b, bestPoint[1]) && SameBits(c, bestPoint[2]) &&
        SameBits(d, bestPoint[3]))
        return false;
    for (bool closer = true; closer; closer = CloseInOnCurrent()) {
        if (current.high < best.low) return true;
        if (!(current.low < best.high)) return false;
    }
    return std::isless(CurrentExact(), BestExact());
}

// Whether the trial's bounds against the current sum's decide whether the
// search takes it, the current sum's bounds narrowed where that helps (when
// closeIn). A sum that overflows is +infinity and never taken: the bounds,
// formed only far from overflow, cover it.
bool TEngineRun::Decided(const TSumBounds& bounds, bool closeIn, bool& taken)
{
    auto loses = [&] { return bounds.low >= current.high && bounds.low >= SmallestBoundedSum; };
    auto wins = [&] { return bounds.high < current.low; };
    if (!loses() && !wins() && !(closeIn && CloseInOnCurrent() && (loses() || wins()))) return false;
    taken = wins();
    return true;
}

// A trial taken by its bounds leaves only bounds on the current sum; close
// when they came from the trial's own chains.
void TEngineRun::TakeBounds(const TSumBounds& bounds, bool close)
{
    current = bounds;
    currentPending = true;
    currentClose = close;
}

bool TEngineRun::DecidedByBounds(double ta, double tb, double tc, double td, const double* trialPowers,
                                 const double* trialSteps, bool formMoments, bool& taken, const TRate* rate)
{
    TSumBounds bounds;
    if (trialPowers || !std::isgreater(tc, 0.0))
        rate = nullptr;
    else if (!rate)
        rate = &RateAt(tc, td);
    const bool formed = ResidualSumBounds(boundPoints, ta, tb, tc, td, bounds, trialPowers, trialSteps,
                                          formMoments ? &trialMoments : nullptr, rate);
    trialMomentsFormed = formMoments && formed;
    return formed &&
           DecidedBy(bounds, (trialPowers != nullptr || !std::isgreater(tc, 0.0)) && trialSteps != nullptr, ta, tb,
                     tc, td, taken);
}

// Whether the trial's bounds decide; close when they came from its own chains.
bool TEngineRun::DecidedBy(const TSumBounds& bounds, bool close, double ta, double tb, double tc, double td,
                           bool& taken)
{
    if (!Decided(bounds, true, taken)) return false;
    if (ShadowMode) ShadowCheck(ta, tb, tc, td, bounds, taken);
    TResidualSumCounts& counts = ResidualSumCounts();
    if (!taken) {
        ++counts.skipped;
        return true;
    }
    ++counts.takenByBounds;
    TakeBounds(bounds, close);
    return true;
}

// The same for a move of a or b, from the current point's moments, before
// any pass over the points for the trial itself.
template <TVaries V>
bool TEngineRun::DecidedByMoments(double value, bool& taken)
{
    if constexpr (V == TVaries::C || V == TVaries::D) return false;
    if (!momentsValid) return false;
    TSumBounds bounds;
    if (!MovedSumBounds(boundPoints, moments, V, value, bounds) || !Decided(bounds, false, taken)) return false;
    if (ShadowMode) ShadowCheck(V == TVaries::A ? value : a, V == TVaries::B ? value : b, c, d, bounds, taken);
    TResidualSumCounts& counts = ResidualSumCounts();
    if (!taken) {
        ++counts.skipped;
        ++counts.skippedByMoments;
        return true;
    }
    ++counts.takenByBounds;
    ++counts.takenByMoments;
    TakeBounds(bounds, moments.close);
    MomentsMoved<V>(value);
    return true;
}

// The trial at value was taken: its moments follow from the current ones for
// a move of a or b.
template <TVaries V>
void TEngineRun::MomentsMoved(double value)
{
    if constexpr (V == TVaries::A || V == TVaries::B)
        momentsValid = momentsValid && MoveMoments(boundPoints, moments, V, value);
    else
        momentsValid = false;
}

// The moments a trial of a or b formed in its bounds' pass, for the current
// point: as they are where the trial is taken, carried back where it is not.
template <TVaries V>
void TEngineRun::AdoptTrialMoments(bool taken)
{
    std::swap(moments, trialMoments);
    momentsValid = taken || MoveMoments(boundPoints, moments, V, V == TVaries::A ? a : b);
}

// Narrows the bounds on a current sum not yet formed with bounds from the
// current point's own chains; true when they changed.
bool TEngineRun::CloseInOnCurrent()
{
    if (!currentPending || currentClose || !fast) return false;
    const bool exponential = std::isgreater(c, 0.0);
    if (exponential) UsePowers();  // closes in on the current sum where it forms the powers
    if (currentClose) return true;
    currentClose = true;
    UseSteps();
    TSumBounds bounds;
    if ((exponential && powersOverflowed) || stepsOverflowed ||
        !ResidualSumBounds(boundPoints, a, b, c, d, bounds, exponential ? powers + 1 : nullptr, steps + 1))
        return false;
    Narrow(current, bounds);
    return true;
}

// A trial decided by its bounds, its sum formed anyway: the bounds must hold
// it, and the search must decide as they did.
void TEngineRun::ShadowCheck(double ta, double tb, double tc, double td, const TSumBounds& bounds, bool taken)
{
    TResidualSumCounts& counts = ResidualSumCounts();
    ++counts.shadowChecked;
    const double sum = SumOnItsOwn(series, takesPart, ta, tb, tc, td);
    if (std::isless(sum, bounds.low) || std::isgreater(sum, bounds.high) ||
        std::isgreater(CurrentExact(), sum) != taken)
        ++counts.shadowFailures;
    if (sum > 0 && std::isfinite(sum))
        counts.shadowSmallestMargin =
            std::min(counts.shadowSmallestMargin, std::min(sum - bounds.low, bounds.high - sum) / sum);
}

// The chains of the current point. Where one overflowed (the current sum is
// then +infinity), every trial that reads it overflows as well. The powers
// come with bounds on the current sum, which close in on it where it is not
// yet formed.
void TEngineRun::UsePowers()
{
    if (powersValid) return;
    const TRate& rate = RateAt(c, d);
    const bool rateOverflowed = std::isinf(rate.q);
    const double E = rate.E;
    auto exact = [](double P) { return P >= 0.5 && P <= 0x1p53; };
    TSumBounds bounds;
    const bool bounded = FormPowersBounded(c, E, powers, lessOne, bounds);
    powersOverflowed = ChainOverflowed(powers[series.n + 1]) || rateOverflowed;
    lessOneValid = exact(powers[1]) && exact(powers[series.n + 1]);
    powersValid = true;
    if (bounded && currentPending && !currentClose) {
        Narrow(current, bounds);
        currentClose = true;
    }
}

// The powers E^j at the current point's a and b with c set to tc, into
// powers and lessOne (E^j - 1), and the current steps where they are not
// formed, with bounds on the sum there from the same pass; a chain not proven
// is repaired. True where the bounds hold for the chain as it stands.
bool TEngineRun::FormPowersBounded(double tc, double E, double* into, double* lessOneInto, TSumBounds& bounds)
{
    bool proven;
    const bool formSteps = !stepsValid;
    bool bounded = FormChainsWithBounds(boundPoints, a, b, tc, E, into + 1, steps + 1, formSteps, lessOneInto + 1,
                                        bounds, proven);
    if (!proven && RepairChain<TPowerChain>(E, into, 2, series.n + 1)) {
        bounded = false;
        FormLessOne(into, lessOneInto, 1, series.n + 1);
    }
    if (formSteps) {
        stepsOverflowed = ChainOverflowed(steps[series.n + 1]);
        stepsValid = true;
    }
    return bounded;
}

void TEngineRun::UseSteps()
{
    if (stepsValid) return;
    FormSteps(b, steps, series.n);
    stepsOverflowed = ChainOverflowed(steps[series.n + 1]);
    stepsValid = true;
}

// Whether the search takes the trial at the current point with one parameter
// set to value: its sum is below the current one. Most trials are decided by
// their bounds against the current sum's, a trial taken so leaving only bounds
// on the new current sum; the others form their sum exactly as the model
// defines it. Nothing of a trial decided by bounds is remembered, so nothing
// the search sees differs from forming every sum.
template <TVaries V>
bool TEngineRun::TrialTaken(double value)
{
    trialChainFormed = false;
    const double ta = V == TVaries::A ? value : a, tb = V == TVaries::B ? value : b;
    const double tc = V == TVaries::C ? value : c, td = V == TVaries::D ? value : d;
    if constexpr (V == TVaries::C || V == TVaries::D) {
        // Without the exponential term before and after, the trial is the same
        // line as the current point: its sum ties with the current one.
        if (!std::isgreater(c, 0.0) && !std::isgreater(tc, 0.0)) return false;
    }
    TResidualSumCounts& counts = ResidualSumCounts();
    ++counts.requested;
    if (LeftBefore(ta, tb, tc, td)) {
        if (ShadowMode) ShadowCheck(ta, tb, tc, td, {0, INFINITY}, false);
        ++counts.skipped;
        return false;
    }
    // First bounds from the current point's moments (for a and b), then from
    // chains formed four at a time (or the current point's where the trial
    // reads them), then, where those do not decide, from the trial's own
    // chains as the model forms them. The recent sums are not looked up: a
    // trial seldom meets one there but at a point the search has left, and
    // looking costs more than it saves.
    const bool exponential = std::isgreater(tc, 0.0);
    // The rate of a trial of c or d, asked for by its bounds and its chains.
    const TRate rate = (V == TVaries::C || V == TVaries::D) && exponential && fast ? RateAt(tc, td) : TRate{};
    const bool powersKnown = V != TVaries::C && V != TVaries::D && exponential && powersValid && !powersOverflowed;
    const double* knownPowers = powersKnown ? powers + 1 : nullptr;
    const double* knownSteps = V != TVaries::B && stepsValid && !stepsOverflowed ? steps + 1 : nullptr;
    bool taken;
    if (fast && DecidedByMoments<V>(value, taken)) return taken;
    const bool formMoments = fast && (V == TVaries::A || V == TVaries::B) && !momentsValid;
    TLooseRecord* const record = LooseRecordOf<V>();
    trialMomentsFormed = false;
    const bool decided = fast && LooseWorthTrying(record) &&
                         Recorded(record, DecidedByBounds(ta, tb, tc, td, knownPowers, knownSteps, formMoments, taken,
                                                          V == TVaries::C || V == TVaries::D ? &rate : nullptr));
    if (trialMomentsFormed) AdoptTrialMoments<V>(decided && taken);
    if (decided) {
        if (taken && !formMoments) MomentsMoved<V>(value);
        return taken;
    }
    TTrialChains chains;
    const bool formed = fast && FormTrialChains<V>(value, chains, rate);
    if (formed && (chains.bounded ? DecidedBy(chains.bounds, true, ta, tb, tc, td, taken)
                                  : DecidedByBounds(ta, tb, tc, td, chains.exponential ? chains.powers + 1 : nullptr,
                                                    chains.steps + 1, false, taken))) {
        if (taken) MomentsMoved<V>(value);
        return taken;
    }
    ++counts.computed;
    double sum;
    if (!formed || !FastTrialSum<V>(value, chains, sum)) {
        if (fast) {
            ClearFloatingPointFlags();
            ++counts.fallbacks;
        }
        trialChainFormed = false;
        sum = PlainSum(series, ta, tb, tc, td);
    }
    Remember(ta, tb, tc, td, sum);
    if (!Below(sum)) return false;
    SetCurrent(sum);
    MomentsMoved<V>(value);
    return true;
}

// The chains a trial reads: the current point's, and the one it changes
// formed into the trial arrays (E^j for c or d, at the trial's rate; b*j for
// b). False when forming one overflowed (the trial's sum is then +infinity).
template <TVaries V>
bool TEngineRun::FormTrialChains(double value, TTrialChains& chains, const TRate& rate)
{
    chains.c = V == TVaries::C ? value : c;
    chains.exponential = std::isgreater(chains.c, 0.0);
    if constexpr (V == TVaries::A || V == TVaries::B) {
        if (chains.exponential) {
            UsePowers();
            if (powersOverflowed) return false;
            chains.powers = powers;
            chains.exact = lessOneValid;
            chains.lessOne = lessOne;
        }
        if constexpr (V == TVaries::A) {
            UseSteps();
            chains.steps = steps;
            return !stepsOverflowed;
        } else {
            FormSteps(value, trialSteps, series.n);
            trialChainFormed = true;
            chains.steps = trialSteps;
            return !ChainOverflowed(trialSteps[series.n + 1]);
        }
    } else {
        // The trial's powers, the current point's steps where they are not
        // formed, and bounds on the trial's sum, in one pass; a chain not
        // proven is repaired, and bounded the usual way.
        double E = 0;
        const bool powersWanted =
            chains.exponential &&
            PreparePowers(rate, series.n, E, chains.exact);
        if (powersWanted)
            chains.bounded = FormPowersBounded(chains.c, E, trialPowers, trialLessOne, chains.bounds);
        else
            UseSteps();
        chains.steps = steps;
        if (stepsOverflowed) return false;  // the flags of the powers are cleared on the way to the plain sum
        if (!chains.exponential) return true;
        if (!powersWanted) return false;
        trialChainFormed = true;
        trialLessOneFormed = chains.exact;
        chains.powers = trialPowers;
        chains.lessOne = trialLessOne;
        return !ChainOverflowed(trialPowers[series.n + 1]);
    }
}

// The trial's sum from its chains; false when a trap flag was raised.
template <TVaries V>
bool TEngineRun::FastTrialSum(double value, const TTrialChains& chains, double& sum)
{
    TFastSumInput in{y, series.n, takesPart, points, ValidCount, V == TVaries::A ? value : a, 0, chains.c, 0,
                     chains.exact ? chains.lessOne : chains.powers, chains.steps, nullptr, nullptr, nullptr};
    if (!chains.exponential) return FastSum<false, false, false>(in, sum);
    return chains.exact ? FastSum<false, false, true, true>(in, sum) : FastSum<false, false, true>(in, sum);
}

// The last trial was taken: the chain it formed, which did not overflow since
// its sum is finite, becomes the current one.
template <TVaries V>
void TEngineRun::Taken()
{
    if constexpr (V == TVaries::B) {
        if (trialChainFormed) std::swap(steps, trialSteps);
        stepsValid = trialChainFormed;
        stepsOverflowed = false;
    } else if constexpr (V == TVaries::C || V == TVaries::D) {
        if (trialChainFormed) std::swap(powers, trialPowers);
        if (trialChainFormed && trialLessOneFormed) std::swap(lessOne, trialLessOne);
        powersValid = trialChainFormed;
        lessOneValid = trialChainFormed && trialLessOneFormed;
        powersOverflowed = false;
    }
}

// One attempt of a coordinate search on p, first in the direction upFirst
// names; true when it moved. A move of c below 0 lands on 0, which gives the
// same line and so the same sum.
template <TVaries V>
bool TEngineRun::Attempt(double& p, double step, bool& upFirst)
{
    const bool clamp = V == TVaries::C;
    const double first = Moved(p, step, upFirst);
    if (TrialTaken<V>(first)) {
        Leaving();
        p = (clamp && !upFirst && first < 0) ? 0 : first;
        Taken<V>();
        return true;
    }
    const double second = Moved(p, step, !upFirst);
    if (TrialTaken<V>(second)) {
        Leaving();
        p = (clamp && upFirst && second < 0) ? 0 : second;
        upFirst = !upFirst;
        Taken<V>();
        return true;
    }
    return false;
}

void TEngineRun::SetUp()
{
    StepA = StepB = StepC = StepD = 0.05;
    if (fast) LayOutForBound(series, boundPoints);
    ValidCount = 0;
    for (int j = 1; j <= series.n; ++j) {
        takesPart[j] = TakesPartInModel(y[j]);
        if (takesPart[j]) points[ValidCount++] = j;
    }
    TargetSum = CheckedValue(Stored(Extended(ThreeSN2) * ThreeSN2 * (ValidCount - 4) * (1.0L / 9)));
    SetCurrent(SumAt(a, b, c, d));
    engine.LoopCount = 0;
    if (!freeA) StepA = 1e-18;
    if (!freeB) StepB = 1e-18;
    if (!freeC) StepC = 1e-18;
    if (!freeD) StepD = 1e-18;
    SetBest(SearchStartingSum, NAN, NAN, NAN, NAN);
}

// Every 1000 passes the movement of the last 1000 passes is extrapolated; the
// result is taken while it stays within 10 % of the best sum.
void TEngineRun::TrendStep()
{
    if (!(StepC > 1e-6 && engine.LoopCount % 1000 == 0 && engine.LoopCount >= 5000)) return;
    if (!TrendStarted) {
        TrendA = a, TrendB = b, TrendC = c, TrendD = d;
        SetBest(SumAt(a, b, c, d), a, b, c, d);
        TrendStarted = true;
        return;
    }
    if (freeA) TrendA = CheckedValue(Stored((Extended(a) - TrendA) * 0.98 + a));
    if (freeB) TrendB = CheckedValue(Stored((Extended(b) - TrendB) * 1.029 + b));
    if (freeC) TrendC = CheckedValue(Stored((Extended(c) - TrendC) * 0.98 + c));
    if (freeD) TrendD = CheckedValue(Stored((Extended(d) - TrendD) * 1.029 + d));
    const double T = SumAt(TrendA, TrendB, TrendC, TrendD);
    if (std::isgreater(Extended(BestExact()) * 1.1, Extended(T)) && TrendC > 0) {
        SetCurrent(T);
        if (std::isless(T, engine.BestSum)) SetBest(T, TrendA, TrendB, TrendC, TrendD);
        a = TrendA, b = TrendB, c = TrendC, d = TrendD;
        PointMoved();
    } else {
        TrendA = a, TrendB = b, TrendC = c, TrendD = d;
    }
}

// A growing c is set to 80, 90 and 100, each once per run.
void TEngineRun::Lifts()
{
    if (!freeC) return;
    if (Lift80Pending && c > 50) {
        c = 80;
        Lift80Pending = false;
        LoopAt80 = engine.LoopCount;
        PointMoved();
        SetCurrent(SumAt(a, b, c, d));
    }
    if (Lift90Pending && c > 70 && engine.LoopCount - LoopAt80 > 20000) {
        c = 90;
        Lift90Pending = false;
        LoopAt90 = engine.LoopCount;
        PointMoved();
        SetCurrent(SumAt(a, b, c, d));
    }
    if (Lift100Pending && c > 80 && engine.LoopCount - LoopAt90 > 20000) {
        c = 100;
        Lift100Pending = false;
        PointMoved();
        SetCurrent(SumAt(a, b, c, d));
    }
}

void TEngineRun::SearchC()
{
    if (!freeC) return;
    int moves = 0;
    while (moves < 3 && Attempt<TVaries::C>(c, StepC, engine.UpFirstC)) ++moves;
    if (moves == 0)
        StepC = Scaled(StepC, 0.33249999999999996);
    else if (StepC > 0.001)
        StepC = Scaled(StepC, 1.21);
    else if (StepC > 1e-6)
        StepC = Scaled(StepC, 1.41);
    else
        StepC = Scaled(StepC, 1.31);
}

void TEngineRun::SearchD()
{
    if (!freeD) return;
    const bool moved = Attempt<TVaries::D>(d, StepD, engine.UpFirstD);
    StepD = Scaled(StepD, moved ? 1.53 : 0.475);
}

void TEngineRun::SearchB()
{
    if (!freeB) return;
    const bool moved = Attempt<TVaries::B>(b, StepB, engine.UpFirstB);
    StepB = Scaled(StepB, moved ? 1.59 : 0.475);
}

void TEngineRun::SearchA()
{
    if (!freeA) return;
    const bool moved = Attempt<TVaries::A>(a, StepA, engine.UpFirstA);
    if (!moved)
        StepA = Scaled(StepA, 0.475);
    else if (StepA > 1e-4)
        StepA = Scaled(StepA, 1.57);
    else if (StepA > 1e-7)
        StepA = Scaled(StepA, 1.77);
    else
        StepA = Scaled(StepA, 1.57);
}

// Ends the search when the fit is still worse than the line's target while the
// exponential term has become nearly straight over the series.
bool TEngineRun::CurvatureEnds()
{
    if (!(engine.LoopCount > 10000 && StepC < 1e-5 && StepA < 1e-5 && StepB < 1e-5 && StepD < 1e-5))
        return false;
    if (!(current.high > TargetSum)) return false;
    if (!(current.low > TargetSum) && !std::isgreater(CurrentExact(), TargetSum)) return false;
    return CurvatureEndsSearchAt(c, d, series.n);
}

void TEngineRun::Restart()
{
    engine.LoopCount = 0;
    RestartAvailable = false;
    if (freeA) {
        a = CheckedValue(Stored((Extended(y[1]) - y[2]) * 1.1 + y[1]));
        StepA = 0.05;
    }
    if (freeB) b = 0, StepB = 0.05;
    if (freeC) c = 30, StepC = 0.05;
    if (freeD) d = 0, StepD = 0.05;
    PointMoved();
    SetCurrent(SumAt(a, b, c, d));
}

void TEngineRun::FloorSteps()
{
    if (StepA < 1e-12) StepA = 1e-12;
    if (StepB < 1e-12) StepB = 1e-12;
    if (StepC < 1e-12) StepC = 1e-12;
    if (StepD < 1e-12) StepD = 1e-12;
}

void TEngineRun::RecordBest()
{
    if (!CurrentBelowBest()) return;
    if (currentPending) {
        best = current;
        bestPending = true;
        bestPoint[0] = a, bestPoint[1] = b, bestPoint[2] = c, bestPoint[3] = d;
    } else {
        SetBest(CurrentSum, a, b, c, d);
    }
    engine.BestA = a, engine.BestB = b, engine.BestC = c, engine.BestD = d;
}

// Tells the observer how far the search is; true when it asks to stop.
bool TEngineRun::Observed()
{
    TFitProgress progress;
    progress.Phase = RestartAvailable ? TFitPhase::First : TFitPhase::AfterRestart;
    progress.LoopCount = engine.LoopCount;
    progress.Passes = Passes;
    progress.BestSum = BestExact();
    progress.ValidCount = ValidCount;
    observer->OnProgress(progress);
    return observer->StopRequested();
}

TFitOutcome TEngineRun::Finish(int code)
{
    TFitOutcome outcome;
    outcome.ReturnCode = code;
    outcome.a = engine.BestA;
    outcome.b = engine.BestB;
    outcome.c = engine.BestC;
    outcome.d = engine.BestD;
    const double q = CheckedValue(Stored(Extended(BestExact()) / (ValidCount - 4)));
    const Extended root = std::sqrt(Extended(q));
    ClearFloatingPointFlags();  // the square root never traps
    outcome.ThreeSN4 = Stored(3 * root);
    outcome.BestSum = engine.BestSum;
    outcome.ValidCount = ValidCount;
    outcome.LoopCount = engine.LoopCount;
    outcome.Passes = Passes;
    return outcome;
}

TFitOutcome TEngineRun::Stop()
{
    TFitOutcome outcome;
    outcome.Stopped = true;
    outcome.ValidCount = ValidCount;
    outcome.LoopCount = engine.LoopCount;
    outcome.Passes = Passes;
    engine = before;
    return outcome;
}

// A fault leaves the engine state as the search had it, the best sum formed.
TFitOutcome TEngineRun::Run()
{
    try {
        return Search();
    } catch (const EFloatingPointTrap&) {
        BestExact();
        throw;
    }
}

TFitOutcome TEngineRun::Search()
{
    ClearFloatingPointFlags();
    SetUp();
    while (StepC > 1e-7 || StepA > 1e-7 || StepB > 1e-7 || StepD > 1e-7) {
        TrendStep();
        Lifts();
        SearchC();
        SearchD();
        SearchB();
        SearchA();
        if (CurvatureEnds()) return Finish(FitConverged);
        if (engine.LoopCount > 2000000) return Finish(FitLoopLimit);
        if (c > 200) {
            if (!RestartAvailable) return Finish(FitCLimit);
            Restart();
        }
        FloorSteps();
        RecordBest();
        ++engine.LoopCount;
        ++Passes;
        ++ResidualSumCounts().passes;
        if (observer && engine.LoopCount % 1000 == 0 && Observed()) return Stop();
    }
    return Finish(FitConverged);
}

}  // namespace

TResidualSumCounts& ResidualSumCounts()
{
    // One set per thread: batch mode fits files on several threads at once,
    // and shared counters would be a data race and a cache line they fight over.
    static thread_local TResidualSumCounts counts;
    return counts;
}

bool FastResidualSumsAvailable()
{
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

void UseFastResidualSums(bool use)
{
    FastSumsChosen() = use && FastResidualSumsAvailable();
}

double ExpModelResidualSum(const TMeasurementSeries& series, double a, double b, double c, double d)
{
    bool takesPart[SeriesCapacity + 1];
    for (int j = 1; j <= series.n; ++j) takesPart[j] = TakesPartInModel(series.y[j]);
    ClearFloatingPointFlags();
    return SumOnItsOwn(series, takesPart, a, b, c, d);
}

TFitOutcome FitExpModel(const TMeasurementSeries& series, const TFitStart& start, double ThreeSN2,
                        TFitEngineState& engine, TFitObserver* observer)
{
    TEngineRun run(series, start, ThreeSN2, engine, observer);
    return run.Run();
}

bool CurvatureEndsSearch(double t)
{
    return 1 + Extended(t) > ((1.0L / 3) * t + 1) * ((Extended(t) * t) * 0.5) * (100.0 / 3);
}

bool CurvatureEndsSearchAt(double c, double d, int n)
{
    const double t = Stored(Extended(d) / c * n);
    if (TrapRaised(t, 0, 0)) {
        ClearFloatingPointFlags();
        return false;
    }
    return CurvatureEndsSearch(t);
}
