/*
 * Tests the loader stage of a run. LoadMeasurementFile reads the file named in Edit15, checks its
 * header and numbered records, turns each value into a present number or the missing marker,
 * applies the pattern sign and writes an echo file. ApplySkipOptions then blanks the points the
 * skip boxes name, and CheckDataQuality counts what is left. The Load helper writes content into a
 * fresh temporary folder and returns the series, window, notes and echo text together. Each
 * failure is checked twice: once by the legacy texts in Edit15 or the report, and once by the
 * coded stop in TRunNotes with its explanation. Further cases refuse non-regular inputs and the
 * loader's own output files, and keep links and earlier echo files intact.
 */
#include <clocale>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "Loader.h"
#include "MemoryFitterWindow.h"
#include "NumberText.h"
#include "FileSystemTraps.h"
#include "SafeOutputFile.h"
#include "TempFolder.h"

namespace {

using C = TFitterControl;
using Lines = std::vector<std::string>;

// The text a missing point takes in the echo file, made by the same formatter, so expected echoes
// follow MissingValue.
const std::string MissingText = FormatLf(MissingValue);

struct TLoad {
    bool ok;
    TMeasurementSeries series;
    TMemoryFitterWindow window;
    TRunNotes notes;
    std::string echo;
};

// Loads `content` from a file in a fresh folder, as Start would.
TLoad Load(const std::string& content, double patternSign = 1.0)
{
    TTempFolder folder;
    WriteTextFile("data.txt", content);
    TLoad load;
    load.window.boxes[C::Edit15] = "data.txt";
    load.ok = LoadMeasurementFile(load.window, load.series, patternSign, load.notes);
    load.echo = ReadTextFile(EchoFileName);
    return load;
}

TEST(LoadMeasurementFile, FailureTable)
{
    struct TCase {
        const char* name;
        std::string content;
        std::string edit15;  // the box's text afterwards
        Lines report;
        std::string echo;
    };
    // The echo as far as a three-point file gets before its second record fails: the header
    // rewritten as "n=   3", and point 1 in six-decimal form.
    const std::string header3 = "n=   3\n1\t1.000000\n";
    // Header failures put their message in Edit15 and leave the report empty. Record failures keep
    // Edit15 and write to the report. A file that ends early puts its message in Edit15 but keeps
    // the echo of the records already read. Counts of 1 and abc fail as too small, and 501 as too
    // many.
    const TCase cases[] = {
        {"empty file", "", "Invalid data structure....1", {}, ""},
        {"header of TABs", "\t\t", "Invalid data structure....1", {}, ""},
        {"header without TAB", "50\n", "Invalid data structure....2", {}, ""},
        {"count 1", "n\t1\n1\t5\n", "Invalid data structure....4", {}, ""},
        {"count abc", "n\tabc\n", "Invalid data structure....4", {}, ""},
        {"count 501", "n\t501\n1\t5\n", "Invalid data structure....3", {}, ""},
        {"huge count", "n\t99999999999\n", "Invalid data structure....3", {}, ""},
        {"blank record line", "n\t3\n1\t1\n\n3\t3\n", "data.txt", {"Invalid data structure....5"}, header3},
        {"record of TABs and LF", "n\t3\n1\t1\n\t\t\n", "data.txt", {"Invalid data structure....5"}, header3},
        {"records 1 then 3", "n\t3\n1\t1\n3\t3\n", "data.txt",
         {"Invalid data structure....6", "i,j= 2 , 3"}, header3},
        {"fewer records than n", "n\t3\n1\t1\n", "An imput File Error.", {}, header3},
    };
    for (const TCase& c : cases) {
        TLoad load = Load(c.content);
        EXPECT_FALSE(load.ok) << c.name;
        EXPECT_EQ(load.window.boxes[C::Edit15], c.edit15) << c.name;
        EXPECT_EQ(load.window.report, c.report) << c.name;
        EXPECT_EQ(load.echo, c.echo) << c.name;
    }
}

TEST(LoadMeasurementFile, ValueRulesAndEcho)
{
    // The header's count is its second TAB field, read past a leading space; a third field is
    // ignored, in the header as in a record.
    TLoad load = Load("header\t 7\textra\n"
                      "1\t1.5\tignored\n"
                      "2\t0x10\n"  // reads 0 and holds the digit 0: a present zero
                      "3\n"
                      "4\tNA\n"
                      "5\t-2.5\n"
                      "6\t0.000\r\n"
                      "7\t1e-999\n"
                      "8\t99\n");
    ASSERT_TRUE(load.ok);
    EXPECT_EQ(load.series.n, 7);
    // A value that is negative, or that reads as 0 without holding the digit 0, is reported as "j=
    // N data=V" and becomes missing. NA at point 4 and 1e-999 at point 7 read as 0, and point 5 is
    // -2.5. 0x10 and 0.000 hold a 0 and stay present zeros. Point 3 has no value and is not
    // reported.
    EXPECT_EQ(load.window.report, (Lines{"j= 4  data=0", "j= 5  data=-2.5", "j= 7  data=0"}));
    // y[0] stays missing after a load alone, since CheckDataQuality fills it later. Point 8 stays
    // missing because the header announced only 7 points.
    const double expected[] = {MissingValue, 1.5, 0.0, MissingValue, MissingValue,
                               MissingValue, 0.0, MissingValue, MissingValue};
    for (int j = 0; j <= 8; ++j) EXPECT_EQ(load.series.y[j], expected[j]) << j;
    EXPECT_EQ(load.series.y[SeriesCapacity], MissingValue);
    // The echo rewrites the header as "n=" with the count right-aligned. Every value appears in
    // six-decimal form, and missing points as MissingText.
    EXPECT_EQ(load.echo, "n=   7\n1\t1.500000\n2\t0.000000\n3\t" + MissingText + "\n4\t" +
                             MissingText + "\n5\t" + MissingText + "\n6\t0.000000\n7\t" +
                             MissingText + "\n");
}

TEST(LoadMeasurementFile, HoleNegatesPresentValuesOnly)
{
    // Present values are negated under Hole. -2.5 in the file is refused as negative before the
    // sign applies, and 2e98 becomes -2e98, beyond the missing threshold.
    TLoad load = Load("n\t4\n1\t10\n2\t1.5\n3\t-2.5\n4\t2e98\n", -1.0);
    ASSERT_TRUE(load.ok);
    EXPECT_EQ(load.series.y[1], -10.0);
    EXPECT_EQ(load.series.y[2], -1.5);
    EXPECT_EQ(load.series.y[3], MissingValue);
    EXPECT_EQ(load.series.y[4], -2e98);  // below the threshold: missing from now on
    EXPECT_FALSE(IsPresent(load.series.y[4]));
    EXPECT_EQ(load.window.report, Lines{"j= 3  data=-2.5"});
    EXPECT_EQ(load.echo, "n=   4\n1\t-10.000000\n2\t-1.500000\n3\t" + MissingText + "\n4\t" +
                             FormatLf(-2e98) + "\n");
}

TEST(LoadMeasurementFile, FilesThatCannotBeOpened)
{
    TTempFolder folder;
    TMeasurementSeries series;
    TMemoryFitterWindow window;
    TRunNotes notes;
    window.boxes[C::Edit15] = "no such file";
    // An input that cannot be opened leaves no echo file. An echo path taken by a directory fails
    // with the output-file message instead.
    EXPECT_FALSE(LoadMeasurementFile(window, series, 1.0, notes));
    EXPECT_EQ(window.report, (Lines{"", "I can not open an input file."}));
    EXPECT_FALSE(std::filesystem::exists(EchoFileName));

    WriteTextFile("data.txt", "n\t2\n1\t1\n2\t2\n");
    std::filesystem::create_directory(EchoFileName);  // the echo file cannot be created
    window.boxes[C::Edit15] = "data.txt";
    window.report.clear();
    EXPECT_FALSE(LoadMeasurementFile(window, series, 1.0, notes));
    EXPECT_EQ(window.report, Lines{"I can not open an output file."});
}

TEST(LoadMeasurementFile, NumbersDoNotFollowACommaLocale)
{
    // Under a comma locale, a locale-aware reader would take "2,5" as 2.5; the loader reads 2, so
    // its parsing ignores the locale. The locale is restored before any ASSERT can return early
    // and leave it set for later tests.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no de_DE.UTF-8 locale";
    TLoad load = Load("n\t2\n1\t1.5\n2\t2,5\n");
    std::setlocale(LC_ALL, previous.c_str());
    ASSERT_TRUE(load.ok);
    EXPECT_EQ(load.series.y[1], 1.5);
    EXPECT_EQ(load.series.y[2], 2.0);
    EXPECT_EQ(load.echo, "n=   2\n1\t1.500000\n2\t2.000000\n");
}

struct TSkip {
    bool ok;
    TMeasurementSeries series;
    TMemoryFitterWindow window;
    TRunNotes notes;
};

// The series has ten points, but every slot up to SeriesCapacity holds its own index, so a blanked
// point beyond n still shows. CheckBox9 enables the Skip Data n box, Edit20.
TSkip Skip(const std::string& edit20)
{
    TSkip skip;
    skip.series.n = 10;
    for (int j = 1; j <= SeriesCapacity; ++j) skip.series.y[j] = j;
    skip.window.SetChecked(C::CheckBox9, true);
    skip.window.boxes[C::Edit20] = edit20;
    skip.ok = ApplySkipOptions(skip.window, skip.series, skip.notes);
    return skip;
}

TEST(ApplySkipOptions, ByteWiseSortTestOnEdit20)
{
    // These texts are refused with the report message, and ApplySkipOptions returns false.
    for (const char* refused : {"NA", "9999", "9a", "0", "-3", " 5", "", "a"}) {
        TSkip skip = Skip(refused);
        EXPECT_FALSE(skip.ok) << refused;
        EXPECT_EQ(skip.window.report, Lines{"Skip Data 'n' is not a number. Input number."});
    }
    // These pass the text check but fall outside the accepted range. The box is reset to "NA", the
    // series is left unchanged, and the run goes on.
    for (const char* outOfRange : {"1000", "00", "501"}) {
        TSkip skip = Skip(outOfRange);
        EXPECT_TRUE(skip.ok) << outOfRange;
        EXPECT_EQ(skip.window.boxes[C::Edit20], "NA");
        for (int j = 1; j <= SeriesCapacity; ++j) ASSERT_EQ(skip.series.y[j], j);
    }
    TSkip five = Skip("5");
    EXPECT_EQ(five.series.y[5], MissingValue);
    EXPECT_EQ(five.series.y[4], 4.0);
    // 500 is accepted and blanked although n is 10, so the range is not tied to n.
    EXPECT_EQ(Skip("500").series.y[500], MissingValue);
    // "12a" passes the text check, then fails the number conversion, which throws instead of
    // returning false.
    EXPECT_THROW(Skip("12a"), EConvertError);
}

TEST(ApplySkipOptions, FirstFourBoxesBlankPointsOneToFour)
{
    TMeasurementSeries series;
    series.n = 2;
    for (int j = 1; j <= 4; ++j) series.y[j] = j;
    TMemoryFitterWindow window;
    TRunNotes notes;
    // Options 1 to 4 blank points 1 to 4 even with n = 2; with both points gone, the quality check
    // then fails.
    for (C box : {C::CheckBox5, C::CheckBox6, C::CheckBox7, C::CheckBox8}) window.SetChecked(box, true);
    EXPECT_TRUE(ApplySkipOptions(window, series, notes));
    for (int j = 1; j <= 4; ++j) EXPECT_EQ(series.y[j], MissingValue);

    EXPECT_FALSE(CheckDataQuality(window, series, notes));
    EXPECT_EQ(window.boxes[C::Edit15], "Low Data Quality...");
}

TEST(CheckDataQuality, NeedsHalfThePointsAndCopiesTheFirstPresentValue)
{
    struct TCase {
        int n;
        std::vector<int> present;
        bool ok;
    };
    // The rule is m ≥ n / 2, rounded down: n = 5 needs 2, n = 3 needs 1, n = 4 needs 2 and n = 10
    // needs 5.
    const TCase cases[] = {
        {5, {2, 4}, true}, {5, {3}, false}, {2, {2}, true}, {3, {3}, true},
        {4, {}, false},    {10, {2, 4, 6, 8, 9}, true}, {10, {2, 4, 6, 8}, false},
    };
    for (const TCase& c : cases) {
        TMeasurementSeries series;
        series.n = c.n;
        for (int j : c.present) series.y[j] = 100.0 + j;
        TMemoryFitterWindow window;
        TRunNotes notes;
        EXPECT_EQ(CheckDataQuality(window, series, notes), c.ok) << c.n;
        EXPECT_EQ(series.m, static_cast<int>(c.present.size()));
        // y[0] receives a copy of the first present value, or stays missing when there is none.
        EXPECT_EQ(series.y[0], c.present.empty() ? MissingValue : 100.0 + c.present[0]);
        EXPECT_EQ(window.boxes[C::Edit15], c.ok ? "Read File" : "Low Data Quality...");
    }
}

}  // namespace

