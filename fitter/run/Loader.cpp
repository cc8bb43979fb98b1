#include "Loader.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <system_error>

#include "CFile.h"
#include "CurveFile.h"
#include "FieldReader.h"
#include "MemoryFitterWindow.h"
#include "Messages.h"
#include "NumberText.h"
#include "SafeOutputFile.h"

const char* const EchoFileName = "TESTout.TXT";

namespace {

// A record search reads at most this many lines before giving up.
constexpr int MaxReadsPerRecord = 501;

// The measurement file read in pieces, with the line each piece belongs to, so
// that warnings and explanations can name it.
class TInputLines {
public:
    explicit TInputLines(std::FILE* file) : file_(file) {}

    // The next piece; false at the end of the file or when reading failed.
    bool Read(TTextLine& line)
    {
        continues_ = !lineEnded_;
        if (lineEnded_) ++number_;
        const bool read = ReadTextLine(file_, line);
        lineEnded_ = EndsLine(line);
        if (read) lastLine_ = number_;
        return read;
    }
    int Number() const { return number_; }      // the line of the last piece read
    bool Continues() const { return continues_; }  // that piece is not the start of its line
    int LastLine() const { return lastLine_; }  // the last line that held anything
    bool Failed() const { return ReadFailed(file_); }

private:
    std::FILE* file_;
    int number_ = 0;
    int lastLine_ = 0;
    bool lineEnded_ = true;
    bool continues_ = false;
};

// What one load works with: where the messages go and where the data comes from.
struct TLoad {
    TFitterWindow& window;
    TRunNotes& notes;
    std::string path;
    TInputLines input;
    TOutputFile echo;
    std::string header;  // the first line as read, for the explanations
};

bool HasDigitZero(std::string_view field)
{
    return field.find('0') != std::string_view::npos;
}

bool IsBlank(std::string_view text)
{
    return text.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos;
}

// A field as the user wrote it, without the line end it may carry.
std::string Shown(std::string_view field)
{
    while (!field.empty() && (field.back() == '\n' || field.back() == '\r')) field.remove_suffix(1);
    return "'" + std::string(field) + "'";
}

std::string LineOf(const TLoad& load, int line)
{
    return "Line " + IntegerToText(line) + " of " + load.path;
}

std::string RightAligned(std::string text, std::size_t width)
{
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    return text;
}

void WriteEchoLine(TOutputFile& echo, int j, double value)
{
    echo.Write(IntegerToText(j) + "\t" + FormatLf(value) + "\n");
}

// Whether the file can be read at all: a folder opens on Linux, and only its
// first read fails.
bool CanRead(std::FILE* file)
{
    const int c = std::fgetc(file);
    if (c == EOF) return !ReadFailed(file);
    std::ungetc(c, file);
    return true;
}

void ReportInputNotOpened(TFitterWindow& window, TRunNotes& notes, const std::string& path,
                          const std::string& reason)
{
    const char* const text = "I can not open an input file.";
    window.AppendReportLine("");
    window.AppendReportLine(text);
    notes.Explain(MessageCode::InputNotOpened, text, path + " cannot be read: " + reason + ".");
}

void ReportInputNotOpened(TFitterWindow& window, TRunNotes& notes, const std::string& path,
                          int error)
{
    ReportInputNotOpened(window, notes, path, std::generic_category().message(error));
}

bool IsSameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Why the input may not be opened at all, or nothing. A FIFO or a device may
// wait for data for ever, in open and in every read, where neither Stop nor a
// time limit reaches; only the program's own standard input (/dev/stdin), which
// the user fed on purpose, is read when it is one. A folder opens and fails
// at its first read, as it always has.
std::string NotReadableKind(const std::string& path)
{
    struct stat file;
    if (::stat(path.c_str(), &file) != 0 || S_ISREG(file.st_mode) || S_ISDIR(file.st_mode)) return "";
    struct stat input;
    if (::fstat(STDIN_FILENO, &input) == 0 && IsSameFile(file, input)) return "";
    const char* kind = S_ISFIFO(file.st_mode)  ? "a named pipe"
                       : S_ISCHR(file.st_mode) ? "a character device"
                       : S_ISBLK(file.st_mode) ? "a block device"
                                               : "a socket";
    return std::string("it is ") + kind + ", not a regular file, and reading it could wait for ever";
}

// The run's own output file that the opened input is, or nullptr. The output
// names are looked at without following a link: a link is replaced by a run,
// never written through, so only the name's own file is at risk.
const std::string* OwnOutputFileRead(const struct stat& read, const std::string& echoPath,
                                     const std::string& curvePath)
{
    for (const std::string* name : {&echoPath, &curvePath}) {
        struct stat output;
        if (::lstat(name->c_str(), &output) == 0 && IsSameFile(read, output)) return name;
    }
    return nullptr;
}

void RefuseOwnOutputFile(TFitterWindow& window, TRunNotes& notes, const std::string& path,
                         const std::string& output)
{
    const std::string text =
        "Cannot read " + path + ": it is the output file " + output + ", which a run overwrites.";
    const std::string explanation = path + " is the same file as " + output +
                                    ", which the run would replace before or after reading it; copy "
                                    "the data to a file of another name.";
    window.ShowErrorMessage(text, explanation);
    notes.Explain(MessageCode::InputIsOutput, text, explanation);
}

void ExplainHeader(TLoad& load, const char* code, const char* text, const std::string& cause)
{
    load.window.WriteBoxText(TFitterControl::Edit15, text);
    load.notes.Explain(code, text, cause);
}

// Reads the header and returns the point count, or 0 after writing the failure
// into Edit15 (or, when the file cannot be read, into the report).
int ReadPointCount(TLoad& load)
{
    const std::string expected =
        "the first line must be a header whose second TAB-separated field is the point count.";
    TTextLine line;
    load.input.Read(line);
    if (load.input.Failed()) {
        ReportInputNotOpened(load.window, load.notes, load.path, errno);
        return 0;
    }
    const TLineFields fields = SplitTabFields(line);
    load.header = std::string(line.text, line.length);
    while (!load.header.empty() && (load.header.back() == '\n' || load.header.back() == '\r')) load.header.pop_back();
    if (fields.count == 0) {
        const std::string where = line.length == 0 ? load.path + " is empty: "
                                                   : LineOf(load, 1) + " holds no field: ";
        ExplainHeader(load, MessageCode::HeaderNoField, "Invalid data structure....1",
                      where + expected);
        return 0;
    }
    if (fields.count == 1) {
        const bool spaces = std::string_view(line.text).find(' ') != std::string_view::npos;
        ExplainHeader(load, MessageCode::HeaderNoCount, "Invalid data structure....2",
                      LineOf(load, 1) + " holds a single field" +
                          (spaces ? " (its fields are separated by spaces, not a TAB)" : "") +
                          ": " + expected);
        return 0;
    }
    const int n = ReadFieldInteger(fields.field[1]);
    if (n < 2) {
        ExplainHeader(load, MessageCode::CountTooSmall, "Invalid data structure....4",
                      LineOf(load, 1) + " gives the point count " + Shown(fields.field[1]) +
                          ", which reads as " + IntegerToText(n) + "; at least 2 points are needed.");
        return 0;
    }
    // The series has slots for points 1 ... 500 only.
    if (n > SeriesCapacity) {
        ExplainHeader(load, MessageCode::CountTooLarge, "Invalid data structure....3",
                      LineOf(load, 1) + " gives the point count " + Shown(fields.field[1]) +
                          ", more than the " + IntegerToText(SeriesCapacity) +
                          " points the fitter holds.");
        return 0;
    }
    return n;
}

enum class TRecordSearch { Found, EndOfFile, OnlyEmptyPieces, ReadFailed };

// Reads lines until one has a field, at most MaxReadsPerRecord of them.
TRecordSearch ReadRecordLine(TLoad& load, TTextLine& line, TLineFields& fields)
{
    for (int reads = 0; reads < MaxReadsPerRecord; ++reads) {
        if (!load.input.Read(line) && load.input.Failed()) return TRecordSearch::ReadFailed;
        fields = SplitTabFields(line);
        if (fields.count > 0) return TRecordSearch::Found;
    }
    return line.length == 0 ? TRecordSearch::EndOfFile : TRecordSearch::OnlyEmptyPieces;
}

void ReportRecordsMissing(TLoad& load, TRecordSearch search, int j, int n)
{
    const char* const text = "An imput File Error.";
    load.window.WriteBoxText(TFitterControl::Edit15, text);
    const std::string announced = "its header announces " + IntegerToText(n) + " points.";
    if (search == TRecordSearch::EndOfFile) {
        load.notes.Explain(MessageCode::RecordsMissing, text,
                           load.path + " ends after line " + IntegerToText(load.input.LastLine()) +
                               " without the record of point " + IntegerToText(j) + ": " +
                               announced);
    } else {
        load.notes.Explain(MessageCode::RecordsMissing, text,
                           IntegerToText(MaxReadsPerRecord) + " pieces of " + load.path +
                               " up to line " + IntegerToText(load.input.Number()) +
                               " hold no field where the record of point " + IntegerToText(j) +
                               " was expected: " + announced);
    }
}

void ReportNoPointNumber(TLoad& load, int j, std::string_view field)
{
    const char* const text = "Invalid data structure....5";
    load.window.AppendReportLine(text);
    const std::string where = LineOf(load, load.input.Number());
    const std::string expected = " where the record of point " + IntegerToText(j) + " was expected";
    load.notes.Explain(MessageCode::PointNumberZero, text,
                       IsBlank(field)
                           ? where + " is blank" + expected +
                                 ": the records may not be separated by blank lines."
                           : where + " starts with " + Shown(field) + ", which reads as point 0," +
                                 expected + ": each record starts with its point number.");
}

// A file without a header: its first record was read as the header, its value
// as the point count, and the second record is found where the first belongs.
std::string HeaderTakenForRecord(const TLoad& load, int j)
{
    if (j != 1) return "";
    std::string_view first(load.header);
    first = first.substr(0, first.find('\t'));
    if (ReadFieldInteger(first) != 1) return "";
    return " The first line, " + Shown(load.header) +
           ", was taken as the header because its second field is a number, read as the point count; it "
           "looks like the record of point 1. Add a header line before the records: a name, a TAB and the "
           "number of points.";
}

void ReportPointOutOfOrder(TLoad& load, int j, int p)
{
    const char* const text = "Invalid data structure....6";
    load.window.AppendReportLine(text);
    load.window.AppendReportLine("i,j= " + IntegerToText(j) + " , " + IntegerToText(p));
    // The rest of a line longer than a piece is read as a record of its own.
    const std::string where = LineOf(load, load.input.Number()) +
                              (load.input.Continues() ? ", read on after its first 254 characters,"
                                                      : "");
    load.notes.Explain(MessageCode::PointOutOfOrder, text,
                       where + " holds point number " +
                           IntegerToText(p) + " where point " + IntegerToText(j) +
                           " was expected: the records must be numbered 1, 2, … in order." +
                           HeaderTakenForRecord(load, j));
}

// A record of one field whose point number is followed by blanks and more text:
// its fields were separated by spaces, so it has no value.
void WarnIfSpaceSeparated(TLoad& load, int j, std::string_view field)
{
    const std::size_t blank = field.find_first_of(" \v\f");
    if (blank == std::string_view::npos || IsBlank(field.substr(blank))) return;
    load.notes.Warn(MessageCode::SpaceSeparated, load.path, load.input.Number(),
                    "The fields are separated by spaces, not a TAB: point " + IntegerToText(j) +
                        " has no value and is taken as missing.");
}

// Where the number in a value field starts and how long it is, as
// ReadFieldReal finds it.
struct TNumberSpan {
    std::size_t start = 0;
    std::size_t length = 0;
};

TNumberSpan NumberIn(std::string_view field)
{
    TNumberSpan span;
    while (span.start < field.size() && IsBlank(field.substr(span.start, 1))) ++span.start;
    span.length = DecimalNumberLength(std::string(field.substr(span.start)).c_str());
    return span;
}

void WarnTextAfterNumber(TLoad& load, std::string_view field, double v)
{
    const TNumberSpan number = NumberIn(field);
    const std::string_view rest = field.substr(number.start + number.length);
    if (IsBlank(rest)) return;
    const int line = load.input.Number();
    load.notes.Warn(MessageCode::TextAfterNumber, load.path, line,
                    "The value " + Shown(field) + " is read as " + RealToText(v) +
                        "; the text after the number is ignored" +
                        (rest[0] == ',' ? " (the decimal separator is a point)." : "."));
}

void WarnValueMissing(TLoad& load, int j, std::string_view field, double v)
{
    const bool outOfRange = std::isinf(v);
    std::string cause = " is not a number";
    if (outOfRange) {
        cause = " is beyond the range of double numbers";
    } else if (v < 0) {
        cause = " is negative";
    } else if (NumberIn(field).length > 0) {
        cause = " is too small for a double number and holds no digit 0";
    }
    const int line = load.input.Number();
    load.notes.Warn(outOfRange ? MessageCode::OutOfRange : MessageCode::ValueMissing, load.path,
                    line,
                    "The value " + Shown(field) + cause + "; point " + IntegerToText(j) +
                        " is taken as missing.");
}

// The stored value of record j's value field: patternSign * v, or MissingValue
// for a negative value, a zero read from a field without the digit 0 (reported)
// or a value beyond the range of double.
double AcceptValue(TLoad& load, int j, std::string_view field, double patternSign)
{
    const double v = ReadFieldReal(field);
    if (v < 0 || (v == 0 && !HasDigitZero(field))) {
        load.window.AppendReportLine("j= " + IntegerToText(j) + "  data=" + RealToText(v));
        WarnValueMissing(load, j, field, v);
        return MissingValue;
    }
    // Infinity would reach the fit as a value and end it in an invalid operation.
    if (std::isinf(v)) {
        WarnValueMissing(load, j, field, v);
        return MissingValue;
    }
    WarnTextAfterNumber(load, field, v);
    return static_cast<double>(static_cast<long double>(patternSign) * v);
}

// Records after the n the header announces are never read; the first of them
// is worth a warning, the file's end is not read for the rest.
void WarnIfRecordsFollow(TLoad& load, int n)
{
    TTextLine line;
    while (load.input.Read(line)) {
        if (IsBlank(std::string_view(line.text, line.length))) continue;
        const int number = load.input.Number();
        load.notes.Warn(MessageCode::RowsIgnored, load.path, number,
                        "This line and the lines after it are not read: the header announces " +
                            IntegerToText(n) + " points.");
        return;
    }
}

bool ReadSeries(TLoad& load, TMeasurementSeries& series, double patternSign)
{
    const int n = ReadPointCount(load);
    if (n == 0) return false;
    series.n = n;
    load.echo.Write("n=" + RightAligned(IntegerToText(n), 4) + "\n");
    for (double& value : series.y) value = MissingValue;

    TTextLine line;
    TLineFields fields;
    for (int j = 1; j <= n; ++j) {
        const TRecordSearch search = ReadRecordLine(load, line, fields);
        if (search == TRecordSearch::ReadFailed) {
            ReportInputNotOpened(load.window, load.notes, load.path, errno);
            return false;
        }
        if (search != TRecordSearch::Found) {
            ReportRecordsMissing(load, search, j, n);
            return false;
        }
        const int p = ReadFieldInteger(fields.field[0]);
        if (p == 0) {
            ReportNoPointNumber(load, j, fields.field[0]);
            return false;
        }
        if (p != j) {
            ReportPointOutOfOrder(load, j, p);
            return false;
        }
        if (fields.count > 1) {
            series.y[j] = AcceptValue(load, j, fields.field[1], patternSign);
        } else {
            WarnIfSpaceSeparated(load, j, fields.field[0]);
        }
        WriteEchoLine(load.echo, j, series.y[j]);
    }
    WarnIfRecordsFollow(load, n);
    return true;
}

void SkipPoint(TMeasurementSeries& series, TRunNotes& notes, const std::string& path, int point,
               const std::string& option)
{
    if (point > series.n) {
        notes.Warn(MessageCode::PointsSkipped, path, 0,
                   option + " names point " + IntegerToText(point) + ", beyond the " +
                       IntegerToText(series.n) + " points of the file; nothing is skipped.");
    } else if (IsPresent(series.y[point])) {
        notes.Warn(MessageCode::PointsSkipped, path, 0,
                   "Point " + IntegerToText(point) + " is skipped by " + option + ".");
    }
    series.y[point] = MissingValue;
}

bool WarnedOf(const TRunNotes& notes, const char* code)
{
    for (const TWarning& warning : notes.Warnings) {
        if (warning.Code == code) return true;
    }
    return false;
}

std::string LowDataQualityCause(const TMeasurementSeries& series, const std::string& path,
                                const TRunNotes& notes)
{
    return "Only " + IntegerToText(series.m) + " of the " + IntegerToText(series.n) +
           " points of " + path + " are present, fewer than the " +
           IntegerToText(series.n / 2) + " needed (half the points); the rest are missing or skipped" +
           (WarnedOf(notes, MessageCode::SpaceSeparated)
                ? ", and records that separate their fields with spaces instead of a TAB have no "
                  "value."
                : ".");
}

}  // namespace

