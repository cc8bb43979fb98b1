/*
 * Turns delimited text into numeric series. ReadTable drops a leading three-byte prefix, refuses
 * NUL bytes, picks a separator, splits records with TRecords into TCells and resolves the x and y
 * columns. TNumberReader then chooses one decimal mark over every column read, and only after that
 * are values parsed. Cells are views into the text or into TCells::Unquoted, so the text must stay
 * alive until the series are built. Each y column becomes one TTableSeries sharing the x values;
 * WhySearchCannotTake then says whether a series suits the search.
 */
#include "Table.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <limits>

#include "FieldReader.h"
#include "FitterTypes.h"
#include "Messages.h"
#include "NumberText.h"

namespace {

constexpr double NotANumber = std::numeric_limits<double>::quiet_NaN();

bool IsBlank(char c)
{
    // A carriage return counts as a blank, so the CR of a CRLF line end is trimmed from the last
    // field like any trailing space.
    return c == ' ' || c == '\t' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Only the text's ASCII capitals are lowered, so `end` must be written in lower case; a text
// shorter than `end` never matches.
bool EndsWithNoCase(const std::string& text, const char* end)
{
    const std::size_t length = std::strlen(end);
    if (text.size() < length) return false;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = text[text.size() - length + i];
        if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != end[i]) return false;
    }
    return true;
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// --- Cells -------------------------------------------------------------------

enum class TCellKind {
    Missing,  // empty, NA, NaN, -
    Plain,    // a number without a decimal mark: 12, -3, 1e5
    Point,    // one point: 3.14
    Comma,    // one comma: 3,14 (a decimal comma, or 1,234 with a thousands separator)
    Grouped,  // thousands separators: 1.234.567, 1,234.5, 1.234,5
    Text,
};

// Missing marks are the empty cell, a lone '-', and 'na' or 'nan' in any mix of case: 'NaN' and
// 'nA' match, while 'n', 'nab' and 'nana' do not.
bool IsMissingMark(std::string_view cell)
{
    if (cell.empty() || cell == "-") return true;
    if (cell.size() < 2 || cell.size() > 3 || (cell[0] != 'n' && cell[0] != 'N')) return false;
    auto is = [](char c, char lower) { return c == lower || c == lower - 'a' + 'A'; };
    return is(cell[1], 'a') && (cell.size() == 2 || is(cell[2], 'n'));
}

// Digits in groups of three after the first group of one to three, with one
// kind of mark between them, optionally followed by the other mark and digits.
bool IsGrouped(std::string_view digits)
{
    // Worked through: '1.234.567' takes '1' and then two '.' groups of three, so it is grouped;
    // '1,234.5' takes one ',' group and then '.5'; '1.2.3' fails because its first group after the
    // mark has one digit.
    std::size_t i = 0;
    while (i < digits.size() && IsDigit(digits[i])) ++i;
    if (i == 0 || i > 3 || i == digits.size()) return false;
    const char group = digits[i];
    int groups = 0;
    while (i < digits.size() && digits[i] == group) {
        std::size_t j = i + 1;
        while (j < digits.size() && IsDigit(digits[j])) ++j;
        if (j - i - 1 != 3) return false;
        ++groups;
        i = j;
    }
    // Ending right after the groups needs two of them, since a single mark makes a Point or Comma
    // cell, which Classify settles before calling here.
    if (i == digits.size()) return groups >= 2;
    if (digits[i] == group || groups == 0) return false;
    std::size_t j = i + 1;
    while (j < digits.size() && IsDigit(digits[j])) ++j;
    // After the other mark, at least one digit must run to the end, so '1,234.' is not grouped.
    return j == digits.size() && j > i + 1;
}

// Reads an optional sign, a run of digits, points and commas, then an optional exponent ('e' or
// 'E', an optional sign, at least one digit); anything else makes the cell Text. So '1e5' is
// Plain, '3,14' Comma, '+' and '.' Text, and '1.2.3' Text because it is not grouped.
TCellKind Classify(std::string_view cell)
{
    if (IsMissingMark(cell)) return TCellKind::Missing;
    std::size_t i = cell[0] == '+' || cell[0] == '-' ? 1 : 0;
    const std::size_t start = i;
    int digits = 0, points = 0, commas = 0;
    for (; i < cell.size(); ++i) {
        if (IsDigit(cell[i])) ++digits;
        else if (cell[i] == '.') ++points;
        else if (cell[i] == ',') ++commas;
        else break;
    }
    const std::string_view mantissa = cell.substr(start, i - start);
    if (digits == 0) return TCellKind::Text;
    if (i < cell.size()) {
        if (cell[i] != 'e' && cell[i] != 'E') return TCellKind::Text;
        std::size_t j = i + 1;
        if (j < cell.size() && (cell[j] == '+' || cell[j] == '-')) ++j;
        if (j == cell.size()) return TCellKind::Text;
        for (; j < cell.size(); ++j)
            if (!IsDigit(cell[j])) return TCellKind::Text;
    }
    if (points + commas == 0) return TCellKind::Plain;
    if (points + commas == 1) return points ? TCellKind::Point : TCellKind::Comma;
    return IsGrouped(mantissa) ? TCellKind::Grouped : TCellKind::Text;
}

// --- Splitting into records --------------------------------------------------

// The records of the text, each a row of fields with the line it starts on.
// Fields are views into the text, or into `unquoted` (which must outlive
// them) for a quoted field that held a doubled quote.
class TRecords {
public:
    TRecords(std::string_view text, char separator, const std::string& path, std::deque<std::string>& unquoted)
        : text_(text), separator_(separator), path_(path), unquoted_(unquoted)
    {
    }

