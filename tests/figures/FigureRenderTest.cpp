// The figure's files as Qt renders them: real text in the drawing and the
// document, and the page's size and resolution in all three.
#include <cmath>
#include <string>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

#include "Figure.h"
#include "FigurePainter.h"
#include "FigureWindow.h"
#include "TempFolder.h"

namespace {

// Five points, point 3 without a measurement, on a page of 800 x 600 at 96 dpi.
TFigure SmallFigure()
{
    // five.tmp is written and loaded while folder is in scope.
    TTempFolder folder;
    // The first line holds the count; each row holds the point number, the measurement and the
    // model value. Point 3's measurement is the 1e99 filler, and point 1 differs from its model by
    // 11.5 − 11 = 0.5.
    WriteTextFile("five.tmp",
                  "5\n0\t1\t1\n1\t11.5\t11\n2\t11.5\t12\n3\t1e99\t13\n4\t14.25\t14\n5\t14.75\t15\n");
    return DescribeFigure(LoadFigureData("five.tmp", false), TFigurePage{800, 600, 96, ""});
}

bool HasTextElement(const std::string& svg, const std::string& text)
{
    // Matches only a text that is the whole content of one text element; a text split over several
    // elements does not match.
    return svg.find(">" + text + "</text>") != std::string::npos;
}

TEST(FigureRenderer, SvgCarriesEveryLabelAsText)
{
    const TFigure figure = SmallFigure();
    const std::string svg = TQtFigureRenderer().RenderFigure(figure, TFigureFormat::Svg);
    int labels = 0;
    for (const TFigurePanel& panel : figure.panels) {
        // The values panel's x axis is not labelled, so its ticks are neither required nor
        // counted.
        for (const TFigureAxis* axis : {&panel.x, &panel.y}) {
            if (!axis->labelled) continue;
            for (const TTick& tick : axis->ticks) {
                EXPECT_TRUE(HasTextElement(svg, tick.text)) << tick.text;
                ++labels;
            }
        }
    }
    // Guards against the loop passing on too few ticks: the five point numbers alone give 5.
    EXPECT_GE(labels, 15);
    for (const char* text : {"five.tmp", "point number", "measured \u2212 model", "normal quantile z",
                             "s = 0.4564, line d = s\u00b7z", "No measurement at point 3.", "model"}) {
        EXPECT_TRUE(HasTextElement(svg, text)) << text;
    }
    // The figure's title also goes into the SVG's title element.
    EXPECT_NE(svg.find("<title>five.tmp</title>"), std::string::npos);
}

TEST(FigureRenderer, PngAndPdfHaveThePageSizeAndResolution)
{
    const TFigure figure = SmallFigure();
    TQtFigureRenderer renderer;
    const std::string png = renderer.RenderFigure(figure, TFigureFormat::Png);
    // The renderer returns the file's bytes in a std::string, which QImage decodes as PNG.
    const QImage image = QImage::fromData(reinterpret_cast<const uchar*>(png.data()),
                                          static_cast<int>(png.size()), "PNG");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(800, 600));
    // 96 / 0.0254 = 3779.5 dots per metre, stored as 3780.
    EXPECT_EQ(image.dotsPerMeterX(), 3780);  // 96 per inch
    // A pixel near the corner shows the page's white background.
    EXPECT_EQ(image.pixel(2, 2), qRgb(255, 255, 255));

    const std::string pdf = renderer.RenderFigure(figure, TFigureFormat::Pdf);
    // rfind from position 0 tests only for the prefix.
    EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
    // 800 × 600 pixels at 96 dpi are 8.33 × 6.25 inches, or 600 × 450 points.
    EXPECT_NE(pdf.find("/MediaBox [0 0 600.000000 450.000000]"), std::string::npos);  // points
}

// A fit with x in seconds, one point missing, the search's model visibly apart.
TFigure FitFigure(const TFigurePage& page)
{
    TFitFigureInput input;
    input.name = "decay:channel 2";
    const TModelParameters model{10, 0, 5, -0.8};
    for (int i = 0; i < 40; ++i) {
        // x = 0.025·i², so point 7 lies at 0.025·49 = 1.225, which the note names.
        const double x = 0.25 * i * i / 10;
        input.x.push_back(x);
        input.y.push_back(ModelAt(model, x) + 0.05 * std::sin(3.0 * i));
    }
    // NaN leaves point 7 without a measurement.
    input.y[7] = NAN;
    input.leastSquares = model;
    input.search = TModelParameters{10.5, 0, 5, -0.7};
    input.xTitle = "time [s]";
    input.yTitle = "voltage [mV]";
    input.leastSquaresText = "least squares, " + TimeConstantText(6.1634, 5.7289, 6.6521);
    input.statusNote = "search stopped at its c limit; least-squares fit shown";
    return DescribeFigure(FitFigureData(input), page);
}

