/*
 * Checks the curve file both ways: WriteCurveFile puts a count line and then one row per point
 * (number, measured value, model value), and ReadCurveFile takes such a file back into a data
 * block and reports where and why malformed input fails. Each test runs inside a TTempFolder, so
 * the fixed names CurveFileName and c.tmp land in a fresh folder. LoadCurveFile is the throwing
 * form, and its messages carry the file name. The expected texts pin down printf-style output with
 * six decimals, -1e99 as the missing-point value, and the exact problem strings.
 */
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "CurveFile.h"
#include "FileSystemTraps.h"
#include "SafeOutputFile.h"
#include "TempFolder.h"

namespace {

// "%lf" of -1e99: the C library's exact digits of the double nearest -1e99.
const std::string MinusE99 =
    "-999999999999999967336168804116691273849533185806555472917961779471295845921727862608739868455"
    "469056.000000";

TEST(WriteCurveFile, CountLineThenRowsZeroToNWithTheStraightFormWhenCIsZero)
{
    TTempFolder folder;
    const double y[] = {1.5, 1.5, 2.25};
    // Read from the Hole case below, the arguments after y are a sign, then a, b, c and d. Here
    // the sign is 1 and c is 0, so each row's model is a + b*x: 1, 1.5 and 2 for x = 0, 1 and 2.
    WriteCurveFile(2, y, 1.0, 1.0, 0.5, 0.0, 0.0);
    EXPECT_EQ(ReadTextFile(CurveFileName),
              "2\n"
              "0\t1.500000\t1.000000\n"
              "1\t1.500000\t1.500000\n"
              "2\t2.250000\t2.000000\n");
}

TEST(WriteCurveFile, SkippedPointsKeepTheirMissingValueAndRowZeroRepeatsTheFirstPresentValue)
{
    TTempFolder folder;
    // Points 1 and 2 skipped: row 0 holds point 3's value; every row has the
    // exponential model a + b*x + c*(exp(d/c*x) - 1).
    const double y[] = {7.25, -1e99, -1e99, 7.25};
    // Row 1 worked through: 1 + 0.5*1 + 2*(exp(0.4/2*1) - 1) = 1.5 + 2*0.221403 = 1.942806.
    WriteCurveFile(3, y, 1.0, 1.0, 0.5, 2.0, 0.4);
    EXPECT_EQ(ReadTextFile(CurveFileName),
              "3\n"
              "0\t7.250000\t1.000000\n"
              "1\t" + MinusE99 + "\t1.942806\n"
              "2\t" + MinusE99 + "\t2.983649\n"
              "3\t7.250000\t4.144238\n");
}

TEST(WriteCurveFile, HoleWritesBothColumnsInTheFileSign)
{
    TTempFolder folder;
    // Loaded as -12.5 and -1e99 under Hole; the straight-line outcome a = 1,
    // b = 0.5, c = 1, d = 0 arrives multiplied by the sign.
    const double y[] = {-12.5, -12.5, -1e99};
    // The measured column comes out as y times the sign -1. So -12.5 is written as 12.5, and the
    // missing -1e99 is written without its minus.
    WriteCurveFile(2, y, -1.0, -1.0, -0.5, -1.0, -0.0);
    EXPECT_EQ(ReadTextFile(CurveFileName),
              "2\n"
              "0\t12.500000\t-1.000000\n"
              "1\t12.500000\t-1.500000\n"
              "2\t" + MinusE99.substr(1) + "\t-2.000000\n");
}

TEST(WriteCurveFile, ExponentialBeyondRangeIsWrittenAsInfinity)
{
    TTempFolder folder;
    const double y[] = {1.0, 1.0};
    // The row-1 model is 0 + 0 + 1*(exp(1000) - 1), which overflows to inf. Row 0 has exp(0) - 1 =
    // 0, so it stays 0.
    WriteCurveFile(1, y, 1.0, 0.0, 0.0, 1.0, 1000.0);
    EXPECT_EQ(ReadTextFile(CurveFileName), "1\n0\t1.000000\t0.000000\n1\t1.000000\tinf\n");
    // Now d/c = 1000 again, but c = -1 turns the overflow into -inf.
    WriteCurveFile(1, y, 1.0, 0.0, 0.0, -1.0, -1000.0);
    EXPECT_EQ(ReadTextFile(CurveFileName), "1\n0\t1.000000\t0.000000\n1\t1.000000\t-inf\n");
}

TEST(WriteCurveFile, AFileThatCannotBeWrittenThrowsAndThePreviousOneStays)
{
    TTempFolder folder;
    const double y[] = {1.0, 1.0, 1.0};
    // A folder under the curve file's name makes the write fail. The folder must still be there
    // afterwards.
    std::filesystem::create_directory(CurveFileName);
    EXPECT_THROW(WriteCurveFile(2, y, 1.0, 0.0, 0.0, 0.0, 0.0), EFileWriteError);
    EXPECT_TRUE(std::filesystem::is_directory(CurveFileName));

    // A small file system that the test fills up. Where the platform cannot provide one, the rest
    // of the test is skipped.
    TSmallFileSystem small("small");
    if (!small.Usable()) GTEST_SKIP() << small.Problem();
    std::filesystem::current_path("small");
    WriteTextFile(CurveFileName, "previous\n");
    small.Fill();
    try {
        WriteCurveFile(2, y, 1.0, 0.0, 0.0, 0.0, 0.0);
        ADD_FAILURE() << "a write to a full file system passed for success";
    } catch (const EFileWriteError& error) {
        // The message names the temporary file the writer opens, not CurveFileName.
        EXPECT_STREQ(error.what(), "Cannot write TESTout.tmp: No space left on device");
    }
    // The failed write leaves the existing curve file's text as it was.
    EXPECT_EQ(ReadTextFile(CurveFileName), "previous\n");
    std::filesystem::current_path("..");
}

TEST(ReadCurveFile, RowsGoToTheirOwnPointNumbersAcrossTabRunsAndLineEnds)
{
    TTempFolder folder;
    WriteTextFile("c.tmp",
                  "3\t\r\n"
                  "9\t\t0.5\t0.25\r\n"
                  "1\t1.5\t\t1.25\r\n"
                  "3\t3.5\t3.25\n"
                  "2\t2.5\t2.25\r\n"
                  "not read\n");
    // The capacity 500 only bounds the count and point numbers; it is far above the count of 3.
    const TCurveReadResult result = ReadCurveFile("c.tmp", 500);
    ASSERT_EQ(result.status, TCurveReadStatus::Read) << result.problem;
    EXPECT_TRUE(result.countRead);
    EXPECT_EQ(result.data.count, 3);
    const double measured[] = {0.5, 1.5, 2.5, 3.5};
    const double model[] = {0.25, 1.25, 2.25, 3.25};
    for (int k = 0; k <= 3; ++k) {
        EXPECT_EQ(result.data.measured[k], measured[k]) << k;
        EXPECT_EQ(result.data.model[k], model[k]) << k;
    }
}

TEST(ReadCurveFile, ReadsBackWhatTheWriterWrote)
{
    TTempFolder folder;
    const double y[] = {4.0, -1e99, 4.0, 5.0, 6.0, 7.0};
    // y holds six values for points 0 to 5, and the model at x = 5 is 1 + 1*5 = 6. The -1e99 at
    // point 1 must survive its long printed digits exactly.
    WriteCurveFile(5, y, 1.0, 1.0, 1.0, 0.0, 0.0);  // the count line is "5\n"
    const TCurveReadResult result = ReadCurveFile(CurveFileName, 5);
    ASSERT_EQ(result.status, TCurveReadStatus::Read) << result.problem;
    EXPECT_EQ(result.data.count, 5);
    EXPECT_EQ(result.data.measured[1], -1e99);
    EXPECT_EQ(result.data.measured[5], 7.0);
    EXPECT_EQ(result.data.model[5], 6.0);
}

TEST(ReadCurveFile, ModelTextsBeyondDecimalNumbersAreReadAsTheirValuesOnlyWhenAsked)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct TCase {
        std::string field;  // point 1's model field, last on its line
        double decimalOnly;
        double nonFinite;  // NaN: not a number
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A plain read takes only decimal numbers; any other model text reads as 0 with the status
    // still Read. With NonFiniteTexts, infinity and NaN spellings are taken regardless of case and
    // of surrounding spaces. Texts that only start like one (info, inf5, in f) or a bare minus
    // still give 0.
    const TCase cases[] = {
        {"inf\n", 0, inf},
        {"-inf\r\n", 0, -inf},
        {" +INF ", 0, inf},
        {"Infinity\n", 0, inf},
        {"nan\n", 0, nan},
        {"-nan\n", 0, nan},
        {"1e999\n", inf, inf},  // decimal digits that overflow, either way
        {"1.5\n", 1.5, 1.5},
        {"info\n", 0, 0},
        {"inf5\n", 0, 0},
        {"in f\n", 0, 0},
        {"-\n", 0, 0},
    };
    TTempFolder folder;
    for (const TCase& c : cases) {
        WriteTextFile("c.tmp", "1\n0\t1\t1\n1\t2\t" + c.field);
        const TCurveReadResult plain = ReadCurveFile("c.tmp", 500);
        ASSERT_EQ(plain.status, TCurveReadStatus::Read) << c.field;
        EXPECT_EQ(plain.data.model[1], c.decimalOnly) << c.field;
        const TCurveReadResult read = ReadCurveFile("c.tmp", 500, TModelTexts::NonFiniteTexts);
        ASSERT_EQ(read.status, TCurveReadStatus::Read) << c.field;
        EXPECT_EQ(read.data.measured[1], 2.0) << c.field;
        if (std::isnan(c.nonFinite)) {
            EXPECT_TRUE(std::isnan(read.data.model[1])) << c.field;
        } else {
            EXPECT_EQ(read.data.model[1], c.nonFinite) << c.field;
        }
    }
}

TEST(ReadCurveFile, AModelBeyondDoubleReadsBackAsInfinityOnlyWhenAsked)
{
    TTempFolder folder;
    const double y[] = {1.0, 1.0, 1.0};
    // The model is -1*(exp(400*x) - 1). At x = 1 that is about -5e173, still finite. At x = 2,
    // exp(800) overflows and the writer prints -inf.
    WriteCurveFile(2, y, 1.0, 0.0, 0.0, -1.0, -400.0);  // point 2: "-inf"
    const TCurveReadResult plain = ReadCurveFile(CurveFileName, 500);
    ASSERT_EQ(plain.status, TCurveReadStatus::Read) << plain.problem;
    // Without NonFiniteTexts, the written -inf reads as 0, like any other non-decimal text.
    EXPECT_EQ(plain.data.model[2], 0.0);
    const TCurveReadResult read = ReadCurveFile(CurveFileName, 500, TModelTexts::NonFiniteTexts);
    ASSERT_EQ(read.status, TCurveReadStatus::Read) << read.problem;
    EXPECT_EQ(read.data.model[1], plain.data.model[1]);
    EXPECT_TRUE(std::isfinite(read.data.model[1]));
    EXPECT_EQ(read.data.model[2], -std::numeric_limits<double>::infinity());
}

TEST(ReadCurveFile, MissingFileIsAFailureToOpen)
{
    TTempFolder folder;
    const TCurveReadResult result = ReadCurveFile("nothing.tmp", 500);
    EXPECT_EQ(result.status, TCurveReadStatus::OpenFailed);
    EXPECT_FALSE(result.countRead);
}

TEST(ReadCurveFile, MalformedInputSaysWhatAndWhere)
{
    struct TCase {
        std::string content;
        int capacity;
        bool countRead;
        const char* problem;
    };
    const std::string rows01 = "0\t1\t1\n1\t1\t1\n";
    const TCase cases[] = {
        {"", 500, false, "Curve file line 1: the file is empty."},
        {"\t\t", 500, false, "Curve file line 1: no count."},
        {"0\n", 500, true, "Curve file line 1: the count 0 is below 1."},
        {"points\n" + rows01, 500, true, "Curve file line 1: the count 0 is below 1."},
        // A measurement file given where a curve file belongs.
        {"decay\t30\n1\t37.239\n", 500, true,
         "Curve file line 1: the count 0 is below 1: this is a measurement file (a name and a point count on "
         "its first line); fit it with quelfit first and open the curve file it writes."},
        {"n\tabc\n", 500, true, "Curve file line 1: the count 0 is below 1."},
        {"501\n", 500, true, "Curve file line 1: the count 501 is above the capacity of 500 points."},
        {"500\n", 499, true, "Curve file line 1: the count 500 is above the capacity of 499 points."},
        {"2\n" + rows01, 500, true,
         "Curve file line 4: the file ends, but the count 2 asks for 3 rows."},
        {"2\n0\t1\t1\n1\t1\n2\t1\t1\n", 500, true, "Curve file line 3: fewer than three fields."},
        {"2\n0\t1\t1\n1\t1\t1\n\n", 500, true, "Curve file line 4: fewer than three fields."},
        {"2\n" + rows01 + "600\t1\t1\n", 500, true,
         "Curve file line 4: the point number 600 is outside 0 ... 500."},
        {"2\n" + rows01 + "-1\t1\t1\n", 500, true,
         "Curve file line 4: the point number -1 is outside 0 ... 500."},
        {"2\n" + rows01 + "1\t2\t2\n", 500, true, "Curve file lines 3 ... 4: no row for point 2."},
        {"2\n0\t1\t1\n0\t1\t1\n2\t1\t1\n", 500, true,
         "Curve file lines 3 ... 4: no row for point 1."},
        {"2\n0\t1\t" + std::string(300, '1') + "\n1\t1\t1\n2\t1\t1\n", 500, true,
         "Curve file line 2: the line is longer than 254 characters."},
    };
    TTempFolder folder;
    for (const TCase& c : cases) {
        WriteTextFile("c.tmp", c.content);
        const TCurveReadResult result = ReadCurveFile("c.tmp", c.capacity);
        EXPECT_EQ(result.status, TCurveReadStatus::Malformed) << c.content;
        EXPECT_EQ(result.countRead, c.countRead) << c.content;
        EXPECT_EQ(result.problem, c.problem) << c.content;
    }
}

// The 254-character limit includes the LF that ends the line. The same length also fits when it is
// the file's last line with no line end.
TEST(ReadCurveFile, LineOf254CharactersWithItsLineEndStillFits)
{
    TTempFolder folder;
    const std::string longRow = "1\t1\t" + std::string(249, '0') + "\n";  // 254 with the LF
    WriteTextFile("c.tmp", "1\n0\t1\t1\n" + longRow);
    EXPECT_EQ(ReadCurveFile("c.tmp", 500).status, TCurveReadStatus::Read);
    // Cutting longRow to 253 characters and adding a 0 gives 254 characters at the end of the
    // file, with nothing after.
    WriteTextFile("c.tmp", "1\n0\t1\t1\n" + longRow.substr(0, 253) + "0");  // 254, no LF, at the end
    EXPECT_EQ(ReadCurveFile("c.tmp", 500).status, TCurveReadStatus::Read);
}

TEST(ReadCurveFile, LineLengthIsCountedBeforeTheLineEnd)
{
    const std::string fill250(250, '0');
    struct TCase {
        std::string row1;  // the row of point 1, line 3
        const char* problem;  // nullptr: read
    };
    // Here the limit of 254 counts only the text before LF or CRLF. So a 254-character row passes
    // with either line end, but 255 characters fail. A CR followed by more text counts toward the
    // length, so "\r0" pushes the row past 254. A NUL byte anywhere in the line is malformed,
    // whether it comes first or last.
    const TCase cases[] = {
        {"1\t1\t" + fill250 + "\n", nullptr},  // 254 characters, then LF
        {"1\t1\t" + fill250 + "\r\n", nullptr},
        {"1\t1\t" + fill250.substr(1) + "\r\n", nullptr},  // the CR ends a full piece
        {"1\t1\t" + fill250 + "0\n", "Curve file line 3: the line is longer than 254 characters."},
        {"1\t1\t" + fill250 + "\r0\n", "Curve file line 3: the line is longer than 254 characters."},
        {std::string("\0\t1\t1\n", 7), "Curve file line 3: the line holds a NUL byte."},
        {std::string("1\t1\t1\0\n", 7), "Curve file line 3: the line holds a NUL byte."},
    };
    TTempFolder folder;
    for (const TCase& c : cases) {
        WriteTextFile("c.tmp", "2\n0\t1\t1\n" + c.row1 + "2\t2\t2\n");
        const TCurveReadResult result = ReadCurveFile("c.tmp", 500);
        if (c.problem == nullptr) {
            EXPECT_EQ(result.status, TCurveReadStatus::Read) << result.problem;
            EXPECT_EQ(result.data.measured[2], 2.0);
        } else {
            EXPECT_EQ(result.status, TCurveReadStatus::Malformed);
            EXPECT_EQ(result.problem, c.problem);
        }
    }
}

// Opening a folder fails as a missing file does, with no count read and an empty problem text.
TEST(ReadCurveFile, AFolderIsAFileThatCannotBeOpened)
{
    TTempFolder folder;
    std::filesystem::create_directory("c.tmp");
    const TCurveReadResult result = ReadCurveFile("c.tmp", 500);
    EXPECT_EQ(result.status, TCurveReadStatus::OpenFailed);
    EXPECT_FALSE(result.countRead);
    EXPECT_EQ(result.problem, "");
}

TEST(LoadCurveFile, SaysWhichFileAndWhy)
{
    TTempFolder folder;
    WriteTextFile("short.tmp", "2\n0\t1\t1\n1\t2\t2\n");
    // Open failures read "Cannot open" plus the path and the system's reason. Malformed files get
    // the path put before ReadCurveFile's own problem text.
    const std::pair<const char*, const char*> cases[] = {
        {"nothing.tmp", "Cannot open nothing.tmp: No such file or directory"},
        {"short.tmp", "short.tmp: Curve file line 4: the file ends, but the count 2 asks for 3 rows."},
    };
    for (const auto& [path, message] : cases) {
        try {
            LoadCurveFile(path);
            ADD_FAILURE() << path;
        } catch (const ECurveLoadError& error) {
            EXPECT_STREQ(error.what(), message);
        }
    }
}

}  // namespace
