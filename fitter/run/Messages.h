// Every message the fitter can show, under a stable code with a general
// one-sentence explanation. Scripts key on the codes; the texts shown stay
// exactly as they are.
#pragma once

#include <string>

namespace MessageCode {
// Stops of the run, shown as report lines, in the path box or in a message box.
inline const char* const InputNotOpened = "F101";      // "I can not open an input file."
inline const char* const EchoNotOpened = "F102";       // "I can not open an output file."
inline const char* const HeaderNoField = "F111";       // "Invalid data structure....1"
inline const char* const HeaderNoCount = "F112";       // "Invalid data structure....2"
inline const char* const CountTooLarge = "F113";       // "Invalid data structure....3"
inline const char* const CountTooSmall = "F114";       // "Invalid data structure....4"
inline const char* const PointNumberZero = "F115";     // "Invalid data structure....5"
inline const char* const PointOutOfOrder = "F116";     // "Invalid data structure....6"
inline const char* const RecordsMissing = "F117";      // "An imput File Error."
inline const char* const SkipNotNumber = "F121";       // "Skip Data 'n' is not a number. Input number."
inline const char* const LowDataQuality = "F122";      // "Low Data Quality..." (path box)
inline const char* const TooFewForLine = "F123";       // "Low data quality!!" (report)
inline const char* const AllFixed = "F124";            // "All of a,b,c,d were checked."
inline const char* const InputIsOutput = "F131";       // the measurement file is the echo or curve file
inline const char* const WriteFailed = "F132";         // an output file could not be written
inline const char* const TableRefused = "F141";        // a table that cannot be read with certainty
inline const char* const IntegerConversion = "E201";   // "'%s' は整数ではありません"
inline const char* const RealConversion = "E202";      // "'%s' は浮動小数点数ではありません"
inline const char* const TrapOverflow = "T301";        // "浮動小数点数のオーバーフロー"
inline const char* const TrapZeroDivide = "T302";      // "0 による浮動小数点数除算"
inline const char* const TrapInvalid = "T303";         // "不正な浮動小数点数演算命令"
inline const char* const Stopped = "S401";             // the user or a time limit stopped the fit

// Warnings: input read by the rules but probably not meant that way.
inline const char* const TextAfterNumber = "W501";     // "37,239" read as 37
inline const char* const RowsIgnored = "W502";         // the header count is smaller than the records
inline const char* const SpaceSeparated = "W503";      // fields separated by spaces, not a TAB
inline const char* const OutOfRange = "W504";          // a value beyond the double range, taken as missing
inline const char* const PointsSkipped = "W505";       // points blanked by the Skip Data options
inline const char* const ValueMissing = "W506";        // a value negative or not a number, taken as missing
inline const char* const SearchStoppedShort = "W507";  // the search ended short of the least-squares optimum
inline const char* const DecimalComma = "W508";        // a table read with decimal commas it did not announce
inline const char* const RowsWithoutX = "W509";        // table rows with no x, left out
inline const char* const XSorted = "W510";             // a table's x out of order, sorted for the fit
inline const char* const SearchFoundNothing = "W511";  // no trial of the search beat its starting sum
}  // namespace MessageCode

// One sentence saying what the message with this code means and what to do;
// the empty text for a code that is not in the table.
std::string GeneralExplanation(const std::string& code);

// The code of a text the fitter shows as a message (a report line, a box text
// or a message box's text); the empty text when it is not one.
std::string MessageCodeOf(const std::string& text);