TEST(FigureRenderer, SvgOfAFitCarriesItsAxisTitlesAndTimeConstant)
{
    const std::string svg =
        TQtFigureRenderer().RenderFigure(FitFigure(TFigurePage{}), TFigureFormat::Svg);
    // Qt writes a run of Greek letters as a text element of its own.
    EXPECT_NE(svg.find(">least squares, </text>"), std::string::npos);
    // Each of these must be the whole of one text element, so a title or note split by the
    // renderer fails here.
    for (const char* text : {"time [s]", "voltage [mV]", "\u03c4 = 6.16 [5.73, 6.65]",
                             "search", "search stopped at its c limit; least-squares fit shown",
                             "No measurement at x = 1.225.", "measured \u2212 model"}) {
        EXPECT_TRUE(HasTextElement(svg, text)) << text;
    }
    EXPECT_NE(svg.find("<title>decay:channel 2</title>"), std::string::npos);
}

// The layout places texts by their estimated width; drawn with the painter's
// faces, none may be wider than that, at any size.
TEST(FigureRenderer, EveryTextIsNarrowerThanTheLayoutReckons)
{
    TQtFigureRenderer renderer;  // holds the application the faces need
    renderer.RenderFigure(SmallFigure(), TFigureFormat::Svg);
    const TFigurePage pages[] = {{1200, 900, 150, ""}, {600, 450, 150, ""}, {480, 360, 96, ""},
                                 {600, 900, 96, ""}};
    for (const TFigurePage& page : pages) {
        for (const TFigure& figure : {SmallFigure(), FitFigure(page)}) {
            // The image carries the figure's size and resolution, so the metrics measure at the
            // figure's dpi.
            QImage image(QSize(int(figure.width), int(figure.height)), QImage::Format_RGB32);
            // 150 dpi gives 150 / 0.0254 = 5905.5, rounded to 5906 dots per metre.
            const int dotsPerMeter = qRound(figure.dpi / 0.0254);
            image.setDotsPerMeterX(dotsPerMeter);
            image.setDotsPerMeterY(dotsPerMeter);
            for (const TFigureText& text : figure.texts) {
                // Built with the same size and weight that the estimate takes, so both measure the
                // same face.
                const QFontMetricsF metrics(FigureFont(figure, text.size, text.bold), &image);
                EXPECT_LE(metrics.horizontalAdvance(QString::fromStdString(text.text)),
                          EstimatedTextWidth(text.text, text.size, text.bold))
                    << text.text;
            }
            for (const TLegendEntry& entry : figure.legend) {
                // Legend entries are measured at the tick text size, not bold, matching the width
                // LegendBoxes reckons.
                const QFontMetricsF metrics(FigureFont(figure, figure.tickTextSize, false), &image);
                EXPECT_LE(metrics.horizontalAdvance(QString::fromStdString(entry.text)),
                          EstimatedTextWidth(entry.text, figure.tickTextSize))
                    << entry.text;
            }
        }
    }
}

TEST(FitToScreen, ANewWindowLiesWithinTheFreeAreaOfItsScreen)
{
    // The window frame: 8 pixels on the left, right and bottom and 32 on top. The rectangles in
    // the cases exclude it.
    const QMargins frame(8, 32, 8, 8);
    struct TCase {
        const char* what;
        QRect wanted;
        QSize minimum;
        QRect available;
        QRect inside;
    };
    // Moved back: 952 + 960 + 8 = 1920 and 352 + 720 + 8 = 1080 put the frame on the area's right
    // and bottom edges. Too big: 640 − 16 = 624 and 512 − 40 = 472 fill the area inside the frame.
    // Panel: 30 + 32 = 62. Too small: the minimum size is kept, with the frame at the area's
    // top-left corner.
    const TCase cases[] = {
        {"room enough", {100, 100, 960, 720}, {480, 360}, {0, 0, 1920, 1080}, {100, 100, 960, 720}},
        {"moved back onto the screen", {1500, 900, 960, 720}, {480, 360}, {0, 0, 1920, 1080},
         {952, 352, 960, 720}},
        {"a screen at scale 2 of 1280x1024", {-160, -104, 960, 720}, {480, 360}, {0, 0, 640, 512},
         {8, 32, 624, 472}},
        {"a second screen with a panel", {2000, 40, 960, 720}, {480, 360}, {1920, 30, 1600, 1170},
         {2000, 62, 960, 720}},
        {"smaller than the minimum", {50, 50, 960, 720}, {480, 360}, {0, 0, 400, 300},
         {8, 32, 480, 360}},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(FitToScreen(c.wanted, c.minimum, c.available, frame), c.inside) << c.what;
    }
}

}  // namespace
