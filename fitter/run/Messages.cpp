/*
 * Links each message code to its shown text and to a one-sentence explanation through one table,
 * searched in order in both directions. GeneralExplanation goes from a code to its explanation,
 * and MessageCodeOf goes from a shown text back to its code. Rows with a null text have varying
 * wording, so they can be found by code only. An unknown code or text gives the empty string.
 */
#include "Messages.h"

#include "FloatTraps.h"

namespace {

// One row per code. In the table every code and explanation is set, but the text can be null.
struct TMessageEntry {
    const char* code;
    const char* text;  // as shown; nullptr where the text varies
    const char* explanation;
};

// Row order matters only for lookups by text: the first row with a matching text wins. The trap
// rows take their texts from FloatTraps.h, so a shown text equal to one of those constants maps
// back to its T code.
const TMessageEntry Messages[] = {
    {MessageCode::InputNotOpened, "I can not open an input file.",
     "The measurement file named in the path box cannot be opened for reading: check the path and the permissions."},
    {MessageCode::EchoNotOpened, "I can not open an output file.",
     "The data echo file TESTout.TXT cannot be created in the current folder: check that the folder is writable."},
    {MessageCode::HeaderNoField, "Invalid data structure....1",
     "The measurement file is empty or its first line holds nothing but TABs; the first line must hold a name, a "
     "TAB and the point count."},
    {MessageCode::HeaderNoCount, "Invalid data structure....2",
     "The first line of the measurement file has no second TAB-separated field, where the point count belongs."},
    {MessageCode::CountTooLarge, "Invalid data structure....3",
     "The point count on the first line is larger than 500, the most points a series can hold."},
    {MessageCode::CountTooSmall, "Invalid data structure....4",
     "The point count on the first line is below 2 or is not a number."},
    {MessageCode::PointNumberZero, "Invalid data structure....5",
     "A record line starts with no point number (a blank line or text where the number belongs)."},
    {MessageCode::PointOutOfOrder, "Invalid data structure....6",
     "A record holds another point number than the one expected: records must be numbered 1, 2, 3, ... in order."},
    {MessageCode::RecordsMissing, "An imput File Error.",
     "The measurement file ends before the number of records its first line announces."},
    {MessageCode::SkipNotNumber, "Skip Data 'n' is not a number. Input number.",
     "Skip Data 'n' is checked but its box does not hold a point number from 1 to 999."},
    {MessageCode::LowDataQuality, "Low Data Quality...",
     "Fewer than half of the series' points have a usable value, too few to fit."},
    {MessageCode::TooFewForLine, "Low data quality!!",
     "Fewer than two points are left to fit after the missing and skipped ones are taken out."},
    {MessageCode::AllFixed, "All of a,b,c,d were checked.",
     "All four parameters are held fixed, so there is nothing to fit: clear at least one Fixed box."},
    {MessageCode::InputIsOutput, nullptr,
     "The measurement file is one of the fitter's own output files, which a run would overwrite."},
    {MessageCode::WriteFailed, nullptr, "An output file could not be written completely; a file it was to replace is kept."},
    {MessageCode::TableRefused, nullptr,
     "The table cannot be read with certainty (a short row, a cell that is not a number, a thousands separator, "
     "decimal marks that could be read two ways, binary data); the message names the line and the column."},
    {MessageCode::IntegerConversion, nullptr,
     "The Skip Data 'n' box must hold a whole point number, such as 12."},
    {MessageCode::RealConversion, nullptr,
     "An Initial Number box must hold a number, such as 1 or -0.1, whether its parameter is fixed or free."},
    {MessageCode::TrapOverflow, TrapOverflowText,
     "A floating-point overflow: a value of the calculation exceeded the range of double precision."},
    {MessageCode::TrapZeroDivide, TrapZeroDivideText, "A floating-point division by zero ended the calculation."},
    {MessageCode::TrapInvalid, TrapInvalidText,
     "An invalid floating-point operation (such as zero divided by zero) ended the calculation."},
    {MessageCode::Stopped, nullptr, "The fit was stopped before the search finished; no curve file was written."},
};

}  // namespace

std::string GeneralExplanation(const std::string& code)
{
    // Compares the contents of a std::string against a C string. An empty code matches no row,
    // because every row's code is non-empty.
    for (const TMessageEntry& entry : Messages)
        if (code == entry.code) return entry.explanation;
    return "";
}

std::string MessageCodeOf(const std::string& text)
{
    for (const TMessageEntry& entry : Messages)
        if (entry.text != nullptr && text == entry.text) return entry.code;
    return "";
}
