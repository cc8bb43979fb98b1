// Tables as spreadsheets export them: comma-, TAB-, semicolon- or
// blank-separated text with an optional header row, quoted fields, a UTF-8
// byte-order mark and CR LF line ends. One column may be x; each y column is a
// series of its own. Everything here is plain data and text: no window, no
// file besides the one read, and no locale (numbers are read by
// ReadWholeDecimal with a point or, when the table asks for it, a comma as
// decimal mark).
//
// A table is read completely or not at all: anything that would make a value
// uncertain (a short row, a cell that is not a number in a column that is
// fitted, a thousands separator, a file that mixes decimal points with commas
// that could be either) throws ETableError naming the line and the column.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "RunNotes.h"

// Why a table cannot be read, in one sentence naming the file, the line and
// the column where there is one.
class ETableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TTableOptions {
    // --decimal-comma: "3,14" is 3.14, and a comma never separates fields.
    bool DecimalComma = false;
    std::optional<std::string> X;  // header name or 1-based number; none: x is the row's number
    std::vector<std::string> Y;    // likewise; empty: every column other than x that holds a number
};

// The largest file read as a table. Its numbers are held in memory several
// times over, so a larger one is refused before it is read.
constexpr std::uintmax_t TableSizeLimit = std::uintmax_t(1) << 30;

// One y column against x, in the table's row order: only rows with an x;
// y is NaN where the cell is missing (empty, NA, NaN or -).
struct TTableSeries {
    std::string Column;      // the y column's name (its number when the table has no header)
    std::string XColumn;     // empty when x is the row's number
    std::vector<double> X, Y;
    std::vector<int> Lines;  // the file's line of each point
};

struct TTable {
    std::string Path;
    char Separator = ',';      // ',', '\t', ';', or ' ' for runs of blanks
    bool HasHeader = false;
    bool DecimalComma = false;
    std::vector<TTableSeries> Series;  // one per y column, in column order
    std::vector<TWarning> Warnings;    // decimal commas found, rows without x
};

// A name ending in .csv or .tsv, in any case: a table by its name alone.
bool HasTableName(const std::string& path);

// Reads `text`, the content of the file `path`, into the series the options
// ask for. A ".tsv" file is TAB-separated; any other's separator is the first
// of TAB, semicolon and comma that its first line holds outside quotes, else
// runs of blanks.
TTable ReadTable(std::string_view text, const std::string& path, const TTableOptions& options);

// The file at `path` read whole and given to ReadTable; a file that cannot be
// read or is larger than TableSizeLimit throws ETableError.
TTable ReadTableFile(const std::string& path, const TTableOptions& options);

// Whether the search can take the series as it stands: x = 1, 2, ..., n in
// order (n <= SeriesCapacity), every value of one sign (zero allowed) and
// above the missing-value mark. Empty when it can, else why not, e.g. "the
// search needs x = 1...n; this series has x from 0.0 to 3600.5".
std::string WhySearchCannotTake(const TTableSeries& series);