bool LoadMeasurementFile(TFitterWindow& window, TMeasurementSeries& series, double patternSign,
                         TRunNotes& notes, const std::string& echoPath, const std::string& curvePath)
{
    const std::string path = window.ReadBoxText(TFitterControl::Edit15);
    if (const std::string kind = NotReadableKind(path); !kind.empty()) {
        ReportInputNotOpened(window, notes, path, kind);
        return false;
    }
    TCFile input = OpenCFile(path.c_str(), "r");
    if (!input || !CanRead(input.get())) {
        ReportInputNotOpened(window, notes, path, errno);
        return false;
    }
    // Checked before the echo file is started: reading TESTout.TXT would
    // otherwise replace the data with its own echo.
    struct stat read;
    const std::string* output = ::fstat(fileno(input.get()), &read) == 0
                                    ? OwnOutputFileRead(read, echoPath, curvePath)
                                    : nullptr;
    if (output) {
        RefuseOwnOutputFile(window, notes, path, *output);
        return false;
    }
    TLoad load{window, notes, path, TInputLines(input.get()), {}, {}};
    if (!load.echo.Open(echoPath)) {
        const char* const text = "I can not open an output file.";
        window.AppendReportLine(text);
        notes.Explain(MessageCode::EchoNotOpened, text,
                      "The echo file " + echoPath + " cannot be written: " + load.echo.OpenFailure().Reason() + ".");
        return false;
    }
    const bool loaded = ReadSeries(load, series, patternSign);
    // The echo file holds what was accepted up to where the load stopped, as
    // it always has; only a failure to write it throws.
    load.echo.Commit();
    return loaded;
}

