// The window where a pixel takes two device pixels (QT_SCALE_FACTOR=2): the
// drawing lands on the same pixels as at one device pixel each, every pixel is
// drawn in full, the markers finer, and the window shows it without scaling.
#include <QApplication>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

#include "CurveFile.h"
#include "FigureWindow.h"
#include "MemoryViewerWindow.h"
#include "PlotPainter.h"
#include "TempFolder.h"
#include "Unit1.h"
#include "ViewerHandlers.h"

namespace {

const char* const ThreePoints =
    "3\n0\t1.000000\t1.000000\n1\t1.000000\t1.500000\n2\t2.000000\t2.000000\n3\t3.000000\t2.500000\n";

bool InsideAnEllipse(const std::vector<TCanvasOp>& ops, int x, int y)
{
    for (const TCanvasOp& op : ops) {
        if (op.kind != TCanvasOpKind::Ellipse) continue;
        if (x >= op.args[0] && x < op.args[2] && y >= op.args[1] && y < op.args[3]) return true;
    }
    return false;
}

TEST(ViewerFormAtRatio2, DrawsTheSamePixelsWithTwiceTheDevicePixels)
{
    TTempFolder folder;
    WriteTextFile(CurveFileName, ThreePoints);
    for (bool graph : {true, false}) {
        TForm1 form;
        ASSERT_EQ(form.devicePixelRatioF(), 2.0);
        (graph ? form.Button1 : form.Button4)->click();
        const QImage& image = form.Image();
        EXPECT_EQ(image.size(), QSize(1078, 808));
        EXPECT_EQ(image.devicePixelRatio(), 2.0);

        TMemoryViewerWindow memory;
        graph ? Button1Click(memory) : Button4Click(memory);
        const QImage single = RenderPlotArea(memory.canvas.ops);  // one device pixel each
        int compared = 0;
        for (int y = 0; y < single.height(); ++y) {
            for (int x = 0; x < single.width(); ++x) {
                const int px = x + Shape1Rect.left(), py = y + Shape1Rect.top();
                if (InsideAnEllipse(memory.canvas.ops, px, py)) continue;
                const QRgb colour = single.pixel(x, y);
                for (int d = 0; d < 4; ++d) {
                    ASSERT_EQ(image.pixel(2 * px + d % 2, 2 * py + d / 2), colour) << px << ", " << py;
                }
                ++compared;
            }
        }
        EXPECT_GT(compared, 120000);

        // What the window shows is that image, pixel for pixel.
        const QImage shown = form.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect plot(Shape1Rect.topLeft() * 2, Shape1Rect.size() * 2);
        EXPECT_EQ(shown.copy(plot), image.copy(plot));
    }
}

TEST(ViewerFormAtRatio2, MarkersAreDrawnWithTheFinerPixels)
{
    TTempFolder folder;
    WriteTextFile(CurveFileName, ThreePoints);
    TForm1 form;
    form.Button1->click();
    // The measured marker of point 3: Ellipse(367, 67, 373, 73).
    const QImage& image = form.Image();
    EXPECT_EQ(image.pixel(740, 140), qRgb(255, 255, 255));  // its white inside
    int shades = 0;
    QList<QRgb> seen;
    for (int y = 134; y < 146; ++y) {
        for (int x = 734; x < 746; ++x) {
            if (!seen.contains(image.pixel(x, y))) seen << image.pixel(x, y);
        }
    }
    shades = static_cast<int>(seen.size());
    EXPECT_GT(shades, 2);  // smoothed edges between black and white
    EXPECT_LT(qGray(image.pixel(735, 140)), 128);  // the outline half a pixel inside the box
}

// The offscreen screen of 800 x 600 device pixels holds 400 x 300 at this
// scale: smaller than the figure window's usual size and than the form.
TEST(ViewerFormAtRatio2, NewWindowsStayWithinTheScreen)
{
    TTempFolder folder;
    WriteTextFile(CurveFileName, ThreePoints);
    TForm1 form;
    const QRect available = form.screen()->availableGeometry();
    ASSERT_LT(available.width(), 960);
    EXPECT_GE(form.x(), available.left());
    EXPECT_GE(form.y(), available.top());

    form.FigureAction->trigger();
    auto* window = form.findChild<TFigureWindow*>();
    ASSERT_NE(window, nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(available.contains(window->geometry())) << window->geometry().width() << "x"
                                                        << window->geometry().height();
    for (const QPushButton* button :
         {window->SavePngButton, window->SaveSvgButton, window->SavePdfButton}) {
        const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
        EXPECT_TRUE(available.contains(onScreen)) << button->text().toStdString();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
