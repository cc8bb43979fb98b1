// The real window under the offscreen platform: its buttons drive the same
// handlers as every other front end, Start on a worker thread.
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextBlock>
#include <QCheckBox>
#include <QComboBox>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Batch.h"
#include "CurveFile.h"
#include "LongSeries.h"
#include "MemoryFitterWindow.h"
#include "StatisticsJson.h"
#include "TempFolder.h"
#include "Unit1.h"

// Readable failure messages for Qt texts.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

using C = TFitterControl;

QStringList ReportLines(TForm1& form)
{
    return form.Memo1->toPlainText().split('\n');
}

// Runs the event loop until `condition` holds; false when it does not within
// `limitMs`.
bool WaitFor(const std::function<bool()>& condition, int limitMs = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > limitMs) return false;
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    return true;
}

// Clicks Start and waits until the run's outcome is shown.
void ClickStart(TForm1& form)
{
    form.Button1->click();
    ASSERT_TRUE(WaitFor([&] { return !form.Running(); }));
}

// The long fit has reported its first thousand passes.
bool ProgressShown(TForm1& form)
{
    return WaitFor([&] { return form.StatusLabel->text().startsWith("Phase"); });
}

TEST(FitterForm, StartsWithTheLayoutTexts)
{
    TForm1 form;
    EXPECT_EQ(form.windowTitle(), "Quelfit Ver8.01");
    EXPECT_EQ(form.Button1->text(), "Start");
    EXPECT_EQ(form.Button1->geometry(), QRect(4, 1, 75, 30));
    EXPECT_EQ(form.edits[C::Edit15]->text(), "Read File");
    EXPECT_EQ(form.edits[C::Edit15]->geometry(), QRect(1, 47, 351, 23));
    EXPECT_EQ(form.edits[C::Edit4]->geometry(), QRect(32, 159, 100, 21));
    EXPECT_EQ(form.Memo1->geometry(), QRect(5, 184, 441, 342));
    EXPECT_TRUE(form.checks[C::RadioButton1]->isChecked());
    EXPECT_FALSE(form.checks[C::RadioButton2]->isChecked());
}

TEST(FitterForm, DefaultCopyAndClearButtons)
{
    TForm1 form;
    form.edits[C::Edit1]->setText("7");
    form.edits[C::Edit8]->setText("-0.25");
    form.Button7->click();  // "<<" of d
    EXPECT_EQ(form.edits[C::Edit4]->text(), "-0.25");
    form.Button4->click();  // "<<" of a copies "NA" as it stands
    EXPECT_EQ(form.edits[C::Edit1]->text(), "NA");
    form.Button2->click();
    EXPECT_EQ(form.edits[C::Edit1]->text(), "0");
    EXPECT_EQ(form.edits[C::Edit4]->text(), "-0.1");
    EXPECT_EQ(form.edits[C::Edit8]->text(), "NA");

    form.AppendReportLine("x");
    form.Button3->click();
    EXPECT_EQ(form.Memo1->toPlainText(), "");
    form.AppendReportLine("");
    form.AppendReportLine("y");
    EXPECT_EQ(ReportLines(form), (QStringList{"", "y"}));
}

TEST(FitterForm, StartShowsMessagesAndReturnsToStart)
{
    TTempFolder folder;
    WriteTextFile("data.txt", "n\t3\n1\t1\n2\t2\n3\t3\n");
    TForm1 form;
    QStringList boxes;
    form.showErrorBox = [&](const QString& text, const QString&) { boxes << text; };

    ClickStart(form);  // "Read File" does not exist
    // The pane's own empty first line, then the two lines of the message.
    EXPECT_EQ(ReportLines(form), (QStringList{"", "", "I can not open an input file."}));

    form.edits[C::Edit15]->setText("data.txt");
    static_cast<QCheckBox*>(form.checks[C::CheckBox9])->setChecked(true);
    form.edits[C::Edit20]->setText("5a");
    ClickStart(form);
    EXPECT_EQ(boxes, QStringList{"'5a' は整数ではありません"});
    EXPECT_EQ(form.Button1->text(), "Start");
}

