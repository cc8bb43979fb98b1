#include <cmath>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LeastSquares.h"
#include "StatisticsTestSupport.h"

namespace {

// The example file's points as a problem with nothing fixed.
TLeastSquaresProblem DecayProblem()
{
    std::ifstream file(std::string(QUEL_EXAMPLES) + "/decay.txt");
    std::string header;
    std::getline(file, header);
    TLeastSquaresProblem problem;
    int point;
    double value;
    while (file >> point >> value) {
        problem.X.push_back(point);
        problem.Y.push_back(value);
    }
    return problem;
}

double ModelAt(double x, double a, double b, double c, double d)
{
    return a + b * x + c * std::expm1(d / c * x);
}

// The residual sum at rate k with a, b, c free, solved independently of the
// fit: normal equations in long double on the columns 1, x - mean, e^(k(x - mean)).
double ScanRss(const TLeastSquaresProblem& p, double k)
{
    const size_t m = p.X.size();
    long double mean = 0;
    for (double x : p.X) mean += x;
    mean /= m;
    long double A[3][4] = {};
    for (size_t i = 0; i < m; ++i) {
        const long double t = p.X[i] - mean;
        const long double col[3] = {1, t, std::exp(k * t)};
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) A[r][c] += col[r] * col[c];
            A[r][3] += col[r] * p.Y[i];
        }
    }
    for (int r = 0; r < 3; ++r) {  // Gauss-Jordan
        for (int q = 0; q < 3; ++q) {
            if (q == r) continue;
            const long double f = A[q][r] / A[r][r];
            for (int c = 0; c < 4; ++c) A[q][c] -= f * A[r][c];
        }
    }
    long double rss = 0;
    for (size_t i = 0; i < m; ++i) {
        const long double t = p.X[i] - mean;
        const long double fit = A[0][3] / A[0][0] + A[1][3] / A[1][1] * t + A[2][3] / A[2][2] * std::exp(k * t);
        rss += (p.Y[i] - fit) * (p.Y[i] - fit);
    }
    return static_cast<double>(rss);
}

TEST(LeastSquares, NoRateOfADenseScanDoesBetter)
{
    TLeastSquaresProblem growth;
    for (int x = 1; x <= 60; ++x) {
        growth.X.push_back(x);
        growth.Y.push_back(-700 * std::expm1(-x / 12.0) + 5 * std::sin(1.3 * x));
    }
    for (const TLeastSquaresProblem& problem : {DecayProblem(), growth}) {
        const TLeastSquaresFit fit = FitLeastSquares(problem);
        ASSERT_TRUE(fit.Defined) << fit.Why;
        EXPECT_FALSE(fit.AtBound);
        double best = INFINITY, bestK = 0;
        for (double k = fit.KLow; k <= fit.KHigh; k += (fit.KHigh - fit.KLow) / 20000) {
            if (k == 0) continue;
            const double rss = ScanRss(problem, k);
            if (rss < best) best = rss, bestK = k;
        }
        EXPECT_LE(fit.Rss, best * (1 + 1e-12)) << "scan found " << best << " at k = " << bestK;
        EXPECT_NEAR(fit.K, bestK, (fit.KHigh - fit.KLow) / 20000);
    }
}

