// The figure as data: panels, ranges, series, texts and the layout, without
// pixels.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CurveFile.h"
#include "Figure.h"
#include "TempFolder.h"

namespace {

using R = TFigureRole;

// Five points, point 3 missing as the fitter writes it under Hole (+1e99).
// Differences 0.5, -0.5, 0.25, -0.25 at points 1, 2, 4, 5.
const char* const FivePoints =
    "5\n0\t1\t1\n1\t11.5\t11\n2\t11.5\t12\n3\t1e99\t13\n4\t14.25\t14\n5\t14.75\t15\n";

// meanRank selects the probability positions: i/(n+1) when set, (i−0.3)/(n+0.4) otherwise.
TFigureData FivePointData(bool meanRank = false)
{
    TTempFolder folder;
    WriteTextFile("five.tmp", FivePoints);
    return LoadFigureData("five.tmp", meanRank);
}

const TFigureSeries& SeriesOf(const TFigurePanel& panel, TFigureRole role)
{
    // Returns the first series with the given role. A missing role is reported as a test failure.
    const auto found = std::find_if(panel.series.begin(), panel.series.end(),
                                    [role](const TFigureSeries& s) { return s.role == role; });
    EXPECT_NE(found, panel.series.end());
    return *found;
}

std::vector<double> Xs(const TFigureSeries& series)
{
    std::vector<double> xs;
    for (const TDataPoint& p : series.points) xs.push_back(p.x);
    return xs;
}

std::vector<std::string> TickTexts(const TFigureAxis& axis)
{
    std::vector<std::string> texts;
    for (const TTick& tick : axis.ticks) texts.push_back(tick.text);
    return texts;
}

bool HasText(const TFigure& figure, const std::string& text)
{
    return std::any_of(figure.texts.begin(), figure.texts.end(),
                       [&](const TFigureText& t) { return t.text == text; });
}

TEST(Figure, ValuesAndDifferencesShareThePointAxisAndLeaveGapsForMissingPoints)
{
    const TFigure figure = DescribeFigure(FivePointData(), TFigurePage{});
    ASSERT_EQ(figure.panels.size(), 3u);
    const TFigurePanel& values = figure.panels[0];
    const TFigurePanel& differences = figure.panels[1];
    EXPECT_EQ(values.kind, TPanelKind::Values);
    EXPECT_EQ(differences.kind, TPanelKind::Differences);

    for (const TFigurePanel* panel : {&values, &differences}) {
        // Half a point beyond the first and last point numbers.
        EXPECT_EQ(panel->x.range.lo, 0.5);
        EXPECT_EQ(panel->x.range.hi, 5.5);
        EXPECT_EQ(TickTexts(panel->x), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    }
    EXPECT_FALSE(values.x.labelled);  // the panel below labels the shared axis
    EXPECT_TRUE(differences.x.labelled);
    // The two panels line up horizontally, with the values panel wholly above the differences
    // panel.
    EXPECT_EQ(values.box.left, differences.box.left);
    EXPECT_EQ(values.box.width, differences.box.width);
    EXPECT_LT(values.box.Bottom(), differences.box.top);

    // The measured series skips point 3; the model series keeps all five points.
    EXPECT_EQ(Xs(SeriesOf(values, R::Measured)), (std::vector<double>{1, 2, 4, 5}));
    EXPECT_EQ(Xs(SeriesOf(values, R::Model)), (std::vector<double>{1, 2, 3, 4, 5}));
    const TFigureSeries& crossed = SeriesOf(values, R::NoMeasurement);
    ASSERT_EQ(crossed.points.size(), 1u);
    EXPECT_EQ(crossed.points[0].x, 3);
    EXPECT_EQ(crossed.points[0].y, 13);  // on the model line

    const TFigureSeries& diffs = SeriesOf(differences, R::Difference);
    EXPECT_EQ(Xs(diffs), (std::vector<double>{1, 2, 4, 5}));
    // points[1] is point 2: 11.5 − 12 = −0.5.
    EXPECT_EQ(diffs.points[1].y, -0.5);
    // In the differences panel, the point without a measurement is marked on the zero line.
    EXPECT_EQ(SeriesOf(differences, R::NoMeasurement).points[0].y, 0);

    // The scale takes measured values and the model, not the 1e99 filler.
    EXPECT_LT(values.y.range.lo, 11);
    // Between 15 and 16 the range covers the model's 15 with a margin; the 1e99 filler would push
    // it far beyond.
    EXPECT_GT(values.y.range.hi, 15);
    EXPECT_LT(values.y.range.hi, 16);
    EXPECT_TRUE(HasText(figure, "No measurement at point 3."));
}

TEST(Figure, ProbabilityPlotOfTheSortedDifferencesWithTheLineOfSlopeS)
{
    for (const bool meanRank : {false, true}) {
        const TFigureData data = FivePointData(meanRank);
        const TFigure figure = DescribeFigure(data, TFigurePage{});
        const TFigurePanel& probability = figure.panels[2];
        EXPECT_EQ(probability.kind, TPanelKind::Probability);

        const TFigureSeries& markers = SeriesOf(probability, R::Difference);
        ASSERT_EQ(markers.points.size(), 4u);
        // Markers rise with the sorted differences, and their quantile positions increase
        // strictly.
        const double sorted[] = {-0.5, -0.25, 0.25, 0.5};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(markers.points[i].y, sorted[i]);
            if (i > 0) {
                EXPECT_LT(markers.points[i - 1].x, markers.points[i].x);
            }
        }
        // Squares sum to 0.25 + 0.25 + 0.0625 + 0.0625 = 0.625; over n − 1 = 3 that gives 0.2083,
        // and its root is 0.4564, as in the caption.
        EXPECT_NEAR(data.s, std::sqrt(0.625 / 3), 1e-15);
        for (const TDataPoint& p : SeriesOf(probability, R::Reference).points) {
            // The reference line goes through the origin with slope s.
            EXPECT_DOUBLE_EQ(p.y, data.s * p.x);
        }
        // The plot spans the markers and the whole reference line.
        EXPECT_LT(probability.x.range.lo, markers.points.front().x);
        EXPECT_GT(probability.x.range.hi, markers.points.back().x);
        // The y range reaches the line's value at both x ends, so the line is not clipped.
        EXPECT_LE(probability.y.range.lo, data.s * probability.x.range.lo);
        EXPECT_GE(probability.y.range.hi, data.s * probability.x.range.hi);

        EXPECT_TRUE(HasText(figure, "s = 0.4564, line d = s\u00b7z"));
        EXPECT_TRUE(HasText(figure, meanRank ? "position i/(n+1)" : "position (i\u22120.3)/(n+0.4)"));
        EXPECT_TRUE(HasText(figure, "n = 4 differences"));
    }
}

TEST(Figure, TitleLegendAndAxisLabels)
{
    const TFigureData data = FivePointData();
    const TFigure named = DescribeFigure(data, TFigurePage{});
    // The default page takes the file name as the title; a page's own title replaces it.
    EXPECT_EQ(named.title, "five.tmp");
    EXPECT_TRUE(HasText(named, "five.tmp"));
    for (const char* label : {"value", "measured \u2212 model", "point number", "sorted difference",
                              "normal quantile z"}) {
        EXPECT_TRUE(HasText(named, label)) << label;
    }
    ASSERT_EQ(named.legend.size(), 3u);
    EXPECT_EQ(named.legend[2].text, "no measurement");

    TFigurePage page;
    page.title = "Run 7";
    EXPECT_EQ(DescribeFigure(data, page).title, "Run 7");
}

// Wide pages put the probability plot beside, tall ones below; either way the
// panels lie apart, inside the page, with room for their tick labels.
TEST(Figure, LayoutKeepsPanelsApartAndInsideThePage)
{
    const TFigureData data = FivePointData();
    struct TCase {
        TFigurePage page;
        bool beside;
    };
    // Wide pages, down to 500 × 400 at 72 dpi, put the probability panel beside; the two tall
    // pages put it below.
    const TCase cases[] = {
        {{1200, 900, 150, ""}, true},  {{1600, 1200, 150, ""}, true}, {{800, 600, 96, ""}, true},
        {{3000, 2000, 300, ""}, true}, {{600, 900, 96, ""}, false},   {{900, 1200, 150, ""}, false},
        {{500, 400, 72, ""}, true},
    };
    for (const TCase& c : cases) {
        const TFigure figure = DescribeFigure(data, c.page);
        const TPixelBox& values = figure.panels[0].box;
        const TPixelBox& differences = figure.panels[1].box;
        const TPixelBox& probability = figure.panels[2].box;
        const std::string where = std::to_string(c.page.width) + "x" + std::to_string(c.page.height);
        if (c.beside) {
            EXPECT_LT(values.Right(), probability.left) << where;
            EXPECT_EQ(values.top, probability.top) << where;
        } else {
            EXPECT_LT(differences.Bottom(), probability.top) << where;
        }
        for (const TFigurePanel& panel : figure.panels) {
            const TPixelBox& box = panel.box;
            EXPECT_GT(box.width, 100) << where;
            EXPECT_GT(box.height, 40) << where;
            // Leaves at least a tenth of an inch left of each panel for the y tick labels.
            EXPECT_GE(box.left, 0.1 * c.page.dpi) << where;  // tick labels fit on the left
            EXPECT_LE(box.Right(), c.page.width) << where;
            // Room below each panel for a line of tick text.
            EXPECT_LE(box.Bottom() + figure.tickTextSize, c.page.height) << where;
            EXPECT_GE(panel.y.ticks.size(), 2u) << where;
        }
        for (const TFigureText& text : figure.texts) {
            EXPECT_GT(text.y, 0) << where << " " << text.text;
            EXPECT_LT(text.y, c.page.height) << where << " " << text.text;
        }
    }
}

TEST(Figure, MarkersShrinkWithManyPointsAndStayVisible)
{
    TTempFolder folder;
    const auto figureOf = [](int count) {
        // Row 0 is zeros; point j measures j mod 7 against a model of 3.
        std::string content = std::to_string(count) + "\n0\t0\t0\n";
        for (int j = 1; j <= count; ++j) {
            content += std::to_string(j) + "\t" + std::to_string(j % 7) + "\t3\n";
        }
        WriteTextFile("c.tmp", content);
        return DescribeFigure(LoadFigureData("c.tmp", false), TFigurePage{1600, 1200, 150, ""});
    };
    const TFigure few = figureOf(10);
    const TFigure many = figureOf(500);
    // Pixels per point at 150 dpi: 2.083. Ten points get open markers of 3 points (6.25 px); 500
    // get filled ones of 0.9 points (1.875 px).
    const double point = 150 / 72.0;
    EXPECT_DOUBLE_EQ(few.markerRadius, 3 * point);
    EXPECT_FALSE(few.filledMarkers);
    EXPECT_DOUBLE_EQ(many.markerRadius, 0.9 * point);
    EXPECT_TRUE(many.filledMarkers);
}

TEST(Figure, OneDifferenceGivesNoProbabilityMarkers)
{
    TTempFolder folder;
    // Point 2's measurement is −1e99, so only point 1 gives a difference.
    WriteTextFile("c.tmp", "2\n0\t0\t0\n1\t1\t0.5\n2\t-1e99\t1\n");
    const TFigure figure = DescribeFigure(LoadFigureData("c.tmp", false), TFigurePage{});
    const TFigurePanel& probability = figure.panels[2];
    EXPECT_EQ(probability.series.size(), 1u);  // the zero line only
    EXPECT_TRUE(HasText(figure, "needs two differences or more,"));
    EXPECT_TRUE(HasText(figure, "the file has 1"));
}

TEST(Figure, ValuesItCannotScaleAreRefused)
{
    TTempFolder folder;
    // 1e999 reads as infinity. The last two files give differences near ±1.7e308, close to the
    // largest double (about 1.8e308).
    const std::pair<const char*, const char*> cases[] = {
        {"2\n0\t0\t0\n1\t1\t1\n2\t1\t1e999\n", "c.tmp: The model value of point 2 is not a finite number."},
        // As the fitter writes a model value beyond double.
        {"2\n0\t0\t0\n1\t1\t-inf\n2\t1\t1\n", "c.tmp: The model value of point 1 is not a finite number."},
        {"2\n0\t0\t0\n1\t1e97\t-1.7e308\n2\t1\t1.7e308\n",
         "c.tmp: The differences are too large for their spread to be computed."},
        {"2\n0\t0\t0\n1\t1\t-1.7e308\n2\t1\t-1.7e308\n",
         "c.tmp: The differences are too large for their spread to be computed."},
    };
    for (const auto& [content, message] : cases) {
        WriteTextFile("c.tmp", content);
        try {
            LoadFigureData("c.tmp", false);
            // Reached only when no error was thrown. The message must match exactly, file name
            // prefix included.
            ADD_FAILURE() << content;
        } catch (const EFigureError& error) {
            EXPECT_STREQ(error.what(), message);
        }
    }
}

TEST(NoMeasurementNote, NamesThePointsWithoutAMeasurement)
{
    const auto noteFor = [](std::vector<int> missing, int count) {
        TCurveData curve;
        curve.count = count;
        for (int j = 1; j <= count; ++j) curve.measured[j] = j;
        // Odd points get 99999 and even ones −1e99, so both fillers count as missing.
        for (int j : missing) curve.measured[j] = j % 2 ? 99999 : -1e99;
        return NoMeasurementNote(curve);
    };
    EXPECT_EQ(noteFor({}, 5), "");
    EXPECT_EQ(noteFor({12}, 30), "No measurement at point 12.");
    EXPECT_EQ(noteFor({3, 7, 12}, 30), "No measurement at points 3, 7 and 12.");
    // Ten missing points give a count, the first eight and an ellipsis.
    EXPECT_EQ(noteFor({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 30),
              "No measurement at 10 points: 1, 2, 3, 4, 5, 6, 7, 8, \u2026");
}

TEST(AxisToPixel, MapsTheRangeOntoThePixelsEitherWay)
{
    const TRange range{-1, 3};
    // Linear between the pixel ends: 0 lies a quarter of the way from −1 to 3, so it maps to 100 +
    // 400/4 = 200, or to 500 − 100 = 400 when the ends are swapped.
    EXPECT_EQ(AxisToPixel(-1, range, 100, 500), 100);
    EXPECT_EQ(AxisToPixel(3, range, 100, 500), 500);
    EXPECT_EQ(AxisToPixel(0, range, 100, 500), 200);
    EXPECT_EQ(AxisToPixel(0, range, 500, 100), 400);  // a y axis grows upwards
}

TEST(AxisToPixel, ARangeWiderThanTheLargestDoubleStillMaps)
{
    // hi − lo overflows a double here, yet the mapping must stay linear: DBL_MAX/2 lies three
    // quarters of the way, giving 400, or 200 with the ends swapped.
    const TRange widest{-DBL_MAX, DBL_MAX};
    struct TCase {
        double value, from, to, pixel;
    };
    const TCase cases[] = {
        {-DBL_MAX, 100, 500, 100}, {DBL_MAX, 100, 500, 500}, {0, 100, 500, 300},
        {DBL_MAX / 2, 100, 500, 400}, {DBL_MAX / 2, 500, 100, 200},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(AxisToPixel(c.value, widest, c.from, c.to), c.pixel) << c.value;
    }
}

// Model values -1e308 and 1e308: the value axis spans more than any double.
// (Two differences that large would have no spread; one has a pixel.)
TEST(Figure, EveryPointOfAFigureWiderThanTheLargestDoubleHasAPixel)
{
    TTempFolder folder;
    // Model values −1e308 and 1e308 with only point 1 measured: one difference, 1 + 1e308.
    WriteTextFile("c.tmp", "3\n0\t0\t0\n1\t1\t-1e308\n2\t-1e99\t1e308\n3\t-1e99\t0\n");
    const TFigure figure = DescribeFigure(LoadFigureData("c.tmp", false), TFigurePage{});
    for (const TFigurePanel& panel : figure.panels) {
        const TPixelBox& box = panel.box;
        for (const TFigureSeries& series : panel.series) {
            for (const TDataPoint& p : series.points) {
                // Every point of every series, and every y tick, must land inside its panel.
                const double x = PanelPixelX(panel, p.x), y = PanelPixelY(panel, p.y);
                EXPECT_TRUE(x >= box.left && x <= box.Right()) << int(panel.kind) << " " << x;
                EXPECT_TRUE(y >= box.top && y <= box.Bottom()) << int(panel.kind) << " " << y;
            }
        }
        for (const TTick& tick : panel.y.ticks) {
            const double y = PanelPixelY(panel, tick.value);
            EXPECT_TRUE(y >= box.top && y <= box.Bottom()) << int(panel.kind) << " " << tick.text;
        }
    }
    const TFigurePanel& values = figure.panels[0];
    EXPECT_FALSE(values.y.ticks.empty());
    // 0 maps to the panel's vertical middle, so the value range is centred between −1e308 and
    // 1e308.
    EXPECT_NEAR(PanelPixelY(values, 0), values.box.top + values.box.height / 2, 1e-6);
}

}  // namespace
