#include "CurveFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "CFile.h"
#include "ExtendedFormat.h"
#include "FieldReader.h"
#include "NumberText.h"
#include "SafeOutputFile.h"

const char* const CurveFileName = "TESTout.tmp";

namespace {

// The model at x = j, each step stored as a double in the order the fitter has
// always used, so the file's last digit does not depend on the compiler.
double ModelValue(int j, double a, double b, double c, double d)
{
    const double x = j;
    if (c == 0.0) return static_cast<double>(static_cast<long double>(b) * x + a);
    double q = static_cast<double>(static_cast<long double>(d) / c);
    q = static_cast<double>(static_cast<long double>(q) * x);
    double e = std::exp(q);
    e = static_cast<double>(static_cast<long double>(e) - 1);
    e = static_cast<double>(static_cast<long double>(e) * c);
    double u = static_cast<double>(static_cast<long double>(b) * x);
    u = static_cast<double>(static_cast<long double>(u) + a);
    return static_cast<double>(static_cast<long double>(e) + u);
}

void WriteRow(TOutputFile& file, int j, double measured, double model)
{
    file.Write(IntegerToText(j) + "\t" + FormatLf(measured) + "\t" + FormatLf(model) + "\n");
}

}  // namespace

void WriteCurveFile(const std::string& path, int n, const double* y, double patternSign, double a,
                    double b, double c, double d)
{
    TOutputFile file;
    if (!file.Open(path)) throw file.OpenFailure();
    file.Write(IntegerToText(n) + "\n");
    WriteRow(file, 0, patternSign * y[0], a);
    for (int j = 1; j <= n; ++j) {
        WriteRow(file, j, patternSign * y[j], ModelValue(j, a, b, c, d));
    }
    file.Commit();
}

void WriteCurveFile(int n, const double* y, double patternSign, double a, double b, double c,
                    double d)
{
    WriteCurveFile(CurveFileName, n, y, patternSign, a, b, c, d);
}

namespace {

std::string LineProblem(int lineNumber, const std::string& what)
{
    return "Curve file line " + IntegerToText(lineNumber) + ": " + what;
}

// The C locale's white space; the last field keeps its line end.
bool IsFieldSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The value of a field that names one beyond the decimal numbers: "inf",
// "infinity" or "nan" in any case, with an optional sign; nothing for any
// other field.
std::optional<double> NonFiniteValue(std::string_view field)
{
    while (!field.empty() && IsFieldSpace(field.front())) field.remove_prefix(1);
    while (!field.empty() && IsFieldSpace(field.back())) field.remove_suffix(1);
    if (field.size() > 1 && field[0] == '+' && field[1] != '-') field.remove_prefix(1);
    double value;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc() || end != field.data() + field.size() || std::isfinite(value)) return std::nullopt;
    return value;
}

enum class TLineRead { Read, EndOfFile, TooLong, HoldsNul };

// Takes the line end that follows a full piece, LF or CR LF, so that a line of
// exactly 254 characters reads as one line. What it takes from a longer line
// does not matter: reading stops there.
bool TakeLineEnd(std::FILE* file)
{
    int next = std::fgetc(file);
    if (next == '\r') next = std::fgetc(file);
    return next == EOF || next == '\n';
}

// One line of the file. A line longer than a piece would have its rest read as
// a line of its own, and a NUL byte would hide the rest of its piece from the
// field splitter, so either makes the file malformed.
TLineRead ReadCurveLine(std::FILE* file, TTextLine& line)
{
    if (!ReadTextLine(file, line)) return TLineRead::EndOfFile;
    if (std::memchr(line.text, '\0', line.length) != nullptr) return TLineRead::HoldsNul;
    if (EndsLine(line) || line.length < static_cast<std::size_t>(TTextLine::MaxLength)) {
        return TLineRead::Read;
    }
    return TakeLineEnd(file) ? TLineRead::Read : TLineRead::TooLong;
}

class TCurveReader {
public:
    TCurveReader(std::FILE* file, int capacity, TModelTexts modelTexts, TCurveReadResult& result)
        : file_(file), capacity_(capacity), modelTexts_(modelTexts), result_(result)
    {
    }

    bool ReadCount();
    bool ReadRows();
    bool CheckNumbering();
    bool ReadFailed() const { return ::ReadFailed(file_); }

private:
    bool ReadLine(const char* endOfFileText);
    bool Fail(const std::string& what);
    double ReadModel(std::string_view field) const;

    std::FILE* file_;
    int capacity_;
    TModelTexts modelTexts_;
    TCurveReadResult& result_;
    TTextLine line_;
    TLineFields fields_;
    int lineNumber_ = 0;
    bool filled_[TCurveData::MaxCapacity + 1] = {};
};