// The same on random series of every kind (rises, decays, drifts, noise of
// any size, uneven x): whatever the sum's landscape, no scanned rate does
// better. The scan's sums are those of actual coefficients, so none of them
// can lie below the true minimum at its rate.
TEST(LeastSquares, NoRateOfADenseScanDoesBetterOnRandomSeries)
{
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> unit(0, 1);
    std::normal_distribution<double> normal(0, 1);
    for (int series = 0; series < 30; ++series) {
        TLeastSquaresProblem problem;
        const int m = 8 + static_cast<int>(unit(random) * 70);
        const double scale = std::pow(10.0, -4 + 8 * unit(random));
        const double rate = (unit(random) < 0.5 ? -1 : 1) * std::pow(10.0, -3 + 3 * unit(random));
        const double amplitude = scale * normal(random), slope = scale * 0.01 * normal(random);
        const double noise = scale * std::pow(10.0, -3 + 3 * unit(random));
        double x = 10 * normal(random);
        for (int i = 0; i < m; ++i) {
            x += series % 2 == 0 ? 1.0 : 0.1 + 2 * unit(random);
            problem.X.push_back(x);
            problem.Y.push_back(scale + slope * x + amplitude * std::exp(rate * (x - problem.X[0])) +
                                noise * normal(random));
        }
        const TLeastSquaresFit fit = FitLeastSquares(problem);
        ASSERT_TRUE(fit.Defined) << series << ": " << fit.Why;
        double best = INFINITY, bestK = 0;
        const double step = (fit.KHigh - fit.KLow) / 2000;
        for (double k = fit.KLow; k <= fit.KHigh; k += step) {
            if (k == 0) continue;
            const double rss = ScanRss(problem, k);
            if (rss < best) best = rss, bestK = k;
        }
        EXPECT_LE(fit.Rss, best * (1 + 1e-9)) << series << ": scan found " << best << " at k = " << bestK
                                              << ", the fit " << fit.Rss << " at k = " << fit.K;
    }
}

TEST(LeastSquares, DecayExampleAgreesWithTheConvergedSearch)
{
    // The search converges on this file (code 1) with a residual sum of
    // 1.3084465330; the optimum may only be lower, and by very little.
    const TLeastSquaresFit fit = FitLeastSquares(DecayProblem());
    ASSERT_TRUE(fit.Defined);
    EXPECT_LE(fit.Rss, 1.3084465331);
    EXPECT_NEAR(fit.Rss, 1.3084465330, 1e-9);
    EXPECT_NEAR(fit.c, 30.278285289875, 1e-4);
    EXPECT_NEAR(fit.d, -4.913062437599, 1e-4);
    ASSERT_TRUE(fit.KCi95Low.Defined() && fit.KCi95High.Defined());
    EXPECT_LT(*fit.KCi95Low.Value, fit.K);
    EXPECT_GT(*fit.KCi95High.Value, fit.K);
    ASSERT_TRUE(fit.TimeConstantCi95Low.Defined() && fit.TimeConstantCi95High.Defined());
    EXPECT_NEAR(*fit.TimeConstantCi95Low.Value, -1 / *fit.KCi95Low.Value, 1e-12);
}

