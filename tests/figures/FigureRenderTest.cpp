// The figure's files as Qt renders them: real text in the drawing and the
// document, and the page's size and resolution in all three.
#include <string>

#include <QImage>

#include <gtest/gtest.h>

#include "Figure.h"
#include "FigurePainter.h"
#include "TempFolder.h"

namespace {

// Five points, point 3 without a measurement, on a page of 800 x 600 at 96 dpi.
TFigure SmallFigure()
{
    TTempFolder folder;
    WriteTextFile("five.tmp",
                  "5\n0\t1\t1\n1\t11.5\t11\n2\t11.5\t12\n3\t1e99\t13\n4\t14.25\t14\n5\t14.75\t15\n");
    return DescribeFigure(LoadFigureData("five.tmp", false), TFigurePage{800, 600, 96, ""});
}

bool HasTextElement(const std::string& svg, const std::string& text)
{
    return svg.find(">" + text + "</text>") != std::string::npos;
}

TEST(FigureRenderer, SvgCarriesEveryLabelAsText)
{
    const TFigure figure = SmallFigure();
    const std::string svg = TQtFigureRenderer().RenderFigure(figure, TFigureFormat::Svg);
    int labels = 0;
    for (const TFigurePanel& panel : figure.panels) {
        for (const TFigureAxis* axis : {&panel.x, &panel.y}) {
            if (!axis->labelled) continue;
            for (const TTick& tick : axis->ticks) {
                EXPECT_TRUE(HasTextElement(svg, tick.text)) << tick.text;
                ++labels;
            }
        }
    }
    EXPECT_GE(labels, 15);
    for (const char* text : {"five.tmp", "point number", "measured \u2212 model", "normal quantile z",
                             "s = 0.4564, line d = s\u00b7z", "No measurement at point 3.", "model"}) {
        EXPECT_TRUE(HasTextElement(svg, text)) << text;
    }
    EXPECT_NE(svg.find("<title>five.tmp</title>"), std::string::npos);
}

TEST(FigureRenderer, PngAndPdfHaveThePageSizeAndResolution)
{
    const TFigure figure = SmallFigure();
    TQtFigureRenderer renderer;
    const std::string png = renderer.RenderFigure(figure, TFigureFormat::Png);
    const QImage image = QImage::fromData(reinterpret_cast<const uchar*>(png.data()),
                                          static_cast<int>(png.size()), "PNG");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(800, 600));
    EXPECT_EQ(image.dotsPerMeterX(), 3780);  // 96 per inch
    EXPECT_EQ(image.pixel(2, 2), qRgb(255, 255, 255));

    const std::string pdf = renderer.RenderFigure(figure, TFigureFormat::Pdf);
    EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
    EXPECT_NE(pdf.find("/MediaBox [0 0 600.000000 450.000000]"), std::string::npos);  // points
}

}  // namespace