TEST(FitterForm, StartFitsAnExampleFile)
{
    TTempFolder folder;
    WriteTextFile("decay.txt", ReadTextFile(std::string(QUEL_EXAMPLES) + "/decay.txt"));
    TForm1 form;
    form.edits[C::Edit15]->setText("decay.txt");
    ClickStart(form);
    EXPECT_EQ(form.Button1->text(), "Start");
    for (C answer : {C::Edit5, C::Edit6, C::Edit7, C::Edit8}) {
        EXPECT_TRUE(form.edits[answer]->text().contains(QRegularExpression("^-?[0-9]+\\.[0-9]{12}$")))
            << form.edits[answer]->text().toStdString();
    }
    const QStringList lines = ReportLines(form);
    EXPECT_EQ(lines[lines.size() - 2], "------------------------------------------------");
    EXPECT_TRUE(lines.back().endsWith(" sec"));
    EXPECT_TRUE(lines.contains(" Data=\t30"));
}

// The inputs a run reads or whose outcome it could change.
std::vector<QWidget*> Inputs(TForm1& form)
{
    std::vector<QWidget*> inputs = {form.Button1, form.Button2, form.Button3, form.Button4,
                                    form.Button5, form.Button6, form.Button7, form.Button8};
    for (const auto& [id, edit] : form.edits) inputs.push_back(edit);
    for (const auto& [id, check] : form.checks) inputs.push_back(check);
    return inputs;
}

// The pane with its time lines masked, which differ from run to run.
QStringList MaskedReport(TForm1& form)
{
    QStringList lines = ReportLines(form);
    for (QString& line : lines) {
        if (line.endsWith(" sec")) line = "<time> sec";
    }
    return lines;
}

QStringList AnswerBoxes(TForm1& form)
{
    return {form.edits[C::Edit5]->text(), form.edits[C::Edit6]->text(), form.edits[C::Edit7]->text(),
            form.edits[C::Edit8]->text()};
}

void StartOn(TForm1& form, const char* file)
{
    form.edits[C::Edit15]->setText(file);
    ClickStart(form);
}

TEST(FitterForm, TheStripBelowTheLayoutGrowsTheWindow)
{
    TForm1 form;
    // The layout's own size is 455 x 531; nothing of it moves.
    EXPECT_EQ(form.size(), QSize(455, 531 + 26));
    for (QWidget* strip : {static_cast<QWidget*>(form.StatusLabel), static_cast<QWidget*>(form.StopButton)}) {
        EXPECT_GE(strip->geometry().top(), 531);
        EXPECT_LE(strip->geometry().bottom(), form.height() - 1);
    }
    EXPECT_FALSE(form.StopButton->isEnabled());
    EXPECT_EQ(form.StatusLabel->text(), "");
}