// NIST StRD BoxBOD: y = b1 (1 - exp(-b2 x)), which is this model with a = b = 0
// fixed, c = -b1 and d = b1 b2. Certified b1 = 213.80940889 (standard error
// 12.354515176), b2 = 0.54723748542, residual sum of squares 1168.0088766.
// The local least-squares points of bench/check_statistics.py (SciPy's
// least_squares, method "lm", started at the search's best point with the same
// parameters free), in the user's sign. The global fit is never above any of
// them, and where the local point is the global one it lands on it. On values
// of order 1e-5 the search's smallest steps are coarse; on the parabola the
// valley is so flat that only the sums compare.
TEST(LeastSquares, NeverAboveALocalOptimumStartedAtTheSearchsPoint)
{
    struct TCase {
        const char* series;
        double sign;
        double search[4];  // fitted sign
        bool fixed[4];
        double local[4];
        double rss;
        bool compareParameters;
    };
    const TCase cases[] = {
        {"decay.txt", 1, {41.738874209825376, 0.019680434021294296, 30.278285289874557, -4.9130624375985281},
         {false, false, false, false}, {41.7388770525, 0.0196795560723, 30.2782638834, -4.91306443021},
         1.30844653292, true},
        {"decay.txt", 1, {41.867190692529562, 0, 29.862513797127729, -4.982074000144129},
         {false, true, false, false}, {41.8671941728, 0, 29.8625167825, -4.98207534755}, 1.34521859587, true},
        {"rise.txt", -1, {-19.373565986976246, -0.20777422453824859, 54.067559184560444, -6.842542377830954},
         {false, false, false, false}, {19.3735601055, 0.207776199292, -54.0675034999, 6.8425446601},
         6.09773293963, true},
        {"straight.txt", 1, {4.9441254069189426, 0.78386452084259894, 0.0022318557793253248, 0.00062589451112603689},
         {false, false, false, false}, {4.94296236651, 0.784224999405, 0.00200785210386, 0.000572819522},
         2.12516582573, false},
        {"parabola", 1, {0.99860499459567464, -0.0017411452846887287, 2.9710001620966913, 0.011893439799494919},
         {false, false, false, false}, {0.998296546698, 0.00152865152384, 1.65974785158, 0.00866564157644},
         0.000318527853143, false},
        {"tiny_decay", 1, {4.6916715854453944e-05, 1.6760759378422432e-07, 3.4030236039659624e-05, -2.9211116104974267e-06},
         {false, false, false, false}, {4.99916251858e-05, -9.13047637573e-10, 2.99679965978e-05, -3.7468475631e-06},
         1.12184138923e-14, true},
    };
    for (const TCase& c : cases) {
        const TMeasurementSeries series = NamedSeries(c.series, c.sign);
        const TLeastSquaresFit fit = FitLeastSquares(LeastSquaresProblemOf(series, c.sign, c.fixed, c.search));
        ASSERT_TRUE(fit.Defined) << c.series << ": " << fit.Why;
        EXPECT_LE(fit.Rss, c.rss * (1 + 1e-10)) << c.series;
        if (!c.compareParameters) continue;
        const double u[4] = {fit.a, fit.b, fit.c, fit.d};
        for (int i = 0; i < 4; ++i) {
            const TParameterStatistics& p = fit.Statistics.Parameters[i];
            if (c.fixed[i]) {
                EXPECT_EQ(u[i], c.sign * c.search[i]) << c.series << " " << p.Name;
                continue;
            }
            ASSERT_TRUE(p.Se.Defined()) << c.series << " " << p.Name << ": " << p.Se.Why;
            EXPECT_NEAR(u[i], c.local[i], 1e-3 * *p.Se.Value) << c.series << " " << p.Name;
        }
    }
}

TEST(LeastSquares, ReachesTheCertifiedBoxBodValues)
{
    TLeastSquaresProblem problem;
    problem.X = {1, 2, 3, 5, 7, 10};
    problem.Y = {109, 149, 149, 191, 213, 224};
    problem.Fixed[0] = problem.Fixed[1] = true;
    const TLeastSquaresFit fit = FitLeastSquares(problem);
    ASSERT_TRUE(fit.Defined) << fit.Why;
    EXPECT_NEAR(-fit.c, 213.80940889, 213.8 * 1e-8);
    EXPECT_NEAR(-fit.K, 0.54723748542, 0.547 * 1e-8);
    EXPECT_NEAR(fit.Rss, 1168.0088766, 1168 * 1e-9);
    ASSERT_TRUE(fit.Statistics.Parameters[2].Se.Defined());
    EXPECT_NEAR(*fit.Statistics.Parameters[2].Se.Value, 12.354515176, 12.35 * 1e-6);
}

// Multiplying the values by 10^p, adding a constant, or stretching x gives the
// correspondingly transformed parameters.
TEST(LeastSquares, UnitsAndOffsetsDoNotChangeTheFit)
{
    const TLeastSquaresProblem base = DecayProblem();
    const TLeastSquaresFit reference = FitLeastSquares(base);
    ASSERT_TRUE(reference.Defined);
    struct TCase {
        double yScale, yOffset, xScale;
    };
    const TCase cases[] = {{1e-6, 0, 1}, {1e-3, 0, 1}, {7, 0, 1},   {1e3, 0, 1},   {1e6, 0, 1},
                           {1, 1000, 1}, {1, -55, 1},  {1, 0, 0.5}, {1, 0, 3600}, {1e-4, 3, 60}};
    for (const TCase& t : cases) {
        TLeastSquaresProblem problem = base;
        for (double& y : problem.Y) y = y * t.yScale + t.yOffset;
        for (double& x : problem.X) x *= t.xScale;
        const TLeastSquaresFit fit = FitLeastSquares(problem);
        ASSERT_TRUE(fit.Defined) << t.yScale << " " << t.yOffset << " " << t.xScale;
        const double expected[] = {reference.a * t.yScale + t.yOffset, reference.b * t.yScale / t.xScale,
                                   reference.c * t.yScale, reference.d * t.yScale / t.xScale};
        const double actual[] = {fit.a, fit.b, fit.c, fit.d};
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(actual[i], expected[i], 1e-9 * std::fabs(expected[i]) + 1e-12 * std::fabs(t.yOffset))
                << "abcd"[i] << ": y*" << t.yScale << "+" << t.yOffset << ", x*" << t.xScale;
        EXPECT_NEAR(fit.K, reference.K / t.xScale, 1e-9 * std::fabs(reference.K / t.xScale));
        EXPECT_NEAR(fit.Rss, reference.Rss * t.yScale * t.yScale, 1e-9 * reference.Rss * t.yScale * t.yScale);
    }
}