    // The next record that is not blank; false at the end of the text.
    bool Next(std::vector<std::string_view>& fields, int& line)
    {
        // A record that is one empty field not read from quotes is a blank line and is skipped; a
        // line holding only "" stays a record.
        for (;;) {
            if (pos_ >= text_.size()) return false;
            fields.clear();
            // The record's line is taken before reading, since a quoted field can carry the
            // position onto later lines.
            line = line_;
            ReadRecord(fields);
            if (!(fields.size() == 1 && fields[0].empty() && !lastQuoted_)) return true;
        }
    }

private:
    [[noreturn]] void Fail(int line, const std::string& what) const
    {
        throw ETableError(path_ + ", line " + IntegerToText(line) + ": " + what);
    }

    void ReadRecord(std::vector<std::string_view>& fields)
    {
        for (;;) {
            // With a blank separator, runs of blanks part the fields and never make empty ones; a
            // line with nothing left gives one empty field, which Next takes for a blank line.
            if (separator_ == ' ') {
                while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
                if (pos_ == text_.size() || text_[pos_] == '\n') {
                    if (fields.empty()) fields.emplace_back();
                    break;
                }
            }
            fields.push_back(ReadField());
            if (pos_ < text_.size() && text_[pos_] != '\n') {
                // Any other separator is one byte, so two in a row give an empty field between
                // them.
                if (separator_ != ' ') ++pos_;  // the separator
                continue;
            }
            break;
        }
        if (pos_ < text_.size()) ++pos_, ++line_;  // the line feed
    }

    bool EndsField(char c) const
    {
        return c == '\n' || (separator_ == ' ' ? IsBlank(c) : c == separator_);
    }

    std::string_view ReadField()
    {
        std::size_t start = pos_;
        // Leading blanks are skipped, but never a blank that is itself the separator, so an empty
        // field between two tabs stays empty.
        while (start < text_.size() && text_[start] != '\n' && IsBlank(text_[start]) && text_[start] != separator_)
            ++start;
        lastQuoted_ = start < text_.size() && text_[start] == '"';
        if (lastQuoted_) {
            pos_ = start;
            return ReadQuoted();
        }
        pos_ = start;
        while (pos_ < text_.size() && !EndsField(text_[pos_])) ++pos_;
        return Trimmed(text_.substr(start, pos_ - start));
    }

