/*
 * Tests the residual-sum bounds used by the exponential-model fit. LayOutForBound arranges a
 * series, then ResidualSumBounds encloses ExpModelResidualSum between a low and a high value or
 * reports that it cannot. Random tests check that the bounds hold the sum tightly, and edge tests
 * check that extreme inputs either keep the sum inside or form no bounds, with no floating-point
 * exception flags raised. Further tests check a rounding fact about stepped sums, compare
 * FitExpModel with a plain twin, and count how trials were decided.
 */
#include <cfenv>
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "FitEngineBound.h"
#include "FitEngineCases.h"
#include "FitEngineComparison.h"
#include "FitEngineSpeed.h"

namespace {

using namespace engine_cases;

// The bounds, or low = high = -1 where they are not formed.
TSumBounds BoundsAt(const TMeasurementSeries& series, double a, double b, double c, double d)
{
    // When ResidualSumBounds returns false, both ends become -1, which no sum of squares can be,
    // so callers test low == -1.
    TBoundPoints points;
    LayOutForBound(series, points);
    TSumBounds bounds;
    if (!ResidualSumBounds(points, a, b, c, d, bounds)) bounds.low = bounds.high = -1;
    return bounds;
}

bool FlagsClear()
{
    // These flags are sticky, so a clear result means none has been raised since they were last
    // cleared, whether by this test's calls or by earlier ones.
    return std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW) == 0;
}

class ResidualSumBound : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp applies to every test of this fixture before its body runs.
        if (!FastResidualSumsAvailable()) GTEST_SKIP() << "the bound needs four-wide double arithmetic";
    }
};

TEST_F(ResidualSumBound, HoldTheSumClosely)
{
    // Noisy model data at points near a fit, the line included: the bounds
    // hold the sum, as far apart as the roundings they cover.
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> uniform(-1, 1);
    for (int i = 0; i < 300; ++i) {
        // n falls between 5 and 500.
        const int n = 5 + static_cast<int>(random() % 496);
        // One case in five uses c = -1, and the others take c between 1 and 61.
        const double c = i % 5 == 0 ? -1 : 1 + 60 * std::fabs(uniform(random));
        // |d| stays within 0.005 |c|, since 0.05 * 1 * |c| / 10 is the largest value.
        const double d = 0.05 * uniform(random) * std::fabs(c) / 10;
        const TMeasurementSeries series = ModelSeries(n, 5 * uniform(random), 0.2 * uniform(random), c, d, 0.3, i);
        for (int k = 0; k < 5; ++k) {
            const double ta = 5 * uniform(random), tb = 0.2 * uniform(random);
            // a and b are drawn afresh, while c and d stay within 1% of the data's own values.
            const double tc = c * (1 + uniform(random) / 100), td = d * (1 + uniform(random) / 100);
            const double sum = ExpModelResidualSum(series, ta, tb, tc, td);
            const TSumBounds bounds = BoundsAt(series, ta, tb, tc, td);
            ASSERT_TRUE(FlagsClear());
            EXPECT_LE(bounds.low, sum) << i << " " << k;
            EXPECT_GE(bounds.high, sum) << i << " " << k;
            // The width must be below a billionth of the sum, such as under 1e-6 for a sum of
            // 1000.
            EXPECT_LT(bounds.high - bounds.low, sum * 1e-9) << i << " " << k;
        }
    }
}