// Values made exactly by the model: every combination of fixed parameters, held
// at their true values, finds the others again.
TEST(LeastSquares, EveryFixedCombinationRecoversExactValues)
{
    const double truth[4] = {12.5, -0.03, 40, -6};  // k = -0.15
    TLeastSquaresProblem exact;
    for (int x = 1; x <= 40; ++x) {
        exact.X.push_back(x);
        exact.Y.push_back(ModelAt(x, truth[0], truth[1], truth[2], truth[3]));
    }
    for (int mask = 0; mask < 16; ++mask) {
        TLeastSquaresProblem problem = exact;
        for (int i = 0; i < 4; ++i) {
            problem.Fixed[i] = (mask >> i) & 1;
            problem.Value[i] = truth[i];
        }
        const TLeastSquaresFit fit = FitLeastSquares(problem);
        ASSERT_TRUE(fit.Defined) << "mask " << mask << ": " << fit.Why;
        const double found[4] = {fit.a, fit.b, fit.c, fit.d};
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(found[i], truth[i], 1e-7 * std::max(1.0, std::fabs(truth[i])))
                << "abcd"[i] << " with fixed mask " << mask;
        EXPECT_LT(fit.Rss, 1e-18);
    }
}

TEST(LeastSquares, BadInputHasNoFitAndSaysWhy)
{
    struct TCase {
        std::vector<double> x, y;
        const char* why;
    };
    const TCase cases[] = {
        {{1, 2, 3}, {1, 2, 3}, "at least four points"},
        {{1, 2, 3, 4, 5}, {7, 7, 7, 7, 7}, "all values are equal"},
        {{1, 2, 3, 4, 5}, {1e200, 2e200, 3e200, 1e200, 5e200}, "squares of the values overflow"},
        {{3, 3, 3, 3, 3}, {1, 2, 3, 4, 5}, "same x"},
    };
    for (const TCase& t : cases) {
        TLeastSquaresProblem problem;
        problem.X = t.x;
        problem.Y = t.y;
        const TLeastSquaresFit fit = FitLeastSquares(problem);
        EXPECT_FALSE(fit.Defined);
        EXPECT_NE(fit.Why.find(t.why), std::string::npos) << fit.Why;
    }
    TLeastSquaresProblem zeroC = DecayProblem();
    zeroC.Fixed[2] = zeroC.Fixed[3] = true;
    zeroC.Value[3] = -5;
    EXPECT_FALSE(FitLeastSquares(zeroC).Defined);
}

TEST(LeastSquares, AnOptimumBeyondTheRatesIsAtTheBound)
{
    // A jump at the last point alone: the best rate is faster than any admissible one.
    TLeastSquaresProblem problem;
    for (int x = 1; x <= 20; ++x) {
        problem.X.push_back(x);
        problem.Y.push_back(x < 20 ? 0.01 * x : 100);
    }
    const TLeastSquaresFit fit = FitLeastSquares(problem);
    ASSERT_TRUE(fit.Defined) << fit.Why;
    EXPECT_TRUE(fit.AtBound);
    EXPECT_NE(fit.BoundWhy.find("admissible rate"), std::string::npos) << fit.BoundWhy;
}

}  // namespace
