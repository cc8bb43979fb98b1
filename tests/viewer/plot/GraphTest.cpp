/*
 * Runs the Graph handler, Button1Click, on an in-memory window and checks the canvas operations,
 * report lines, message boxes and caption it leaves. The handler reads the curve file named in
 * Edit3 and scales measured and model values between their common minimum and maximum. It draws
 * the measured markers, then the differences magnified by Edit1 around a zero line, then the model
 * as a polyline, and reports the count and the model and measured steps. Later tests cover rows
 * without measurement, rounding, overflow and every way the drawing can stop.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CurveFile.h"
#include "ViewerHandlers.h"
#include "ViewerTestSupport.h"

namespace {

using K = TCanvasOpKind;
using Lines = std::vector<std::string>;

// Measured 1, 2, 3 and model 1.5, 2, 2.5 with model[0] = 1: min 1, max 3.
const char* const ThreePoints =
    "3\n0\t1.000000\t1.000000\n1\t1.000000\t1.500000\n2\t2.000000\t2.000000\n3\t3.000000\t2.500000\n";

// The axes and the zero line of differences at y 260, shared by the ThreePoints tests.
const TOps ThreePointAxes = {Op(K::MoveTo, {10, 10}), Op(K::LineTo, {10, 310}), Op(K::LineTo, {410, 310}),
                             Op(K::MoveTo, {10, 260}), Op(K::LineTo, {410, 260})};
// Points sit 120 px apart from x 10. Values use 60 px per unit between min 1 at y 190 and max 3 at
// y 70, so measured 1, 2 and 3 land at 190, 130 and 70.
const TOps ThreePointMeasured = {Marker(130, 190), Marker(250, 130), Marker(370, 70)};

TEST(Graph, DrawsMeasuredDifferencesAndModelThenReportsTheSteps)
{
    TTempFolder folder;
    WriteTextFile(CurveFileName, ThreePoints);
    TMemoryViewerWindow window;
    EXPECT_TRUE(Button1Click(window));
    // The differences -0.5, 0 and 0.5 sit at 265, 260 and 255 around the zero line. The model line
    // runs 1, 1.5, 2, 2.5 from x 10.
    const TOps expected = Joined({ClearOps(), ThreePointAxes, ThreePointMeasured,
                                  {Marker(130, 265), Marker(250, 260), Marker(370, 255)},
                                  {Op(K::MoveTo, {10, 190}), Op(K::LineTo, {130, 160}),
                                   Op(K::LineTo, {250, 130}), Op(K::LineTo, {370, 100})}});
    EXPECT_EQ(window.canvas.ops, expected);
    // CD0-CD1 is model 1 minus 1.5. The second line adds 1.5-2 = -0.5 and the measured step 1-2 =
    // -1.
    EXPECT_EQ(window.report, (Lines{"3", "CD0-CD1= -0.5", "CD1-CD2= -0.5,    -1"}));
    EXPECT_TRUE(window.messageBoxes.empty());

    // A second press draws the same picture and adds three more lines.
    window.canvas.ops.clear();
    EXPECT_TRUE(Button1Click(window));
    EXPECT_EQ(window.canvas.ops, expected);
    EXPECT_EQ(window.report.size(), 6u);
    EXPECT_EQ(window.buttonCaption, "Graph");
}

TEST(Graph, StepsAreRoundedToThousandthsAndTheMeasuredStepIsNot)
{
    TTempFolder folder;
    WriteTextFile("c.tmp", "2\n0\t0\t1.0625\n1\t1.25\t1\n2\t1.0001\t1.0625\n");
    TMemoryViewerWindow window;
    window.boxes[TViewerControl::Edit3] = "c.tmp";
    EXPECT_TRUE(Button1Click(window));
    // The model steps 0.0625 and -0.0625 show halves rounding upward, to 0.063 and -0.062. The
    // measured step 1.25-1.0001 = 0.2499 keeps every digit.
    EXPECT_EQ(window.report, (Lines{"2", "CD0-CD1= 0.063", "CD1-CD2= -0.062,    0.2499"}));
}

TEST(Graph, MagThatIsNoNumberStopsAfterTheMeasuredMarkers)
{
    TTempFolder folder;
    WriteTextFile(CurveFileName, ThreePoints);
    TMemoryViewerWindow window;
    // A comma decimal does not parse. The measured markers are already drawn when Edit1 is read,
    // and the parse message goes to a box.
    window.boxes[TViewerControl::Edit1] = "1,5";
    EXPECT_FALSE(Button1Click(window));
    EXPECT_EQ(window.canvas.ops, Joined({ClearOps(), ThreePointAxes, ThreePointMeasured}));
    EXPECT_EQ(window.messageBoxes, Lines{"'1,5' は浮動小数点数ではありません"});
    EXPECT_EQ(window.report, Lines{"3"});
}

TEST(Graph, RowsWithoutMeasurementGetNoMarkersAndStayOutOfTheScale)
{
    TTempFolder folder;
    // Point 2 marked 99999, point 3 missing as the fitter writes it (-1e99).
    const double y[] = {1.0, 1.5, 99999.0, -1e99, 3.0};
    WriteCurveFile(4, y, 1.0, 1.0, 0.5, 0.0, 0.0);  // model 1, 1.5, 2, 2.5, 3
    TMemoryViewerWindow window;
    window.boxes[TViewerControl::Edit1] = "1e6";  // no difference of a missing row is drawn
    EXPECT_TRUE(Button1Click(window)) << window.report.back();
    const TOps& ops = window.canvas.ops;
    // min 1 and max 3 come from the model and the two measured rows.
    const TOps markers(ops.begin() + 9, ops.begin() + 13);
    EXPECT_EQ(markers, (TOps{Marker(100, 160), Marker(370, 70), Marker(100, 260), Marker(370, 260)}));
    // The model line passes through all five values, the missing rows included.
    EXPECT_EQ(TOps(ops.begin() + 13, ops.end()),
              (TOps{Op(K::MoveTo, {10, 190}), Op(K::LineTo, {100, 160}), Op(K::LineTo, {190, 130}),
                    Op(K::LineTo, {280, 100}), Op(K::LineTo, {370, 70})}));
}

TEST(Graph, FileOfOnePointHasNoSecondStep)
{
    TTempFolder folder;
    WriteTextFile(CurveFileName, "1\n0\t1\t1\n1\t2\t3\n");
    TMemoryViewerWindow window;
    EXPECT_TRUE(Button1Click(window));
    // One point has no model[2], so the second line names the missing point; CD0-CD1 is 1-3 = -2.
    EXPECT_EQ(window.report, (Lines{"1", "CD0-CD1= -2", "CD1-CD2: the file has no point 2."}));
}

TEST(Graph, UndrawableCasesEndWithALineAndNothingUndefinedDrawn)
{
    struct TCase {
        const char* content;
        const char* mag;
        Lines report;
        std::size_t opCount;
    };
    // Every case stops with a report line, no box and the caption Graph. 4 ops is the cleared area
    // alone, and 12 is the axes and three measured markers before the first difference fails. 10
    // and 9 are a one-point file with and without its measured marker.
    const TCase cases[] = {
        {"2\n0\t5\t5\n1\t5\t5\n2\t99999\t5\n", "1.0",
         {"2", "No vertical scale: every value of the graph is the same."}, 4},
        {ThreePoints, "1e4",
         {"3", "The magnified difference of point 1 lies beyond the drawable range."}, 12},
        {"1\n0\t1\t1\n1\t2\t1e999\n", "1.0",
         {"1", "The magnified difference of point 1 lies beyond the drawable range."}, 10},
        {"1\n0\t1\t1\n1\t99999\t1e999\n", "1.0",
         {"1", "The model value of point 1 lies beyond the drawable range."}, 9},
        {"2\n0\t1\t1\n1\t2\t2\n", "1.0",
         {"2", "Curve file line 4: the file ends, but the count 2 asks for 3 rows."}, 4},
        {"501\n", "1.0", {"501", "Curve file line 1: the count 501 is above the capacity of 500 points."}, 4},
    };
    TTempFolder folder;
    for (const TCase& c : cases) {
        WriteTextFile(CurveFileName, c.content);
        TMemoryViewerWindow window;
        window.boxes[TViewerControl::Edit1] = c.mag;
        EXPECT_FALSE(Button1Click(window)) << c.content;
        EXPECT_EQ(window.report, c.report) << c.content;
        EXPECT_EQ(window.canvas.ops.size(), c.opCount) << c.content;
        EXPECT_TRUE(window.messageBoxes.empty());
        EXPECT_EQ(window.buttonCaption, "Graph");
    }
}

TEST(Graph, AMeasuredStepToARowWithoutMeasurementIsNA)
{
    struct TCase {
        const char* content;
        const char* line;
    };
    // A measured step needs measurement on both rows, so -1e99, 1e99 or 99999 on either row makes
    // it NA. CD0-CD1, which is 1-1 = 0, is unaffected.
    const TCase cases[] = {
        {"2\n0\t0\t1\n1\t-1e99\t1\n2\t2\t3\n", "CD1-CD2= -2,    NA"},    // point 1 skipped
        {"2\n0\t0\t1\n1\t2\t1\n2\t1e99\t3\n", "CD1-CD2= -2,    NA"},     // Hole's filler
        {"2\n0\t0\t1\n1\t2\t1\n2\t99999\t3\n", "CD1-CD2= -2,    NA"},
        {"2\n0\t0\t1\n1\t2\t1\n2\t2.25\t3\n", "CD1-CD2= -2,    -0.25"},
    };
    TTempFolder folder;
    for (const TCase& c : cases) {
        WriteTextFile(CurveFileName, c.content);
        TMemoryViewerWindow window;
        EXPECT_TRUE(Button1Click(window)) << c.content;
        EXPECT_EQ(window.report, (Lines{"2", "CD0-CD1= 0", c.line})) << c.content;
    }
}

// A model step beyond the range of double ends the operation with the
// overflow message box, where the first step or the second overflows.
TEST(Graph, AnOverflowingModelStepEndsWithTheOverflowMessage)
{
    struct TCase {
        const char* content;
        Lines report;
    };
    // 1.7e308 minus -1.7e308 overflows double. In the first case CD0-CD1 itself overflows, so no
    // step line is written. In the second, 0-1.7e308 is reported and CD1-CD2 overflows.
    const TCase cases[] = {
        {"2\n0\t99999\t1.7e308\n1\t99999\t-1.7e308\n2\t99999\t0\n", {"2"}},
        {"2\n0\t99999\t0\n1\t99999\t1.7e308\n2\t99999\t-1.7e308\n",
         {"2", "CD0-CD1= -1.7E308"}},
    };
    TTempFolder folder;
    for (const TCase& c : cases) {
        WriteTextFile(CurveFileName, c.content);
        TMemoryViewerWindow window;
        EXPECT_FALSE(Button1Click(window)) << c.content;
        EXPECT_EQ(window.report, c.report) << c.content;
        EXPECT_EQ(window.messageBoxes, Lines{"浮動小数点数のオーバーフロー"}) << c.content;
        // 3 LineTo ops come from the axes and zero line and 2 from the model line, so the picture
        // is complete before the steps are computed.
        EXPECT_EQ(CountOps(window.canvas.ops, TCanvasOpKind::LineTo), 5);  // the drawing stands
    }
}

TEST(ViewerHandlers, FileThatCannotBeOpenedLeavesTheAreaClearedAndSaysSo)
{
    struct TCase {
        bool (*handler)(TViewerWindow&);
        std::string path;
        const char* message;
    };
    const TCase cases[] = {
        {Button1Click, "nothing.tmp", "I can not open an input file."},
        {Button1Click, "././" + std::string(253, 'a'), "I can not open an input file."},
        {Button4Click, "nothing.tmp", "I can not open an input file.  001"},
    };
    TTempFolder folder;
    // A path of 257 characters is not used even where it names a file.
    WriteTextFile(std::string(253, 'a'), ThreePoints);
    for (const TCase& c : cases) {
        TMemoryViewerWindow window;
        window.boxes[TViewerControl::Edit3] = c.path;
        EXPECT_FALSE(c.handler(window));
        // Every open failure sets the caption to Draw, leaves an empty count line and clears the
        // area.
        EXPECT_EQ(window.buttonCaption, "Draw");
        EXPECT_EQ(window.report, (Lines{"", c.message}));
        EXPECT_EQ(window.canvas.ops, ClearOps());
    }
    // The same file through a 255-character path opens and draws.
    TMemoryViewerWindow window;
    window.boxes[TViewerControl::Edit3] = "./" + std::string(253, 'a');
    EXPECT_TRUE(Button1Click(window));
}

TEST(ViewerHandlers, ReadPutsTheChosenPathIntoEdit3)
{
    TMemoryViewerWindow window;
    // With no chosen file the dialog counts as cancelled, and Edit3 keeps its start value.
    Button2Click(window);  // cancelled
    EXPECT_EQ(window.boxes[TViewerControl::Edit3], "TESTout.tmp");
    EXPECT_EQ(window.dialogFolder, "");  // TESTout.tmp: the current folder
    // A chosen path goes into Edit3 unchanged, spaces included.
    window.chosenFileName = "/data/run 7.tmp";
    Button2Click(window);
    EXPECT_EQ(window.boxes[TViewerControl::Edit3], "/data/run 7.tmp");
    // The dialog opens where the box's file is.
    window.boxes[TViewerControl::Edit3] = std::string(QUEL_EXAMPLES) + "/decay.txt";
    Button2Click(window);
    EXPECT_EQ(window.dialogFolder, std::string(QUEL_EXAMPLES));
}

}  // namespace
