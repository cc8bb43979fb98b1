/*
 * Drives the fitter's buttons against an in-memory window: Start (Button1Click) through refused,
 * failing, warned and Hole runs, then the defaults, copy-answer and clear-report buttons. Each
 * Start test works in its own temporary folder. It checks what the window collects (report lines,
 * button captions, message boxes and box texts) along with the state the run leaves.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Loader.h"
#include "MemoryFitterWindow.h"
#include "RunControl.h"
#include "TempFolder.h"

namespace {

using C = TFitterControl;
using Lines = std::vector<std::string>;
// The Start caption sequence for one run: Running... while it works, then Start again once it
// ends.
const Lines OneRun = {"Running...", "Start"};

TEST(Start, AllFourFixedIsRefusedBeforeAnyFileIsOpened)
{
    TTempFolder folder;
    TFitterState state;
    TMemoryFitterWindow window;
    // Checking all four of a, b, c and d refuses the run with stop code F124 before Edit15's file
    // is opened or the echo file is written.
    for (C box : {C::CheckBox1, C::CheckBox2, C::CheckBox3, C::CheckBox4}) window.SetChecked(box, true);
    Button1Click(window, state);
    EXPECT_EQ(window.report, Lines{"All of a,b,c,d were checked."});
    EXPECT_EQ(window.captions, OneRun);
    EXPECT_EQ(window.boxes[C::Edit15], "Read File");
    EXPECT_FALSE(std::filesystem::exists(EchoFileName));
    EXPECT_EQ(state.LastRun.Notes.Stop.Code, "F124");
}

TEST(Start, NeverClearsTheReportAndAlwaysEndsAtStart)
{
    TTempFolder folder;
    TFitterState state;
    TMemoryFitterWindow window;
    Button1Click(window, state);  // Edit15 still reads "Read File"
    Button1Click(window, state);
    // Each failed run adds an empty line before its message and keeps the earlier lines, so two
    // runs give four.
    EXPECT_EQ(window.report, (Lines{"", "I can not open an input file.", "",
                                    "I can not open an input file."}));
    EXPECT_EQ(window.captions, (Lines{"Running...", "Start", "Running...", "Start"}));
}

TEST(Start, AFailureTextInEdit15IsTheNextRunsPath)
{
    TTempFolder folder;
    WriteTextFile("data.txt", "");
    TFitterState state;
    TMemoryFitterWindow window;
    window.boxes[C::Edit15] = "data.txt";
    Button1Click(window, state);
    // An empty data file leaves a failure text in Edit15 in place of the path, and the second
    // Start then tries to open that text as a file and fails.
    EXPECT_EQ(window.boxes[C::Edit15], "Invalid data structure....1");
    Button1Click(window, state);
    EXPECT_EQ(window.report, (Lines{"", "I can not open an input file."}));
}

TEST(Start, ErrorsEndTheRunInAMessageBox)
{
    struct TCase {
        const char* name;
        std::string data;
        const char* edit20;  // nullptr: CheckBox9 unchecked
        std::string message;
    };
    const TCase cases[] = {
        {"skip n not an integer", "n\t3\n1\t1\n2\t2\n3\t3\n", "5a", "'5a' は整数ではありません"},
    };
    for (const TCase& c : cases) {
        TTempFolder folder;
        WriteTextFile("data.txt", c.data);
        TFitterState state;
        TMemoryFitterWindow window;
        window.boxes[C::Edit15] = "data.txt";
        if (c.edit20) {
            window.SetChecked(C::CheckBox9, true);
            window.boxes[C::Edit20] = c.edit20;
        }
        Button1Click(window, state);
        EXPECT_EQ(window.messageBoxes, Lines{c.message}) << c.name;
        ASSERT_EQ(window.messageDetails.size(), 1u);
        // The detail text names the box whose value was refused, here Edit20.
        EXPECT_NE(window.messageDetails[0].find("Edit20"), std::string::npos) << c.name;
        EXPECT_EQ(window.captions, OneRun) << c.name;
        // The run stops before TESTout.tmp is created.
        EXPECT_FALSE(std::filesystem::exists("TESTout.tmp")) << c.name;
    }
}

TEST(Start, SingleLeftPointIsLowDataQuality)
{
    TTempFolder folder;
    // Point 1 is NA and point 3 has no value. The report names j = 1 with data=0 ahead of the
    // low-data-quality line, and no message box opens.
    WriteTextFile("data.txt", "n\t3\n1\tNA\n2\t5\n3\n");
    TFitterState state;
    TMemoryFitterWindow window;
    window.boxes[C::Edit15] = "data.txt";
    Button1Click(window, state);
    EXPECT_EQ(window.report, (Lines{"j= 1  data=0", "Low data quality!!"}));
    EXPECT_EQ(window.captions, OneRun);
    EXPECT_TRUE(window.messageBoxes.empty());
}

TEST(Start, HoleSetsThePatternSign)
{
    TTempFolder folder;
    WriteTextFile("data.txt", "n\t2\n1\t4\n2\n");
    TFitterState state;
    TMemoryFitterWindow window;
    window.boxes[C::Edit15] = "data.txt";
    window.SetChecked(C::RadioButton2, true);
    Button1Click(window, state);
    // Choosing Hole sets the sign to -1 and stores the loaded series negated, so the 4 at point 1
    // reads -4.
    EXPECT_EQ(state.PatternSign, -1.0);
    EXPECT_EQ(state.Series.y[1], -4.0);
}

TEST(DefaultClearCopy, TouchOnlyTheirBoxes)
{
    TMemoryFitterWindow window;
    for (C box : {C::Edit1, C::Edit2, C::Edit3, C::Edit4, C::Edit5, C::Edit6, C::Edit7, C::Edit8,
                  C::Edit15, C::Edit20}) {
        window.boxes[box] = "typed";
    }
    window.SetChecked(C::CheckBox2, true);
    window.report = {"a line"};
    Button2Click(window);
    // The start values Button2Click writes into Edit1 through Edit8, in that order.
    const char* const start[] = {"0", "0", "1", "-0.1", "NA", "NA", "NA", "NA"};
    const C edits[] = {C::Edit1, C::Edit2, C::Edit3, C::Edit4, C::Edit5, C::Edit6, C::Edit7, C::Edit8};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(window.boxes[edits[i]], start[i]);
    EXPECT_EQ(window.boxes[C::Edit15], "typed");
    EXPECT_EQ(window.boxes[C::Edit20], "typed");
    EXPECT_TRUE(window.checked[C::CheckBox2]);
    EXPECT_EQ(window.report, Lines{"a line"});

    window.boxes[C::Edit7] = "2.5";
    // Each call copies an answer box into the start box four places earlier. 2 takes Edit7 to
    // Edit3, and 3 takes Edit8, NA after the defaults, to Edit4.
    CopyAnswerClick(window, 2);
    CopyAnswerClick(window, 3);
    EXPECT_EQ(window.boxes[C::Edit3], "2.5");
    EXPECT_EQ(window.boxes[C::Edit4], "NA");

    // Unlike Button2Click, Button3Click empties the report.
    Button3Click(window);
    EXPECT_TRUE(window.report.empty());
}

}  // namespace
