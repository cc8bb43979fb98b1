// The real window under the offscreen platform: its buttons drive the same
// handlers as every other front end.
#include <string>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "Unit1.h"

namespace {

using C = TFitterControl;

// An empty first line of the pane shows as an empty string in the list.
QStringList ReportLines(TForm1& form)
{
    return form.Memo1->toPlainText().split('\n');
}

TEST(FitterForm, StartsWithTheLayoutTexts)
{
    TForm1 form;
    EXPECT_EQ(form.windowTitle(), "Quelfit Ver8.01");
    EXPECT_EQ(form.Button1->text(), "Start");
    // Geometry is x, y, width and height in pixels.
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
    // Button2 restores the defaults: 0 in Edit1, -0.1 in Edit4 and NA in Edit8.
    form.Button2->click();
    EXPECT_EQ(form.edits[C::Edit1]->text(), "0");
    EXPECT_EQ(form.edits[C::Edit4]->text(), "-0.1");
    EXPECT_EQ(form.edits[C::Edit8]->text(), "NA");

    form.AppendReportLine("x");
    // Button3 empties the pane, and an empty line appended afterwards stays a line of its own.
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
    // Collects the error box texts in place of a dialog, so the test neither blocks nor needs a
    // user.
    form.showErrorBox = [&](const QString& text, const QString&) { boxes << text; };

    form.Button1->click();  // "Read File" does not exist
    // The pane's own empty first line, then the two lines of the message.
    EXPECT_EQ(ReportLines(form), (QStringList{"", "", "I can not open an input file."}));

    form.edits[C::Edit15]->setText("data.txt");
    // checks holds base pointers, so the cast is needed to reach setChecked.
    static_cast<QCheckBox*>(form.checks[C::CheckBox9])->setChecked(true);
    form.edits[C::Edit20]->setText("5a");
    // The bad skip count shows only in the error box, and the button reads Start again once the
    // run ends.
    form.Button1->click();
    EXPECT_EQ(boxes, QStringList{"'5a' は整数ではありません"});
    EXPECT_EQ(form.Button1->text(), "Start");
}

TEST(FitterForm, StartFitsAnExampleFile)
{
    TTempFolder folder;
    WriteTextFile("decay.txt", ReadTextFile(std::string(QUEL_EXAMPLES) + "/decay.txt"));
    TForm1 form;
    form.edits[C::Edit15]->setText("decay.txt");
    form.Button1->click();
    EXPECT_EQ(form.Button1->text(), "Start");
    for (C answer : {C::Edit5, C::Edit6, C::Edit7, C::Edit8}) {
        // Each answer box must show a number with exactly twelve decimals, with an optional minus
        // sign.
        EXPECT_TRUE(form.edits[answer]->text().contains(QRegularExpression("^-?[0-9]+\\.[0-9]{12}$")))
            << form.edits[answer]->text().toStdString();
    }
    const QStringList lines = ReportLines(form);
    // The report ends with a dashed line and then a timing line ending in " sec".
    EXPECT_EQ(lines[lines.size() - 2], "------------------------------------------------");
    EXPECT_TRUE(lines.back().endsWith(" sec"));
    EXPECT_TRUE(lines.contains(" Data=\t30"));
}

}  // namespace

int main(int argc, char** argv)
{
    // The variable is set before QApplication is built, so the offscreen platform is chosen and no
    // display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
