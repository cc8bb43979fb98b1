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
    TBoundPoints points;
    LayOutForBound(series, points);
    TSumBounds bounds;
    if (!ResidualSumBounds(points, a, b, c, d, bounds)) bounds.low = bounds.high = -1;
    return bounds;
}

bool FlagsClear()
{
    return std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW) == 0;
}

class ResidualSumBound : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!FastResidualSumsAvailable()) GTEST_SKIP() << "the bound needs four-wide double arithmetic";
    }
};

TEST_F(ResidualSumBound, HoldTheSumClosely)
{
    // Noisy model data at points near a fit, the line included, some with
    // points switched off: the bounds hold the sum, as far apart as the
    // roundings they cover.
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> uniform(-1, 1);
    for (int i = 0; i < 300; ++i) {
        const int n = 5 + static_cast<int>(random() % 496);
        const double c = i % 5 == 0 ? -1 : 1 + 60 * std::fabs(uniform(random));
        const double d = 0.05 * uniform(random) * std::fabs(c) / 10;
        TMeasurementSeries series = ModelSeries(n, 5 * uniform(random), 0.2 * uniform(random), c, d, 0.3, i);
        if (i % 4 == 3) series = WithPointsOff(series, 7, 1 + i % 7);
        for (int k = 0; k < 5; ++k) {
            const double ta = 5 * uniform(random), tb = 0.2 * uniform(random);
            const double tc = c * (1 + uniform(random) / 100), td = d * (1 + uniform(random) / 100);
            const double sum = ExpModelResidualSum(series, ta, tb, tc, td);
            const TSumBounds bounds = BoundsAt(series, ta, tb, tc, td);
            ASSERT_TRUE(FlagsClear());
            EXPECT_LE(bounds.low, sum) << i << " " << k;
            EXPECT_GE(bounds.high, sum) << i << " " << k;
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
        powers.push_back(std::ldexp(1.0, j % 7 - 3) * j);
        subnormal.push_back(j * 0x1p-1070);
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
        EXPECT_TRUE(bounds.low == -1 || (bounds.low <= sum && sum <= bounds.high))
            << c.what << ": " << bounds.low << " " << sum << " " << bounds.high;
    }
    EXPECT_EQ(BoundsAt(SeriesOf(powers), 1, 0.25, 0x1p101, 1).low, -1);
    EXPECT_EQ(BoundsAt(SeriesOf(powers), 1e200, 0, 0, 0).low, -1);
    EXPECT_EQ(BoundsAt(SeriesOf(powers), 0, 0, 1, 2).low, -1);
    EXPECT_GE(BoundsAt(SeriesOf(powers), 1, 0.25, 0x1p100, 1).low, 0);
}

// ---- Bounds from moments ------------------------------------------------------

// The chains as the model forms them (E^j and b*j for j = 1 ... n + 1, 0
// beyond), as the engine hands them to the bounds.
struct TChains {
    std::vector<double> powers, steps;
    TChains(int n, double b, double c, double d) : powers(n + 8, 0.0), steps(n + 8, 0.0)
    {
        const double E = c > 0 ? std::exp(static_cast<double>(Extended(d) / c)) : 0;
        powers[0] = E, steps[0] = b;
        for (int i = 1; i <= n; ++i) {
            powers[i] = static_cast<double>(Extended(E) * powers[i - 1]);
            steps[i] = b + steps[i - 1];
        }
    }
};

// A trial's sum, and where bounds from moments are formed, whether they hold
// it; low = high = -1 where they are not formed. The flags must stay clear.
struct TMovedCheck {
    bool formed = false, holds = true;
    TSumBounds bounds;
    double sum = 0;
};

TMovedCheck CheckMove(const TMeasurementSeries& series, const TBoundPoints& points, const TResidualMoments& moments,
                      TVaries varies, double value, double c, double d)
{
    TMovedCheck check;
    check.formed = MovedSumBounds(points, moments, varies, value, check.bounds);
    EXPECT_TRUE(FlagsClear());
    const double a = varies == TVaries::A ? value : moments.a, b = varies == TVaries::B ? value : moments.b;
    check.sum = ExpModelResidualSum(series, a, b, c, d);
    check.holds = !check.formed || (check.bounds.low <= check.sum && check.sum <= check.bounds.high);
    return check;
}

TEST_F(ResidualSumBound, FromMomentsHoldTheTrialsSums)
{
    // Noisy model data at points near a fit, the line's branch too, moments
    // from the bound's own chains and from the model's: moves of a and b by
    // 10^-1 ... 10^-13, some taken, the moments carried over them. The bounds
    // hold every trial's sum and come within 10^-9 of it.
    std::mt19937_64 random(21);
    std::uniform_real_distribution<double> uniform(-1, 1);
    int formed = 0, close = 0;
    for (int i = 0; i < 120; ++i) {
        const int n = 5 + static_cast<int>(random() % 496);
        const double c = i % 4 == 0 ? -1 : 1 + 60 * std::fabs(uniform(random));
        const double d = 0.05 * uniform(random) * std::fabs(c) / 10;
        TMeasurementSeries series = ModelSeries(n, 5 * uniform(random), 0.2 * uniform(random), c, d, 0.3, i);
        if (i % 3 == 2) series = WithPointsOff(series, 5, 1 + i % 5);
        TBoundPoints points;
        LayOutForBound(series, points);
        double a = 5 * uniform(random), b = 0.2 * uniform(random);
        const bool given = i % 2 == 0;
        const TChains chains(n, b, c, d);
        TResidualMoments moments;
        TSumBounds bounds;
        ASSERT_TRUE(ResidualSumBounds(points, a, b, c, d, bounds, given ? chains.powers.data() : nullptr,
                                      given ? chains.steps.data() : nullptr, &moments));
        for (int k = 0; k < 26; ++k) {
            const TVaries varies = k % 2 == 0 ? TVaries::A : TVaries::B;
            const double step = std::pow(10.0, -1 - k / 2) * (varies == TVaries::A ? 1 : 0.01);
            const double value = varies == TVaries::A ? a + step * uniform(random) : b + step * uniform(random);
            const TMovedCheck check = CheckMove(series, points, moments, varies, value, c, d);
            EXPECT_TRUE(check.holds) << i << " " << k << ": " << check.bounds.low << " " << check.sum << " "
                                     << check.bounds.high;
            formed += check.formed;
            close += check.formed && check.bounds.high - check.bounds.low < check.sum * 1e-9;
            if (random() % 3 == 0) {  // taken: the moments follow
                ASSERT_TRUE(MoveMoments(points, moments, varies, value));
                (varies == TVaries::A ? a : b) = value;
            }
        }
    }
    EXPECT_EQ(formed, 120 * 26);
    EXPECT_EQ(close, formed);
}

TEST_F(ResidualSumBound, FromMomentsHoldAtTheEdges)
{
    // Ties (a trial whose sum is the current one to the last bit), exact sums
    // of powers of two, subnormal values and moves, b*j at 500 points, and
    // points and moves at the ends of the range the moments cover: the bounds
    // hold the trial's sum or are not formed, and raise no trap flag.
    std::vector<double> powers, subnormal, gappy, tenths;
    for (int j = 1; j <= 500; ++j) {
        powers.push_back(std::ldexp(1.0, j % 7 - 3) * j);
        subnormal.push_back(j * 0x1p-1070);
        gappy.push_back(j % 3 == 0 ? MissingValue : 0.25 * j);
        tenths.push_back(j == 1 ? 0.1 : 0.1 + tenths.back());  // b*j for b = 0.1 as the model forms it
    }
    const double top = 0x1p250;
    const struct {
        const char* what;
        TMeasurementSeries series;
        double a, b, c, d;
        TVaries varies;
        double value;
        bool formed;
    } cases[] = {
        {"tie of a, line", SeriesOf({0, 0}), 1, 0, 0, 0, TVaries::A, -1, true},
        {"tie of a, E = 1", SeriesOf({0, 0}), 1, 0, 3, 0, TVaries::A, -1, true},
        {"tie of b, line", SeriesOf({0, 0}), 0, 1, 0, 0, TVaries::B, -1, true},
        {"tie of b, E = 1", SeriesOf({0, 0}), 0, 1, 0.5, 0, TVaries::B, -1, true},
        {"no move", SeriesOf(powers), 0.5, 0.25, 2, 0.01, TVaries::A, 0.5, true},
        {"exact squares, a", SeriesOf(powers), 0.5, 0.25, 0, 0, TVaries::A, 0.75, true},
        {"exact squares, b", SeriesOf(powers), 0.5, 0.25, 0, 0, TVaries::B, 0.125, true},
        {"zero residuals", SeriesOf({1, 2, 3, 4, 5}), 0, 1, 0, 0, TVaries::A, 0x1p-40, true},
        {"subnormal values and move", SeriesOf(subnormal), 0, 0x1p-1070, 0, 0, TVaries::A, 0x1p-1074, true},
        {"subnormal b", SeriesOf(subnormal), 0x1p-1074, 0x1p-1073, 0x1p-1060, -0x1p-1060, TVaries::B, 0x1p-1072, true},
        {"E^j underflows", SeriesOf(powers), 1, 0.5, 3, -300, TVaries::B, 0.5 + 0x1p-20, true},
        {"b*j at 500 points", SeriesOf(powers), 3, 1e70, 0, 0, TVaries::B, 1.5e70, true},
        {"b*j chains drift, exact fit", SeriesOf(tenths), 0, 0.1, 0, 0, TVaries::B, 0.1 + 0x1p-30, true},
        {"b*j chains drift, E = 1", SeriesOf(tenths), 0, 0.1, 2, 0, TVaries::B, 0.1 - 0x1p-32, true},
        {"missing points", SeriesOf(gappy), 1, 0.25, 20, 0.1, TVaries::A, 1.5, true},
        {"-1e98 takes part", SeriesOf({1, -1e98, 3}), 1, 0.25, 20, 0.1, TVaries::A, 1.5, false},
        {"a just below 2^250", SeriesOf({1, 2, 3}), 0, 0, 0, 0, TVaries::A, top * (1 - 0x1p-52), false},
        {"a at 2^250", SeriesOf({1, 2, 3}), 0, 0, 0, 0, TVaries::A, top, false},
        {"b j just below 2^250", SeriesOf({1, 2, 3}), 0, 0, 0, 0, TVaries::B, top / 5, false},
        {"current a beyond 2^250", SeriesOf({1, 2, 3}), 2 * top, 0, 0, 0, TVaries::A, 1, false},
        {"values beyond 2^250", SeriesOf({top, 2 * top}), 0, 0, 0, 0, TVaries::A, 1, false},
        {"E^j large", SeriesOf(powers), 1, 0.5, 1, 1.4, TVaries::A, 2, true},
    };
    for (const auto& c : cases) {
        TBoundPoints points;
        LayOutForBound(c.series, points);
        for (const bool given : {false, true}) {
            const TChains chains(c.series.n, c.b, c.c, c.d);
            TResidualMoments moments;
            TSumBounds bounds;
            const bool pass = ResidualSumBounds(points, c.a, c.b, c.c, c.d, bounds,
                                                given && c.c > 0 ? chains.powers.data() : nullptr,
                                                given ? chains.steps.data() : nullptr, &moments);
            EXPECT_TRUE(FlagsClear()) << c.what;
            if (!pass) continue;
            const TMovedCheck check = CheckMove(c.series, points, moments, c.varies, c.value, c.c, c.d);
            EXPECT_TRUE(check.holds) << c.what << ": " << check.bounds.low << " " << check.sum << " "
                                     << check.bounds.high;
            EXPECT_TRUE(check.formed || !c.formed) << c.what;
            // A tie is held from both sides, so it is never decided either way.
            const double current = ExpModelResidualSum(c.series, c.a, c.b, c.c, c.d);
            EXPECT_TRUE(!check.formed || check.sum != current ||
                        (check.bounds.low <= current && current <= check.bounds.high))
                << c.what;
        }
    }
    EXPECT_EQ(ExpModelResidualSum(SeriesOf({0, 0}), -1, 0, 0, 0), ExpModelResidualSum(SeriesOf({0, 0}), 1, 0, 0, 0));
    EXPECT_EQ(ExpModelResidualSum(SeriesOf({0, 0}), 0, -1, 0, 0), ExpModelResidualSum(SeriesOf({0, 0}), 0, 1, 0, 0));
}

TEST_F(ResidualSumBound, FormedWithTheirPowersGiveTheModelsChains)
{
    // The powers (and the steps, and E^j - 1) formed in the bounds' own pass:
    // where every step is proven they are the model's chains to the last bit,
    // 0 past n + 1, and the bounds hold the sum as closely as with the chains
    // given; at the ends of the range the pass forms no bounds and raises no
    // trap flag.
    std::mt19937_64 random(8);
    std::uniform_real_distribution<double> uniform(-1, 1);
    struct TCase {
        TMeasurementSeries series;
        double a, b, c, d;
    };
    std::vector<TCase> cases;
    for (int i = 0; i < 200; ++i) {
        const int n = i < 12 ? 1 + i : 5 + static_cast<int>(random() % 496);
        const double c = 1 + 60 * std::fabs(uniform(random));
        const double d = 0.05 * uniform(random) * c / 10;
        const TMeasurementSeries series = ModelSeries(n, 5 * uniform(random), 0.2 * uniform(random), c, d, 0.3, i);
        cases.push_back({i % 4 == 3 ? WithPointsOff(series, 6, 1 + i % 6) : series, 5 * uniform(random),
                         0.2 * uniform(random), c * (1 + uniform(random) / 100), d});
    }
    std::vector<double> powers;
    for (int j = 1; j <= 500; ++j) powers.push_back(std::ldexp(1.0, j % 7 - 3) * j);
    cases.push_back({SeriesOf(powers), 1, 0.5, 3, -300});     // E^j underflows
    cases.push_back({SeriesOf(powers), 1, 0.5, 1, 1.4});      // E^j large
    cases.push_back({SeriesOf(powers), 1, 0.25, 0x1p101, 1}); // c beyond 2^100
    cases.push_back({SeriesOf(powers), 0, 0, 1, 2});          // E^j overflows
    cases.push_back({SeriesOf(powers), 3, 1e300, 2, 0.01});   // b*j overflows
    int bounded = 0;
    for (const TCase& k : cases) {
        const int n = k.series.n;
        TBoundPoints points;
        LayOutForBound(k.series, points);
        const TChains model(n, k.b, k.c, k.d);
        const double E = model.powers[0];
        const double sum = ExpModelResidualSum(k.series, k.a, k.b, k.c, k.d);
        for (const bool formSteps : {false, true}) {
            std::vector<double> formed(n + 8, 0.0), lessOne(n + 8, 0.0);
            std::vector<double> steps = formSteps ? std::vector<double>(n + 8, 0.0) : model.steps;
            TSumBounds bounds;
            bool proven = false;
            const bool pass = FormChainsWithBounds(points, k.a, k.b, k.c, E, formed.data(), steps.data(), formSteps,
                                                   lessOne.data(), bounds, proven);
            EXPECT_TRUE(FlagsClear()) << n << " " << k.c << " " << k.d;
            // A chain with a step not proven may stand all the same, and its
            // bounds with it; one that does not is the engine's to repair.
            bool stands = true;
            for (int i = 0; i <= n; ++i) stands &= formed[i] == model.powers[i];
            if (!proven && !stands) continue;
            for (int i = 0; i < n + 8; ++i) {
                ASSERT_EQ(formed[i], model.powers[i]) << n << " " << i;
                ASSERT_EQ(steps[i], model.steps[i]) << n << " " << i;
                if (i <= n) {
                    ASSERT_EQ(lessOne[i], formed[i] - 1) << n << " " << i;
                }
            }
            if (!pass) continue;
            ++bounded;
            EXPECT_LE(bounds.low, sum) << n;
            EXPECT_GE(bounds.high, sum) << n;
            EXPECT_LT(bounds.high - bounds.low, sum * 1e-9 + 1e-300) << n;
        }
    }
    EXPECT_GE(bounded, 300);  // a long chain has a step not proven now and then
    TBoundPoints points;
    LayOutForBound(SeriesOf(powers), points);
    std::vector<double> formed(508, 0.0), steps(508, 0.0), lessOne(508, 0.0);
    TSumBounds bounds;
    bool proven = false;
    EXPECT_FALSE(FormChainsWithBounds(points, 1, 0.25, 0x1p101, std::exp(0x1p-101), formed.data(), steps.data(), true,
                                      lessOne.data(), bounds, proven));
    EXPECT_FALSE(FormChainsWithBounds(points, 0, 0, 1, std::exp(2.0), formed.data(), steps.data(), true,
                                      lessOne.data(), bounds, proven));
    EXPECT_TRUE(std::isinf(formed[500]));
    EXPECT_TRUE(FlagsClear());
}

TEST_F(ResidualSumBound, RaiseNoFlagAtTheEndsOfTheTameRange)
{
    // The pass reads the trap flags only for inputs beyond 2^400, powers
    // beyond 2^289 or a rate that lets the bound's own chain grow beyond
    // e^200: just inside and just outside each, the flags stay clear and the
    // bounds hold the sum or are not formed.
    const TMeasurementSeries series = ModelSeries(97, 1, 0.1, 5, 0.05, 0.2, 4);
    const double rate = 200.0 / (97 + 8);
    const struct {
        const char* what;
        double a, b, c, d;
        bool given;
    } cases[] = {
        {"a inside", 0x1p400 * (1 - 0x1p-52), 0, 0, 0, false},
        {"a outside", 0x1p400, 0, 0, 0, false},
        {"b j inside", 0, 0x1p400 / 101 * (1 - 0x1p-50), 0, 0, false},
        {"b j outside", 0, 0x1p400 / 100, 0, 0, false},
        {"rate inside", 1, 0.1, 1, rate * (1 - 0x1p-40), false},
        {"rate outside", 1, 0.1, 1, rate * (1 + 0x1p-40), false},
        {"given powers inside", 1, 0.1, 1, std::log(0x1p288) / 98, true},
        {"given powers outside", 1, 0.1, 1, std::log(0x1p290) / 98, true},
        {"c at 2^-100", 1, 0.1, 0x1p-100, 0x1p-110, false},
        {"c below 2^-100, d/c overflows", 1, 0.1, 0x1p-101, -0x1p1000, false},
        {"d beyond 2^900", 1, 0.1, 0x1p100, 0x1p901, false},
    };
    TBoundPoints points;
    LayOutForBound(series, points);
    for (const auto& c : cases) {
        const TChains chains(series.n, c.b, c.c, c.d);
        TSumBounds bounds;
        const bool formed = ResidualSumBounds(points, c.a, c.b, c.c, c.d, bounds,
                                              c.given ? chains.powers.data() : nullptr, nullptr);
        EXPECT_TRUE(FlagsClear()) << c.what;
        const double sum = ExpModelResidualSum(series, c.a, c.b, c.c, c.d);
        EXPECT_TRUE(!formed || (bounds.low <= sum && sum <= bounds.high))
            << c.what << ": " << bounds.low << " " << sum << " " << bounds.high;
    }
}

TEST(StepChain, DoubleStepIsTheExtendedStepUpTo511)
{
    // X[j] = b + X[j-1] with X[j-1] of b's sign and below 2^10 |b|: the
    // extended sum is exact, so both round once to the same double.
    std::mt19937_64 random(9);
    std::uniform_real_distribution<double> uniform(-1, 1);
    std::vector<double> bs = {0x1p-1074, -0x1p-1074, 0x1.fffffffffffffp-1023, 1, 0.1, -0x1.fffffffffffffp+0, 3e300};
    for (int i = 0; i < 200; ++i) bs.push_back(std::ldexp(uniform(random), static_cast<int>(random() % 200) - 100));
    for (const double b : bs) {
        double x = b, extended = b;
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
    EXPECT_EQ(capped.differences, 0) << capped.firstDifference;
    const TComparison whole = CompareWithPlainTwin(8, 8, 0, 10);
    EXPECT_EQ(whole.differences, 0) << whole.firstDifference;
}

TEST(FitExpModel, DecidesMostTrialsByBounds)
{
    if (!FastResidualSumsAvailable()) GTEST_SKIP() << "the bound needs four-wide double arithmetic";
    const TRun run = DriverRun(ModelSeries(300, 1, 0.05, 30, 0.02, 0.1, 1), 0);
    ResidualSumCounts() = TResidualSumCounts();
    TFitEngineState engine;
    Outcome(FitExpModel, run.series, run.start, run.line.ThreeSN2, engine, 3);
    const TResidualSumCounts& counts = ResidualSumCounts();
    EXPECT_EQ(counts.passes, 3000);
    EXPECT_EQ(counts.requested, counts.cached + counts.skipped + counts.takenByBounds + counts.computed);
    EXPECT_GT(counts.skipped, 2 * counts.passes);
    EXPECT_GT(counts.takenByBounds, counts.passes);
    // Most trials of a and b after the first at a point, from its moments.
    EXPECT_GT(counts.skippedByMoments, counts.passes);
    EXPECT_GT(counts.takenByMoments, counts.passes / 10);
}

TEST(FitExpModel, MatchesThePlainTwinFromTheEndsOfTheRange)
{
    // Starts where a move, a step or the rate d/c comes near the end of the
    // double range, or overflows: every run ends, traps or is stopped as the
    // plain twin's does.
    const double largest = 0x1.fffffffffffffp+1023;
    const TMeasurementSeries noisy = NoisyLine();
    const struct {
        const char* what;
        TFitStart start;
        double ThreeSN2;
    } cases[] = {
        {"a at the largest double", {largest, 0, 1, 0.01}, 1},
        {"a at -2^1000", {-0x1p1000, 0, 1, 0.01}, 1},
        {"b near the largest double", {1, 0x1p1020, 1, 0.01}, 1},
        {"d/c overflows down", {10, 0, 1e-300, -1e10}, 1},
        {"d/c overflows up", {10, 0, 1e-300, 1e10}, 1},
        {"c tiny, d negative", {10, 0, 0x1p-1000, -0x1p-990}, 1},
        {"d huge", {10, 0, 5, 0x1p1000}, 1},
        {"spread beyond the range", {10, 0.01, 1, 0.01}, 0x1p600},
    };
    for (const auto& c : cases) {
        TFitEngineState engine;
        const TOutcome fast = Outcome(FitExpModel, noisy, c.start, c.ThreeSN2, engine, 2);
        const TOutcome plain = Outcome(PlainFitExpModel, noisy, c.start, c.ThreeSN2, engine, 2);
        EXPECT_EQ(Difference(fast, plain), "") << c.what << ": " << fast.ending << " / " << plain.ending;
    }
}

}  // namespace