bool TCurveReader::Fail(const std::string& what)
{
    result_.status = TCurveReadStatus::Malformed;
    result_.problem = LineProblem(lineNumber_, what);
    return false;
}

double TCurveReader::ReadModel(std::string_view field) const
{
    if (modelTexts_ == TModelTexts::NonFiniteTexts) {
        if (const std::optional<double> value = NonFiniteValue(field)) return *value;
    }
    return ReadFieldReal(field);
}

bool TCurveReader::ReadLine(const char* endOfFileText)
{
    ++lineNumber_;
    switch (ReadCurveLine(file_, line_)) {
    case TLineRead::EndOfFile:
        return Fail(endOfFileText);
    case TLineRead::TooLong:
        return Fail("the line is longer than 254 characters.");
    case TLineRead::HoldsNul:
        return Fail("the line holds a NUL byte.");
    case TLineRead::Read:
        break;
    }
    fields_ = SplitTabFields(line_);
    return true;
}

bool TCurveReader::ReadCount()
{
    if (!ReadLine("the file is empty.")) return false;
    if (fields_.count == 0) return Fail("no count.");
    const int count = ReadFieldInteger(fields_.field[0]);
    result_.data.count = count;
    result_.countRead = true;
    // A measurement file starts with a name and its point count, where a curve
    // file has its count alone.
    if (count < 1 && fields_.count >= 2 && ReadFieldInteger(fields_.field[1]) >= 1) {
        return Fail("the count " + IntegerToText(count) +
                    " is below 1: this is a measurement file (a name and a point count on its first line); "
                    "fit it with quelfit first and open the curve file it writes.");
    }
    if (count < 1) return Fail("the count " + IntegerToText(count) + " is below 1.");
    if (count > capacity_) {
        return Fail("the count " + IntegerToText(count) + " is above the capacity of " +
                    IntegerToText(capacity_) + " points.");
    }
    return true;
}

bool TCurveReader::ReadRows()
{
    TCurveData& data = result_.data;
    const std::string endOfFile =
        "the file ends, but the count " + IntegerToText(data.count) + " asks for " +
        IntegerToText(data.count + 1) + " rows.";
    for (int i = 0; i <= data.count; ++i) {
        if (!ReadLine(endOfFile.c_str())) return false;
        if (fields_.count < 3) return Fail("fewer than three fields.");
        // Row 0 always goes to slot 0; its point number is not used.
        const int k = i == 0 ? 0 : ReadFieldInteger(fields_.field[0]);
        if (k < 0 || k > capacity_) {
            return Fail("the point number " + IntegerToText(k) + " is outside 0 ... " +
                        IntegerToText(capacity_) + ".");
        }
        data.measured[k] = ReadFieldReal(fields_.field[1]);
        data.model[k] = ReadModel(fields_.field[2]);
        filled_[k] = true;
    }
    return true;
}

// Rows stored under their own numbers can leave a point without a row, which
// would otherwise be read from a slot the file never filled.
bool TCurveReader::CheckNumbering()
{
    for (int k = 1; k <= result_.data.count; ++k) {
        if (!filled_[k]) {
            result_.status = TCurveReadStatus::Malformed;
            result_.problem = "Curve file lines 3 ... " + IntegerToText(lineNumber_) +
                              ": no row for point " + IntegerToText(k) + ".";
            return false;
        }
    }
    return true;
}

}  // namespace

TCurveReadResult ReadCurveFile(const std::string& path, int capacity, TModelTexts modelTexts)
{
    TCurveReadResult result;
    TCFile file = OpenCFile(path.c_str(), "r");
    if (!file) return result;
    // The slots bound every point number the reader accepts.
    TCurveReader reader(file.get(), std::min(capacity, TCurveData::MaxCapacity), modelTexts,
                        result);
    if (reader.ReadCount() && reader.ReadRows() && reader.CheckNumbering()) {
        result.status = TCurveReadStatus::Read;
    }
    // A folder opens on Linux and only its reads fail; what a failed read left
    // is no content of the file.
    if (reader.ReadFailed()) return TCurveReadResult{};
    return result;
}

TCurveData LoadCurveFile(const std::string& path)
{
    errno = 0;
    const TCurveReadResult file =
        ReadCurveFile(path, TCurveData::MaxCapacity, TModelTexts::NonFiniteTexts);
    if (file.status == TCurveReadStatus::OpenFailed) {
        const char* reason = errno != 0 ? std::strerror(errno) : "the file cannot be read";
        throw ECurveLoadError("Cannot open " + path + ": " + reason);
    }
    if (file.status == TCurveReadStatus::Malformed) {
        throw ECurveLoadError(path + ": " + file.problem);
    }
    return file.data;
}
