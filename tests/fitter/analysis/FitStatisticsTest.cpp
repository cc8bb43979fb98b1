/*
 * Tests the statistics that turn a fitted line A + B*x and a fitted model a + b*x + c*(exp(d/c*x)
 * - 1) into errors, 95 % intervals, correlations, derived quantities, a line-versus-model
 * comparison, and their JSON and plain-text reports. Most tests build a series with the support
 * helpers, call LineStatistics or ModelStatistics at a given point, and check each figure through
 * ExpectFigure, where NaN means "expect an undefined figure that gives its reason".
 * CompareLineAndModel is fed hand-built statistics from LineWith and ModelWith, so only point
 * counts, free counts and residual sums vary there. One test also checks that none of these calls
 * leaves an invalid, divide-by-zero or overflow flag raised.
 */
#include <cfenv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "FitStatistics.h"
#include "LinearFit.h"
#include "StatisticsJson.h"
#include "StatisticsTestSupport.h"

namespace {

// Marks an expected figure as undefined in the case tables; ExpectFigure tests it with isnan,
// because NaN never compares equal to anything.
const double Undefined = std::numeric_limits<double>::quiet_NaN();
// The mask for calls where none of a, b, c, d is held fixed.
const bool NoneFixed[4] = {false, false, false, false};

// Agreement with an independent computation; the figures differ only by rounding.
constexpr double IndependentTolerance = 1e-6;

// Turns parameter letters into a four-entry fixed mask, so "bd" gives {false, true, false, true}
// and "" gives all false. Each character must be one of a to d, as it is used directly as the
// index name - 'a'.
std::vector<bool> FixedFrom(const std::string& names)
{
    std::vector<bool> fixed(4);
    for (char name : names) fixed[name - 'a'] = true;
    return fixed;
}

// Undefined expects a null with its reason; a number expects that number.
void ExpectFigure(const TNumber& figure, double expected, double relative, const std::string& what)
{
    if (std::isnan(expected)) {
        EXPECT_FALSE(figure.Defined()) << what << " = " << *figure.Value;
        EXPECT_FALSE(figure.Why.empty()) << what;
        return;
    }
    // ASSERT rather than EXPECT ends the test here, so the dereference below only runs on a
    // defined figure.
    ASSERT_TRUE(figure.Defined()) << what << ": " << figure.Why;
    // The tolerance is relative to the expected value: relative 0 demands exact equality, which
    // the spread check uses for a figure passed straight through.
    EXPECT_NEAR(*figure.Value, expected, relative * std::fabs(expected)) << what;
}

TEST(LineStatistics, ClosedFormOnFourPoints)
{
    // y = 1, 2, 2, 3 at x = 1 ... 4: A = 0.5, B = 0.6, rss = 0.2, s^2 = 0.1,
    // Sxx about the mean 5, mean x 2.5, total sum of squares 2.
    TLinearResult line = {0.5, 0.6, 0.19999999999999998, 0.9486832980505138};
    const TLineStatistics s = LineStatistics(SeriesOf({1, 2, 2, 3}), 1, line);
    // With p = 0.975, 2p - 1 = 0.95 and 4p(1 - p) = 0.0975, giving about 4.303 for two degrees of
    // freedom.
    const double t2 = 0.95 * std::sqrt(2 / 0.0975);  // t(0.975, 2) = (2p - 1) sqrt(2 / (4p(1 - p)))
    // se A = sqrt(s^2 (1/n + mean^2 / Sxx)) = sqrt(0.1 * 1.5), about 0.387; se B = sqrt(s^2 / Sxx)
    // = sqrt(0.02), about 0.141, the figures the plain-text test prints.
    const double seA = std::sqrt(0.1 * (1.0 / 4 + 2.5 * 2.5 / 5)), seB = std::sqrt(0.1 / 5);
    EXPECT_EQ(s.Quality.Points, 4);
    EXPECT_EQ(s.Quality.Dof, 2);
    // sigma = sqrt(rss / dof) = sqrt(0.2 / 2).
    ExpectFigure(s.Quality.Sigma, std::sqrt(0.1), 1e-15, "sigma");
    // The spread is the line result's own fourth field, 3 * sqrt(0.1), so it must come back
    // unchanged.
    ExpectFigure(s.Quality.Spread, 0.9486832980505138, 0, "spread");
    // R2 = 1 - rss / total = 1 - 0.2 / 2.
    ExpectFigure(s.Quality.R2, 0.9, 1e-15, "R2");
    ExpectFigure(s.Parameters[0].Se, seA, 1e-14, "se A");
    ExpectFigure(s.Parameters[1].Se, seB, 1e-14, "se B");
    ExpectFigure(s.Parameters[0].Ci95Low, 0.5 - t2 * seA, 1e-14, "CI A low");
    ExpectFigure(s.Parameters[1].Ci95High, 0.6 + t2 * seB, 1e-14, "CI B high");
    ASSERT_EQ(s.Correlation.Names, (std::vector<std::string>{"A", "B"}));
    // The A-B correlation is -mean / sqrt(sum of x^2 / n); the sum of x^2 is 30, so -2.5 /
    // sqrt(7.5), about -0.9129.
    EXPECT_NEAR(s.Correlation.Matrix[0][1], -2.5 / std::sqrt(30.0 / 4), 1e-14);
}

TEST(LineStatisticsAt, AnyXInAnyOrderFarFromZero)
{
    // The four points above, shuffled and moved to x = 1e6 + 1 ... 1e6 + 4, as
    // a clock in seconds puts them: the same slope, spread and errors of B,
    // with no digits lost to the offset.
    const double offset = 1e6;
    // Filled by LineStatisticsAt with the line it fits.
    TLinearResult line;
    const TLineStatistics s =
        LineStatisticsAt({offset + 3, offset + 1, offset + 4, offset + 2}, {2, 1, 3, 2}, line);
    EXPECT_NEAR(line.B, 0.6, 1e-15);
    // The intercept at x = 0 moves by -B * offset, near -6e5, so the tolerance is absolute and
    // looser than the slope's.
    EXPECT_NEAR(line.A, 0.5 - 0.6 * offset, 1e-9);
    EXPECT_NEAR(line.SumSq, 0.2, 1e-15);
    EXPECT_TRUE(line.HasSpread);
    EXPECT_EQ(s.Quality.Points, 4);
    EXPECT_EQ(s.Quality.Dof, 2);
    ExpectFigure(s.Quality.Spread, 0.9486832980505138, 1e-14, "spread");
    ExpectFigure(s.Quality.R2, 0.9, 1e-14, "R2");
    ExpectFigure(s.Parameters[1].Se, std::sqrt(0.1 / 5), 1e-9, "se B");

    // Two points leave no degrees of freedom: HasSpread turns false and the spread is undefined.
    const TLineStatistics two = LineStatisticsAt({0.5, 2.5}, {1, 2}, line);
    EXPECT_FALSE(line.HasSpread);
    ExpectFigure(two.Quality.Spread, Undefined, 0, "spread through two points");
}

// The figures of bench/check_statistics.py: the line's from the closed form, the
// model's from a complex-step Jacobian and LAPACK's QR, the derived quantities'
// by the delta method on complex-step gradients. Points are the engine's best
// points on each series (fitted sign); the generated series are the script's.
TEST(ModelStatistics, AgreesWithIndependentFigures)
{
    // One row per series and fit: where the engine stopped, what was fixed, and the independently
    // computed errors to match.
    struct TCase {
        const char* series;
        // 1 or -1; point is in the fitted sign, and reported values are expected to be sign times
        // point.
        double sign;
        double point[4];
        const char* fixed;
        // The engine's stop code; 8 is the c-limit case described in the table.
        int code;
        double lineSe[2];  // A, B
        double se[4];      // a ... d (a fixed one is skipped)
        double derivedSe[4];  // rate, initial slope, time constant, asymptote intercept
    };
    const TCase cases[] = {
        {"decay.txt", 1, {41.738874209825376, 0.019680434021294296, 30.278285289874557, -4.9130624375985281}, "", 1,
         {1.345591938, 0.07579546772}, {0.281854963, 0.02364499413, 0.5493428186, 0.124389016},
         {0.005866540363, 0.1409309713, 0.2228127556, 0.6637376458}},
        {"decay.txt", 1, {41.867190692529562, 0, 29.862513797127729, -4.982074000144129}, "b", 1,
         {1.345591938, 0.07579546772}, {0.238921942, 0, 0.2184750111, 0.09733514124},
         {0.002412733959, 0.09733514124, 0.0866845733, 0.07999255643}},
        {"rise.txt", -1, {-19.373565986976246, -0.20777422453824859, 54.067559184560444, -6.842542377830954}, "", 1,
         {2.14859219, 0.1199098413}, {0.5681316641, 0.07806060785, 2.15796525, 0.1978190792},
         {0.007555519352, 0.2523918806, 0.4717401701, 2.455972681}},
        {"straight.txt", 1, {4.9441254069189426, 0.78386452084259894, 0.0022318557793253248, 0.00062589451112603689}, "", 1,
         {0.1657528099, 0.01383677723}, {0.261349114, 0.05784568898, 0.03463612282, 0.008123126701},
         {0.7138769397, 0.05048634198, Undefined, Undefined}},
        {"long_decay", 1, {44.6593970311296, 0.004345418767719926, 40.396973433186183, -1.1105666446457865}, "", 1,
         {0.7482846098, 0.006456129353}, {0.1499728003, 0.001869085949, 0.2853888955, 0.01150034178},
         {0.0003870018145, 0.01271986775, 0.5120606553, 0.3272090774}},
        {"drift_rise", -1, {-29.483056098848209, -0.066818951144676564, 69.417641133044029, -5.9546650108706638}, "", 1,
         {2.267642707, 0.06465359079}, {0.5989277082, 0.02564211264, 1.187369122, 0.1421190203},
         {0.002886070864, 0.1594092361, 0.3922220679, 1.392728785}},
        {"tiny_decay", 1, {4.6916715854453944e-05, 1.6760759378422432e-07, 3.4030236039659624e-05, -2.9211116104974267e-06}, "", 1,
         {1.172335307e-06, 4.983024609e-08}, {4.84322866e-07, 6.460346255e-08, 2.577139794e-06, 1.124263414e-07},
         {0.008580470688, 1.569263621e-07, 1.164514051, 2.842295724e-06}},
        {"parabola", 1, {0.99860499459567464, -0.0017411452846887287, 2.9710001620966913, 0.011893439799494919}, "", 1,
         {0.003091743294, 6.63168066e-05}, {0.0009406472513, 0.008890486497, 4.08274288, 0.008801742734},
         {0.002538972953, 9.564191804e-05, Undefined, Undefined}},
        // At the c limit c and d get no error, nor does anything that needs theirs.
        {"bend", 1, {101.92016055842637, -0.62397815219264108, 195.24835772626443, -0.060480161141203012}, "", 8,
         {0.2149015198, 0.006127135847}, {0.4625028819, 1662.759578, Undefined, Undefined},
         {Undefined, Undefined, Undefined, Undefined}},
    };
    for (const TCase& c : cases) {
        // For example "decay.txt fixed b", or just the series name when nothing is fixed.
        const std::string name = std::string(c.series) + (c.fixed[0] ? " fixed " : "") + c.fixed;
        const TMeasurementSeries series = NamedSeries(c.series, c.sign);
        TLinearResult line;
        // The line fit must succeed first, since its result feeds LineStatistics.
        ASSERT_TRUE(FitLine(series, line)) << name;
        const TLineStatistics lineStatistics = LineStatistics(series, c.sign, line);
        for (int i = 0; i < 2; ++i)
            ExpectFigure(lineStatistics.Parameters[i].Se, c.lineSe[i], IndependentTolerance, name + " line se");

        const std::vector<bool> f = FixedFrom(c.fixed);
        // ModelStatistics takes a plain four-entry array, so the vector is copied into one.
        const bool fixed[4] = {f[0], f[1], f[2], f[3]};
        const TModelStatistics model = ModelStatistics(series, c.sign, c.point[0], c.point[1], c.point[2],
                                                       c.point[3], fixed, c.code);
        for (int i = 0; i < 4; ++i) {
            const TParameterStatistics& p = model.Parameters[i];
            // Exact equality: converting to the user's sign is only a multiplication by plus or
            // minus one.
            EXPECT_EQ(p.Value, c.sign * c.point[i]) << name;
            EXPECT_EQ(p.Free, !fixed[i]) << name;
            // Fixed parameters have no error to compare.
            if (p.Free) ExpectFigure(p.Se, c.se[i], IndependentTolerance, name + " se " + p.Name);
        }
        const TDerivedStatistics& d = model.Derived;
        ExpectFigure(d.Rate.Se, c.derivedSe[0], IndependentTolerance, name + " rate se");
        ExpectFigure(d.InitialSlope.Se, c.derivedSe[1], IndependentTolerance, name + " initial slope se");
        ExpectFigure(d.TimeConstant.Se, c.derivedSe[2], IndependentTolerance, name + " time constant se");
        ExpectFigure(d.AsymptoteIntercept.Se, c.derivedSe[3], IndependentTolerance, name + " asymptote se");
    }
}

TEST(ModelStatistics, SpreadIsTheEnginesOwn)
{
    // decay.txt at the engine's point: the report shows 3s(n-4)= 0.672996136602381.
    const TModelStatistics model = ModelStatistics(ExampleSeries("decay.txt", 1), 1, 41.738874209825376,
                                                   0.019680434021294296, 30.278285289874557,
                                                   -4.9130624375985281, NoneFixed, 1);
    // Compared as text, so every digit printed for the spread must match the engine's report.
    EXPECT_EQ(RealToText(*model.Quality.Spread.Value), "0.672996136602381");
    // dof = points - free parameters: 26 with 4 free means 30 points.
    EXPECT_EQ(model.Quality.Dof, 26);
    EXPECT_EQ(model.Quality.FreeCount, 4);
}

TEST(ExpModelAt, GradientMatchesCentralDifferences)
{
    struct TCase {
        double x, a, b, c, d;
    };
    const TCase cases[] = {
        {7, 41.7, 0.02, 30.3, -4.9},      // decay
        {12, -19.4, -0.2, 54.1, -6.8},    // rise in the fitted sign
        {12, 19.4, 0.2, -54.1, 6.8},      // the same in the user's sign
        {20, 4.9, 0.78, 0.0022, 0.0006},  // a small c, rising
        {30, 4.7e-5, 1.7e-7, 3.4e-5, -2.9e-6},
    };
    for (const TCase& c : cases) {
        const double p[4] = {c.a, c.b, c.c, c.d};
        // The last argument selects the full model with its exponential term; with false the model
        // is the line alone, as the check at the end shows.
        const TModelValue value = ExpModelAt(c.x, c.a, c.b, c.c, c.d, true);
        for (int i = 0; i < 4; ++i) {
            // The step scales with each parameter, so a zero parameter would give h = 0; none of
            // the cases has one.
            const double h = 1e-6 * std::fabs(p[i]);
            double up[4] = {p[0], p[1], p[2], p[3]}, down[4] = {p[0], p[1], p[2], p[3]};
            up[i] += h;
            down[i] -= h;
            const double difference = (ExpModelAt(c.x, up[0], up[1], up[2], up[3], true).F -
                                       ExpModelAt(c.x, down[0], down[1], down[2], down[3], true).F) /
                                      (2 * h);
            // Relative tolerance plus an absolute floor of 1e-12, for the very small derivatives
            // of the case with values of order 1e-5.
            EXPECT_NEAR(value.Gradient[i], difference, 1e-6 * std::fabs(difference) + 1e-12)
                << "x " << c.x << " parameter " << i;
        }
    }
    // Without the exponential term F = a + b*x = 1 + 2*3 = 7, and c and d get zero gradient.
    const TModelValue line = ExpModelAt(3, 1, 2, -5, 7, false);
    EXPECT_EQ(line.F, 7);
    EXPECT_EQ(line.Gradient[2], 0);
    EXPECT_EQ(line.Gradient[3], 0);
}

TEST(ModelStatistics, HoleReportsInTheUsersSign)
{
    // The same fitted values and point, once as Hole and once as Line: Hole
    // shows every parameter negated, with the same errors and correlations.
    const TMeasurementSeries series = ExampleSeries("rise.txt", -1);
    const double p[4] = {-19.373565986976246, -0.20777422453824859, 54.067559184560444, -6.842542377830954};
    // Sign 1 reports in the fitted sign; sign -1 below reports the same point negated.
    const TModelStatistics line = ModelStatistics(series, 1, p[0], p[1], p[2], p[3], NoneFixed, 1);
    const TModelStatistics hole = ModelStatistics(series, -1, p[0], p[1], p[2], p[3], NoneFixed, 1);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(hole.Parameters[i].Value, -p[i]);
        EXPECT_EQ(line.Parameters[i].Value, p[i]);
        // Negating a parameter leaves its error unchanged.
        EXPECT_EQ(*hole.Parameters[i].Se.Value, *line.Parameters[i].Se.Value);
        // Negation swaps the ends of an interval: Hole's lower bound is the negated upper bound of
        // Line.
        EXPECT_EQ(*hole.Parameters[i].Ci95Low.Value, -*line.Parameters[i].Ci95High.Value);
    }
    EXPECT_EQ(hole.Correlation.Matrix, line.Correlation.Matrix);
    // The time constant is unchanged when every parameter is negated, while the asymptote
    // intercept flips sign.
    EXPECT_EQ(*hole.Derived.TimeConstant.Value.Value, *line.Derived.TimeConstant.Value.Value);
    EXPECT_EQ(*hole.Derived.AsymptoteIntercept.Value.Value, -*line.Derived.AsymptoteIntercept.Value.Value);
    EXPECT_EQ(*hole.Quality.Rss.Value, *line.Quality.Rss.Value);
    EXPECT_EQ(*hole.Quality.R2.Value, *line.Quality.R2.Value);
}

