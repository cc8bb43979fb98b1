// The curve file: the fitter writes the measured values beside the fitted
// model, the viewer reads them back. Text, one count line and then rows 0 ... n
// of point number, measured value and model value, TAB-separated.
#pragma once

#include <stdexcept>
#include <string>

extern const char* const CurveFileName;  // "TESTout.tmp", in the current folder

// Writes the curve file at `path`: the count n, row 0 (0, patternSign * y[0], a), and for
// j = 1 ... n the row j, patternSign * y[j], Y(j), where Y is b*x + a when c is
// exactly 0.0 and a + b*x + c*(exp(d/c*x) - 1) otherwise. The caller passes
// a ... d already multiplied by patternSign, so both columns come out in the
// measurement file's own sign. Missing points (-1e99) are written as they are.
// An exponential beyond the range of double reaches the file as "inf"/"-inf".
// The file is replaced only once it was written whole (see SafeOutputFile.h); a
// file that cannot be written throws EFileWriteError and the previous curve
// file stays as it was.
void WriteCurveFile(const std::string& path, int n, const double* y, double patternSign, double a,
                    double b, double c, double d);

// The same into CurveFileName in the current folder.
void WriteCurveFile(int n, const double* y, double patternSign, double a, double b, double c,
                    double d);

// A curve file in memory: slot k holds the row whose point number is k.
struct TCurveData {
    static constexpr int MaxCapacity = 500;
    int count = 0;
    double measured[MaxCapacity + 1] = {};
    double model[MaxCapacity + 1] = {};
};

enum class TCurveReadStatus {
    Read,        // every slot 0 ... count filled
    OpenFailed,  // the file cannot be opened; nothing was read
    Malformed,   // `problem` says what is wrong and on which line
};

struct TCurveReadResult {
    TCurveReadStatus status = TCurveReadStatus::OpenFailed;
    // The count line was read and data.count holds its number, also when the
    // file turned out malformed afterwards: the viewer reports the count first.
    bool countRead = false;
    std::string problem;
    TCurveData data;
};

// Reads a curve file whose point numbers may go up to `capacity` (at most
// TCurveData::MaxCapacity). Lines are read in 254-character pieces and split at
// TABs; CR LF and LF line ends read alike; each row is stored under its own
// point number. The file is malformed when it ends before count + 1 rows, a row
// has fewer than three fields, a line holds more than 254 characters before its
// line end or a NUL byte, the count lies outside 1 ... capacity, a point number
// outside 0 ... capacity, or a point 1 ... count has no row. Lines after the
// last row are not read. A file whose reading fails (a folder, an I/O error) is
// reported as one that cannot be opened.
//
// A model value beyond the range of double reaches the file as "inf" or "-inf"
// (and one that is not a number as "nan"). Read as decimal numbers, these
// fields give 0, as the window's Graph has always read them; with
// NonFiniteTexts the model column reads "inf", "infinity" and "nan" (in any
// case, with an optional sign and nothing but white space around) as the
// infinity or NaN they stand for.
enum class TModelTexts { DecimalOnly, NonFiniteTexts };
TCurveReadResult ReadCurveFile(const std::string& path, int capacity,
                               TModelTexts modelTexts = TModelTexts::DecimalOnly);

// A curve file that cannot be read for the figure or the data export; what()
// names the file and says why.
class ECurveLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a curve file of up to TCurveData::MaxCapacity points. A model value
// the fitter wrote as "inf", "-inf" or "nan" reads as the value it stands for
// (the window's Graph reads 0 there), so it is not finite here, like one whose
// decimal digits overflow. Throws
// ECurveLoadError: "Cannot open c.tmp: No such file or directory", or
// "c.tmp: Curve file line 4: ..." for a malformed file.
TCurveData LoadCurveFile(const std::string& path);
