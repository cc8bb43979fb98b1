/*
 * Checks FitLine on series that SeriesOf builds from plain values. It checks the exact A, B,
 * residual sum and 3s(n-2), that missing points keep the x positions of the points after them,
 * that one present point is refused without touching the result, and that two points give the line
 * with no spread.
 */
#include <vector>

#include <gtest/gtest.h>

#include "FloatTraps.h"
#include "LinearFit.h"

namespace {

// y is filled from index 1, so y[j] = values[j - 1] and x = j for each point.
TMeasurementSeries SeriesOf(const std::vector<double>& values)
{
    TMeasurementSeries series;
    series.n = static_cast<int>(values.size());
    for (int j = 1; j <= series.n; ++j) series.y[j] = values[j - 1];
    return series;
}

TEST(FitLine, ExactDigits)
{
    struct TCase {
        const char* name;
        std::vector<double> values;
        double A, B, SumSq, ThreeSN2;
    };
    // For 1,2,2,3: x has mean 2.5 and y has mean 2, so B = 3/5 = 0.6 and A = 2 - 0.6*2.5 = 0.5.
    // The residuals -0.1, 0.3, -0.3, 0.1 square to 0.2, so 3*sqrt(0.2/2) = 0.9487; -1e98 is
    // treated as missing here, leaving 1, 5, 7 at x = 1, 3, 4.
    const TCase cases[] = {
        {"1,3,5", {1, 3, 5}, -1, 2, 0, 0},
        {"1,2,2,3", {1, 2, 2, 3}, 0.5, 0.6, 0.19999999999999998, 0.9486832980505138},
        {"gap keeps its x", {1, MissingValue, 5, 7}, -1, 2, 0, 0},
        {"-1e98 is missing", {1, -1e98, 5, 7}, -1, 2, 0, 0},
        {"Hole negates A and B", {-1, -2, -2, -3}, -0.5, -0.6, 0.19999999999999998,
         0.9486832980505138},
    };
    for (const TCase& c : cases) {
        TLinearResult line;
        ASSERT_TRUE(FitLine(SeriesOf(c.values), line)) << c.name;
        EXPECT_EQ(line.A, c.A) << c.name;
        EXPECT_EQ(line.B, c.B) << c.name;
        EXPECT_EQ(line.SumSq, c.SumSq) << c.name;
        EXPECT_EQ(line.ThreeSN2, c.ThreeSN2) << c.name;
    }
}

TEST(FitLine, SinglePresentPointIsTooFew)
{
    // 42 marks the result, so a refused fit can be seen to leave it unwritten.
    TLinearResult line;
    line.A = 42;
    EXPECT_FALSE(FitLine(SeriesOf({MissingValue, 4, MissingValue}), line));
    EXPECT_EQ(line.A, 42);
}

TEST(FitLine, TwoPresentPointsGiveTheLineWithoutASpread)
{
    // Through two points the line passes exactly; there is nothing left to
    // measure a spread with, and the fit no longer divides by m - 2 = 0.
    struct TCase {
        std::vector<double> values;
        double A, B;
    };
    const TCase cases[] = {
        {{1, 3}, -1, 2},
        {{0.1, 0.1}, 0.1, 0},
        {{1, MissingValue, 3, MissingValue, MissingValue}, 0, 1},
    };
    for (const TCase& c : cases) {
        TLinearResult line;
        ASSERT_TRUE(FitLine(SeriesOf(c.values), line));
        EXPECT_FALSE(line.HasSpread);
        EXPECT_EQ(line.ThreeSN2, 0);
        EXPECT_NEAR(line.A, c.A, 1e-15);
        EXPECT_NEAR(line.B, c.B, 1e-15);
    }
    TLinearResult three;
    ASSERT_TRUE(FitLine(SeriesOf({1, 2, 4}), three));
    EXPECT_TRUE(three.HasSpread);
}

}  // namespace