    std::string_view ReadQuoted()
    {
        // The opening line is kept so an unclosed quote is reported where it began, not at the end
        // of the text.
        const int opened = line_;
        ++pos_;
        const std::size_t start = pos_;
        bool doubled = false;
        for (;;) {
            if (pos_ >= text_.size()) Fail(opened, "a quote opened here is never closed");
            const char c = text_[pos_];
            // Line feeds inside quotes belong to the field but still count, so later records keep
            // their true line numbers.
            if (c == '\n') ++line_;
            if (c == '"') {
                // Two quotes in a row stand for one quote in the field and do not close it.
                if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '"') {
                    doubled = true;
                    pos_ += 2;
                    continue;
                }
                break;
            }
            ++pos_;
        }
        std::string_view field = text_.substr(start, pos_ - start);
        ++pos_;  // the closing quote
        // Between the closing quote and the field's end only blanks may stand, so a field like "a"
        // b is refused.
        while (pos_ < text_.size() && !EndsField(text_[pos_])) {
            if (!IsBlank(text_[pos_])) Fail(line_, "text follows a closing quote in the same field");
            ++pos_;
        }
        if (!doubled) return field;
        // A doubled quote needs a rewritten copy in which each pair collapses to one (a""b becomes
        // a"b); std::deque keeps earlier elements in place as it grows at the end, so views handed
        // out before stay valid.
        std::string& text = unquoted_.emplace_back();
        for (std::size_t i = 0; i < field.size(); ++i) {
            text += field[i];
            if (field[i] == '"') ++i;
        }
        return text;
    }

    std::string_view text_;
    char separator_;
    const std::string& path_;
    std::size_t pos_ = 0;
    int line_ = 1;
    bool lastQuoted_ = false;
    std::deque<std::string>& unquoted_;
};

// How many times `c` occurs outside quotes in the line.
int CountOutsideQuotes(std::string_view line, char c)
{
    int count = 0;
    bool quoted = false;
    for (char ch : line) {
        if (ch == '"') quoted = !quoted;
        else if (ch == c && !quoted) ++count;
    }
    return count;
}

// Numbers separated by blanks inside one comma-separated field ("1 3,14")
// say that the commas are decimal commas and the blanks the separators.
bool BlanksBetweenNumbers(std::string_view line)
{
    // Splits at every comma, quoted or not, and tests each trimmed piece: '1 3,14' gives '1 3',
    // which starts and ends with a digit and holds a blank, so the result is true. The loop's
    // bound also tests the piece after a final comma.
    std::size_t start = 0;
    while (start <= line.size()) {
        std::size_t end = line.find(',', start);
        if (end == std::string_view::npos) end = line.size();
        const std::string_view field = Trimmed(line.substr(start, end - start));
        if (field.size() >= 3 && IsDigit(field.front()) && IsDigit(field.back()) &&
            field.find_first_of(" \t") != std::string_view::npos)
            return true;
        start = end + 1;
    }
    return false;
}

char FindSeparator(std::string_view text, const std::string& path, bool decimalComma)
{
    if (EndsWithNoCase(path, ".tsv")) return '\t';
    std::vector<std::string_view> lines;
    for (std::size_t pos = 0; pos < text.size() && lines.size() < 20;) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        if (!Trimmed(line).empty()) lines.push_back(line);
        pos = end + 1;
    }
    // A text without a non-blank line gets a comma; SplitCells then refuses it as empty.
    if (lines.empty()) return ',';
    // Tab, semicolon and comma are tried in that order, and the first that appears outside quotes
    // on the first sampled line wins; the comma is passed over when decimal commas are forced or a
    // sampled line shows numbers parted by blanks. So 'x;y' then '1,5;2' gives ';', and '1 3,14'
    // then '2 2,71' gives ' '.
    for (char candidate : {'\t', ';', ','}) {
        if (candidate == ',' && decimalComma) continue;
        if (CountOutsideQuotes(lines[0], candidate) == 0) continue;
        if (candidate == ',' && std::any_of(lines.begin(), lines.end(), BlanksBetweenNumbers)) continue;
        return candidate;
    }
    return ' ';
}