TEST(FitterForm, ALongFitCanBeWatchedAndStoppedAsIfItHadNeverRun)
{
    TTempFolder folder;
    WriteTextFile("decay.txt", ReadTextFile(std::string(QUEL_EXAMPLES) + "/decay.txt"));
    WriteLongSeriesFile("long.txt");
    TForm1 form;
    form.show();
    StartOn(form, "decay.txt");
    const QStringList answers = AnswerBoxes(form);
    const std::string curve = ReadTextFile(CurveFileName);
    const int linesBefore = ReportLines(form).size();

    // The quick run above was shown at once; its worker's late notice must not
    // be taken for the end of this one.
    EXPECT_FALSE(form.edits[C::Edit5]->property("stale").toBool());
    form.edits[C::Edit15]->setText("long.txt");
    // Another file in the path box: the Answer boxes are marked as the old file's.
    EXPECT_TRUE(form.edits[C::Edit5]->property("stale").toBool());
    EXPECT_TRUE(form.edits[C::Edit8]->toolTip().startsWith("From the run on decay.txt"));
    form.Button1->click();
    ASSERT_TRUE(ProgressShown(form));
    EXPECT_TRUE(form.Running());
    EXPECT_EQ(form.Button1->text(), "Running...");
    for (QWidget* input : Inputs(form)) EXPECT_FALSE(input->isEnabled()) << input->metaObject()->className();
    EXPECT_TRUE(form.StopButton->isEnabled());
    EXPECT_TRUE(form.Memo1->isEnabled());  // the report can still be read and copied
    form.Button3->click();  // a Clear clicked meanwhile does nothing
    const QString firstProgress = form.StatusLabel->text();
    ASSERT_TRUE(WaitFor([&] { return form.StatusLabel->text() != firstProgress; }, 2000));

    QElapsedTimer stopping;
    stopping.start();
    form.StopButton->click();
    ASSERT_TRUE(WaitFor([&] { return !form.Running(); }));
    std::cout << "[ measure  ] Stop to a ready window: " << stopping.elapsed() << " ms\n";
    EXPECT_LT(stopping.elapsed(), 1000);

    const QStringList lines = ReportLines(form);
    EXPECT_EQ(lines.size(), linesBefore + 1);
    EXPECT_TRUE(lines.back().contains(QRegularExpression("^Stopped after [1-9][0-9]*000 passes\\.$")))
        << lines.back().toStdString();
    EXPECT_EQ(AnswerBoxes(form), answers);
    // ... and still marked so after the stopped run, which wrote none.
    EXPECT_TRUE(form.edits[C::Edit5]->property("stale").toBool());
    EXPECT_TRUE(form.edits[C::Edit5]->toolTip().contains("the last Start did not write the Answer boxes"))
        << form.edits[C::Edit5]->toolTip().toStdString();
    EXPECT_EQ(ReadTextFile(CurveFileName), curve);
    EXPECT_EQ(form.Button1->text(), "Start");
    for (QWidget* input : Inputs(form)) EXPECT_TRUE(input->isEnabled());
    EXPECT_FALSE(form.StopButton->isEnabled());

    // The next Start gives what it gives on a window that never ran the long fit.
    StartOn(form, "decay.txt");
    EXPECT_FALSE(form.edits[C::Edit5]->property("stale").toBool());
    EXPECT_EQ(form.edits[C::Edit8]->toolTip(), form.edits[C::Edit8]->text());
    QStringList stopped = MaskedReport(form);
    stopped.removeAt(linesBefore);
    TForm1 fresh;
    StartOn(fresh, "decay.txt");
    StartOn(fresh, "decay.txt");
    EXPECT_EQ(stopped, MaskedReport(fresh));
    EXPECT_EQ(AnswerBoxes(form), AnswerBoxes(fresh));
}

TEST(FitterForm, EscStopsAndClosingStopsWithoutShowingTheRun)
{
    TTempFolder folder;
    WriteLongSeriesFile("long.txt");
    TForm1 form;
    form.show();
    form.activateWindow();
    ASSERT_TRUE(WaitFor([&] { return form.isActiveWindow(); }, 5000));
    form.edits[C::Edit15]->setText("long.txt");

    form.Button1->click();
    ASSERT_TRUE(ProgressShown(form));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(form.StopButton, &escape);
    ASSERT_TRUE(WaitFor([&] { return !form.Running(); }, 5000));
    EXPECT_TRUE(ReportLines(form).back().startsWith("Stopped after "));

    const QString report = form.Memo1->toPlainText();
    form.Button1->click();
    ASSERT_TRUE(ProgressShown(form));
    QElapsedTimer closing;
    closing.start();
    form.close();
    EXPECT_LT(closing.elapsed(), 1000);
    EXPECT_FALSE(form.Running());
    EXPECT_FALSE(form.isVisible());
    QCoreApplication::processEvents();
    EXPECT_EQ(form.Memo1->toPlainText(), report);
}