TEST(ModelStatistics, UndefinedFiguresCarryTheirReasons)
{
    // decay comes from an example file and bend from a generated series; both are reused across
    // cases.
    const TMeasurementSeries decay = ExampleSeries("decay.txt", 1);
    const TMeasurementSeries bend = GeneratedSeries("bend", 1);
    struct TCase {
        const char* name;
        TMeasurementSeries series;
        double point[4];
        const char* fixed;
        int code;
        const char* nullSe;   // free parameters whose error is null
        const char* why;      // part of the reason
    };
    // Each case sets up one condition that leaves some errors null and names part of the reason
    // they must carry.
    const TCase cases[] = {
        {"no exponential term", decay, {27.8, -0.67, -1, -4.9}, "", 1, "cd", "exponential term is absent"},
        {"c limit", bend, {101.92, -0.624, 195.25, -0.0605}, "", 8, "cd", "stopped at its c limit"},
        {"d exactly 0", decay, {41.7, 0.02, 30.3, 0}, "", 1, "abcd", "does not change with c"},
        // Down the valley towards the line, J^T J's condition number passes 1/eps
        // (about 2.5e18 here); c's error would be of order 1e11.
        {"nearly singular", bend, {101.92, -0.6643089, 2000, -0.0188911}, "", 1, "abcd",
         "singular to double precision"},
        {"no degrees of freedom", SeriesOf({1, 3, 4, 4.5}), {0, 1, 2, -1}, "", 1, "abcd", "no degrees of freedom"},
        {"all fixed", decay, {41.7, 0.02, 30.3, -4.9}, "abcd", 1, "", ""},
    };
    for (const TCase& c : cases) {
        const std::vector<bool> f = FixedFrom(c.fixed);
        const bool fixed[4] = {f[0], f[1], f[2], f[3]};
        const TModelStatistics model =
            ModelStatistics(c.series, 1, c.point[0], c.point[1], c.point[2], c.point[3], fixed, c.code);
        for (const TParameterStatistics& p : model.Parameters) {
            if (!p.Free) continue;
            // Each parameter name is one letter, looked up in the case's list of parameters
            // expected to have a null error.
            const bool expectNull = std::string(c.nullSe).find(p.Name) != std::string::npos;
            EXPECT_EQ(p.Se.Defined(), !expectNull) << c.name << " " << p.Name;
            if (expectNull) {
                EXPECT_NE(p.Se.Why.find(c.why), std::string::npos) << c.name << ": " << p.Se.Why;
            }
        }
        // Every null in the JSON must have an entry among its reasons.
        ExpectEveryNullExplained(ModelJson(model), c.name);
    }
}