// --- The table's cells -------------------------------------------------------

struct TCells {
    std::vector<std::string> Names;  // one per column
    std::vector<std::string_view> Cells;  // row by row, Names.size() per row
    std::deque<std::string> Unquoted;     // the cells that lost a doubled quote
    std::vector<int> Lines;               // each row's line
    int HeaderLine = 0;                   // 0 without a header

    std::size_t Width() const { return Names.size(); }
    std::size_t Rows() const { return Lines.size(); }
    std::string_view At(std::size_t row, std::size_t column) const { return Cells[row * Width() + column]; }
};

// A first record is a header when any field is text; empty and missing-mark fields classify as
// Missing, so a numeric row with gaps stays a data row.
bool IsHeader(const std::vector<std::string_view>& fields)
{
    return std::any_of(fields.begin(), fields.end(),
                       [](std::string_view field) { return Classify(field) == TCellKind::Text; });
}

std::string ColumnText(const TCells& cells, std::size_t column)
{
    const std::string number = "column " + IntegerToText(static_cast<long long>(column + 1));
    return cells.HeaderLine ? number + " (" + cells.Names[column] + ")" : number;
}

TCells SplitCells(std::string_view text, char separator, const std::string& path)
{
    TCells cells;
    TRecords records(text, separator, path, cells.Unquoted);
    std::vector<std::string_view> fields;
    int line = 0;
    // The first non-blank record decides: a header when IsHeader says so, otherwise the first data
    // row.
    if (!records.Next(fields, line)) throw ETableError(path + " is empty: it holds no table");
    if (IsHeader(fields)) {
        cells.HeaderLine = line;
        // A trailing separator names no column.
        while (fields.size() > 1 && fields.back().empty()) fields.pop_back();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            std::string name(fields[i]);
            // An empty name becomes the column's 1-based position, and the duplicate check covers
            // such numbers too: a header 'a,,2' names columns 2 and 3 both '2' and is refused.
            if (name.empty()) name = IntegerToText(static_cast<long long>(i + 1));
            for (std::size_t j = 0; j < cells.Names.size(); ++j) {
                if (cells.Names[j] == name)
                    throw ETableError(path + ", line " + IntegerToText(line) + ": the header names columns " +
                                      IntegerToText(static_cast<long long>(j + 1)) + " and " +
                                      IntegerToText(static_cast<long long>(i + 1)) + " both '" + name +
                                      "'; each column needs a name of its own");
            }
            cells.Names.push_back(name);
        }
        if (!records.Next(fields, line)) throw ETableError(path + " holds a header and no rows");
    } else {
        // Without a header, columns are named '1', '2', ... and the record just read stays in
        // `fields` as the first data row.
        for (std::size_t i = 0; i < fields.size(); ++i)
            cells.Names.push_back(IntegerToText(static_cast<long long>(i + 1)));
    }
    const std::size_t width = cells.Width();
    const std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    // Every cell but a line's last takes at least its separator's byte.
    cells.Cells.reserve(std::min(lines * width, text.size() + lines));
    cells.Lines.reserve(lines);
    do {
        // A trailing separator leaves empty fields beyond the last column.
        while (fields.size() > width && fields.back().empty()) fields.pop_back();
        // Rows must match the width exactly; the first absent column is the one named, so a
        // one-field row in a two-column table reports column 2 as missing.
        if (fields.size() < width)
            throw ETableError(path + ", line " + IntegerToText(line) + ": the row has " +
                              IntegerToText(static_cast<long long>(fields.size())) + (fields.size() == 1 ? " field" : " fields") +
                              " where the table has " + IntegerToText(static_cast<long long>(width)) + "; " +
                              ColumnText(cells, fields.size()) + " is missing (write an empty cell, NA or - for a "
                              "missing value)");
        if (fields.size() > width)
            throw ETableError(path + ", line " + IntegerToText(line) + ": the row has " +
                              IntegerToText(static_cast<long long>(fields.size())) + " fields where the " +
                              (cells.HeaderLine ? "header" : "first row") + " has " +
                              IntegerToText(static_cast<long long>(width)) + "; column " +
                              IntegerToText(static_cast<long long>(width + 1)) + " holds '" +
                              std::string(fields[width]) + "'");
        cells.Cells.insert(cells.Cells.end(), fields.begin(), fields.end());
        cells.Lines.push_back(line);
    } while (records.Next(fields, line));
    return cells;
}

