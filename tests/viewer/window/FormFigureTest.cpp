// The window's ways to a curve file and to its figure: dropping a file, and the
// drawing area's context menu with the figure window it opens.
#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>

#include <gtest/gtest.h>

#include "CurveFile.h"
#include "FigureWindow.h"
#include "TempFolder.h"
#include "Unit1.h"

namespace {

// Drags `url` onto the form and drops it: whether the drag was accepted.
bool DropUrl(TForm1& form, const QUrl& url)
{
    QMimeData mime;
    mime.setUrls({url});
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Clearing acceptance first means the returned flag shows only whether the form itself
    // accepted the drag.
    enter.ignore();
    QApplication::sendEvent(&form, &enter);
    // The drop is sent even after a refused enter, so the form's text box must stay untouched for
    // a URL it does not take.
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &drop);
    return enter.isAccepted();
}

TEST(ViewerForm, ADroppedLocalFileGoesIntoThePathBox)
{
    TForm1 form;
    EXPECT_TRUE(form.acceptDrops());
    // A local path with a space must arrive in Edit3 as it stands.
    EXPECT_TRUE(DropUrl(form, QUrl::fromLocalFile("/data/run 7.tmp")));
    EXPECT_EQ(form.Edit3->text(), "/data/run 7.tmp");
    // A remote URL is refused, and Edit3 keeps the earlier path.
    EXPECT_FALSE(DropUrl(form, QUrl("https://example.org/c.tmp")));
    EXPECT_EQ(form.Edit3->text(), "/data/run 7.tmp");
}

TEST(ViewerForm, TheDrawingAreaOffersTheFigure)
{
    TForm1 form;
    // The lambda reports whether the menu appeared, then hides it so that the next click starts
    // with it closed.
    const auto rightClick = [&form](QPoint at) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, form.mapToGlobal(at));
        QApplication::sendEvent(&form, &event);
        const bool shown = form.PlotMenu->isVisible();
        form.PlotMenu->hide();
        return shown;
    };
    EXPECT_TRUE(rightClick(QPoint(100, 100)));
    EXPECT_FALSE(rightClick(QPoint(480, 300)));  // beside the drawing area
    EXPECT_EQ(form.FigureAction->text(), "Figure…");
}

TEST(ViewerForm, FigureOpensAWindowThatFollowsItsSizeAndSaves)
{
    TTempFolder folder;
    // The curve file holds a count of 3 followed by four tab-separated rows.
    WriteTextFile(CurveFileName, "3\n0\t1\t1\n1\t1\t1.5\n2\t2\t2\n3\t3\t2.5\n");
    TForm1 form;
    // Choosing RadioButton1 selects the i/(n+1) plotting position, whose label the figure's texts
    // must contain.
    form.RadioButton1->setChecked(true);
    form.FigureAction->trigger();
    auto* window = form.findChild<TFigureWindow*>();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Figure: TESTout.tmp");

    // The figure is taken only after pending events run, so it reflects the resized area.
    window->resize(1100, 700);
    QApplication::processEvents();
    const TFigure shown = window->ShownFigure();
    EXPECT_EQ(shown.width, window->FigureArea->width());
    EXPECT_EQ(shown.height, window->FigureArea->height());
    bool meanRank = false;
    for (const TFigureText& text : shown.texts) meanRank |= text.text == "position i/(n+1)";
    EXPECT_TRUE(meanRank);

    QStringList boxes;
    // Error texts are collected instead of shown, so no dialog blocks the test.
    window->showErrorBox = [&boxes](const QString& text) { boxes << text; };
    EXPECT_TRUE(window->SaveFigure(TFigureFormat::Png, "figure.png"));
    // The PNG is twice the drawing area's size in each direction.
    EXPECT_EQ(QImage("figure.png").size(), window->FigureArea->size() * 2);
    // Replacing the path chooser lets the SVG button save without a dialog.
    window->chooseSavePath = [](TFigureFormat) { return QString("figure.svg"); };
    window->SaveSvgButton->click();
    EXPECT_NE(ReadTextFile("figure.svg").find(">TESTout.tmp</text>"), std::string::npos);
    // /dev/full opens but refuses writes with ENOSPC, and that error text reaches the error box.
    EXPECT_FALSE(window->SaveFigure(TFigureFormat::Pdf, "/dev/full"));
    EXPECT_EQ(boxes, QStringList{"Cannot write /dev/full: No space left on device"});
}

TEST(ViewerForm, FigureOfAFileThatCannotBeReadShowsWhy)
{
    TTempFolder folder;
    TForm1 form;
    QStringList boxes;
    form.showErrorBox = [&boxes](const QString& text) { boxes << text; };
    form.Edit3->setText("nothing.tmp");
    form.FigureAction->trigger();
    EXPECT_EQ(boxes, QStringList{"Cannot open nothing.tmp: No such file or directory"});
    // A failed load opens no figure window.
    EXPECT_EQ(form.findChild<TFigureWindow*>(), nullptr);
}

}  // namespace
