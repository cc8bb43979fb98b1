// The steps of a Start run between the run settings and the fit driver: load
// the measurement file, blank the points chosen in Skip Data, refuse a series
// with too few present points. Each returns whether the run goes on; one that
// returns false has already shown its message and explained it in the notes.
// The notes also collect warnings about input read by the rules but probably
// not meant that way; they never change what is read.
#pragma once

#include <string>

#include "CurveFile.h"
#include "FitterTypes.h"
#include "FitterWindow.h"
#include "RunNotes.h"

extern const char* const EchoFileName;  // "TESTout.TXT"

// Reads the file named in Edit15 into the series (present values multiplied by
// patternSign) and writes every accepted record to the data echo file at
// echoPath. A value beyond the range of double is a missing point. A file whose
// reading fails (a folder) is one that cannot be opened; the echo file or the
// curve file at curvePath itself is refused in an error message box before
// anything is written. The echo file replaces the previous one with what was
// written, also when the load stops part-way; a failure to write it throws
// EFileWriteError.
bool LoadMeasurementFile(TFitterWindow& window, TMeasurementSeries& series, double patternSign,
                         TRunNotes& notes, const std::string& echoPath = EchoFileName,
                         const std::string& curvePath = CurveFileName);

// The message a Start would stop with at the header of the file at `path`
// (code, text and explanation): the file is not a measurement file. An empty
// code when the header is one, or when the file cannot be read at all (the
// load says why). Reads the first line only and writes nothing.
TRunMessage HeaderProblem(const std::string& path);

// True when the file at inputPath is the echo file or the curve file itself:
// the file LoadMeasurementFile would refuse to read.
bool IsRunOutputFile(const std::string& inputPath, const std::string& echoPath, const std::string& curvePath);

// CheckBox5 ... CheckBox8 blank points 1 ... 4; CheckBox9 blanks the point
// named in Edit20. Throws EConvertError when Edit20 is not an integer.
bool ApplySkipOptions(TFitterWindow& window, TMeasurementSeries& series, TRunNotes& notes);

// Copies the first present value into y[0] (MissingValue when there is none)
// and counts the present points into m.
void CountPresentPoints(TMeasurementSeries& series);

// Enough present points to fit: at least n / 2 of them.
inline bool HasEnoughPresentPoints(const TMeasurementSeries& series)
{
    return series.m >= series.n / 2;
}

// Counts the present points and refuses too few of them.
bool CheckDataQuality(TFitterWindow& window, TMeasurementSeries& series, TRunNotes& notes);
