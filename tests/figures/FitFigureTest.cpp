// The figure of a fit held in memory: any x, missing points, the model drawn
// from its parameters at full precision, and the search's model only where it
// shows.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Differences.h"
#include "Figure.h"

namespace {

using R = TFigureRole;

const double NaN = std::numeric_limits<double>::quiet_NaN();

// A decay with its least-squares model: tau = 2, so c = 3 and d = -1.5.
const TModelParameters Decay{1, 0, 3, -1.5};

// Uneven and negative x, out of order, and two points without a measurement:
// one NaN, one written as a file would (99999).
TFitFigureInput UnevenInput()
{
    TFitFigureInput input;
    input.name = "run:strain";
    input.x = {-0.75, 0.1, 0.35, 2.0, 1.25, 3.5, 5.0, 7.25};
    for (const double x : input.x) input.y.push_back(ModelAt(Decay, x) + 0.01 * std::sin(7 * x));
    input.y[2] = NaN;
    input.y[5] = 99999;
    input.leastSquares = Decay;
    return input;
}

const TFigureSeries* Find(const TFigurePanel& panel, R role)
{
    for (const TFigureSeries& series : panel.series) {
        if (series.role == role) return &series;
    }
    return nullptr;
}

bool HasText(const TFigure& figure, const std::string& text)
{
    return std::any_of(figure.texts.begin(), figure.texts.end(),
                       [&](const TFigureText& t) { return t.text == text; });
}

bool HasLegend(const TFigure& figure, const std::string& text)
{
    return std::any_of(figure.legend.begin(), figure.legend.end(),
                       [&](const TLegendEntry& e) { return e.text == text; });
}

TEST(FitFigure, UnevenXWithMissingPointsAtFullPrecision)
{
    const TFitFigureInput input = UnevenInput();
    const TFigureData data = FitFigureData(input);
    const TFigure figure = DescribeFigure(data, TFigurePage{});
    const TFigurePanel& values = figure.panels[0];
    const TFigurePanel& differences = figure.panels[1];

    // The x axis spans the points, not the point numbers.
    EXPECT_LT(values.x.range.lo, -0.75);
    EXPECT_GT(values.x.range.hi, 7.25);
    EXPECT_LT(values.x.range.hi, 8);
    EXPECT_EQ(differences.x.range.lo, values.x.range.lo);

    const TFigureSeries& measured = *Find(values, R::Measured);
    ASSERT_EQ(measured.points.size(), 6u);
    const TFigureSeries& crossed = *Find(values, R::NoMeasurement);
    ASSERT_EQ(crossed.points.size(), 2u);
    EXPECT_EQ(crossed.points[0].x, 0.35);
    EXPECT_EQ(crossed.points[0].y, ModelAt(Decay, 0.35));
    EXPECT_EQ(crossed.points[1].x, 3.5);
    EXPECT_TRUE(HasText(figure, "No measurement at x = 0.35 and 3.5."));

    // Each difference is measured minus the model at full precision.
    const TFigureSeries& diffs = *Find(differences, R::Difference);
    ASSERT_EQ(diffs.points.size(), 6u);
    for (std::size_t i = 0, j = 0; i < input.x.size(); ++i) {
        if (!HasMeasurement(input.y[i])) continue;
        EXPECT_EQ(diffs.points[j].x, input.x[i]);
        EXPECT_EQ(diffs.points[j].y, Difference(input.y[i], ModelAt(Decay, input.x[i])));
        ++j;
    }
    // ... and the probability plot sorts the same differences.
    std::vector<double> sorted;
    for (const TDataPoint& p : diffs.points) sorted.push_back(p.y);
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(data.sorted, sorted);

    // The model is a smooth line over the x range, densely sampled between
    // the points.
    const TFigureSeries& model = *Find(values, R::Model);
    EXPECT_GE(model.points.size(), 200u);
    EXPECT_EQ(model.points.front().x, -0.75);
    EXPECT_EQ(model.points.back().x, 7.25);
    for (const TDataPoint& p : model.points) EXPECT_EQ(p.y, ModelAt(Decay, p.x));
    EXPECT_FALSE(Find(values, R::OtherModel));
}

// Values around 1e-4 with differences of 1e-10: the curve file's six decimals
// would round every one of them to a step; the fit keeps them.
TEST(FitFigure, TinyDifferencesSurvive)
{
    TFitFigureInput input;
    const TModelParameters strain{1e-4, 2e-7, 0, 0};
    for (int i = 0; i < 12; ++i) {
        input.x.push_back(0.5 * i);
        input.y.push_back(ModelAt(strain, 0.5 * i) + (i % 3 - 1) * 1e-10);
    }
    input.leastSquares = strain;
    const TFigureData data = FitFigureData(input);
    EXPECT_NEAR(data.sorted.front(), -1e-10, 1e-15);
    EXPECT_NEAR(data.sorted.back(), 1e-10, 1e-15);
    EXPECT_GT(data.s, 5e-11);
}

TEST(FitFigure, AxisTitlesAndTheirDefaults)
{
    struct TCase {
        std::vector<double> x;
        std::string xTitle, yTitle;
        std::string shownX, shownY;
    };
    const TCase cases[] = {
        {{1, 2, 3, 4}, "", "", "point number", "value"},
        {{0, 1, 2, 3}, "", "", "x", "value"},
        {{1, 2, 4, 3}, "", "", "x", "value"},
        {{0.5, 1, 2, 4}, "time [s]", "strain [1e-4]", "time [s]", "strain [1e-4]"},
    };
    for (const TCase& c : cases) {
        TFitFigureInput input;
        input.x = c.x;
        input.y = {1, 2, 3, 5};
        input.leastSquares = {0, 1, 0, 0};
        input.xTitle = c.xTitle;
        input.yTitle = c.yTitle;
        const TFigure figure = DescribeFigure(FitFigureData(input), TFigurePage{});
        EXPECT_TRUE(HasText(figure, c.shownX)) << c.shownX;
        EXPECT_TRUE(HasText(figure, c.shownY)) << c.shownY;
        EXPECT_TRUE(HasText(figure, "measured \u2212 model"));
    }
}

TEST(FitFigure, LegendNamesTheTimeConstantAndANoteShowsTheStatus)
{
    TFitFigureInput input = UnevenInput();
    input.leastSquaresText = "least squares, " + TimeConstantText(6.1634, 5.7289, 6.6521);
    input.statusNote = "search stopped at its c limit; least-squares fit shown";
    const TFigure figure = DescribeFigure(FitFigureData(input), TFigurePage{});
    EXPECT_TRUE(HasLegend(figure, "least squares, \u03c4 = 6.16 [5.73, 6.65]"));
    EXPECT_TRUE(HasText(figure, "search stopped at its c limit; least-squares fit shown"));

    input.statusNote.clear();
    const TFigure ok = DescribeFigure(FitFigureData(input), TFigurePage{});
    EXPECT_FALSE(HasText(ok, "search stopped at its c limit; least-squares fit shown"));
    // One line less above the panels.
    EXPECT_LT(ok.panels[0].box.top, figure.panels[0].box.top);
}

TEST(TimeConstantText, ThreeDigitsAndAnOpenEnd)
{
    EXPECT_EQ(TimeConstantText(6.1634, 5.7289, 6.6521), "\u03c4 = 6.16 [5.73, 6.65]");
    EXPECT_EQ(TimeConstantText(1234.5, 987.65, INFINITY), "\u03c4 = 1235 [988, \u221e]");
    EXPECT_EQ(TimeConstantText(0.000123, 0.0001, 0.00015), "\u03c4 = 0.000123 [0.0001, 0.00015]");
}

// The search's model is drawn as a second line only where it lies more than
// the model line's width from the least-squares line somewhere; the offsets
// are in those line widths, at the default page.
TEST(FitFigure, SearchModelOnlyWhereItDiffersVisibly)
{
    const TFitFigureInput base = UnevenInput();
    const TFigure plain = DescribeFigure(FitFigureData(base), TFigurePage{});
    const TFigurePanel& values = plain.panels[0];
    const double lineWidth = ModelLineWidth * plain.pointSize;
    const double valuePerPixel = (values.y.range.hi - values.y.range.lo) / values.box.height;

    struct TCase {
        const char* what;
        std::optional<TModelParameters> search;
        bool drawn;
    };
    const auto shifted = [&](double lineWidths) {
        TModelParameters model = Decay;
        model.a += lineWidths * lineWidth * valuePerPixel;
        return model;
    };
    TModelParameters steeper = Decay;
    steeper.d = -1.8;
    const TCase cases[] = {
        {"none", std::nullopt, false},
        {"the same", Decay, false},
        {"half a line width off", shifted(0.5), false},
        {"two line widths off", shifted(2), true},
        {"another rate", steeper, true},
    };
    for (const TCase& c : cases) {
        TFitFigureInput input = base;
        input.search = c.search;
        input.searchText = "search";
        const TFigure figure = DescribeFigure(FitFigureData(input), TFigurePage{});
        const TFigureSeries* other = Find(figure.panels[0], R::OtherModel);
        EXPECT_EQ(other != nullptr, c.drawn) << c.what;
        EXPECT_EQ(HasLegend(figure, "search"), c.drawn) << c.what;
        if (other != nullptr) {
            EXPECT_EQ(other->points.size(), Find(figure.panels[0], R::Model)->points.size());
            // The value axis takes the second line in.
            for (const TDataPoint& p : other->points) {
                EXPECT_GE(p.y, figure.panels[0].y.range.lo) << c.what;
                EXPECT_LE(p.y, figure.panels[0].y.range.hi) << c.what;
            }
        }
    }
}

TEST(FitFigure, InputItCannotDrawIsRefused)
{
    struct TCase {
        std::vector<double> x, y;
        TModelParameters model;
        const char* message;
    };
    const TCase cases[] = {
        {{1, 2}, {1}, {}, "The series has 2 x values and 1 measured values."},
        {{}, {}, {}, "The series has no points."},
        {{1, NaN}, {1, 2}, {}, "The x value of point 2 is not a finite number."},
        {{1, 800}, {1, 2}, {0, 0, 1, 1}, "The least-squares model is not a finite number at x = 800."},
        {{1, 2, 3}, {1, 2, 3}, {-1.7e308, 0, 0, 0},
         "The differences are too large for their spread to be computed."},
    };
    for (const TCase& c : cases) {
        TFitFigureInput input;
        input.x = c.x;
        input.y = c.y;
        input.leastSquares = c.model;
        try {
            FitFigureData(input);
            ADD_FAILURE() << c.message;
        } catch (const EFigureError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

// A hundred thousand points with some missing: every step is linear or
// n log n, so the figure takes well under a second (quadratic work would take
// minutes).
TEST(FitFigure, AHundredThousandPointsStayFast)
{
    TFitFigureInput input;
    constexpr int Count = 100000;
    for (int i = 0; i < Count; ++i) {
        const double x = 0.013 * i + 0.001 * (i % 7);
        input.x.push_back(x);
        input.y.push_back(i % 997 == 0 ? NaN : ModelAt(Decay, x) + 1e-3 * ((i * 7919) % 101 - 50));
    }
    input.leastSquares = Decay;
    input.search = TModelParameters{1.2, 0, 3, -1.5};
    const auto start = std::chrono::steady_clock::now();
    const TFigureData data = FitFigureData(input);
    const TFigure figure = DescribeFigure(data, TFigurePage{});
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 2.0);
    EXPECT_EQ(data.sorted.size() + 101, static_cast<std::size_t>(Count));
    EXPECT_EQ(Find(figure.panels[2], R::Difference)->points.size(), data.sorted.size());
    EXPECT_TRUE(figure.filledMarkers);
}

}  // namespace