// --- Choosing the columns ----------------------------------------------------

std::string ColumnList(const TCells& cells)
{
    std::string list;
    for (std::size_t i = 0; i < cells.Width(); ++i) list += (i ? ", " : "") + cells.Names[i];
    return list;
}

std::size_t ResolveColumn(const TCells& cells, const std::string& wanted, const std::string& path)
{
    // An exact name match wins over a number, so with the header 'a,b,2' the request '2' picks
    // column 3.
    for (std::size_t i = 0; i < cells.Width(); ++i)
        if (cells.Names[i] == wanted) return i;
    // Failing a name, up to eight digits are read as a 1-based position; the length bound keeps
    // std::stoul in range.
    const bool number = !wanted.empty() && std::all_of(wanted.begin(), wanted.end(), IsDigit) && wanted.size() < 9;
    if (number) {
        const std::size_t index = std::stoul(wanted);
        if (index >= 1 && index <= cells.Width()) return index - 1;
    }
    const std::string where = cells.HeaderLine ? path + ", line " + IntegerToText(cells.HeaderLine) : path;
    // A table without a header, or a request that was a number, gets the column count in the
    // message; otherwise the header's names are listed.
    if (!cells.HeaderLine || number)
        throw ETableError(where + ": there is no column " + wanted + "; the table has " +
                          IntegerToText(static_cast<long long>(cells.Width())) + " columns" +
                          (cells.HeaderLine ? ": " + ColumnList(cells) : std::string(" and no header")));
    throw ETableError(where + ": there is no column '" + wanted + "'; the header names " + ColumnList(cells));
}

// A column holds numbers when at least one cell is neither missing nor text; grouped cells count
// here, and DecimalMark refuses them later.
bool HoldsNumbers(const TCells& cells, std::size_t column)
{
    for (std::size_t row = 0; row < cells.Rows(); ++row) {
        const TCellKind kind = Classify(cells.At(row, column));
        if (kind != TCellKind::Missing && kind != TCellKind::Text) return true;
    }
    return false;
}

std::vector<std::size_t> YColumns(const TCells& cells, const TTableOptions& options, std::optional<std::size_t> x,
                                  const std::string& path)
{
    std::vector<std::size_t> columns;
    // Named y columns keep the order asked for, and none may repeat or be the x column.
    for (const std::string& wanted : options.Y) {
        const std::size_t column = ResolveColumn(cells, wanted, path);
        if (x && column == *x)
            throw ETableError(path + ": " + ColumnText(cells, column) + " is the x column and cannot be a y column too");
        if (std::find(columns.begin(), columns.end(), column) != columns.end())
            throw ETableError(path + ": " + ColumnText(cells, column) + " is asked for twice as a y column");
        columns.push_back(column);
    }
    if (!options.Y.empty()) return columns;
    // With no y asked for, every other column holding a number is a y column, left to right;
    // comparing with an empty x excludes nothing.
    for (std::size_t column = 0; column < cells.Width(); ++column)
        if (column != x && HoldsNumbers(cells, column)) columns.push_back(column);
    if (columns.empty())
        throw ETableError(path + ": no column " + (x ? "other than x " : "") + "holds a number, so there is no series to fit");
    return columns;
}