TEST(ModelStatistics, WhatStaysDefinedAtTheCLimit)
{
    const TModelStatistics model = ModelStatistics(GeneratedSeries("bend", 1), 1, 101.92016055842637,
                                                   -0.62397815219264108, 195.24835772626443,
                                                   -0.060480161141203012, NoneFixed, 8);
    // At code 8 only a and b have errors, so the correlation matrix covers them alone.
    EXPECT_EQ(model.Correlation.Names, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(model.Derived.Rate.Value.Defined());
    EXPECT_FALSE(model.Derived.Rate.Se.Defined());
    // The asymptote slope's error survives because it needs b's error only.
    EXPECT_TRUE(model.Derived.AsymptoteSlope.Se.Defined());  // the slope is b
    EXPECT_TRUE(model.Quality.Sigma.Defined());
}

TEST(ModelStatistics, FewPointsLeaveOnlyWhatIsDefined)
{
    // Four points and two free parameters: errors exist, the 3s(n-4) spread does not.
    const bool cdFixed[4] = {false, false, true, true};
    // With c and d fixed, 4 points minus 2 free leaves 2 degrees of freedom.
    const TModelStatistics model = ModelStatistics(SeriesOf({5, 4, 3.5, 3.2}), 1, 6, -0.5, 2, -0.6, cdFixed, 1);
    EXPECT_EQ(model.Quality.Dof, 2);
    EXPECT_TRUE(model.Parameters[0].Se.Defined());
    EXPECT_FALSE(model.Quality.Spread.Defined());
    // Constant values have a zero total sum of squares, so R2 cannot be formed.
    const TModelStatistics flat =
        ModelStatistics(SeriesOf({2, 2, 2, 2, 2, 2}), 1, 2, 0, 1, -0.1, cdFixed, 1);
    EXPECT_FALSE(flat.Quality.R2.Defined());
    ExpectEveryNullExplained(ModelJson(flat), "flat");
}

TLineStatistics LineWith(double rss, int points)
{
    // Only the counts and the residual sum are set; every other field keeps its default.
    TLineStatistics line;
    line.Quality.Points = points;
    line.Quality.FreeCount = 2;
    line.Quality.Dof = points - 2;
    line.Quality.Rss = TNumber::Of(rss);
    return line;
}

TModelStatistics ModelWith(double rss, int points, int freeCount)
{
    TModelStatistics model;
    model.Quality.Points = points;
    model.Quality.FreeCount = freeCount;
    // dof = points - freeCount, for example 20 - 4 = 16.
    model.Quality.Dof = points - freeCount;
    model.Quality.Rss = TNumber::Of(rss);
    return model;
}

TEST(CompareLineAndModel, FTestOnAConstructedCase)
{
    // (10 - 4) / 2 over 4 / 16 is F = 12 on (2, 16) degrees of freedom; with two
    // numerator degrees of freedom p = (1 + 2F/16)^-8 = 2.5^-8 exactly.
    const TComparison c = CompareLineAndModel(LineWith(10, 20), ModelWith(4, 20, 4), NoneFixed);
    ExpectFigure(c.F, 12, 1e-15, "F");
    ExpectFigure(c.P, std::pow(2.5, -8), 1e-12, "p");
    EXPECT_EQ(c.NumeratorDof, 2);
    EXPECT_EQ(c.DenominatorDof, 16);
    // AIC = n ln(rss/n) + 2k: 20 ln(0.5) + 4 for the line's two parameters.
    ExpectFigure(c.LineAic, 20 * std::log(10.0 / 20) + 4, 1e-15, "line AIC");
    // BIC = n ln(rss/n) + k ln n with k = 4 for the model.
    ExpectFigure(c.ModelBic, 20 * std::log(4.0 / 20) + 4 * std::log(20.0), 1e-15, "model BIC");
    // 2.5^-8 is about 0.000655, the p printed in the verdict; the verdict also calls the test
    // nominal, because c is not identified on the line.
    EXPECT_EQ(c.Verdict,
              "The model is better supported than the line: its improvement is significant at 5 % "
              "(F = 12, p = 0.000655; the test is nominal, as c is not identified on the line); AIC and "
              "BIC favour the model.");

    const bool dFixed[4] = {false, false, false, true};
    // With d fixed the model has 3 free parameters and 17 dof, so F = (10 - 9) / 1 over 9 / 17,
    // about 1.89.
    const TComparison one = CompareLineAndModel(LineWith(10, 20), ModelWith(9, 20, 3), dFixed);
    EXPECT_EQ(one.NumeratorDof, 1);
    ExpectFigure(one.F, 1 / (9.0 / 17), 1e-15, "F, d fixed");
    // Position 0 means the verdict begins with this text.
    EXPECT_EQ(one.Verdict.find("The line is better supported than the model: the model's improvement is not "
                               "significant at 5 %"),
              0u);
}

TEST(CompareLineAndModel, NoTestGivesTheReason)
{
    const bool aFixed[4] = {true, false, false, false};
    const bool cdFixed[4] = {false, false, true, true};
    struct TCase {
        const char* name;
        TLineStatistics line;
        TModelStatistics model;
        const bool* fixed;
        const char* why;
        const char* verdict;
    };
    // Every case blocks the F test; the verdict then falls back to AIC, or says the fits cannot be
    // compared when the model's residual sum is zero.
    const TCase cases[] = {
        {"a fixed", LineWith(10, 20), ModelWith(4, 20, 3), aFixed, "a or b is held fixed",
         "The model is better supported by AIC"},
        {"c and d fixed", LineWith(10, 20), ModelWith(4, 20, 2), cdFixed, "adds nothing",
         "The model is better supported by AIC"},
        {"model worse", LineWith(4, 20), ModelWith(10, 20, 4), NoneFixed, "exceeds the line's",
         "The line is better supported by AIC"},
        {"other points", LineWith(10, 20), ModelWith(4, 21, 4), NoneFixed, "same points",
         "The model is better supported by AIC"},
        {"exact model", LineWith(10, 20), ModelWith(0, 20, 4), NoneFixed, "residual sum is zero",
         "cannot be compared"},
        {"no dof", LineWith(10, 4), ModelWith(1, 4, 4), NoneFixed, "no degrees of freedom",
         "The model is better supported by AIC"},
    };
    for (const TCase& c : cases) {
        const TComparison comparison = CompareLineAndModel(c.line, c.model, c.fixed);
        EXPECT_FALSE(comparison.F.Defined()) << c.name;
        EXPECT_NE(comparison.F.Why.find(c.why), std::string::npos) << c.name << ": " << comparison.F.Why;
        EXPECT_NE(comparison.Verdict.find(c.verdict), std::string::npos) << c.name << ": " << comparison.Verdict;
        // The verdict must quote F's reason word for word.
        EXPECT_NE(comparison.Verdict.find(comparison.F.Why), std::string::npos) << c.name;
        ExpectEveryNullExplained(ComparisonJson(comparison), c.name);
    }
}

TEST(FitStatistics, LeaveNoFloatingPointFlagRaised)
{
    const TMeasurementSeries decay = ExampleSeries("decay.txt", 1);
    TLinearResult line;
    FitLine(decay, line);
    // Nonzero when any of the three flags has been set since the last clear.
    auto raised = [] { return std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW); };
    // Cleared only once: the flags are sticky, so each later check covers every call made since
    // this point.
    std::feclearexcept(FE_ALL_EXCEPT);

    // An exponent far beyond the double range: the sum overflows inside.
    const TModelStatistics overflowing = ModelStatistics(decay, 1, 1, 0, 1, 40, NoneFixed, 1);
    EXPECT_FALSE(overflowing.Quality.Rss.Defined());
    EXPECT_EQ(raised(), 0);
    // A zero residual sum: ln(0) inside the information criteria.
    CompareLineAndModel(LineWith(10, 20), ModelWith(0, 20, 4), NoneFixed);
    EXPECT_EQ(raised(), 0);
    // d = 0: a zero Jacobian column.
    ModelStatistics(decay, 1, 41.7, 0.02, 30.3, 0, NoneFixed, 1);
    EXPECT_EQ(raised(), 0);
    // Two points leave the line no degrees of freedom.
    LineStatistics(SeriesOf({1, 3}), 1, line);
    EXPECT_EQ(raised(), 0);
}

