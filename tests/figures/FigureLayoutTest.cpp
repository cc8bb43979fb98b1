// Every text of the figure within its panel and the page, apart from every
// other, at every page size the programs allow: --size from 200 to 8000 pixels
// a side at 30 to 1200 dpi, and the figure window down to its minimum size.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CurveFile.h"
#include "Figure.h"

namespace {

// A text's box from its anchor, its estimated width and the face's ascent and
// descent (a little more than the faces the painter uses).
struct TBox {
    // Page pixels with y growing downwards, so top lies above bottom; what names the text in
    // failure messages.
    double left, top, right, bottom;
    std::string what;
};

// Fractions of the text size: a box is 1.2 sizes tall, so a 20-pixel text anchored at y = 100
// spans y 81 to 105.
constexpr double Ascent = 0.95;
constexpr double Descent = 0.25;

// Gets the box from the width that the layout itself estimates, so the test checks the layout
// against its own reckoning; the renderer test checks that reckoning against the drawn faces.
TBox BoxOf(const TFigureText& text)
{
    const double width = EstimatedTextWidth(text.text, text.size, text.bold);
    if (text.upright) {
        // Turned a quarter anticlockwise: the baseline is the vertical through
        // the anchor, the letters stand left of it.
        return {text.x - Ascent * text.size, text.y - width / 2, text.x + Descent * text.size,
                text.y + width / 2, text.text};
    }
    // Left starts the box at the anchor, Centre straddles it, and any other alignment ends at it.
    // Width 60 at x = 300 gives 300–360, 270–330 or 240–300.
    const double left = text.align == TTextAlign::Left     ? text.x
                        : text.align == TTextAlign::Centre ? text.x - width / 2
                                                           : text.x - width;
    return {left, text.y - Ascent * text.size, left + width, text.y + Descent * text.size,
            text.text};
}

// Rebuilds tick-label boxes from the axes' ticks, so that they also take part in the page and
// overlap checks.
std::vector<TBox> TickLabelBoxes(const TFigure& figure)
{
    std::vector<TBox> boxes;
    const double size = figure.tickTextSize;
    // The gap between the tick's end and its label is 3 points, scaled by the page's pixels per
    // point.
    const double gap = 3 * figure.pointSize;
    for (const TFigurePanel& panel : figure.panels) {
        // Only a labelled x axis gets labels; the values panel shares the differences panel's x
        // axis unlabelled. Every y axis is labelled.
        if (panel.x.labelled) {
            for (const TTick& tick : panel.x.ticks) {
                const double x = PanelPixelX(panel, tick.value);
                const double width = EstimatedTextWidth(tick.text, size);
                // An x label hangs below the panel by the tick length plus the gap, a full ascent
                // plus descent tall and centred on its tick.
                const double top = panel.box.Bottom() + figure.tickLength + gap;
                boxes.push_back({x - width / 2, top, x + width / 2, top + (Ascent + Descent) * size,
                                 "x tick " + tick.text});
            }
        }
        for (const TTick& tick : panel.y.ticks) {
            const double y = PanelPixelY(panel, tick.value);
            // A y label ends the gap left of its tick and spans 0.6 sizes either side of it: the
            // same 1.2 sizes as a text box.
            const double right = panel.box.left - figure.tickLength - gap;
            boxes.push_back({right - EstimatedTextWidth(tick.text, size), y - 0.6 * size, right,
                             y + 0.6 * size, "y tick " + tick.text});
        }
    }
    return boxes;
}

// A legend box covers the sample line, half a text size of space and the entry's text, standing on
// its baseline at entry.y.
std::vector<TBox> LegendBoxes(const TFigure& figure)
{
    std::vector<TBox> boxes;
    for (const TLegendEntry& entry : figure.legend) {
        const double right = entry.x + figure.legendSampleWidth + 0.5 * figure.tickTextSize +
                             EstimatedTextWidth(entry.text, figure.tickTextSize);
        boxes.push_back({entry.x, entry.y - Ascent * figure.tickTextSize, right,
                         entry.y + Descent * figure.tickTextSize, "legend " + entry.text});
    }
    return boxes;
}

bool Overlap(const TBox& a, const TBox& b)
{
    // Strict comparisons: boxes that only share an edge, such as one ending at x = 100 and the
    // next starting there, do not overlap.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool Inside(const TBox& box, double left, double top, double right, double bottom)
{
    // Absorbs rounding, so a box ending exactly at the page's width or height still counts as
    // inside.
    constexpr double Slack = 1e-6;
    return box.left >= left - Slack && box.right <= right + Slack && box.top >= top - Slack &&
           box.bottom <= bottom + Slack;
}

// Thirty points of a decaying curve with a small wobble on the measurements, and one point without
// a measurement.
TFigureData CurveData()
{
    TCurveData curve;
    curve.count = 30;
    for (int j = 1; j <= 30; ++j) {
        // j = 1 gives 12 + 25·e^(−1/6) ≈ 33.2; j = 30 gives about 12.2.
        curve.model[j] = 12 + 25 * std::exp(-j / 6.0);
        curve.measured[j] = curve.model[j] + 0.3 * std::sin(5.0 * j);
    }
    // The 1e99 filler marks point 12 as having no measurement, so the figure also carries a cross
    // and a note about it.
    curve.measured[12] = 1e99;
    return FigureDataOf("TESTout.tmp", curve, false);
}

// What a caller gives for a fit: long titles, a legend with the time
// constant, a second model and a status note.
TFigureData FitData()
{
    TFitFigureInput input;
    input.name = "measurements/2024-03-18/cooling-run-7.csv:thermocouple 2";
    // x runs from −10 to −10 + 0.37·599 = 211.63 in 600 steps.
    for (int i = 0; i < 600; ++i) {
        const double x = -10 + 0.37 * i;
        input.x.push_back(x);
        input.y.push_back(20 + 40 * std::exp(-(x + 10) / 50) + 0.2 * std::sin(3.0 * i));
    }
    // A NaN measurement makes this a missing point.
    input.y[100] = NAN;
    const double c = 40;
    input.leastSquares = {20 + c, 0, c, -c / 50};  // a + c*(exp(-x/50) - 1) near the data
    input.search = TModelParameters{20 + c, 0.05, c, -c / 40};
    input.xTitle = "time since the heater was switched off [s]";
    input.yTitle = "temperature of the sample [\u00b0C]";
    input.leastSquaresText = "least squares, " + TimeConstantText(50.04, 48.71, 51.42);
    input.searchText = "search (stopped)";
    input.statusNote = "search stopped at its c limit; least-squares fit shown";
    return FitFigureData(input);
}

struct TPageCase {
    TFigurePage page;
    const char* what;
};

const TPageCase Pages[] = {
    {{1200, 900, 150, ""}, "the default"},
    {{600, 450, 150, ""}, "--size 600x450"},
    {{480, 360, 96, ""}, "the window at its minimum size"},
    {{480, 360, 192, ""}, "the window's minimum at scale 2 in a PNG"},
    {{640, 480, 96, ""}, "a small window"},
    {{200, 200, 150, ""}, "the smallest --size"},
    {{200, 200, 1200, ""}, "the smallest --size at the highest --dpi"},
    {{8000, 8000, 30, ""}, "the largest --size at the lowest --dpi"},
    {{8000, 200, 150, ""}, "a strip"},
    {{200, 8000, 150, ""}, "a column"},
    {{600, 900, 96, ""}, "tall"},
    {{500, 700, 150, ""}, "tall and small"},
    {{1000, 300, 96, ""}, "wide and low"},
    {{520, 430, 96, ""}, "just tall"},
};

// Runs both figures on every page case. Each failure names the case and the figure, so one run
// reports every bad text.
TEST(FigureLayout, EveryTextStaysInItsPlaceAtEverySize)
{
    const TFigureData curve = CurveData();
    const TFigureData fit = FitData();
    for (const TFigureData* data : {&curve, &fit}) {
        for (const TPageCase& c : Pages) {
            const std::string where = std::string(c.what) + " (" + data->name + ")";
            const TFigure figure = DescribeFigure(*data, c.page);
            // Panels 0, 1 and 2 are the values, differences and probability panels.
            const TFigurePanel& values = figure.panels[0];
            const TFigurePanel& differences = figure.panels[1];
            const TFigurePanel& probability = figure.panels[2];

            std::vector<TBox> boxes;
            for (const TFigureText& text : figure.texts) {
                const TBox box = BoxOf(text);
                EXPECT_GT(text.size, 0) << where << ": " << text.text;
                EXPECT_TRUE(Inside(box, 0, 0, figure.width, figure.height))
                    << where << ": " << text.text;
                boxes.push_back(box);
            }
            for (const TBox& box : LegendBoxes(figure)) {
                EXPECT_TRUE(Inside(box, 0, 0, figure.width, figure.height)) << where << ": " << box.what;
                boxes.push_back(box);
            }
            for (const TBox& box : TickLabelBoxes(figure)) {
                EXPECT_TRUE(Inside(box, 0, 0, figure.width, figure.height)) << where << ": " << box.what;
                boxes.push_back(box);
            }
            // j starts after i, so each pair is checked once. The check covers texts, legend
            // entries and tick labels together, in every combination.
            for (std::size_t i = 0; i < boxes.size(); ++i) {
                for (std::size_t j = i + 1; j < boxes.size(); ++j) {
                    EXPECT_FALSE(Overlap(boxes[i], boxes[j]))
                        << where << ": \"" << boxes[i].what << "\" and \"" << boxes[j].what << "\"";
                }
            }

            // Each axis title along its own panel, the caption inside its panel.
            for (const TFigureText& text : figure.texts) {
                const TBox box = BoxOf(text);
                const TFigurePanel* own = nullptr;
                // An upright text is an axis title. Its anchor's height picks the panel it lies
                // beside, but any upright title right of the values panel's left edge belongs to
                // the probability panel. Its box must stay within that panel's vertical span.
                if (text.upright) {
                    own = text.y < values.box.Bottom()        ? &values
                          : text.y < differences.box.Bottom() ? &differences
                                                              : &probability;
                    if (text.x > values.box.left) own = &probability;
                    EXPECT_GE(box.top, own->box.top - 1e-6) << where << ": " << text.text;
                    EXPECT_LE(box.bottom, own->box.Bottom() + 1e-6) << where << ": " << text.text;
                } else if (text.y > probability.box.top && text.y < probability.box.Bottom() &&
                           text.x >= probability.box.left && text.x < probability.box.Right()) {
                    EXPECT_TRUE(Inside(box, probability.box.left, probability.box.top,
                                       probability.box.Right(), probability.box.Bottom()))
                        << where << ": " << text.text;
                }
            }
            // At the default size nothing is left out.
            if (c.page.width == 1200 && c.page.height == 900) {
                // Counts the level texts anchored within the probability panel's height band,
                // whatever their x.
                int caption = 0;
                for (const TFigureText& text : figure.texts) {
                    if (text.y > probability.box.top && text.y < probability.box.Bottom() &&
                        !text.upright) {
                        ++caption;
                    }
                }
                EXPECT_EQ(caption, 4) << where;
            }
        }
    }
}

// A page smaller than the one that holds every text at full size shrinks its
// text and lines with it; the full size stays from that page on.
TEST(FigureLayout, TextShrinksOnlyBelowTheFullSizedPage)
{
    const TFigureData data = CurveData();
    struct TCase {
        TFigurePage page;
        double pointsPerPoint;  // pointSize relative to dpi / 72
    };
    // The expected factor is the page width over the full-sized page's width: 600 wide at 150 dpi
    // gives 0.6 (pointSize 150/72 · 0.6 = 1.25), 480 at 96 dpi gives 0.75, and 300 tall-page
    // pixels at 72 dpi give 300/360. Pages of 1000 × 750 at 150 dpi and 360 × 540 at 72 dpi
    // already keep factor 1.
    const TCase cases[] = {
        {{1200, 900, 150, ""}, 1},    {{1000, 750, 150, ""}, 1}, {{600, 450, 150, ""}, 0.6},
        {{480, 360, 96, ""}, 0.75},   {{360, 540, 72, ""}, 1},   {{300, 450, 72, ""}, 300 / 360.0},
    };
    for (const TCase& c : cases) {
        const TFigure figure = DescribeFigure(data, c.page);
        // EXPECT_DOUBLE_EQ allows a few units in the last place, so the factor must come out of
        // the same arithmetic.
        EXPECT_DOUBLE_EQ(figure.pointSize, c.page.dpi / 72.0 * c.pointsPerPoint)
            << c.page.width << "x" << c.page.height << " at " << c.page.dpi;
    }
}

}  // namespace