// Everything below looks at what a load tells beside its report: the warnings
// and the explanation of the message that stopped it.
namespace {

// Mirrors a TWarning's fields so a whole warning list compares with == and prints readably on
// failure. file defaults to the input these tests use.
struct TNote {
    std::string code;
    int line;
    std::string text;
    std::string file = "data.txt";
};

std::vector<TNote> NotesOf(const TRunNotes& notes)
{
    std::vector<TNote> result;
    for (const TWarning& w : notes.Warnings) result.push_back({w.Code, w.Line, w.Text, w.File});
    return result;
}

bool operator==(const TNote& a, const TNote& b)
{
    return a.code == b.code && a.line == b.line && a.text == b.text && a.file == b.file;
}

// gtest calls this to print a TNote in a failed comparison.
std::ostream& operator<<(std::ostream& out, const TNote& note)
{
    return out << note.code << " " << note.file << " line " << note.line << ": " << note.text;
}

TEST(LoadMeasurementFile, StopsAreExplainedWithFileLineAndCause)
{
    struct TCase {
        std::string content;
        const char* code;
        std::string text;
        std::string explanation;
    };
    const std::string expected =
        "the first line must be a header whose second TAB-separated field is the point count.";
    // Each explanation names the line and the cause. A header split by spaces says so, while
    // '\t50' has an empty first field and still counts as a single field. The CR of "abc\r\n"
    // stays out of the quoted count, and 'x2' reads as point 0.
    const TCase cases[] = {
        {"", "F111", "Invalid data structure....1", "data.txt is empty: " + expected},
        {"\t\t", "F111", "Invalid data structure....1", "Line 1 of data.txt holds no field: " + expected},
        {"points 5\n", "F112", "Invalid data structure....2",
         "Line 1 of data.txt holds a single field (its fields are separated by spaces, not a "
         "TAB): " + expected},
        {"\t50\n", "F112", "Invalid data structure....2",
         "Line 1 of data.txt holds a single field: " + expected},
        {"n\t501\n", "F113", "Invalid data structure....3",
         "Line 1 of data.txt gives the point count '501', more than the 500 points the fitter holds."},
        {"n\tabc\r\n", "F114", "Invalid data structure....4",
         "Line 1 of data.txt gives the point count 'abc', which reads as 0; at least 2 points are "
         "needed."},
        {"n\t3\n1\t1\n\n3\t3\n", "F115", "Invalid data structure....5",
         "Line 3 of data.txt is blank where the record of point 2 was expected: the records may not "
         "be separated by blank lines."},
        {"n\t3\n1\t1\nx2\t2\n", "F115", "Invalid data structure....5",
         "Line 3 of data.txt starts with 'x2', which reads as point 0, where the record of point 2 "
         "was expected: each record starts with its point number."},
        {"n\t3\n1\t1\n3\t" + std::string(300, '3') + "\n", "F116", "Invalid data structure....6",
         "Line 3 of data.txt holds point number 3 where point 2 was expected: the records must be "
         "numbered 1, 2, … in order."},
        {"n\t3\n1\t" + std::string(252, '1') + "\t3\n", "F116", "Invalid data structure....6",
         "Line 2 of data.txt, read on after its first 254 characters, holds point number 3 where "
         "point 2 was expected: the records must be numbered 1, 2, … in order."},
        {"n\t3\n1\t1\n1\t1\n", "F116", "Invalid data structure....6",
         "Line 3 of data.txt holds point number 1 where point 2 was expected: the records must be "
         "numbered 1, 2, … in order."},
        // No header: the first record was taken for one.
        {"1\t37\n2\t38\n3\t39\n", "F116", "Invalid data structure....6",
         "Line 2 of data.txt holds point number 2 where point 1 was expected: the records must be "
         "numbered 1, 2, … in order. The first line, '1\t37', was taken as the header because its second "
         "field is a number, read as the point count; it looks like the record of point 1. Add a header "
         "line before the records: a name, a TAB and the number of points."},
        {"n\t7\n1\t1\n2\t2\n", "F117", "An imput File Error.",
         "data.txt ends after line 3 without the record of point 3: its header announces 7 points."},
        {"n\t3\n1\t1\n" + std::string(501 * 254, '\t'), "F117", "An imput File Error.",
         "501 pieces of data.txt up to line 3 hold no field where the record of point 2 was "
         "expected: its header announces 3 points."},
    };
    for (const TCase& c : cases) {
        TLoad load = Load(c.content);
        EXPECT_FALSE(load.ok) << c.content;
        EXPECT_EQ(load.notes.Stop.Code, c.code) << c.content;
        EXPECT_EQ(load.notes.Stop.Text, c.text) << c.content;
        EXPECT_EQ(load.notes.Stop.Explanation, c.explanation) << c.content;
    }
}

TEST(LoadMeasurementFile, WarningsNameLineAndCauseAndChangeNothingRead)
{
    TLoad load = Load("n\t8\n"
                      "1\t37,239\n"     // a decimal comma
                      "2\t1e400\n"      // beyond the range of double
                      "3\t-1e400\n"
                      "4 12.5\n"        // spaces instead of a TAB
                      "5\tNA\n"
                      "6\t-2.5\n"
                      "7\t1e-999\r\n"   // reads 0 without a digit 0
                      "8\t4.5 \r\n"     // blanks after a number are no text
                      "\r\n"
                      "9\t9\n");        // beyond the header's count
    ASSERT_TRUE(load.ok);
    EXPECT_EQ(NotesOf(load.notes),
              (std::vector<TNote>{
                  {"W501", 2, "The value '37,239' is read as 37; the text after the number is "
                              "ignored (the decimal separator is a point)."},
                  {"W504", 3, "The value '1e400' is beyond the range of double numbers; point 2 is "
                              "taken as missing."},
                  {"W504", 4, "The value '-1e400' is beyond the range of double numbers; point 3 is "
                              "taken as missing."},
                  {"W503", 5, "The fields are separated by spaces, not a TAB: point 4 has no value "
                              "and is taken as missing."},
                  {"W506", 6, "The value 'NA' is not a number; point 5 is taken as missing."},
                  {"W506", 7, "The value '-2.5' is negative; point 6 is taken as missing."},
                  {"W506", 8, "The value '1e-999' is too small for a double number and holds no "
                              "digit 0; point 7 is taken as missing."},
                  {"W502", 11, "This line and the lines after it are not read: the header announces "
                               "8 points."},
              }));
    // What was read is what the rules always read; only infinity became a missing point.
    EXPECT_EQ(load.window.report,
              (Lines{"j= 3  data=-INF", "j= 5  data=0", "j= 6  data=-2.5", "j= 7  data=0"}));
    // '37,239' is read up to the comma, so point 1 holds 37. '4.5 ' with trailing blanks holds 4.5
    // and draws no warning.
    EXPECT_EQ(load.series.y[1], 37.0);
    EXPECT_EQ(load.series.y[8], 4.5);
    for (int j = 2; j <= 7; ++j) EXPECT_EQ(load.series.y[j], MissingValue) << j;
    EXPECT_EQ(load.echo, "n=   8\n1\t37.000000\n2\t" + MissingText + "\n3\t" + MissingText +
                             "\n4\t" + MissingText + "\n5\t" + MissingText + "\n6\t" +
                             MissingText + "\n7\t" + MissingText + "\n8\t4.500000\n");
    EXPECT_EQ(load.notes.Stop.Code, "");
}

TEST(LoadMeasurementFile, AFolderIsAFileThatCannotBeOpened)
{
    TTempFolder folder;
    std::filesystem::create_directory("data");
    TMeasurementSeries series;
    TMemoryFitterWindow window;
    TRunNotes notes;
    window.boxes[C::Edit15] = "data";
    // A directory cannot be opened as input: Edit15 keeps its text, no echo is written, and the
    // explanation carries the system's error text.
    EXPECT_FALSE(LoadMeasurementFile(window, series, 1.0, notes));
    EXPECT_EQ(window.report, (Lines{"", "I can not open an input file."}));
    EXPECT_EQ(window.boxes[C::Edit15], "data");
    EXPECT_FALSE(std::filesystem::exists(EchoFileName));
    EXPECT_EQ(notes.Stop.Code, "F101");
    EXPECT_EQ(notes.Stop.Explanation, "data cannot be read: Is a directory.");
}

// A FIFO or a device could keep open() or a read waiting for ever, out of
// reach of Stop and of a time limit: refused before it is opened.
TEST(LoadMeasurementFile, AnInputThatIsNoRegularFileIsRefusedBeforeItIsOpened)
{
    TTempFolder folder;
    // The pipe is made with mkfifo. The link to it is judged by its target, so both explanations
    // name a named pipe.
    ASSERT_EQ(mkfifo("pipe.txt", 0600), 0);
    std::filesystem::create_symlink("pipe.txt", "link.txt");
    const struct {
        const char* path;
        const char* explanation;
    } cases[] = {
        {"pipe.txt", "pipe.txt cannot be read: it is a named pipe, not a regular file, and reading it could wait "
                     "for ever."},
        {"link.txt", "link.txt cannot be read: it is a named pipe, not a regular file, and reading it could wait "
                     "for ever."},
        {"/dev/zero", "/dev/zero cannot be read: it is a character device, not a regular file, and reading it "
                      "could wait for ever."},
    };
    for (const auto& c : cases) {
        TMeasurementSeries series;
        TMemoryFitterWindow window;
        TRunNotes notes;
        window.boxes[C::Edit15] = c.path;
        EXPECT_FALSE(LoadMeasurementFile(window, series, 1.0, notes)) << c.path;
        EXPECT_EQ(window.report, (Lines{"", "I can not open an input file."}));
        EXPECT_EQ(notes.Stop.Code, "F101");
        EXPECT_EQ(notes.Stop.Explanation, c.explanation);
        EXPECT_FALSE(std::filesystem::exists(EchoFileName));
    }
}

// What a folder run asks of a file before it gives it outputs.
TEST(HeaderProblem, NamesTheHeaderMessageOfAFileThatIsNoMeasurementFile)
{
    TTempFolder folder;
    WriteTextFile("README.txt", "Notes on the drawer\n\nAll runs of May.\n");
    WriteTextFile("empty.txt", "");
    WriteTextFile("good.txt", "n\t2\n1\t1\n2\t2\n");
    WriteTextFile("bad-record.txt", "n\t2\nx\n");  // a bad record is the run's business
    const struct {
        const char* path;
        const char* code;
    } cases[] = {{"README.txt", "F112"}, {"empty.txt", "F111"}, {"good.txt", ""}, {"bad-record.txt", ""},
                 {"missing.txt", ""}};
    // HeaderProblem judges only the header: a bad record and a missing file give no code here.
    // Nothing writes the echo file.
    for (const auto& c : cases) EXPECT_EQ(HeaderProblem(c.path).Code, c.code) << c.path;
    EXPECT_FALSE(std::filesystem::exists(EchoFileName));
}

TEST(LoadMeasurementFile, ItsOwnOutputFilesAreRefusedBeforeAnythingIsWritten)
{
    const std::string data = "n\t2\n1\t1\n2\t2\n";
    struct TCase {
        const char* input;
        const char* output;          // the output file it turns out to be
        const char* linkFrom;        // a symbolic link made before the load, or nullptr
        const char* linkTo;
    };
    // An input is matched to an output by the file it resolves to, so a ./ prefix and a symbolic
    // link to the echo file are caught as well as the plain name. The refusal comes before
    // anything is written, so each output keeps the data put into it.
    const TCase cases[] = {
        {"TESTout.TXT", "TESTout.TXT", nullptr, nullptr},
        {"./TESTout.tmp", "TESTout.tmp", nullptr, nullptr},
        {"data.txt", "TESTout.TXT", "data.txt", "TESTout.TXT"},  // a link to the echo file
    };
    for (const TCase& c : cases) {
        TTempFolder folder;
        WriteTextFile(c.output, data);
        if (c.linkFrom != nullptr) std::filesystem::create_symlink(c.linkTo, c.linkFrom);
        TMeasurementSeries series;
        TMemoryFitterWindow window;
        TRunNotes notes;
        window.boxes[C::Edit15] = c.input;
        EXPECT_FALSE(LoadMeasurementFile(window, series, 1.0, notes)) << c.input;
        const std::string text = std::string("Cannot read ") + c.input + ": it is the output file " +
                                 c.output + ", which a run overwrites.";
        EXPECT_EQ(window.messageBoxes, Lines{text});
        EXPECT_TRUE(window.report.empty());
        EXPECT_EQ(ReadTextFile(c.output), data) << c.input;
        EXPECT_EQ(notes.Stop.Code, "F131");
        EXPECT_EQ(notes.Stop.Text, text);
    }
}

TEST(LoadMeasurementFile, TheEchoFileReplacesALinkAndKeepsWhatWasWrittenBeforeAStop)
{
    TTempFolder folder;
    WriteTextFile("data.txt", "n\t3\n1\t1\n2\t2\n4\t4\n");
    WriteTextFile("victim.txt", "must stay\n");
    // A symbolic link at the echo name is replaced by a regular file, not written through, so
    // victim.txt keeps its text. The echo keeps the two records read before point 4 stopped the
    // load.
    std::filesystem::create_symlink("victim.txt", EchoFileName);
    TMeasurementSeries series;
    TMemoryFitterWindow window;
    TRunNotes notes;
    window.boxes[C::Edit15] = "data.txt";
    EXPECT_FALSE(LoadMeasurementFile(window, series, 1.0, notes));
    EXPECT_EQ(ReadTextFile("victim.txt"), "must stay\n");
    EXPECT_FALSE(std::filesystem::is_symlink(EchoFileName));
    EXPECT_EQ(ReadTextFile(EchoFileName), "n=   3\n1\t1.000000\n2\t2.000000\n");

    // A link from the echo name to the data is replaced; the data is read and kept.
    std::filesystem::remove(EchoFileName);
    WriteTextFile("data.txt", "n\t2\n1\t1\n2\t2\n");
    std::filesystem::create_symlink("data.txt", EchoFileName);
    // With the link pointing at the input, the data is still read and left as it was, and the echo
    // becomes a separate file.
    EXPECT_TRUE(LoadMeasurementFile(window, series, 1.0, notes));
    EXPECT_EQ(ReadTextFile("data.txt"), "n\t2\n1\t1\n2\t2\n");
    EXPECT_EQ(ReadTextFile(EchoFileName), "n=   2\n1\t1.000000\n2\t2.000000\n");
}

TEST(LoadMeasurementFile, AnEchoFileThatCannotBeWrittenStopsTheLoad)
{
    TTempFolder folder;
    // An echo name taken by a directory stops the load with F102 and the system's error text.
    std::filesystem::create_directory(EchoFileName);
    WriteTextFile("data.txt", "n\t2\n1\t1\n2\t2\n");
    TMeasurementSeries series;
    TMemoryFitterWindow window;
    TRunNotes notes;
    window.boxes[C::Edit15] = "data.txt";
    EXPECT_FALSE(LoadMeasurementFile(window, series, 1.0, notes));
    EXPECT_EQ(notes.Stop.Code, "F102");
    EXPECT_EQ(notes.Stop.Explanation,
              "The echo file TESTout.TXT cannot be written: Is a directory.");
    std::filesystem::remove(EchoFileName);

    // A full disk: the echo file cannot be finished, and the previous one stays.
    TSmallFileSystem small("small");
    if (!small.Usable()) GTEST_SKIP() << small.Problem();
    WriteTextFile("small/data.txt", ReadTextFile(std::string(QUEL_EXAMPLES) + "/decay.txt"));
    WriteTextFile(std::string("small/") + EchoFileName, "previous\n");
    small.Fill();
    std::filesystem::current_path("small");
    EXPECT_THROW(LoadMeasurementFile(window, series, 1.0, notes), EFileWriteError);
    EXPECT_EQ(ReadTextFile(EchoFileName), "previous\n");
    std::filesystem::current_path("..");
}

TEST(ApplySkipOptions, WarnsOfSkippedPointsAndExplainsARefusedBox)
{
    TSkip five = Skip("5");
    EXPECT_EQ(NotesOf(five.notes),
              (std::vector<TNote>{{"W505", 0, "Point 5 is skipped by Skip Data n.", "Read File"}}));

    TSkip beyond = Skip("40");
    // A point number beyond n is accepted, but only warned about.
    EXPECT_EQ(NotesOf(beyond.notes),
              (std::vector<TNote>{{"W505", 0, "Skip Data n names point 40, beyond the 10 points of "
                                              "the file; nothing is skipped.", "Read File"}}));

    TSkip refused = Skip("NA");
    EXPECT_EQ(refused.notes.Stop.Code, "F121");
    // The refused box is explained with its text and the accepted range of 1 to 999.
    EXPECT_EQ(refused.notes.Stop.Explanation,
              "The Skip Data n box holds 'NA', which is not a point number from 1 to 999.");

    TMeasurementSeries series;
    series.n = 10;
    series.y[1] = 1;
    TMemoryFitterWindow window;
    window.boxes[C::Edit15] = "data.txt";
    window.SetChecked(C::CheckBox5, true);
    window.SetChecked(C::CheckBox6, true);  // point 2 is missing already: nothing to tell
    window.SetChecked(C::CheckBox9, true);
    // The warning for option 1 is recorded before Edit20's conversion throws, and it stays in the
    // notes. Option 2 names a point that is already missing and adds none.
    window.boxes[C::Edit20] = "12a";
    TRunNotes notes;
    EXPECT_THROW(ApplySkipOptions(window, series, notes), EConvertError);
    EXPECT_EQ(NotesOf(notes),
              (std::vector<TNote>{
                  {"W505", 0, "Point 1 is skipped by the Skip Data option 1."}}));
}

TEST(CheckDataQuality, ExplainsHowFewPointsArePresentAndWhy)
{
    for (bool spaces : {false, true}) {
        // Both files leave only point 3 present. In one the others are NA; in the other their
        // fields are split by spaces, which the explanation then mentions.
        TLoad load = Load(spaces ? "n\t4\n1 5\n2 6\n3\t7\n4 8\n" : "n\t4\n1\tNA\n2\tNA\n3\t7\n4\tNA\n");
        ASSERT_TRUE(load.ok);
        load.window.boxes[C::Edit15] = "data.txt";
        EXPECT_FALSE(CheckDataQuality(load.window, load.series, load.notes));
        EXPECT_EQ(load.notes.Stop.Code, "F122");
        // 1 of 4 points present is below the 2 that half the points require.
        EXPECT_EQ(load.notes.Stop.Explanation,
                  "Only 1 of the 4 points of data.txt are present, fewer than the 2 needed (half the "
                  "points); the rest are missing or skipped" +
                      std::string(spaces ? ", and records that separate their fields with spaces "
                                           "instead of a TAB have no value."
                                         : "."));
    }
}

}  // namespace