bool ApplySkipOptions(TFitterWindow& window, TMeasurementSeries& series, TRunNotes& notes)
{
    const TFitterControl skipBoxes[] = {TFitterControl::CheckBox5, TFitterControl::CheckBox6,
                                        TFitterControl::CheckBox7, TFitterControl::CheckBox8};
    const std::string path = window.ReadBoxText(TFitterControl::Edit15);
    for (int point = 1; point <= 4; ++point) {
        if (window.IsBoxChecked(skipBoxes[point - 1])) {
            SkipPoint(series, notes, path, point, "the Skip Data option " + IntegerToText(point));
        }
    }
    if (!window.IsBoxChecked(TFitterControl::CheckBox9)) return true;

    // A byte-wise sort test rather than a numeric one: it lets "1000", "00" and
    // "12a" through (to the range check or the conversion failure below).
    const std::string t = window.ReadBoxText(TFitterControl::Edit20);
    if (std::strcmp(t.c_str(), "999") > 0 || std::strcmp(t.c_str(), "0") <= 0) {
        const char* const text = "Skip Data 'n' is not a number. Input number.";
        window.AppendReportLine(text);
        notes.Explain(MessageCode::SkipNotNumber, text,
                      "The Skip Data n box holds '" + t +
                          "', which is not a point number from 1 to 999.");
        return false;
    }
    const int k = TextToInteger(t);
    if (k >= 1 && k <= SeriesCapacity) {
        SkipPoint(series, notes, path, k, "Skip Data n");
    } else {
        window.WriteBoxText(TFitterControl::Edit20, "NA");
    }
    return true;
}