// --- Reading the numbers -----------------------------------------------------

struct TCellPlace {
    std::size_t row = 0, column = 0;
    bool found = false;
};

class TNumberReader {
public:
    TNumberReader(const TCells& cells, const std::string& path) : cells_(cells), path_(path) {}

    [[noreturn]] void Fail(std::size_t row, std::size_t column, const std::string& what) const
    {
        throw ETableError(Place(row, column) + ": " + what);
    }

    std::string Place(std::size_t row, std::size_t column) const
    {
        return path_ + ", line " + IntegerToText(cells_.Lines[row]) + ", " + ColumnText(cells_, column);
    }

    // Decides the decimal mark from the columns read; every cell of theirs is
    // a number or missing by then.
    char DecimalMark(const std::vector<std::size_t>& columns, bool forcedComma, std::vector<TWarning>& warnings)
    {
        // Scans every column read, x included, before any value is parsed, so one decimal mark
        // serves the whole table; it keeps the first comma cell and the first point cell, column
        // by column in the given order and row by row.
        TCellPlace comma, point;
        for (std::size_t column : columns) {
            if (!HoldsNumbers(cells_, column))
                throw ETableError(path_ + ": " + ColumnText(cells_, column) + " holds no numbers in any of its " +
                                  IntegerToText(static_cast<long long>(cells_.Rows())) + " rows");
            for (std::size_t row = 0; row < cells_.Rows(); ++row) {
                const std::string_view cell = cells_.At(row, column);
                switch (Classify(cell)) {
                case TCellKind::Missing: break;
                case TCellKind::Text:
                    Fail(row, column, "'" + std::string(cell) + "' is not a number (a missing value is an empty "
                                                                "cell, NA, NaN or -)");
                case TCellKind::Grouped:
                    Fail(row, column, "'" + std::string(cell) + "' has a thousands separator, which cannot be told "
                                                                "from a decimal mark; write the number without it");
                case TCellKind::Comma:
                    if (!comma.found) comma = {row, column, true};
                    break;
                case TCellKind::Point:
                    if (!point.found) point = {row, column, true};
                    break;
                case TCellKind::Plain: break;
                }
            }
        }
        if (forcedComma) {
            if (point.found)
                Fail(point.row, point.column,
                     "'" + std::string(cells_.At(point.row, point.column)) +
                         "' has a point, but --decimal-comma reads commas as decimal marks, where a point can only be "
                         "a thousands separator; write the number without it");
            return ',';
        }
        if (!comma.found) return '.';
        const std::string text(cells_.At(comma.row, comma.column));
        const std::string asComma = ShortestText(Value(comma.row, comma.column, ','));
        // Both kinds present refuses the table, and the message shows both readings of the comma
        // cell, e.g. '1,234' as 1.234 or as 1234.
        if (point.found) {
            std::string grouped = text;
            grouped.erase(std::remove(grouped.begin(), grouped.end(), ','), grouped.end());
            Fail(comma.row, comma.column,
                 "'" + text + "' reads as " + asComma + " with a decimal comma or as " + grouped +
                     " with a thousands separator, and " + Place(point.row, point.column) + " holds '" +
                     std::string(cells_.At(point.row, point.column)) +
                     "' with a decimal point; the table is refused rather than read one way by guess (give "
                     "--decimal-comma when commas are decimal marks, and write every number with one kind of mark)");
        }
        // Commas alone are read as decimal commas, with a warning placed at the first comma cell's
        // line.
        warnings.push_back({MessageCode::DecimalComma, path_, cells_.Lines[comma.row],
                            ColumnText(cells_, comma.column) + " holds '" + text +
                                "' and no number in the columns read has a decimal point: the table is read with "
                                "decimal commas, '" + text + "' as " + asComma + " (--decimal-comma says so and "
                                "silences this warning)"});
        return ',';
    }

