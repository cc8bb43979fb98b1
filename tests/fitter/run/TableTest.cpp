/*
 * Checks the table reader. ReadTable turns delimited text into one series per y column, works out
 * the separator, header and decimal mark, and collects warnings with their lines. Whatever it
 * cannot read with certainty is thrown as an ETableError whose exact message is compared.
 * ReadTableFile is checked for missing, oversized and folder paths. WhySearchCannotTake is checked
 * for the limits a series must meet before the search takes it, where an empty reason means the
 * series is accepted.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Messages.h"
#include "Table.h"
#include "TempFolder.h"

namespace {

using namespace std::string_literals;

// Missing cells are expected to come back as NaN. Since NaN never equals itself, ExpectValues
// checks those places with isnan instead.
const double NA = std::nan("");

// Compares with missing values equal to each other.
void ExpectValues(const std::vector<double>& actual, const std::vector<double>& expected, const std::string& what)
{
    // A size mismatch stops this helper, so the loop below never reads past the end of actual.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (std::isnan(expected[i]))
            EXPECT_TRUE(std::isnan(actual[i])) << what << " [" << i << "]";
        else
            EXPECT_EQ(actual[i], expected[i]) << what << " [" << i << "]";
    }
}

// One input text and what ReadTable is expected to find in it. Every series of a case shares the
// same x, and y holds one vector per entry of columns.
struct TReadCase {
    const char* name;
    const char* path;
    std::string text;
    TTableOptions options;
    char separator;
    bool header;
    bool decimalComma;
    std::vector<std::string> columns;  // the y columns read
    std::vector<double> x;             // of every series
    std::vector<std::vector<double>> y;
    // Counts the warning entries; their texts are checked elsewhere.
    int warnings;
};

TEST(ReadTable, SeparatorsQuotesHeadersAndDecimalMarks)
{
    TTableOptions none;
    TTableOptions xTime;
    xTime.X = "t";
    TTableOptions comma;
    comma.DecimalComma = true;
    TTableOptions xFirst;
    xFirst.X = "1";
    TTableOptions ySecondByName;
    ySecondByName.X = "t";
    ySecondByName.Y = {"b"};

    // Without a header, x is the row number and columns are named by their number. A decimal comma
    // the reader finds gives one warning, while one given in the options gives none. A trailing
    // separator, a byte-order mark and blank lines are passed over. Empty, NA, NaN, nan and -
    // cells read as missing, and a row with no x is dropped with a warning.
    const TReadCase cases[] = {
        {"comma, header, x by name", "a.csv", "t,v\n0.5,1\n1.5,-2\n", xTime, ',', true, false, {"v"},
         {0.5, 1.5}, {{1, -2}}, 0},
        {"no header: x is the row number", "a.csv", "3,4\n5,6\n", none, ',', false, false, {"1", "2"},
         {1, 2}, {{3, 5}, {4, 6}}, 0},
        {"TAB by extension, CR LF", "a.tsv", "t\tv\r\n1\t2.5\r\n2\t3.5\r\n", xTime, '\t', true, false, {"v"},
         {1, 2}, {{2.5, 3.5}}, 0},
        {"TAB found, trailing TAB", "a.txt", "t\tv\t\n1\t2\t\n", xTime, '\t', true, false, {"v"}, {1}, {{2}}, 0},
        {"a trailing comma on the header alone", "a.csv", "t,v,\n1,2\n", xTime, ',', true, false, {"v"}, {1}, {{2}},
         0},
        {"semicolon with decimal commas found", "a.csv", "t;v\n0;3,5\n1;-0,25\n", xTime, ';', true, true,
         {"v"}, {0, 1}, {{3.5, -0.25}}, 1},
        {"semicolon, decimal comma given", "a.csv", "t;v\n0;3,5\n", [] {
             // An immediately called lambda lets one aggregate entry carry options with two fields
             // set.
             TTableOptions o;
             o.X = "t";
             o.DecimalComma = true;
             return o;
         }(), ';', true, true, {"v"}, {0}, {{3.5}}, 0},
        {"blanks, decimal commas found", "a.txt", "1 3,14\n2   -2,5\n", none, ' ', false, true, {"1", "2"},
         {1, 2}, {{1, 2}, {3.14, -2.5}}, 1},
        {"blanks with a header, leading blanks", "a.dat", "  t  v\n  1  2\n\n  3  4e1\n", xTime, ' ', true,
         false, {"v"}, {1, 3}, {{2, 40}}, 0},
        {"UTF-8 byte-order mark before the header", "a.csv", "\xEF\xBB\xBFt,v\n1,2\n", xTime, ',', true, false,
         {"v"}, {1}, {{2}}, 0},
        {"quoted names and values, doubled quote", "a.csv",
         "\"t\",\"say \"\"v\"\"\",note\n\"1\",\"2.5\",\"a, b\"\n", xTime, ',', true, false, {"say \"v\""}, {1},
         {{2.5}}, 0},
        {"quoted decimal comma in a comma table", "a.csv", "t,v\n1,\"2,5\"\n", xTime, ',', true, true, {"v"},
         {1}, {{2.5}}, 1},
        {"missing cells: empty, NA, NaN, -", "a.csv", "t,v\n1,\n2,NA\n3,NaN\n4,-\n5,nan\n6,7\n", xTime, ',',
         true, false, {"v"}, {1, 2, 3, 4, 5, 6}, {{NA, NA, NA, NA, NA, 7}}, 0},
        {"a row without x is left out with a warning", "a.csv", "t,v\n1,2\nNA,3\n4,5\n", xTime, ',', true, false,
         {"v"}, {1, 4}, {{2, 5}}, 1},
        {"a text column is not a y column by default", "a.csv", "t,name,v\n1,abc,2\n", xTime, ',', true, false,
         {"v"}, {1}, {{2}}, 0},
        {"one y column by name", "a.csv", "t,a,b\n1,2,3\n", ySecondByName, ',', true, false, {"b"}, {1}, {{3}},
         0},
        {"no header, x by number", "a.csv", "10,2\n20,3\n", xFirst, ',', false, false, {"2"}, {10, 20}, {{2, 3}},
         0},
        {"a header of numbers is data", "a.csv", "1,2\n", none, ',', false, false, {"1", "2"}, {1}, {{1}, {2}}, 0},
        {"an empty header name is its number", "a.csv", ",v\n7,8\n", xFirst, ',', true, false, {"v"}, {7}, {{8}},
         0},
        {"negative values and exponents", "a.csv", "t,v\n1,-1e-3\n2,-2E+2\n", xTime, ',', true, false, {"v"},
         {1, 2}, {{-1e-3, -200}}, 0},
    };
    for (const TReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The path is passed with the text, so the .tsv extension alone can pick TAB as the
        // separator.
        const TTable table = ReadTable(c.text, c.path, c.options);
        EXPECT_EQ(table.Separator, c.separator);
        EXPECT_EQ(table.HasHeader, c.header);
        EXPECT_EQ(table.DecimalComma, c.decimalComma);
        EXPECT_EQ(static_cast<int>(table.Warnings.size()), c.warnings);
        ASSERT_EQ(table.Series.size(), c.columns.size());
        for (std::size_t i = 0; i < c.columns.size(); ++i) {
            EXPECT_EQ(table.Series[i].Column, c.columns[i]);
            ExpectValues(table.Series[i].X, c.x, "x");
            ExpectValues(table.Series[i].Y, c.y[i], "y");
        }
    }
}

TEST(ReadTable, FoundDecimalCommasAndRowsWithoutXAreWarnedWithTheirLine)
{
    TTableOptions options;
    options.X = "t";
    const TTable table = ReadTable("t;v\n1;2\n;5\n3;37,239\n", "k.csv", options);
    ASSERT_EQ(table.Warnings.size(), 2u);
    EXPECT_EQ(table.Warnings[0].Code, MessageCode::DecimalComma);
    EXPECT_EQ(table.Warnings[0].Line, 4);
    EXPECT_NE(table.Warnings[0].Text.find("'37,239' as 37.239"), std::string::npos) << table.Warnings[0].Text;
    EXPECT_EQ(table.Warnings[1].Code, MessageCode::RowsWithoutX);
    EXPECT_EQ(table.Warnings[1].Line, 3);
    EXPECT_EQ(table.Series[0].Lines, (std::vector<int>{2, 4}));
}

TEST(ReadTable, RefusesWhatCannotBeReadWithCertaintyNamingLineAndColumn)
{
    struct TBadCase {
        std::string text;
        std::vector<const char*> x, y;  // at most one x
        bool decimalComma;
        std::string message;
    };
    // Each message names the file as t.csv, the path given at the call, and counts lines from 1 at
    // the header and columns from 1. When v and 2 are both asked as y, the number 2 names the same
    // column as v, so the column is refused as asked twice. The NUL case uses a std::string
    // literal so the embedded NUL byte stays in the text; a plain char pointer would end the text
    // there.
    const TBadCase cases[] = {
        {"", {}, {}, false, "t.csv is empty: it holds no table"},
        {"\n \n", {}, {}, false, "t.csv is empty: it holds no table"},
        {"t,v\n", {}, {}, false, "t.csv holds a header and no rows"},
        {"t,v,t\n1,2,3\n", {}, {}, false,
         "t.csv, line 1: the header names columns 1 and 3 both 't'; each column needs a name of its own"},
        {"t,v\n1,2\n", {"time"}, {}, false, "t.csv, line 1: there is no column 'time'; the header names t, v"},
        {"t,v\n1,2\n", {"t"}, {"w"}, false, "t.csv, line 1: there is no column 'w'; the header names t, v"},
        {"1,2\n", {"3"}, {}, false, "t.csv: there is no column 3; the table has 2 columns and no header"},
        {"t,v\n1,2\n", {"t"}, {"t"}, false, "t.csv: column 1 (t) is the x column and cannot be a y column too"},
        {"t,v,w\n1,2,3\n", {}, {"v", "2"}, false, "t.csv: column 2 (v) is asked for twice as a y column"},
        {"t,name\n1,abc\n", {"t"}, {"name"}, false, "t.csv: column 2 (name) holds no numbers in any of its 1 rows"},
        {"t,v\n1,NA\n", {"t"}, {}, false, "t.csv: no column other than x holds a number, so there is no series to fit"},
        {"t,v\n1,2\n2,3x\n", {"t"}, {}, false,
         "t.csv, line 3, column 2 (v): '3x' is not a number (a missing value is an empty cell, NA, NaN or -)"},
        {"t,v\n1,n\n2,3\n", {"t"}, {"v"}, false,
         "t.csv, line 2, column 2 (v): 'n' is not a number (a missing value is an empty cell, NA, NaN or -)"},
        {"t;v\n1;1.234,5\n", {"t"}, {}, false,
         "t.csv, line 2, column 2 (v): '1.234,5' has a thousands separator, which cannot be told from a decimal "
         "mark; write the number without it"},
        {"t,v\n1,\"1,234.5\"\n", {"t"}, {}, false,
         "t.csv, line 2, column 2 (v): '1,234.5' has a thousands separator, which cannot be told from a decimal "
         "mark; write the number without it"},
        {"t;v\n1;2.5\n2;1,234\n", {"t"}, {}, false,
         "t.csv, line 3, column 2 (v): '1,234' reads as 1.234 with a decimal comma or as 1234 with a thousands "
         "separator, and t.csv, line 2, column 2 (v) holds '2.5' with a decimal point; the table is refused "
         "rather than read one way by guess (give --decimal-comma when commas are decimal marks, and write every "
         "number with one kind of mark)"},
        {"t;v\n1;2.5\n", {"t"}, {}, true,
         "t.csv, line 2, column 2 (v): '2.5' has a point, but --decimal-comma reads commas as decimal marks, where "
         "a point can only be a thousands separator; write the number without it"},
        {"t,v\n1,2\n2\n", {}, {}, false,
         "t.csv, line 3: the row has 1 field where the table has 2; column 2 (v) is missing (write an empty cell, "
         "NA or - for a missing value)"},
        {"t,v\n1,2,3\n", {}, {}, false, "t.csv, line 2: the row has 3 fields where the header has 2; column 3 holds '3'"},
        {"t,v\n1,\"2\n", {}, {}, false, "t.csv, line 2: a quote opened here is never closed"},
        {"t,v\n1,\"2\"x\n", {}, {}, false, "t.csv, line 2: text follows a closing quote in the same field"},
        {"t,v\n1,2\n\n2,3\0\1\n"s, {}, {}, false,
         "t.csv, line 4: the file holds binary data (a NUL byte); it is not a table"},
        {"t,v\n1,1e999\n", {"t"}, {}, false, "t.csv, line 2, column 2 (v): '1e999' is beyond the range of a double"},
        {"t,v\n1,2\n2,\"a \"\"quoted\"\" word that outlives the reading\"\n", {"t"}, {}, false,
         "t.csv, line 3, column 2 (v): 'a \"quoted\" word that outlives the reading' is not a number (a missing value "
         "is an empty cell, NA, NaN or -)"},
    };
    for (const TBadCase& c : cases) {
        TTableOptions options;
        // At most one x name is used, and an empty y list leaves the choice of y columns to the
        // reader.
        if (!c.x.empty()) options.X = c.x[0];
        for (const char* y : c.y) options.Y.push_back(y);
        options.DecimalComma = c.decimalComma;
        try {
            ReadTable(c.text, "t.csv", options);
            // Reaching this point means nothing was thrown, which fails the case and shows its
            // text.
            ADD_FAILURE() << "read: " << c.text;
        } catch (const ETableError& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
}

TEST(ReadTableFile, RefusesFoldersMissingFilesAndReadsTheRest)
{
    TTempFolder folder;
    WriteTextFile("k.csv", "t;v\n0;1,5\n");
    TTableOptions options;
    options.X = "t";
    // The semicolon file reads 1,5 as 1.5, as ReadTable does with text.
    EXPECT_EQ(ReadTableFile("k.csv", options).Series.at(0).Y, std::vector<double>{1.5});
    EXPECT_THROW(ReadTableFile("nothing.csv", options), ETableError);
    // A 2 GB file (sparse, so the test writes nothing) is refused before a byte is read.
    std::ofstream("huge.csv").put('t');
    // 2 << 30 is 2147483648, twice the 1073741824-byte limit named in the message. The ofstream
    // temporary is closed at the end of its statement, so the file exists before it is resized.
    std::filesystem::resize_file("huge.csv", std::uintmax_t(2) << 30);
    try {
        ReadTableFile("huge.csv", options);
        ADD_FAILURE();
    } catch (const ETableError& error) {
        EXPECT_STREQ(error.what(), "huge.csv holds 2147483648 bytes; a table above 1073741824 bytes (1 GiB) is not read");
    }
    // A folder whose name ends in .csv is still refused for what it is, not for its extension.
    std::filesystem::create_directory("dir.csv");
    try {
        ReadTableFile("dir.csv", options);
        ADD_FAILURE();
    } catch (const ETableError& error) {
        EXPECT_STREQ(error.what(), "dir.csv is a folder, not a table");
    }
}

TEST(WhySearchCannotTake, OnlySeriesAMeasurementFileHoldsExactly)
{
    auto series = [](std::vector<double> x, std::vector<double> y) {
        TTableSeries s;
        s.X = std::move(x), s.Y = std::move(y);
        for (std::size_t i = 0; i < s.X.size(); ++i) s.Lines.push_back(static_cast<int>(i) + 2);
        return s;
    };
    // An empty reason means the series is accepted. Missing values and values that all sit at or
    // below 0 are both allowed.
    EXPECT_EQ(WhySearchCannotTake(series({1, 2, 3}, {1, NA, 0})), "");
    EXPECT_EQ(WhySearchCannotTake(series({1, 2, 3}, {-1, -2, 0})), "");
    EXPECT_EQ(WhySearchCannotTake(series({0, 1.5, 3600.5}, {1, 2, 3})),
              "the search needs x = 1…n in order; this series has x from 0.0 to 3600.5");
    EXPECT_EQ(WhySearchCannotTake(series({1, 3, 2}, {1, 2, 3})),
              "the search needs x = 1…n in order; this series has x from 1.0 to 3.0, and line 3 holds x = 3.0 "
              "where 2 belongs");
    EXPECT_EQ(WhySearchCannotTake(series({1, 2}, {-1, 1})),
              "the search needs every value of one sign (a measurement file holds them at or above 0, and the Hole "
              "pattern negates them); this series has values from -1.0 to 1.0");
    // The search counts a value of 1e98 or more in size as missing, so a real value that large is
    // refused.
    EXPECT_EQ(WhySearchCannotTake(series({1, 2}, {1, 1e98})),
              "the search takes a value of 1e98 or more in size for a missing point, and this series holds 1e+98");
    std::vector<double> x(501), y(501, 1.0);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<double>(i + 1);
    // 501 points exceed the limit of 500, and dropping one leaves exactly 500, which is accepted.
    EXPECT_EQ(WhySearchCannotTake(series(x, y)), "the search takes at most 500 points; this series has 501");
    x.pop_back(), y.pop_back();
    EXPECT_EQ(WhySearchCannotTake(series(x, y)), "");
}

}  // namespace