TEST(FitterForm, AFitOnTheWorkerShowsWhatBatchModeReports)
{
    struct TCase {
        const char* file;
        std::string data;  // empty: the example file
        bool hole;
    };
    const TCase cases[] = {
        {"decay.txt", "", false},
        {"rise.txt", "", true},
        {"straight.txt", "", false},
        // Some 1,000,000 passes: long enough to be shown once the window has
        // been greyed, with the strip showing progress.
        {"gap.txt", "n\t6\n1\t1\n2\t2\n3\t-3\n4\t4\n5\t5\n6\t6.5\n", false},
    };
    for (const TCase& c : cases) {
        TTempFolder folder;
        WriteTextFile(c.file, c.data.empty() ? ReadTextFile(std::string(QUEL_EXAMPLES) + "/" + c.file) : c.data);
        std::vector<const char*> args = {"quelfit", "--batch", "--json", c.file};
        if (c.hole) args.push_back("--hole");
        std::ostringstream out, err;
        ASSERT_EQ(RunFitterBatch(static_cast<int>(args.size()), args.data(), out, err), 0) << err.str();
        const nlohmann::json batch = nlohmann::json::parse(out.str());
        const std::string batchCurve = ReadTextFile(CurveFileName);
        std::filesystem::remove(CurveFileName);

        TForm1 form;
        if (c.hole) form.checks[C::RadioButton2]->setChecked(true);
        form.edits[C::Edit15]->setText(c.file);
        form.Button1->click();
        if (!c.data.empty()) {
            EXPECT_TRUE(form.Running());
        }
        ASSERT_TRUE(WaitFor([&] { return !form.Running(); }));
        QStringList expected = {""};  // the pane's own first line
        for (const auto& line : batch["report"]) expected << QString::fromStdString(line.get<std::string>());
        expected.back() = "<time> sec";
        EXPECT_EQ(MaskedReport(form), expected) << c.file;
        for (const auto& [id, edit] : form.edits)
            EXPECT_EQ(edit->text().toStdString(), batch["boxes"][ControlName(id)]) << c.file << " " << ControlName(id);
        EXPECT_EQ(ReadTextFile(CurveFileName), batchCurve) << c.file;
    }
}

TEST(FitterForm, EveryBoxShowsItsTextFromTheFirstCharacter)
{
    TTempFolder folder;
    WriteTextFile("rise.txt", ReadTextFile(std::string(QUEL_EXAMPLES) + "/rise.txt"));
    TForm1 form;
    form.show();
    form.checks[C::RadioButton2]->setChecked(true);
    StartOn(form, "rise.txt");
    // The report's c= -54.067559184560 has 16 characters, more than the box shows.
    EXPECT_EQ(form.edits[C::Edit7]->text(), "-54.067559184560");
    for (const auto& [id, edit] : form.edits) {
        form.WriteBoxText(id, "-123456789.012345678901234567890");
        EXPECT_EQ(edit->cursorPosition(), 0) << ControlName(id);
    }
}

// Where a control paints: a check or radio box without a caption paints its
// indicator only, anything else its whole rectangle. In the form's coordinates.
QRect PaintedArea(QWidget* control)
{
    auto* box = qobject_cast<QAbstractButton*>(control);
    if (!box || !box->text().isEmpty() || qobject_cast<QPushButton*>(control)) return control->geometry();
    QStyleOptionButton option;
    option.initFrom(box);
    const bool radio = box->inherits("QRadioButton");
    const QRect indicator = box->style()->subElementRect(
        radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, box);
    return indicator.translated(box->pos());
}

TEST(FitterForm, CheckBoxesAndLabelsAreDrawnWhole)
{
    TForm1 form;
    for (const auto& [id, box] : form.checks)
        EXPECT_TRUE(box->geometry().contains(PaintedArea(box))) << ControlName(id);
    // A label's ink, on the baseline its one line is drawn on, meets no control.
    for (QLabel* label : form.findChildren<QLabel*>()) {
        if (label == form.StatusLabel) continue;
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
        const QFontMetrics metrics(label->font());
        const int baseline = label->y() + (label->height() - metrics.height()) / 2 + metrics.ascent();
        const QRect ink = metrics.tightBoundingRect(label->text()).translated(label->x(), baseline);
        for (QWidget* control : form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (qobject_cast<QLabel*>(control) || control->isWindow()) continue;
            EXPECT_FALSE(ink.intersects(PaintedArea(control)))
                << label->text().toStdString() << " meets a " << control->metaObject()->className() << " at "
                << control->x() << "," << control->y();
        }
    }
}