TEST(StatisticsJson, NamedFields)
{
    const TMeasurementSeries decay = ExampleSeries("decay.txt", 1);
    TLinearResult line;
    FitLine(decay, line);
    const bool bFixed[4] = {false, true, false, false};
    TModelStatistics model = ModelStatistics(decay, 1, 41.867190692529562, 0, 29.862513797127729,
                                             -4.982074000144129, bFixed, 1);
    // LoopCount is still unset here, so loop_count must be null and listed among the reasons.
    const nlohmann::json unfilled = ModelJson(model);
    EXPECT_TRUE(unfilled["loop_count"].is_null());
    EXPECT_TRUE(unfilled["reasons"].contains("loop_count"));
    model.LoopCount = 628;
    const nlohmann::json m = ModelJson(model);
    EXPECT_EQ(m["loop_count"], 628);
    EXPECT_EQ(m["code"], 1);
    EXPECT_EQ(m["converged"], true);
    // The fixed b is still reported, at its held value of 0.
    EXPECT_EQ(m["b"], 0.0);
    EXPECT_EQ(m["fixed"], nlohmann::json::array({"b"}));
    EXPECT_EQ(m["a"], 41.867190692529562);  // full double precision
    // Three free parameters, so three errors.
    EXPECT_EQ(m["se"].size(), 3u);          // free parameters only
    EXPECT_FALSE(m["se"].contains("b"));
    EXPECT_EQ(m["ci95"]["c"].size(), 2u);
    EXPECT_LT(m["ci95"]["c"][0].get<double>(), m["ci95"]["c"][1].get<double>());
    // The correlation covers only the free parameters, in order a, c, d.
    EXPECT_EQ(m["correlation"]["names"], nlohmann::json::array({"a", "c", "d"}));
    EXPECT_EQ(m["correlation"]["matrix"].size(), 3u);
    for (const char* field : {"rate", "time_constant", "initial_slope"}) {
        EXPECT_TRUE(m["derived"][field].contains("value")) << field;
        EXPECT_TRUE(m["derived"][field].contains("se")) << field;
    }
    EXPECT_TRUE(m["derived"]["asymptote"]["intercept"].contains("se"));
    EXPECT_TRUE(m["derived"]["asymptote"]["slope"].contains("value"));
    for (const char* field : {"points", "dof", "rss", "sigma", "spread", "r2"})
        EXPECT_TRUE(m[field].is_number()) << field;
    ExpectEveryNullExplained(m, "decay, b fixed");

    const nlohmann::json l = LineJson(LineStatistics(decay, 1, line));
    // Exact equality: the line's intercept appears in the JSON at full precision.
    EXPECT_EQ(l["A"], line.A);
    EXPECT_EQ(l["spread"], line.ThreeSN2);
    EXPECT_EQ(l["se"].size(), 2u);
    EXPECT_FALSE(l.contains("fixed"));
    // Decay has enough points for every line figure, so nothing needs a reason.
    EXPECT_TRUE(l["reasons"].empty());
}

