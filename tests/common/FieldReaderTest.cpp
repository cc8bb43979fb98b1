/*
 * Exercises the reading of tab-separated text. ReadTextLine cuts a file into pieces of at most 254
 * characters and keeps their line ends. SplitTabFields splits a piece at runs of TABs into views.
 * The number readers turn a field into an int or a double: two read leniently from the start of
 * the field, and one reads only the whole text. LineOf and FieldsOf carry plain strings into the
 * fixed TTextLine and out again, so each split case reads as a list.
 */
#include <climits>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FieldReader.h"

namespace {

TTextLine LineOf(const std::string& text)
{
    TTextLine line;
    // At most MaxLength characters are copied, and longer text is cut there.
    text.copy(line.text, TTextLine::MaxLength);
    return line;
}

std::vector<std::string> FieldsOf(const std::string& text)
{
    const TTextLine line = LineOf(text);  // the fields are views into it
    const TLineFields fields = SplitTabFields(line);
    std::vector<std::string> result;
    // Each view is copied out here, before line is destroyed at the return.
    for (int i = 0; i < fields.count; ++i) result.emplace_back(fields.field[i]);
    return result;
}

// Spaces and the line end stay inside a field, and leading or repeated TABs make no empty fields.
TEST(SplitTabFields, TabIsTheOnlySeparatorAndRunsOfTabsAreOne)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(FieldsOf("abc\tdef\n"), (V{"abc", "def\n"}));
    EXPECT_EQ(FieldsOf("\t\tx\t\ty"), (V{"x", "y"}));
    EXPECT_EQ(FieldsOf("a b\tc d\r\n"), (V{"a b", "c d\r\n"}));
    EXPECT_EQ(FieldsOf("\n"), (V{"\n"}));        // a blank line has one field
    EXPECT_EQ(FieldsOf("\t\t\n"), (V{"\n"}));    // so has a line of TABs ended by LF
    EXPECT_EQ(FieldsOf("\t\t"), V{});            // a piece of TABs alone has none
    EXPECT_EQ(FieldsOf(""), V{});                // nor has a read at the end of the file
}

TEST(ReadTextLine, PiecesOfAtMost254CharactersCarriageReturnIncluded)
{
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::fputs((std::string(300, 'a') + "\n" + std::string(253, 'b') + "\r\nlast").c_str(), file);
    std::rewind(file);

    TTextLine line;
    std::vector<std::string> pieces;
    while (ReadTextLine(file, line)) pieces.emplace_back(line.text);
    std::fclose(file);

    // Traced: the 300 a's give a full piece of 254 and then the other 46 with the LF. The 253 b's
    // plus the CR fill the next 254, so the LF comes alone. The unended last line is the fifth
    // piece.
    ASSERT_EQ(pieces.size(), 5u);
    EXPECT_EQ(pieces[0], std::string(254, 'a'));
    EXPECT_EQ(pieces[1], std::string(46, 'a') + "\n");
    EXPECT_EQ(pieces[2], std::string(253, 'b') + "\r");
    EXPECT_EQ(pieces[3], "\n");
    EXPECT_EQ(pieces[4], "last");
    EXPECT_STREQ(line.text, "");  // the read at the end gives an empty piece
}

TEST(ReadFieldInteger, AtolRules)
{
    struct TCase {
        const char* field;
        int value;
    };
    const TCase cases[] = {
        {"7", 7},        {" 7", 7},         {"-3x", -3},        {"+5", 5},
        {"abc", 0},      {"\n", 0},         {"12\r\n", 12},     {"1.9", 1},
        {"99999999999", INT_MAX},           {"-99999999999", INT_MIN},
    };
    // As with atol, leading spaces are skipped, one sign is read and digits are taken up to the
    // first other character. No digits gives 0, and values past the int range are held at INT_MAX
    // or INT_MIN.
    for (const TCase& c : cases) EXPECT_EQ(ReadFieldInteger(c.field), c.value) << c.field;
}

TEST(ReadFieldReal, DecimalNumbersOnly)
{
    struct TCase {
        const char* field;
        double value;
    };
    const TCase cases[] = {
        {"2.5\r\n", 2.5}, {" -1e3x", -1000.0}, {"1e", 1.0},     {"1e+", 1.0},  {".5", 0.5},
        {"1.5e+2", 150.0}, {"-", 0.0},         {"NA", 0.0},     {"inf", 0.0},  {"nan", 0.0},
        {"0x10", 0.0},    {"1e-999", 0.0},     {"3 4", 3.0},    {"0.00", 0.0},
    };
    // Only the leading decimal number counts, so a dangling exponent as in 1e+ is dropped. Words
    // and hex give 0, an exponent too small gives 0, and one too large gives HUGE_VAL with its
    // sign.
    for (const TCase& c : cases) EXPECT_EQ(ReadFieldReal(c.field), c.value) << c.field;
    EXPECT_EQ(ReadFieldReal("1e999"), HUGE_VAL);
    EXPECT_EQ(ReadFieldReal("-1e999"), -HUGE_VAL);
}

TEST(ReadWholeDecimal, TheWholeTextOrNothingWithEitherMark)
{
    struct TCase {
        const char* text;
        char mark;
        std::optional<double> value;
    };
    const std::optional<double> none;
    const TCase cases[] = {
        {"2.5", '.', 2.5},      {"-2.5", '.', -2.5},   {"+2.5", '.', 2.5},   {".5", '.', 0.5},
        {"5.", '.', 5.0},       {"1.5e+2", '.', 150},  {"1E-3", '.', 1e-3},  {"0.1", '.', 0.1},
        {"-3,14", ',', -3.14},  {"3,14", '.', none},   {"3.14", ',', none},  {"1.234,5", ',', none},
        {"1,234.5", '.', none}, {" 2.5", '.', none},   {"2.5 ", '.', none},  {"2.5\r", '.', none},
        {"", '.', none},        {"-", '.', none},      {".", '.', none},     {"1e", '.', none},
        {"1e+", '.', none},     {"NA", '.', none},     {"nan", '.', none},   {"inf", '.', none},
        {"0x10", '.', none},    {"1e999", '.', none},  {"-1e999", '.', none}, {"1e-999", '.', 0.0},
        {"--1", '.', none},     {"1-", '.', none},
    };
    // Unlike ReadFieldReal, any character outside the number gives no value, a space or CR
    // included, as does the other decimal mark or a grouping mark. Overflow gives none, but
    // underflow gives 0.0.
    for (const TCase& c : cases) EXPECT_EQ(ReadWholeDecimal(c.text, c.mark), c.value) << c.text << " " << c.mark;
    // Exactly the double the decimal names, not one ulp off.
    EXPECT_EQ(ReadWholeDecimal("238.94212918"), 238.94212918);
    EXPECT_EQ(ReadWholeDecimal("238,94212918", ','), 238.94212918);
    EXPECT_EQ(ReadWholeDecimal("4.9e-324"), 4.9e-324);
}

}  // namespace