TEST(FitterForm, DetailsOfTheLastRunAreOneStepAway)
{
    TTempFolder folder;
    WriteTextFile("decay.txt", ReadTextFile(std::string(QUEL_EXAMPLES) + "/decay.txt"));
    TForm1 form;
    form.show();
    form.activateWindow();
    ASSERT_TRUE(WaitFor([&] { return form.isActiveWindow(); }, 5000));
    EXPECT_TRUE(form.CreateReportMenu()->actions().contains(form.DetailsAction));

    for (C fixed : {C::CheckBox1, C::CheckBox2, C::CheckBox3, C::CheckBox4}) form.checks[fixed]->setChecked(true);
    ClickStart(form);
    EXPECT_EQ(form.StatusLabel->text(), "<a href=\"details\">Message F124 \u2014 Details (Ctrl+D)</a>");
    EXPECT_FALSE(form.DetailsWindow->isVisible());
    QKeyEvent ctrlD(QEvent::KeyPress, Qt::Key_D, Qt::ControlModifier);
    QApplication::sendEvent(form.Button1, &ctrlD);
    EXPECT_TRUE(form.DetailsWindow->isVisible());
    EXPECT_TRUE(form.DetailsText->isReadOnly());
    EXPECT_TRUE(form.DetailsText->toPlainText().startsWith("Message F124 (\"All of a,b,c,d were checked.\"): "))
        << form.DetailsText->toPlainText().toStdString();

    // The open view follows the next run, and a run without notes leaves only
    // the least-squares answer in the strip.
    for (C fixed : {C::CheckBox1, C::CheckBox2, C::CheckBox3, C::CheckBox4}) form.checks[fixed]->setChecked(false);
    StartOn(form, "decay.txt");
    EXPECT_TRUE(form.DetailsWindow->isVisible());
    EXPECT_TRUE(form.DetailsText->toPlainText().startsWith("Points: 30 present of 30")) << form.DetailsText->toPlainText().toStdString();
    EXPECT_FALSE(form.DetailsText->toPlainText().contains("F124"));
    EXPECT_TRUE(form.StatusLabel->text().startsWith("<a href=\"details\">Least squares: 3s(n-4) "))
        << form.StatusLabel->text().toStdString();
    // Too long for the strip: shortened before the link text, never in it.
    EXPECT_TRUE(form.StatusLabel->text().endsWith("\u2014 Details (Ctrl+D)</a>")) << form.StatusLabel->text().toStdString();
}

TEST(FitterForm, TheReportMenuOpensTheDetailsAtTheLeastSquaresAnswer)
{
    TTempFolder folder;
    WriteTextFile("decay.txt", ReadTextFile(std::string(QUEL_EXAMPLES) + "/decay.txt"));
    TForm1 form;
    EXPECT_TRUE(form.CreateReportMenu()->actions().contains(form.LeastSquaresAction));
    StartOn(form, "decay.txt");
    form.LeastSquaresAction->trigger();
    EXPECT_TRUE(form.DetailsWindow->isVisible());
    EXPECT_TRUE(form.DetailsText->textCursor().block().text().startsWith(LeastSquaresHeading))
        << form.DetailsText->textCursor().block().text().toStdString();
    EXPECT_FALSE(form.DetailsText->toPlainText().contains("Polished"));
}

TEST(FitterForm, ARiseFitWithLineHearsOfHoleInTheBackground)
{
    // rise.txt only fits the model with Hole; after a Line run the other
    // pattern is tried on copies and the hint says so, without a trace in the
    // report, the boxes or the files.
    TTempFolder folder;
    WriteTextFile("rise.txt", ReadTextFile(std::string(QUEL_EXAMPLES) + "/rise.txt"));
    TForm1 form;
    StartOn(form, "rise.txt");
    const QString report = form.Memo1->toPlainText();
    const std::string curve = ReadTextFile("TESTout.tmp");
    ASSERT_TRUE(WaitFor([&] {
        QApplication::processEvents();
        return form.StatusLabel->text().contains("This series rises");
    }, 10000)) << form.StatusLabel->text().toStdString();
    // Wider than the strip: shortened there, whole in its tool tip.
    EXPECT_TRUE(form.StatusLabel->text().contains("with Hole the model fits"));
    EXPECT_TRUE(form.StatusLabel->toolTip().endsWith("Details (Ctrl+D)"));
    EXPECT_TRUE(form.StatusLabel->toolTip().startsWith("This series rises: with Hole the model fits with 3s(n-4) = "));
    EXPECT_TRUE(form.StatusLabel->toolTip().contains("against the line's 17."));
    EXPECT_EQ(form.Memo1->toPlainText(), report);
    EXPECT_EQ(ReadTextFile("TESTout.tmp"), curve);
    EXPECT_EQ(form.edits[C::Edit5]->text(), "NA");
}