TEST(StatisticsLines, PlainText)
{
    TLinearResult line = {0.5, 0.6, 0.19999999999999998, 0.9486832980505138};
    const TMeasurementSeries series = SeriesOf({1, 2, 2, 3});
    const bool cdFixed[4] = {false, false, true, true};
    // With c = 1 and d = 0 fixed and a, b at the line's values, the model reproduces the line, so
    // both blocks print the same figures.
    TModelStatistics model = ModelStatistics(series, 1, 0.5, 0.6, 1, 0, cdFixed, 1);
    model.LoopCount = 12;
    const TLineStatistics lineStatistics = LineStatistics(series, 1, line);
    // The text starts with the line block, then the model block; the comparison verdict is the
    // last line, indented by two spaces.
    const std::vector<std::string> lines =
        StatisticsLines(lineStatistics, model, CompareLineAndModel(lineStatistics, model, cdFixed));
    const std::vector<std::string> head = {
        "Line A + B*x",
        "  4 points, dof 2, rss 0.2, sigma 0.316228, 3s(n-2) 0.948683, R2 0.9",
        "  A = 0.5  se 0.387298  95% CI [-1.16641, 2.16641]",
        "  B = 0.6  se 0.141421  95% CI [-0.00848698, 1.20849]",
        "  correlation         A       B",
        "            A    1.0000 -0.9129",
        "            B   -0.9129  1.0000",
        "Model a + b*x + c*(exp(d/c*x) - 1) at the engine's point: code 1 (converged), 12 passes",
        "  4 points, dof 2, rss 0.2, sigma 0.316228, 3s(n-4) n/a (3s(n-4) needs more than four points), R2 0.9",
        "  a = 0.5  se 0.387298  95% CI [-1.16641, 2.16641]",
        "  b = 0.6  se 0.141421  95% CI [-0.00848698, 1.20849]",
        "  c = 1  fixed",
        "  d = 0  fixed",
    };
    // Only the head is compared line by line; the lines between it and the verdict are not checked
    // here.
    ASSERT_GE(lines.size(), head.size());
    for (size_t i = 0; i < head.size(); ++i) EXPECT_EQ(lines[i], head[i]);
    EXPECT_EQ(lines.back(), "  " + CompareLineAndModel(lineStatistics, model, cdFixed).Verdict);
}

}  // namespace
