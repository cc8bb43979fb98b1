/*
 * Reads text files the way the C runtime does, without depending on the process locale. It reads
 * pieces of a line of at most 254 characters, splits fields at TABs, reads integers like atol and
 * reals like a decimal-only strtod. ReadTextLine fills a TTextLine, SplitTabFields returns views
 * into it, and the field readers convert each view. ReadFailed afterwards tells the end of the
 * file from a read error. ReadWholeDecimal is the strict reader: it accepts a field only when all
 * of it is one number.
 */
#include "FieldReader.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>
#include <system_error>

bool ReadTextLine(std::FILE* file, TTextLine& line)
{
    // fgets, but counting what it read: a NUL byte in the file would hide the
    // rest of the piece, the line feed included, from strlen.
    std::size_t length = 0;
    // The stream stays locked over the whole piece, as the unlocked getc and ferror calls require.
    flockfile(file);
    while (length < static_cast<std::size_t>(TTextLine::MaxLength)) {
        const int c = getc_unlocked(file);
        if (c == EOF) break;
        line.text[length++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    const bool failed = ferror_unlocked(file) != 0;
    funlockfile(file);
    // On a read error the characters already taken are dropped, so a partial piece is never
    // returned as content.
    if (length == 0 || failed) length = 0;
    line.text[length] = '\0';
    line.length = length;
    return length > 0;
}

bool ReadFailed(std::FILE* file)
{
    return std::ferror(file) != 0;
}

bool EndsLine(const TTextLine& line)
{
    return line.length > 0 && line.text[line.length - 1] == '\n';
}

TLineFields SplitTabFields(const TTextLine& line)
{
    TLineFields fields;
    const char* p = line.text;
    // The MaxFields limit of 128 covers the worst piece: 254 characters alternating one character
    // and one TAB make 127 fields.
    while (*p != '\0' && fields.count < TLineFields::MaxFields) {
        while (*p == '\t') ++p;
        if (*p == '\0') break;
        const char* start = p;
        while (*p != '\0' && *p != '\t') ++p;
        fields.field[fields.count++] = std::string_view(start, static_cast<std::size_t>(p - start));
    }
    return fields;
}

namespace {

bool IsCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::size_t SkipSpace(std::string_view field)
{
    std::size_t i = 0;
    while (i < field.size() && IsCSpace(field[i])) ++i;
    return i;
}

}  // namespace

int ReadFieldInteger(std::string_view field)
{
    std::size_t i = SkipSpace(field);
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
    long long value = 0;
    for (; i < field.size() && IsDigit(field[i]); ++i) {
        // Once past INT_MAX, digits are still consumed but no longer added, so the long long stays
        // at most INT_MAX * 10 + 9; "-99999999999" gives INT_MIN.
        if (value <= INT_MAX) value = value * 10 + (field[i] - '0');
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

std::size_t DecimalNumberLength(const char* text)
{
    std::size_t i = 0;
    if (text[i] == '+' || text[i] == '-') ++i;
    std::size_t digits = 0;
    while (IsDigit(text[i])) ++i, ++digits;
    if (text[i] == '.') {
        ++i;
        while (IsDigit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return 0;
    // An exponent counts only when a digit follows it: in "2e+" the number is "2", length 1.
    if (text[i] == 'e' || text[i] == 'E') {
        std::size_t j = i + 1;
        if (text[j] == '+' || text[j] == '-') ++j;
        if (IsDigit(text[j])) {
            while (IsDigit(text[j])) ++j;
            i = j;
        }
    }
    return i;
}

double ParseDecimalNumber(const char* text, std::size_t length)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    const std::string number(text, length);
    // The C locale is created once and reads '.' as the mark whatever setlocale says. The copy
    // ends the text at `length`, so "0x10" reads as its accepted "0", not as hexadecimal.
    return strtod_l(number.c_str(), nullptr, cLocale);
}

double ReadFieldReal(std::string_view field)
{
    const std::size_t start = SkipSpace(field);
    // The buffer holds one TTextLine piece, so the field after its leading space must be at most
    // TTextLine::MaxLength characters.
    char buffer[TTextLine::MaxLength + 1];
    const std::size_t length = field.size() - start;
    std::memcpy(buffer, field.data() + start, length);
    buffer[length] = '\0';
    const std::size_t numberLength = DecimalNumberLength(buffer);
    return numberLength == 0 ? 0.0 : ParseDecimalNumber(buffer, numberLength);
}

std::optional<double> ReadWholeDecimal(std::string_view text, char mark)
{
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == mark) {
        ++i;
        while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (i == text.size() || !IsDigit(text[i])) return std::nullopt;
        while (i < text.size() && IsDigit(text[i])) ++i;
    }
    // The whole syntax is checked first, so "1e" and "1.5x" are rejected here and from_chars sees
    // only a complete number.
    if (i != text.size()) return std::nullopt;

    // from_chars takes neither a plus sign nor a comma.
    if (text[0] == '+') text.remove_prefix(1);
    std::string copy;
    if (mark != '.') {
        copy.assign(text);
        std::replace(copy.begin(), copy.end(), mark, '.');
        text = copy;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Out of range covers overflow and underflow alike; strtod then gives infinity, rejected
    // below, or 0 or a subnormal, which is kept.
    if (error == std::errc::result_out_of_range) value = ParseDecimalNumber(text.data(), text.size());
    else if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (std::isinf(value)) return std::nullopt;
    return value;
}
