#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FitEngine.h"
#include "FitEngineCases.h"
#include "FitEngineSpeed.h"
#include "FloatTraps.h"
#include "LinearFit.h"
#include "PlainFitEngine.h"

namespace {

using namespace engine_cases;

double ThreeSN4Of(double sum, int validCount)
{
    const double q = static_cast<double>(Extended(sum) / (validCount - 4));
    return static_cast<double>(3 * std::sqrt(Extended(q)));
}

TEST(CurvatureEndsSearch, OnlyNearlyStraightTerms)
{
    const struct {
        double t;
        bool ends;
    } cases[] = {{0.25, true}, {0.27, false}, {-0.2, true}, {-0.25, false}, {-4, true}, {0, true}};
    for (const auto& c : cases) EXPECT_EQ(CurvatureEndsSearch(c.t), c.ends) << c.t;
}

TEST(CurvatureEndsSearch, WithoutTNeverEnds)
{
    // t = (d/c)*n: no t for c = 0 (d/0, 0/0) nor beyond the double range; no
    // trap flag is left raised.
    const struct {
        double c, d;
        int n;
        bool ends;
    } cases[] = {{0, 1, 10, false},    {0, 0, 10, false},        {-0.0, -1, 10, false}, {1e-300, 1e10, 500, false},
                 {1e-300, -1e10, 500, false}, {4, 0.25, 4, true}, {4, 0.27, 4, false},  {1, -0.008, 500, true}};
    for (const auto& c : cases) {
        ClearFloatingPointFlags();
        EXPECT_EQ(CurvatureEndsSearchAt(c.c, c.d, c.n), c.ends) << c.c << " " << c.d;
        EXPECT_NO_THROW(CheckFloatingPointTraps());
    }
}

TEST(ExpModelResidualSum, PointsKeepTheirOwnNumbers)
{
    // d = 0 gives E = 1 in the exponential branch; c = 0 is the line. Either
    // way the model is a + b*j, and y[j] = j + (0, 1, 0, 2) leaves squares
    // 0, 1, 0, 4 at j = 1, 3, 4, 5: the missing point 2 keeps x = j for the
    // points after it.
    const TMeasurementSeries series = SeriesOf({1, MissingValue, 4, 4, 7});
    EXPECT_EQ(ExpModelResidualSum(series, 0, 1, 0, 5), 5);
    EXPECT_EQ(ExpModelResidualSum(series, 0, 1, 2, 0), 5);
    EXPECT_EQ(ExpModelResidualSum(series, 0, 1, -3, 7), 5);
}

TEST(ExpModelResidualSum, MinusOneE98TakesPartMinusOneE99DoesNot)
{
    EXPECT_EQ(ExpModelResidualSum(SeriesOf({0, -1e98, 0}), 0, 0, 0, 0), 1e98 * 1e98);
    EXPECT_EQ(ExpModelResidualSum(SeriesOf({0, MissingValue, 0}), 0, 0, 0, 0), 0);
}

TEST(ExpModelResidualSum, AnyOverflowGivesInfinity)
{
    // The same in the plain twin; a sum that does not overflow stays finite.
    const struct {
        const char* what;
        TMeasurementSeries series;
        double a, b, c, d;
    } cases[] = {
        {"exp(800) is +inf", SeriesOf({1, 2, 3}), 0, 0, 1, 800},
        {"E^3 = exp(600) overflows the square", SeriesOf({1, 2, 3}), 0, 0, 1, 200},
        {"d/c overflows upwards", SeriesOf({1, 2, 3}), 0, 0, 1e-300, 1e10},
        {"d/c overflows downwards, E would be 0", SeriesOf({1, 2, 3}), 0, 0, 1e-300, -1e10},
        {"E^3, formed after the last point, overflows", SeriesOf({1, 2}), 0, 0, 1e-200, 3e-198},
        {"the running sum overflows", SeriesOf({1e154, 1e154}), 0, 0, 0, 0},
        {"b*j overflows", SeriesOf({1, MissingValue}), 0, 1e308, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExpModelResidualSum(c.series, c.a, c.b, c.c, c.d), INFINITY) << c.what;
        EXPECT_EQ(PlainExpModelResidualSum(c.series, c.a, c.b, c.c, c.d), INFINITY) << c.what;
    }
    EXPECT_EQ(ExpModelResidualSum(SeriesOf({1e154}), 0, 0, 0, 0), 1e308);
    EXPECT_EQ(ExpModelResidualSum(SeriesOf({1, 2}), 0, 0, 1e-200, 2e-198), 1e-400L + 5);
}

TEST(FitExpModel, CFixedAbove200EndsAtTheCLimitWithTheRestartPoint)
{
    const TMeasurementSeries series = ModelSeries(20, 3, 0.2, 5, 0.4, 0.05, 1);
    TFitStart start{1, 2, 250, 3};
    start.FixedC = true;
    TFitEngineState engine;
    const TFitOutcome outcome = FitExpModel(series, start, 1.0, engine);
    EXPECT_EQ(outcome.ReturnCode, FitCLimit);
    const double a = static_cast<double>((Extended(series.y[1]) - series.y[2]) * 1.1 + series.y[1]);
    EXPECT_EQ(outcome.a, a);
    EXPECT_EQ(outcome.b, 0);
    EXPECT_EQ(outcome.c, 250);
    EXPECT_EQ(outcome.d, 0);
    EXPECT_EQ(engine.LoopCount, 1);
    EXPECT_EQ(outcome.LoopCount, 1);
    EXPECT_EQ(outcome.ThreeSN4, ThreeSN4Of(ExpModelResidualSum(series, a, 0, 250, 0), 20));
}

struct TProgress : TFitObserver {
    std::vector<TFitProgress> calls;
    void OnProgress(const TFitProgress& progress) override { calls.push_back(progress); }
};

TEST(FitExpModel, FixedParametersNeverMove)
{
    // The runs that end at the c limit passed c = 50 (a lift) and 200 twice
    // (the restart); the first also runs over 60000 passes with c free, and
    // the last 11000, through trend steps that are taken.
    const struct {
        TMeasurementSeries series;
        int fixed;
        int iRet;
    } cases[] = {{Concave(), 1, FitCLimit},    {Concave(), 2, FitCLimit},    {Concave(), 8, FitCLimit},
                 {NoisyLine(), 3, FitCLimit},  {NoisyLine(), 9, FitCLimit},  {NoisyLine(), 10, FitCLimit},
                 {NoisyLine(), 11, FitCLimit}, {SeriesOf({1, 3, 7, 13, 21, 31, 43}), 2, FitConverged}};
    for (const auto& c : cases) {
        const TRun run = DriverRun(c.series, c.fixed);
        TFitEngineState engine;
        const TFitOutcome outcome = FitExpModel(run.series, run.start, run.line.ThreeSN2, engine);
        EXPECT_EQ(outcome.ReturnCode, c.iRet) << c.fixed;
        EXPECT_TRUE(!(c.fixed & 1) || outcome.a == run.start.a) << c.fixed;
        EXPECT_TRUE(!(c.fixed & 2) || outcome.b == run.start.b) << c.fixed;
        EXPECT_TRUE(!(c.fixed & 8) || outcome.d == run.start.d) << c.fixed;
    }
}

TEST(FitExpModel, ObserverHearsEvery1000PassesOfEachPhase)
{
    const TRun run = DriverRun(Concave(), 1);
    TFitEngineState engine;
    TProgress progress;
    const TFitOutcome outcome = FitExpModel(run.series, run.start, run.line.ThreeSN2, engine, &progress);
    EXPECT_EQ(outcome.ReturnCode, FitCLimit);
    ASSERT_FALSE(progress.calls.empty());
    int expected = 1000;
    long long passes = 0;
    TFitPhase phase = TFitPhase::First;
    for (const TFitProgress& call : progress.calls) {
        if (call.Phase != phase) {
            EXPECT_EQ(call.Phase, TFitPhase::AfterRestart);
            phase = call.Phase;
            expected = 1000;
        }
        EXPECT_EQ(call.LoopCount, expected);
        EXPECT_GT(call.Passes, passes);
        EXPECT_LT(call.BestSum, 1e99);
        passes = call.Passes;
        expected += 1000;
    }
    EXPECT_EQ(phase, TFitPhase::AfterRestart);
    EXPECT_EQ(progress.calls.back().LoopCount, engine.LoopCount / 1000 * 1000);
    EXPECT_GT(outcome.Passes, outcome.LoopCount);  // both phases
}

// Asks the search to stop at its k-th report.
struct TStopAtReport : TFitObserver {
    int reports = 0, stopAt;
    explicit TStopAtReport(int stopAt) : stopAt(stopAt) {}
    void OnProgress(const TFitProgress&) override { ++reports; }
    bool StopRequested() override { return reports == stopAt; }
};

TEST(FitExpModel, StoppedSearchLeavesTheEngineStateAsItFoundIt)
{
    // Stopped in the first phase and after the restart: the next search gives
    // what it would have given had the stopped one never run.
    const TRun run = DriverRun(Concave(), 1);
    TFitEngineState untouched;
    untouched.UpFirstC = false, untouched.UpFirstB = true, untouched.LoopCount = 99;
    untouched.BestA = 7, untouched.BestSum = 3;
    TFitEngineState copy = untouched;
    const TFitOutcome expected = FitExpModel(run.series, run.start, run.line.ThreeSN2, copy);
    for (const int stopAt : {1, 5, 50}) {
        TFitEngineState engine = untouched;
        TStopAtReport stop(stopAt);
        const TFitOutcome stopped = FitExpModel(run.series, run.start, run.line.ThreeSN2, engine, &stop);
        EXPECT_TRUE(stopped.Stopped) << stopAt;
        EXPECT_EQ(stopped.ReturnCode, 0);
        EXPECT_GE(stopped.Passes, 1000 * stopAt) << stopAt;
        EXPECT_EQ(engine.UpFirstC, false);
        EXPECT_EQ(engine.UpFirstB, true);
        EXPECT_EQ(engine.LoopCount, 99);
        EXPECT_EQ(engine.BestA, 7);
        EXPECT_EQ(engine.BestSum, 3);
        const TFitOutcome next = FitExpModel(run.series, run.start, run.line.ThreeSN2, engine);
        EXPECT_EQ(next.ReturnCode, expected.ReturnCode);
        EXPECT_EQ(next.Passes, expected.Passes);
        EXPECT_TRUE(SameBits(next.a, expected.a) && SameBits(next.c, expected.c) && SameBits(next.d, expected.d));
    }
}

TEST(FitExpModel, TieIsNotTaken)
{
    // With c at 0 the model is the line and d plays no part: every trial of d
    // ties with the current sum, so d stays, its step shrinks 18 times below
    // 1e-7 and the flag that would turn on a move in the second direction
    // stays as it was.
    TRun run = DriverRun(NoisyLine(), 1 | 2 | 4);
    run.start.c = 0;
    for (const bool upFirst : {false, true}) {
        TFitEngineState engine;
        engine.UpFirstD = upFirst;
        const TFitOutcome outcome = FitExpModel(run.series, run.start, run.line.ThreeSN2, engine);
        EXPECT_EQ(outcome.ReturnCode, FitConverged);
        EXPECT_EQ(outcome.d, run.start.d);
        EXPECT_EQ(engine.LoopCount, 18);
        EXPECT_EQ(engine.UpFirstD, upFirst);
    }
}

TEST(FitExpModel, SecondRunStartsFromTheFlagsTheFirstLeft)
{
    // With d < 0 the sum has a local maximum in c near 0.25: both trials of
    // the first c attempt improve, and the direction tried first wins.
    const TMeasurementSeries series = SeriesOf({10.13, 1.95, 4.51, -4.47, -2.43, -0.23, -1.85, -2.35, -0.41, -0.37});
    TFitStart start;
    start.c = 0.25, start.d = -0.34;
    start.FixedA = start.FixedB = start.FixedD = true;

    TFitEngineState engine;
    const TFitOutcome first = FitExpModel(series, start, 1.0, engine);
    const TFitEngineState left = engine;
    EXPECT_FALSE(left.UpFirstC);

    const TFitOutcome second = FitExpModel(series, start, 1.0, engine);
    EXPECT_NE(second.c, first.c);

    TFitEngineState fresh;
    fresh.UpFirstA = left.UpFirstA, fresh.UpFirstB = left.UpFirstB;
    fresh.UpFirstC = left.UpFirstC, fresh.UpFirstD = left.UpFirstD;
    const TFitOutcome expected = FitExpModel(series, start, 1.0, fresh);
    EXPECT_EQ(expected.ReturnCode, second.ReturnCode);
    EXPECT_EQ(fresh.LoopCount, engine.LoopCount);
    EXPECT_EQ(expected.c, second.c);
    EXPECT_EQ(expected.ThreeSN4, second.ThreeSN4);
}

TEST(FitExpModel, LoopLimitLeavesLoopCountAt2000001)
{
    // Five points and four parameters: the search creeps on until the limit.
    const TRun run = DriverRun(SeriesOf({1, 2, 4, 7, 11}), 0);
    TFitEngineState engine;
    const TFitOutcome outcome = FitExpModel(run.series, run.start, run.line.ThreeSN2, engine);
    EXPECT_EQ(outcome.ReturnCode, FitLoopLimit);
    EXPECT_EQ(engine.LoopCount, 2000001);
    EXPECT_EQ(outcome.LoopCount, 2000001);
    EXPECT_EQ(outcome.a, engine.BestA);
    EXPECT_EQ(outcome.d, engine.BestD);
    EXPECT_EQ(outcome.ThreeSN4, ThreeSN4Of(engine.BestSum, 5));
}

TEST(FitExpModel, OverflowAtTheStartPointIsNeverRecordedTheSearchGoesOn)
{
    // c = 1, d = 100: exp(100)^j overflows at the start point and at every
    // trial near it, so the steps shrink until the search ends without ever
    // writing the best record: the run returns the record it found.
    std::vector<double> steep;
    for (int j = 1; j <= 20; ++j) steep.push_back(100.0 * j);
    const TRun run = DriverRun(SeriesOf(steep), 0);
    TFitEngineState engine;
    engine.LoopCount = 1234;
    engine.BestA = 1, engine.BestB = 2, engine.BestC = 3, engine.BestD = 4;
    const TFitOutcome outcome = FitExpModel(run.series, run.start, run.line.ThreeSN2, engine);
    EXPECT_EQ(outcome.ReturnCode, FitConverged);
    EXPECT_EQ(engine.LoopCount, 18);
    EXPECT_EQ(engine.BestSum, 1e99);
    EXPECT_EQ(outcome.ThreeSN4, ThreeSN4Of(1e99, 20));
    EXPECT_TRUE(outcome.a == 1 && outcome.b == 2 && outcome.c == 3 && outcome.d == 4);
}

TEST(FitExpModel, OverflowingTrialsLoseAndTheRunEnds)
{
    // 50 plus noise: after 15 passes the search tries points whose residuals
    // square beyond the double range. It ends at the loop limit (in the long
    // comparison); here it must get past the first thousand passes.
    const TRun run = DriverRun(FileSeries(QUEL_ENGINE_DATA "/flat_noise_n400.txt"), 0);
    TFitEngineState engine;
    const TOutcome outcome = Outcome(FitExpModel, run.series, run.start, run.line.ThreeSN2, engine, 2);
    EXPECT_EQ(outcome.ending, "stopped");
    EXPECT_EQ(outcome.engine.LoopCount, 2000);
    EXPECT_LT(outcome.engine.BestSum, ExpModelResidualSum(run.series, run.start.a, run.start.b, run.start.c, run.start.d));
}

TEST(FitExpModel, FourPointsTrapOnTheSpreadAfterWritingTheBestPoint)
{
    const TRun run = DriverRun(SeriesOf({1, 2, MissingValue, 4, 7, MissingValue}), 4);
    TFitEngineState engine;
    try {
        FitExpModel(run.series, run.start, run.line.ThreeSN2, engine);
        ADD_FAILURE() << "no trap";
    } catch (const EFloatingPointTrap& trap) {
        EXPECT_STREQ(trap.what(), TrapZeroDivideText);
    }
    EXPECT_GT(engine.BestSum, 0);
    EXPECT_EQ(engine.BestC, 20);
}

TEST(FitExpModel, MinusOneE98TakesPartAndKeepsEverySumAbove1e99)
{
    // Four present points and -1e98: five take part, so the spread divides by
    // 1, and every sum exceeds 1e196. No point is ever recorded as the best:
    // the run returns the best point it found in the engine's memory.
    const TRun run = DriverRun(SeriesOf({1, 2, MissingValue, 4, 7, -1e98}), 4);
    TFitEngineState engine;
    engine.BestA = 1, engine.BestB = 2, engine.BestC = 3, engine.BestD = 4;
    const TFitOutcome outcome = FitExpModel(run.series, run.start, run.line.ThreeSN2, engine);
    EXPECT_EQ(outcome.ReturnCode, FitConverged);
    EXPECT_EQ(engine.BestSum, 1e99);
    EXPECT_EQ(outcome.ValidCount, 5);
    EXPECT_EQ(outcome.ThreeSN4, ThreeSN4Of(1e99, 5));
    EXPECT_EQ(outcome.a, 1);
    EXPECT_EQ(outcome.b, 2);
    EXPECT_EQ(outcome.c, 3);
    EXPECT_EQ(outcome.d, 4);
}

TEST(FitExpModel, ThreePointsGiveTheDefaultNaNSpread)
{
    const TRun run = DriverRun(SeriesOf({1, 2, 4}), 0);
    TFitEngineState engine;
    const TFitOutcome outcome = FitExpModel(run.series, run.start, 0, engine);
    EXPECT_EQ(outcome.ReturnCode, FitConverged);
    EXPECT_TRUE(std::isnan(outcome.ThreeSN4));
    EXPECT_TRUE(std::signbit(outcome.ThreeSN4));
}

// ---- The engine's fast sums against the plain engine, bit for bit ----------

void ExpectSame(const TOutcome& fast, const TOutcome& plain, const std::string& what)
{
    EXPECT_EQ(fast.ending, plain.ending) << what;
    const TFitOutcome &f = fast.result, &p = plain.result;
    EXPECT_EQ(f.LoopCount, p.LoopCount) << what;
    EXPECT_EQ(f.Passes, p.Passes) << what;
    EXPECT_TRUE(SameBits(f.a, p.a) && SameBits(f.b, p.b) && SameBits(f.c, p.c) && SameBits(f.d, p.d))
        << what << ": " << f.a << " " << f.b << " " << f.c << " " << f.d;
    EXPECT_TRUE(SameBits(f.ThreeSN4, p.ThreeSN4)) << what;
    const TFitEngineState &fe = fast.engine, &pe = plain.engine;
    EXPECT_EQ(fe.LoopCount, pe.LoopCount) << what;
    EXPECT_TRUE(fe.UpFirstA == pe.UpFirstA && fe.UpFirstB == pe.UpFirstB && fe.UpFirstC == pe.UpFirstC &&
                fe.UpFirstD == pe.UpFirstD)
        << what;
    EXPECT_TRUE(SameBits(fe.BestSum, pe.BestSum) && SameBits(fe.BestA, pe.BestA) && SameBits(fe.BestB, pe.BestB) &&
                SameBits(fe.BestC, pe.BestC) && SameBits(fe.BestD, pe.BestD))
        << what;
}

class FastSums : public ::testing::Test {
protected:
    void TearDown() override { UseFastResidualSums(true); }
};

TEST_F(FastSums, ResidualSumsMatchThePlainSumBitForBit)
{
    if (!FastResidualSumsAvailable()) GTEST_SKIP() << "the fast sums do not run on this processor";
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> uniform(-1, 1);
    for (int i = 0; i < 400; ++i) {
        const TRandomCase c = RandomCase(random, i % 10 == 0 ? 500 : 60);
        for (int k = 0; k < 10; ++k) {
            const TFitStart& p = c.params;
            const double scale = std::pow(10.0, 2 * uniform(random));
            const double a = p.a + scale * uniform(random), b = p.b * (1 + uniform(random) / 8);
            const double cc = k == 0 ? 0 : p.c + scale * uniform(random), d = p.d + uniform(random) / 4;
            double fast = 0, plain = 0;
            std::string fastEnding, plainEnding;
            try {
                fast = ExpModelResidualSum(c.series, a, b, cc, d);
            } catch (const EFloatingPointTrap& trap) {
                fastEnding = trap.what();
            }
            try {
                plain = PlainExpModelResidualSum(c.series, a, b, cc, d);
            } catch (const EFloatingPointTrap& trap) {
                plainEnding = trap.what();
            }
            EXPECT_EQ(fastEnding, plainEnding) << i << " " << k;
            EXPECT_TRUE(SameBits(fast, plain)) << i << " " << k << ": " << fast << " " << plain;
        }
    }
}

TEST_F(FastSums, RunsMatchThePlainEngineBitForBit)
{
    // Up to 5000 passes of each run; the runs that end before are compared
    // through to their result.
    std::mt19937_64 random(5);
    for (int i = 0; i < 300; ++i) {
        TRandomCase c = RandomCase(random, i % 16 == 0 ? 500 : 40);
        if (i == 0) {  // a long creep on 500 points
            c.series = ModelSeries(500, 1, 0.05, 30, 0.02, 0.1, 1);
            c.params = DriverRun(c.series, 0).start;
        }
        const TOutcome plain = Outcome(PlainFitExpModel, c.series, c.params, c.ThreeSN2, c.engine, 5);
        for (const bool fast : {true, false}) {
            UseFastResidualSums(fast);
            const TOutcome outcome = Outcome(FitExpModel, c.series, c.params, c.ThreeSN2, c.engine, 5);
            ExpectSame(outcome, plain, "case " + std::to_string(i) + (fast ? " fast" : " plain sums"));
        }
    }
}

}  // namespace