    double Value(std::size_t row, std::size_t column, char mark) const
    {
        const std::string_view cell = cells_.At(row, column);
        if (IsMissingMark(cell)) return NotANumber;
        const std::optional<double> value = ReadWholeDecimal(cell, mark);
        if (!value) Fail(row, column, "'" + std::string(cell) + "' is beyond the range of a double");
        return *value;
    }

private:
    const TCells& cells_;
    const std::string& path_;
};

std::string RowsWithoutX(std::size_t count, int firstLine, const std::string& column)
{
    return IntegerToText(static_cast<long long>(count)) + (count == 1 ? " row has" : " rows have") +
           " no x in " + column + " and " + (count == 1 ? "is" : "are") + " left out; the first is line " +
           IntegerToText(firstLine);
}

std::string PointText(double value)
{
    std::string text = ShortestText(value);
    if (text.find_first_of(".en") != std::string::npos) return text;
    return text + ".0";
}

}  // namespace

bool HasTableName(const std::string& path)
{
    return EndsWithNoCase(path, ".csv") || EndsWithNoCase(path, ".tsv");
}

TTable ReadTable(std::string_view text, const std::string& path, const TTableOptions& options)
{
    // A leading three-byte prefix is dropped before any other step looks at the text.
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    if (text.find('\0') != std::string_view::npos) {
        const std::size_t at = text.find('\0');
        const long long line = 1 + std::count(text.begin(), text.begin() + static_cast<long>(at), '\n');
        throw ETableError(path + ", line " + IntegerToText(line) +
                          ": the file holds binary data (a NUL byte); it is not a table");
    }
    TTable table;
    table.Path = path;
    table.Separator = FindSeparator(text, path, options.DecimalComma);
    const TCells cells = SplitCells(text, table.Separator, path);
    table.HasHeader = cells.HeaderLine != 0;

    std::optional<std::size_t> x;
    // Without an x column, each row's x is its 1-based index among the data rows.
    if (options.X) x = ResolveColumn(cells, *options.X, path);
    const std::vector<std::size_t> ys = YColumns(cells, options, x, path);
    std::vector<std::size_t> read = ys;
    // The x column is read first so its cells also take part in choosing the decimal mark.
    if (x) read.insert(read.begin(), *x);

    TNumberReader reader(cells, path);
    const char mark = reader.DecimalMark(read, options.DecimalComma, table.Warnings);
    table.DecimalComma = mark == ',';

    std::vector<double> xs(cells.Rows());
    std::size_t withoutX = 0;
    int firstWithoutX = 0;
    for (std::size_t row = 0; row < cells.Rows(); ++row) {
        xs[row] = x ? reader.Value(row, *x, mark) : static_cast<double>(row + 1);
        if (std::isnan(xs[row]) && withoutX++ == 0) firstWithoutX = cells.Lines[row];
    }
    if (withoutX)
        table.Warnings.push_back({MessageCode::RowsWithoutX, path, firstWithoutX,
                                  RowsWithoutX(withoutX, firstWithoutX, ColumnText(cells, *x)) + "."});
    // Each series keeps only rows with an x; a missing y stays in as NaN, with the row's line
    // beside it.
    for (std::size_t column : ys) {
        TTableSeries series;
        series.Column = cells.Names[column];
        if (x) series.XColumn = cells.Names[*x];
        series.X.reserve(cells.Rows()), series.Y.reserve(cells.Rows()), series.Lines.reserve(cells.Rows());
        for (std::size_t row = 0; row < cells.Rows(); ++row) {
            if (std::isnan(xs[row])) continue;
            series.X.push_back(xs[row]);
            series.Y.push_back(reader.Value(row, column, mark));
            series.Lines.push_back(cells.Lines[row]);
        }
        table.Series.push_back(std::move(series));
    }
    return table;
}

