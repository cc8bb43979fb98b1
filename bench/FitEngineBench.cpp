// The model fit's speed, the plain twin (one straightforward loop per sum) beside
// the engine:
// - residual sums per second at 50 and at 500 points;
// - one pass of the bounds on a sum at 100 and 300 points, with the powers
//   formed in the pass and with the engine's chains given;
// - the global least-squares answer at 30 to 500 points;
// - whole fits, in processor time, with the engine's speed-up over the plain
//   twin and its sums per pass: requested, found among the recent sums,
//   decided by bounds (not taken, taken, and of each those decided from the
//   current point's moments alone), computed; repaired steps and fall-backs
//   to plain sums.
// Both runs of a fit must end alike to the last bit; the engine's run reports
// any difference, and a run that does not end as it should, as an error.
#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <cstring>
#include <map>
#include <random>

#include "FitEngine.h"
#include "FitEngineBound.h"
#include "FitEngineSpeed.h"
#include "LeastSquares.h"
#include "LinearFit.h"
#include "PlainFitEngine.h"

namespace {

using Extended = long double;

// y = a + b*j + c*(exp(d/c*j) - 1) + Gaussian noise.
TMeasurementSeries ModelSeries(int n, double a, double b, double c, double d, double noise, unsigned seed)
{
    std::mt19937_64 random(seed);
    std::normal_distribution<double> gauss(0, 1);
    TMeasurementSeries series;
    series.n = series.m = n;
    for (int j = 1; j <= n; ++j) series.y[j] = a + b * j + c * (std::exp(d / c * j) - 1) + noise * gauss(random);
    return series;
}

void ResidualSums(benchmark::State& state, bool fast)
{
    const TMeasurementSeries series = ModelSeries(static_cast<int>(state.range(0)), 1, 0.05, 30, 0.02, 0.1, 1);
    for (auto _ : state) {
        const double sum = fast ? ExpModelResidualSum(series, 1.01, 0.05, 31, 0.021)
                                : PlainExpModelResidualSum(series, 1.01, 0.05, 31, 0.021);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK_CAPTURE(ResidualSums, plain, false)->Arg(50)->Arg(500);
BENCHMARK_CAPTURE(ResidualSums, fast, true)->Arg(50)->Arg(500);

// One pass of the bounds on a sum, the unit of the engine's work: with the
// powers formed four at a time in the pass (loose), and with the engine's
// chains given (close).
void SumBounds(benchmark::State& state, bool close)
{
    const int n = static_cast<int>(state.range(0));
    const TMeasurementSeries series = ModelSeries(n, 1, 0.05, 30, 0.02, 0.1, 1);
    TBoundPoints points;
    LayOutForBound(series, points);
    const double a = 1.01, b = 0.05, c = 31, d = 0.021;
    double powers[SeriesCapacity + 8] = {}, steps[SeriesCapacity + 8] = {};
    const double E = std::exp(d / c);
    powers[0] = E, steps[0] = b;
    for (int i = 1; i <= n; ++i) powers[i] = E * powers[i - 1], steps[i] = b + steps[i - 1];
    for (auto _ : state) {
        TSumBounds bounds;
        const bool formed = close ? ResidualSumBounds(points, a, b, c, d, bounds, powers, steps)
                                  : ResidualSumBounds(points, a, b, c, d, bounds, nullptr, steps);
        benchmark::DoNotOptimize(formed);
        benchmark::DoNotOptimize(bounds);
    }
    if (!FastResidualSumsAvailable()) state.SkipWithError("no four-wide arithmetic on this processor");
}

BENCHMARK_CAPTURE(SumBounds, loose, false)->Arg(100)->Arg(300);
BENCHMARK_CAPTURE(SumBounds, close, true)->Arg(100)->Arg(300);

// The pass that forms a trial's powers and bounds its sum with them: the
// powers' chain waits on each product.
void SumBoundsFormingPowers(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const TMeasurementSeries series = ModelSeries(n, 1, 0.05, 30, 0.02, 0.1, 1);
    TBoundPoints points;
    LayOutForBound(series, points);
    const double a = 1.01, b = 0.05, c = 31, E = std::exp(0.021 / 31);
    double powers[SeriesCapacity + 8] = {}, steps[SeriesCapacity + 8] = {}, lessOne[SeriesCapacity + 8] = {};
    steps[0] = b;
    for (int i = 1; i <= n; ++i) steps[i] = b + steps[i - 1];
    for (auto _ : state) {
        TSumBounds bounds;
        bool proven;
        const bool formed = FormChainsWithBounds(points, a, b, c, E, powers, steps, false, lessOne, bounds, proven);
        benchmark::DoNotOptimize(formed);
        benchmark::DoNotOptimize(bounds);
        benchmark::ClobberMemory();
    }
    if (!FastResidualSumsAvailable()) state.SkipWithError("no four-wide arithmetic on this processor");
}

BENCHMARK(SumBoundsFormingPowers)->Arg(100)->Arg(300);

// Whole fits, started as the driver starts them (c = 1, d = the line's slope):
// - growth: 300 points of 1 + 0.05 j + 30 (exp(0.02 j / 30) - 1) with noise
//   0.1, which converges after about 240000 passes;
// - short growth: 100 points of 2 + 0.1 j + 10 (exp(0.05 j / 10) - 1) with
//   noise 0.2, about 270000 passes;
// - loop limit: the all but straight line 1 + 0.01 j + 2.8e-5 j^2 on 500
//   points. The exponential comes ever closer to a quadratic as c grows, so
//   the search creeps along the valley of c and d towards c = infinity: c
//   passes 200 once (the restart) and then creeps on from c = 30 until the
//   loop limit, about 2.7 million passes in all;
// - slight curvatures (below).
struct TWholeFit {
    TMeasurementSeries series;
    TLinearResult line;
    TFitStart start;
    int iRet;

    explicit TWholeFit(const TMeasurementSeries& values, int iRet) : series(values), iRet(iRet)
    {
        FitLine(series, line);
        start.a = static_cast<double>((Extended(series.y[1]) - series.y[2]) * 1.1 + series.y[1]);
        start.b = 0;
        start.c = 1;
        start.d = line.B;
    }
};

const TWholeFit& Growth()
{
    static const TWholeFit fit(ModelSeries(300, 1, 0.05, 30, 0.02, 0.1, 1), FitConverged);
    return fit;
}

const TWholeFit& ShortGrowth()
{
    static const TWholeFit fit(ModelSeries(100, 2, 0.1, 10, 0.05, 0.2, 2), FitConverged);
    return fit;
}

const TWholeFit& LoopLimit()
{
    static const TWholeFit fit = [] {
        TMeasurementSeries series;
        series.n = series.m = 500;
        for (int j = 1; j <= 500; ++j) series.y[j] = 1 + 0.01 * j + 2.8e-5 * j * j;
        return TWholeFit(series, FitLoopLimit);
    }();
    return fit;
}

// Slight curvatures, the commonest fits: 100 and 200 points of
// 1 + 0.05 j + 100 (exp(0.002 j) - 1) with noise 0.05.
const TWholeFit& Slight100()
{
    static const TWholeFit fit(ModelSeries(100, 1, 0.05, 100, 0.2, 0.05, 3), FitConverged);
    return fit;
}

const TWholeFit& Slight200()
{
    static const TWholeFit fit(ModelSeries(200, 1, 0.05, 100, 0.2, 0.05, 4), FitConverged);
    return fit;
}

struct TFitEnd {
    bool done = false;
    TFitOutcome outcome;
    TFitEngineState engine;
    double seconds = 0;
};

bool SameBits(double x, double y)
{
    return std::memcmp(&x, &y, sizeof x) == 0;
}

bool SameEnd(const TFitEnd& x, const TFitEnd& y)
{
    const TFitOutcome &p = x.outcome, &q = y.outcome;
    const TFitEngineState &e = x.engine, &f = y.engine;
    return p.ReturnCode == q.ReturnCode && p.Passes == q.Passes && SameBits(p.a, q.a) && SameBits(p.b, q.b) && SameBits(p.c, q.c) &&
           SameBits(p.d, q.d) && SameBits(p.ThreeSN4, q.ThreeSN4) && e.LoopCount == f.LoopCount &&
           e.UpFirstA == f.UpFirstA && e.UpFirstB == f.UpFirstB && e.UpFirstC == f.UpFirstC &&
           e.UpFirstD == f.UpFirstD && SameBits(e.BestSum, f.BestSum) && SameBits(e.BestA, f.BestA) &&
           SameBits(e.BestB, f.BestB) && SameBits(e.BestC, f.BestC) && SameBits(e.BestD, f.BestD);
}

// The sums per pass, as the engine counted them.
void ReportSums(benchmark::State& state, const TResidualSumCounts& counts)
{
    const double passes = static_cast<double>(counts.passes);
    state.counters["requested_per_pass"] = counts.requested / passes;
    state.counters["cached_per_pass"] = counts.cached / passes;
    state.counters["not_taken_by_bounds_per_pass"] = counts.skipped / passes;
    state.counters["taken_by_bounds_per_pass"] = counts.takenByBounds / passes;
    state.counters["not_taken_by_moments_per_pass"] = counts.skippedByMoments / passes;
    state.counters["taken_by_moments_per_pass"] = counts.takenByMoments / passes;
    state.counters["computed_per_pass"] = counts.computed / passes;
    state.counters["repairs_per_pass"] = counts.repairs / passes;
    state.counters["fallbacks_per_pass"] = counts.fallbacks / passes;
}

// The plain twin runs first and leaves its end for the engine to match.
void WholeFit(benchmark::State& state, const TWholeFit& (*fit)(), bool engine)
{
    static std::map<const TWholeFit& (*)(), TFitEnd> plainEnds;
    TFitEnd& plainEnd = plainEnds[fit];
    const TWholeFit& run = fit();
    TFitEnd end;
    for (auto _ : state) {
        end.engine = TFitEngineState();
        ResidualSumCounts() = TResidualSumCounts();
        // Processor time: the machine may be shared.
        const std::clock_t begin = std::clock();
        end.outcome = engine ? FitExpModel(run.series, run.start, run.line.ThreeSN2, end.engine)
                             : PlainFitExpModel(run.series, run.start, run.line.ThreeSN2, end.engine);
        end.seconds = static_cast<double>(std::clock() - begin) / CLOCKS_PER_SEC;
        end.done = true;
    }
    const double passes = static_cast<double>(end.outcome.Passes);
    state.counters["passes"] = passes;
    state.counters["passes_per_second"] = passes / end.seconds;
    state.counters["LoopCount"] = end.engine.LoopCount;
    state.counters["iRet"] = end.outcome.ReturnCode;
    if (end.outcome.ReturnCode != run.iRet) {
        state.SkipWithError("the run did not end as it should");
        return;
    }
    if (!engine) {
        plainEnd = end;
        return;
    }
    ReportSums(state, ResidualSumCounts());
    if (!FastResidualSumsAvailable()) state.SetLabel("no fast sums on this processor: plain sums");
    if (plainEnd.done) {
        state.counters["speed_up"] = plainEnd.seconds / end.seconds;
        if (!SameEnd(end, plainEnd)) state.SkipWithError("the engine's run differs from the plain run");
    }
}

BENCHMARK_CAPTURE(WholeFit, growth_plain, Growth, false)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(WholeFit, growth_engine, Growth, true)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(WholeFit, short_growth_plain, ShortGrowth, false)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(WholeFit, short_growth_engine, ShortGrowth, true)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(WholeFit, loop_limit_plain, LoopLimit, false)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(WholeFit, loop_limit_engine, LoopLimit, true)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(WholeFit, slight_100_plain, Slight100, false)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(WholeFit, slight_100_engine, Slight100, true)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(WholeFit, slight_200_plain, Slight200, false)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(WholeFit, slight_200_engine, Slight200, true)->Iterations(1)->Unit(benchmark::kSecond);


}  // namespace

// The global least-squares answer, whole (scan, minimum, statistics and
// profile intervals), on a growth of 700 units and a decay with drift.
void LeastSquaresFit(benchmark::State& state, double c, double d)
{
    const TMeasurementSeries series = ModelSeries(static_cast<int>(state.range(0)), 2, 0.01, c, d, 3, 3);
    const bool nothingFixed[4] = {false, false, false, false};
    const double values[4] = {0, 0, 0, 0};
    const TLeastSquaresProblem problem = LeastSquaresProblemOf(series, 1.0, nothingFixed, values);
    for (auto _ : state) benchmark::DoNotOptimize(FitLeastSquares(problem));
}

BENCHMARK_CAPTURE(LeastSquaresFit, growth, -700, 700 / 80.0)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(LeastSquaresFit, decay, 30, -30 / 6.0)->Arg(30)->Arg(500)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
