#include <cfenv>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LinearFit.h"
#include "Polish.h"
#include "StatisticsJson.h"
#include "StatisticsTestSupport.h"

namespace {

const bool NoneFixed[4] = {false, false, false, false};

int RaisedFlags()
{
    return std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
}

// The least-squares points of bench/check_statistics.py (SciPy's least_squares,
// method "lm", from the engine's point with the same parameters free), in the
// user's sign. The valley of some of them is so flat that points a thousandth
// of a standard error apart have the same sum to twelve digits.
TEST(PolishModel, ReachesTheLeastSquaresPoint)
{
    struct TCase {
        const char* series;
        double sign;
        double engine[4];  // fitted sign
        bool fixed[4];
        double polished[4];
        double rss;
    };
    const TCase cases[] = {
        {"decay.txt", 1, {41.738874209825376, 0.019680434021294296, 30.278285289874557, -4.9130624375985281},
         {false, false, false, false}, {41.7388770525, 0.0196795560723, 30.2782638834, -4.91306443021},
         1.30844653292},
        {"decay.txt", 1, {41.867190692529562, 0, 29.862513797127729, -4.982074000144129},
         {false, true, false, false}, {41.8671941728, 0, 29.8625167825, -4.98207534755}, 1.34521859587},
        {"rise.txt", -1, {-19.373565986976246, -0.20777422453824859, 54.067559184560444, -6.842542377830954},
         {false, false, false, false}, {19.3735601055, 0.207776199292, -54.0675034999, 6.8425446601},
         6.09773293963},
        {"straight.txt", 1, {4.9441254069189426, 0.78386452084259894, 0.0022318557793253248, 0.00062589451112603689},
         {false, false, false, false}, {4.94296236651, 0.784224999405, 0.00200785210386, 0.000572819522},
         2.12516582573},
        {"parabola", 1, {0.99860499459567464, -0.0017411452846887287, 2.9710001620966913, 0.011893439799494919},
         {false, false, false, false}, {0.998296546698, 0.00152865152384, 1.65974785158, 0.00866564157644},
         0.000318527853143},
        // On values of order 1e-5 the engine's smallest steps are coarse: the
        // polish takes the sum down a thousandfold.
        {"tiny_decay", 1, {4.6916715854453944e-05, 1.6760759378422432e-07, 3.4030236039659624e-05, -2.9211116104974267e-06},
         {false, false, false, false}, {4.99916251858e-05, -9.13047637573e-10, 2.99679965978e-05, -3.7468475631e-06},
         1.12184138923e-14},
    };
    for (const TCase& c : cases) {
        const TMeasurementSeries series = NamedSeries(c.series, c.sign);
        std::feclearexcept(FE_ALL_EXCEPT);
        const TPolishResult result =
            PolishModel(series, c.sign, c.engine[0], c.engine[1], c.engine[2], c.engine[3], c.fixed);
        EXPECT_EQ(RaisedFlags(), 0) << c.series;
        ASSERT_TRUE(result.Succeeded) << c.series << ": " << result.Why;
        EXPECT_TRUE(result.Converged) << c.series << ": " << result.Termination;
        EXPECT_TRUE(result.Improved) << c.series;
        const TModelStatistics& s = result.Statistics;
        EXPECT_EQ(s.Code, 0);
        EXPECT_LE(*s.Quality.Rss.Value, c.rss * (1 + 1e-11)) << c.series;
        EXPECT_LT(*s.Quality.Rss.Value, *result.RssBefore.Value) << c.series;
        for (int i = 0; i < 4; ++i) {
            const TParameterStatistics& p = s.Parameters[i];
            if (c.fixed[i]) {
                EXPECT_EQ(p.Value, c.sign * c.engine[i]) << c.series << " " << p.Name;
                continue;
            }
            ASSERT_TRUE(p.Se.Defined()) << c.series << " " << p.Name << ": " << p.Se.Why;
            EXPECT_NEAR(p.Value, c.polished[i], 1e-3 * *p.Se.Value) << c.series << " " << p.Name;
        }
        ExpectEveryNullExplained(PolishedJson(result), c.series);
    }
}

TEST(PolishModel, TakesTheSumFarDownWhereTheEngineStoppedCoarse)
{
    const TPolishResult result = PolishModel(GeneratedSeries("tiny_decay", 1), 1, 4.6916715854453944e-05,
                                             1.6760759378422432e-07, 3.4030236039659624e-05,
                                             -2.9211116104974267e-06, NoneFixed);
    ASSERT_TRUE(result.Succeeded);
    EXPECT_LT(*result.Statistics.Quality.Rss.Value * 100, *result.RssBefore.Value);
}

TEST(PolishModel, GoesPastTheEnginesCLimit)
{
    // A falling parabola in the fitted sign: the model's best is the line, which
    // it reaches only as c grows without bound. The engine stopped below 200.
    const TMeasurementSeries bend = GeneratedSeries("bend", 1);
    TLinearResult line;
    ASSERT_TRUE(FitLine(bend, line));
    std::feclearexcept(FE_ALL_EXCEPT);
    const TPolishResult result = PolishModel(bend, 1, 101.92016055842637, -0.62397815219264108,
                                             195.24835772626443, -0.060480161141203012, NoneFixed);
    EXPECT_EQ(RaisedFlags(), 0);
    ASSERT_TRUE(result.Succeeded) << result.Why;
    EXPECT_TRUE(result.Improved);
    EXPECT_GT(result.Statistics.Parameters[2].Value, 200);
    EXPECT_NEAR(*result.Statistics.Quality.Rss.Value, line.SumSq, 1e-9 * line.SumSq);
    // Along that valley J^T J is singular to double precision: no errors, each
    // with the reason.
    for (const TParameterStatistics& p : result.Statistics.Parameters) {
        EXPECT_FALSE(p.Se.Defined()) << p.Name;
        EXPECT_NE(p.Se.Why.find("singular"), std::string::npos) << p.Se.Why;
    }
    ExpectEveryNullExplained(PolishedJson(result), "bend");
}

TEST(PolishModel, WithoutTheExponentialTermRefinesTheLine)
{
    // c not positive: the model is a + b x, and the polish ends on the line fit.
    const TMeasurementSeries decay = ExampleSeries("decay.txt", 1);
    TLinearResult line;
    ASSERT_TRUE(FitLine(decay, line));
    const TPolishResult result = PolishModel(decay, 1, 20, 0, -1, -4.9, NoneFixed);
    ASSERT_TRUE(result.Succeeded) << result.Why;
    const std::vector<TParameterStatistics>& p = result.Statistics.Parameters;
    EXPECT_NEAR(p[0].Value, line.A, 1e-9 * std::fabs(line.A));
    EXPECT_NEAR(p[1].Value, line.B, 1e-9 * std::fabs(line.B));
    EXPECT_EQ(p[2].Value, -1);
    EXPECT_EQ(p[3].Value, -4.9);
}

TEST(PolishModel, StaysOnThePositiveSideOfC)
{
    // Concave in the fitted sign: the model's best there is the line, as c grows
    // without bound. From this start the solver heads for a negative c, where
    // the engine's model is the line and the sum it minimised would not be the
    // model's; such steps are refused like steps that raise the sum.
    std::vector<std::optional<double>> values;
    for (int j = 1; j <= 30; ++j) values.push_back(10 + 0.5 * j - 0.02 * j * j + 0.01 * std::sin(j));
    const TMeasurementSeries series = SeriesOf(values);
    TLinearResult line;
    ASSERT_TRUE(FitLine(series, line));
    std::feclearexcept(FE_ALL_EXCEPT);
    const TPolishResult result = PolishModel(series, 1, 10, 0.5, 2, -0.3, NoneFixed);
    EXPECT_EQ(RaisedFlags(), 0);
    ASSERT_TRUE(result.Succeeded) << result.Why;
    EXPECT_GT(result.Statistics.Parameters[2].Value, 0);
    EXPECT_TRUE(result.Improved);
    EXPECT_NEAR(*result.Statistics.Quality.Rss.Value, line.SumSq, 1e-9 * line.SumSq);
}

TEST(PolishModel, FailsWithTheReason)
{
    const TMeasurementSeries decay = ExampleSeries("decay.txt", 1);
    const bool allFixed[4] = {true, true, true, true};
    const bool abFixed[4] = {true, true, false, false};
    const bool cdFixed[4] = {false, false, true, true};
    struct TCase {
        const char* name;
        TMeasurementSeries series;
        double start[4];
        const bool* fixed;
        const char* why;
    };
    const TCase cases[] = {
        {"all fixed", decay, {41.7, 0.02, 30.3, -4.9}, allFixed, "no parameter is free"},
        {"a and b fixed without the exponential term", decay, {41.7, 0.02, -1, -4.9}, abFixed,
         "no parameter is free"},
        {"three points for four", SeriesOf({3, 2, 1.5}), {4, 0, 1, -0.5}, NoneFixed, "fewer points"},
        {"overflowing start", decay, {1, 0, 1, 40}, NoneFixed, "overflows"},
        // exp(7.01 * 101) is finite, but within reach of the double range.
        {"start at the edge", SeriesOf(std::vector<std::optional<double>>(100, 1.0)), {1, 0, 1e-300, 7.01e-300},
         cdFixed, "close to overflowing"},
    };
    for (const TCase& c : cases) {
        std::feclearexcept(FE_ALL_EXCEPT);
        const TPolishResult result =
            PolishModel(c.series, 1, c.start[0], c.start[1], c.start[2], c.start[3], c.fixed);
        EXPECT_EQ(RaisedFlags(), 0) << c.name;
        EXPECT_FALSE(result.Succeeded) << c.name;
        EXPECT_NE(result.Why.find(c.why), std::string::npos) << c.name << ": " << result.Why;
        const nlohmann::json json = PolishedJson(result);
        EXPECT_EQ(json["succeeded"], false);
        EXPECT_EQ(json["failure"], result.Why);
        ExpectEveryNullExplained(json, c.name);
    }
}

}  // namespace