TEST_F(ResidualSumBound, HoldsAtTheEdges)
{
    // Exact sums (ties with a current sum of the same value), subnormal
    // values and parameters, E^j near the bottom of the range and b*j at 500
    // points: the bounds hold the sum or are not formed, and leave no trap
    // flag raised.
    std::vector<double> powers, subnormal, gappy;
    for (int j = 1; j <= 500; ++j) {
        // j times 2^(j%7-3) scales by factors from 1/8 to 8, all exact. For example, j = 10 gives
        // 10 % 7 = 3, so 2^0 * 10 = 10.
        powers.push_back(std::ldexp(1.0, j % 7 - 3) * j);
        // j * 2^-1070 for j up to 500 stays below 2^-1061, under the normal range that starts at
        // 2^-1022.
        subnormal.push_back(j * 0x1p-1070);
        // Every third point is missing, every fifth that remains is -1e98, and the rest are 0.25
        // j.
        gappy.push_back(j % 3 == 0 ? MissingValue : j % 5 == 0 ? -1e98 : 0.25 * j);
    }
    const struct {
        const char* what;
        TMeasurementSeries series;
        double a, b, c, d;
    } cases[] = {
        {"exact fit", SeriesOf(powers), 0, 0, 0, 0},
        {"exact squares", SeriesOf(powers), 0.5, 0.25, 0, 0},
        {"zero residuals", SeriesOf({1, 2, 3, 4, 5}), 0, 1, 0, 0},
        {"subnormal values", SeriesOf(subnormal), 0, 0x1p-1070, 0, 0},
        {"subnormal parameters", SeriesOf(subnormal), 0x1p-1074, 0x1p-1073, 0x1p-1060, -0x1p-1060},
        {"E^j underflows", SeriesOf(powers), 1, 0.5, 3, -300},
        {"E^j large", SeriesOf(powers), 1, 0.5, 1, 1.4},
        {"b*j at 500 points", SeriesOf(powers), 3, 1e200, 0, 0},
        {"missing points and -1e98", SeriesOf(gappy), 1, 0.25, 20, 0.1},
        {"c at 2^100", SeriesOf(powers), 1, 0.25, 0x1p100, 1},
        {"c beyond 2^100", SeriesOf(powers), 1, 0.25, 0x1p101, 1},
        {"squares beyond the range", SeriesOf(powers), 1e200, 0, 0, 0},
        {"E^j overflows", SeriesOf(powers), 0, 0, 1, 2},
        {"d/c overflows", SeriesOf(powers), 0, 0, 1e-300, 1e10},
    };
    for (const auto& c : cases) {
        const double sum = ExpModelResidualSum(c.series, c.a, c.b, c.c, c.d);
        const TSumBounds bounds = BoundsAt(c.series, c.a, c.b, c.c, c.d);
        EXPECT_TRUE(FlagsClear()) << c.what;
        // A low of -1 means no bounds were formed and is accepted. Otherwise the sum must lie
        // between the two ends.
        EXPECT_TRUE(bounds.low == -1 || (bounds.low <= sum && sum <= bounds.high))
            << c.what << ": " << bounds.low << " " << sum << " " << bounds.high;
    }
    // c at 2^101, a at 1e200, whose square exceeds double, and an overflowing E^j must form no
    // bounds, while c at exactly 2^100 still forms them.
    EXPECT_EQ(BoundsAt(SeriesOf(powers), 1, 0.25, 0x1p101, 1).low, -1);
    EXPECT_EQ(BoundsAt(SeriesOf(powers), 1e200, 0, 0, 0).low, -1);
    EXPECT_EQ(BoundsAt(SeriesOf(powers), 0, 0, 1, 2).low, -1);
    EXPECT_GE(BoundsAt(SeriesOf(powers), 1, 0.25, 0x1p100, 1).low, 0);
}

TEST(StepChain, DoubleStepIsTheExtendedStepUpTo511)
{
    // X[j] = b + X[j-1] with X[j-1] of b's sign and below 2^10 |b|: the
    // extended sum is exact, so both round once to the same double.
    std::mt19937_64 random(9);
    std::uniform_real_distribution<double> uniform(-1, 1);
    // The list covers the smallest subnormal of each sign, the largest subnormal, 1, 0.1, a value
    // just under -2 and 3e300. Then come 200 random values with exponents from -100 to 99.
    std::vector<double> bs = {0x1p-1074, -0x1p-1074, 0x1.fffffffffffffp-1023, 1, 0.1, -0x1.fffffffffffffp+0, 3e300};
    for (int i = 0; i < 200; ++i) bs.push_back(std::ldexp(uniform(random), static_cast<int>(random() % 200) - 100));
    for (const double b : bs) {
        double x = b, extended = b;
        // Going up to 511 keeps X[j-1], at most 510 |b|, below the 2^10 |b| the rule needs.
        for (int j = 2; j <= 511; ++j) {
            x = b + x;
            extended = static_cast<double>(static_cast<long double>(b) + extended);
            ASSERT_TRUE(SameBits(x, extended)) << b << " " << j;
        }
    }
}

TEST(FitExpModel, MatchesThePlainTwinOnWideRandomRuns)
{
    // The long version is bench/quelcompare.
    const TComparison capped = CompareWithPlainTwin(7, 100, 2, 300);
    // Both comparisons must find zero differences, and firstDifference is printed when one does
    // not.
    EXPECT_EQ(capped.differences, 0) << capped.firstDifference;
    const TComparison whole = CompareWithPlainTwin(8, 8, 0, 10);
    EXPECT_EQ(whole.differences, 0) << whole.firstDifference;
}

TEST(FitExpModel, DecidesMostTrialsByBounds)
{
    if (!FastResidualSumsAvailable()) GTEST_SKIP() << "the bound needs four-wide double arithmetic";
    const TRun run = DriverRun(ModelSeries(300, 1, 0.05, 30, 0.02, 0.1, 1), 0);
    // The counters are shared, so they are reset just before the fit to count this run alone.
    ResidualSumCounts() = TResidualSumCounts();
    TFitEngineState engine;
    Outcome(FitExpModel, run.series, run.start, run.line.ThreeSN2, engine, 3);
    const TResidualSumCounts& counts = ResidualSumCounts();
    EXPECT_EQ(counts.passes, 3000);
    // Every requested sum is counted once, as cached, skipped, taken by bounds or computed.
    EXPECT_EQ(counts.requested, counts.cached + counts.skipped + counts.takenByBounds + counts.computed);
    // With 3000 passes, this asks for over 6000 skipped sums and over 3000 decided by bounds.
    EXPECT_GT(counts.skipped, 2 * counts.passes);
    EXPECT_GT(counts.takenByBounds, counts.passes);
}

}  // namespace