void CountPresentPoints(TMeasurementSeries& series)
{
    series.y[0] = MissingValue;
    for (int j = 1; j <= series.n; ++j) {
        if (IsPresent(series.y[j])) {
            series.y[0] = series.y[j];
            break;
        }
    }
    series.m = 0;
    for (int j = 1; j <= series.n; ++j) {
        if (IsPresent(series.y[j])) ++series.m;
    }
}

bool CheckDataQuality(TFitterWindow& window, TMeasurementSeries& series, TRunNotes& notes)
{
    CountPresentPoints(series);
    if (!HasEnoughPresentPoints(series)) {
        const std::string path = window.ReadBoxText(TFitterControl::Edit15);
        const char* const text = "Low Data Quality...";
        window.WriteBoxText(TFitterControl::Edit15, text);
        notes.Explain(MessageCode::LowDataQuality, text, LowDataQualityCause(series, path, notes));
        return false;
    }
    return true;
}

TRunMessage HeaderProblem(const std::string& path)
{
    TMemoryFitterWindow window;
    TRunNotes notes;
    if (!NotReadableKind(path).empty()) return notes.Stop;
    TCFile input = OpenCFile(path.c_str(), "r");
    if (!input || !CanRead(input.get())) return notes.Stop;
    TLoad load{window, notes, path, TInputLines(input.get()), {}, {}};
    ReadPointCount(load);
    return notes.Stop;
}

bool IsRunOutputFile(const std::string& inputPath, const std::string& echoPath, const std::string& curvePath)
{
    struct stat read;
    return ::stat(inputPath.c_str(), &read) == 0 && OwnOutputFileRead(read, echoPath, curvePath) != nullptr;
}