TTable ReadTableFile(const std::string& path, const TTableOptions& options)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error) throw ETableError(path + " cannot be read: " + error.message());
    if (fs::is_directory(status)) throw ETableError(path + " is a folder, not a table");
    // Only a regular file's size is checked before reading; for anything else only the running
    // size check in the loop applies.
    if (fs::is_regular_file(status)) {
        const std::uintmax_t size = fs::file_size(path, error);
        if (!error && size > TableSizeLimit)
            throw ETableError(path + " holds " + IntegerToText(static_cast<long long>(size)) +
                              " bytes; a table above " + IntegerToText(static_cast<long long>(TableSizeLimit)) +
                              " bytes (1 GiB) is not read");
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) throw ETableError(path + " cannot be opened: " + std::strerror(errno));
    std::string text;
    char buffer[1 << 16];
    // Reads in 64 KiB chunks; the condition also takes the final short read, whose gcount is above
    // 0 although the read failed.
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(file.gcount()));
        // The limit is checked after each chunk, so reading stops as soon as the text passes it.
        if (text.size() > TableSizeLimit)
            throw ETableError(path + " holds more than " + IntegerToText(static_cast<long long>(TableSizeLimit)) +
                              " bytes (1 GiB); a table that large is not read");
    }
    if (file.bad()) throw ETableError(path + " cannot be read: " + std::strerror(errno));
    return ReadTable(text, path, options);
}

std::string WhySearchCannotTake(const TTableSeries& series)
{
    // An empty result means the search can take the series; otherwise the first failing check
    // gives the reason, in this order: no points, more than SeriesCapacity points, x not exactly 1
    // to n, a value too large, mixed signs.
    const std::size_t n = series.X.size();
    if (n == 0) return "the series has no points";
    if (n > static_cast<std::size_t>(SeriesCapacity))
        return "the search takes at most " + IntegerToText(SeriesCapacity) + " points; this series has " +
               IntegerToText(static_cast<long long>(n));
    for (std::size_t i = 0; i < n; ++i) {
        // x must equal its 1-based position at every point; a table read without an x column
        // always passes, since its x is the row index and no row is dropped.
        if (series.X[i] == static_cast<double>(i + 1)) continue;
        const auto [low, high] = std::minmax_element(series.X.begin(), series.X.end());
        std::string why = "the search needs x = 1…n in order; this series has x from " + PointText(*low) + " to " +
                          PointText(*high);
        // When the range is still 1 to n, the first misplaced point is named: x = 1, 2, 4, 3 gives
        // 'holds x = 4.0 where 3 belongs'.
        if (*low == 1 && *high == static_cast<double>(n))
            why += ", and line " + IntegerToText(series.Lines[i]) + " holds x = " + PointText(series.X[i]) +
                   " where " + IntegerToText(static_cast<long long>(i + 1)) + " belongs";
        return why;
    }
    double low = 0, high = 0;
    for (double y : series.Y) {
        if (std::isnan(y)) continue;
        if (!(std::fabs(y) < -PresentThreshold))
            return "the search takes a value of 1e98 or more in size for a missing point, and this series "
                   "holds " + PointText(y);
        // low and high start at 0, so values are refused only when they lie on both sides of 0,
        // e.g. -1 with 2; a series all at or below 0 passes.
        low = std::min(low, y), high = std::max(high, y);
    }
    if (low < 0 && high > 0)
        return "the search needs every value of one sign (a measurement file holds them at or above 0, and the "
               "Hole pattern negates them); this series has values from " + PointText(low) + " to " +
               PointText(high);
    return "";
}