TEST(FitterForm, ADroppedFileGoesToThePathBox)
{
    TForm1 form;
    QMimeData file;
    file.setUrls({QUrl::fromLocalFile("/data/rise 2.txt")});
    QMimeData text;
    text.setText("12");
    struct TCase {
        QWidget* target;
        QMimeData* mime;
        QString path;
    };
    const TCase cases[] = {
        {&form, &file, "/data/rise 2.txt"},
        {form.edits[C::Edit20], &file, "/data/rise 2.txt"},  // not into the box it lands on
        {&form, &text, "Read File"},                         // text is no file
    };
    for (const TCase& c : cases) {
        form.edits[C::Edit15]->setText("Read File");
        const QPoint at(2, 2);
        QDragEnterEvent enter(at, Qt::CopyAction, c.mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(c.target, &enter);
        QDropEvent drop(at, Qt::CopyAction, c.mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(c.target, &drop);
        EXPECT_EQ(form.edits[C::Edit15]->text(), c.path);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

namespace {

// A table's series chosen in its dialog: fitted at once by least squares (and
// by the search where a measurement file could hold the series), with the
// details and the figure shown; Start runs it again while the path box names
// the table.
TEST(FitterForm, ATableSeriesChosenInItsDialogIsFittedWithDetailsAndFigure)
{
    TTempFolder folder;
    std::string table = "time;temp\n";
    for (int i = 1; i <= 40; ++i) {
        std::string row = std::to_string(0.5 * i) + ";" + std::to_string(20 + 30 * std::exp(-i / 6.0) + 0.05 * (i % 3));
        for (char& c : row)
            if (c == '.') c = ',';
        table += row + "\n";
    }
    WriteTextFile("t.csv", table);
    TForm1 form;
    form.show();

    TTableDialog dialog("t.csv", TTableChoice(), &form);
    ASSERT_EQ(dialog.XBox->count(), 3);  // the row's number, time, temp
    // A table's usual shape first: x in the first column, y in the second.
    EXPECT_EQ(dialog.XBox->currentText(), "time");
    EXPECT_EQ(dialog.YBox->currentText(), "temp");
    EXPECT_TRUE(dialog.DecimalCommaBox->isChecked());  // found in the file
    dialog.XBox->setCurrentText("time");
    dialog.YBox->setCurrentText("temp");
    ASSERT_NE(dialog.Series(), nullptr) << dialog.Preview->toPlainText().toStdString();
    EXPECT_TRUE(dialog.Preview->toPlainText().contains("40 rows"));
    EXPECT_EQ(dialog.Series()->X[0], 0.5);

    const struct {
        const char* x;
        const char* firstLine;  // of the report
    } cases[] = {{"time", "The search did not run: the search needs x = 1"},
                 {"the row's number", "------------------------------------------------"}};
    for (const auto& c : cases) {
        dialog.XBox->setCurrentText(c.x);
        ASSERT_NE(dialog.Series(), nullptr) << c.x;
        form.Button3->click();  // Clear
        form.UseTableSeries("t.csv", *dialog.Series());
        ASSERT_TRUE(WaitFor([&] { return !form.Running(); })) << c.x;
        const QStringList report = ReportLines(form);
        EXPECT_TRUE(report.join('\n').contains(c.firstLine)) << c.x << ": " << report.join('\n').toStdString();
        EXPECT_TRUE(form.DetailsWindow->isVisible()) << c.x;
        EXPECT_TRUE(form.DetailsText->toPlainText().contains(LeastSquaresHeading)) << c.x;
        ASSERT_TRUE(form.FigureWindow) << c.x;
        EXPECT_TRUE(form.FigureWindow->isVisible()) << c.x;
    }
    // Start again on the same table: the same series.
    form.Button3->click();
    ClickStart(form);
    ASSERT_TRUE(WaitFor([&] { return !form.Running(); }));
    EXPECT_TRUE(ReportLines(form).contains(" Data=\t40")) << ReportLines(form).join('\n').toStdString();
}

}  // namespace
