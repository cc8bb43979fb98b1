// The number conversions on any text, and the number-to-text formats on any
// double (the input's first eight bytes). Besides crashes and undefined
// behaviour it checks that the field reader agrees with the C library's strtod
// on the number it finds, and that a box text read back from a formatted value
// is the value to within the digits shown.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>

#include "FieldReader.h"
#include "FuzzCheck.h"
#include "NumberText.h"

namespace {

void CheckFieldReaders(const std::string& text)
{
    TTextLine line;
    const std::size_t length = std::min(text.size(), static_cast<std::size_t>(TTextLine::MaxLength));
    std::memcpy(line.text, text.data(), length);
    line.length = length;
    const TLineFields fields = SplitTabFields(line);
    for (int i = 0; i < fields.count; ++i) {
        const std::string_view field = fields.field[i];
        FUZZ_CHECK(!field.empty() && field.find('\t') == std::string_view::npos);
        FUZZ_CHECK(field.data() >= line.text && field.data() + field.size() <= line.text + length);
        ReadFieldInteger(field);
        const double value = ReadFieldReal(field);
        // strtod in the C locale reads the same prefix alike, unless it sees an
        // inf, nan or hexadecimal form the field reader does not read.
        static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
        const std::string copy(field);
        const std::size_t start = copy.find_first_not_of(" \t\n\v\f\r");
        const std::string number = start == std::string::npos ? "" : copy.substr(start);
        const std::size_t numberLength = DecimalNumberLength(number.c_str());
        char* end = nullptr;
        const double expected = strtod_l(number.c_str(), &end, cLocale);
        if (end == number.c_str() + numberLength) {
            FUZZ_CHECK(value == expected || (std::isnan(value) && std::isnan(expected)));
        }
    }
}

void CheckBoxTexts(const std::string& text)
{
    try {
        const int value = TextToInteger(text);
        FUZZ_CHECK(TextToInteger(IntegerToText(value)) == value);
    } catch (const EConvertError& error) {
        FUZZ_CHECK(error.Kind() == TNumberKind::Integer && error.Text() == text);
    }
    try {
        const double value = TextToReal(text);
        FUZZ_CHECK(std::isfinite(value));
    } catch (const EConvertError& error) {
        FUZZ_CHECK(error.Kind() == TNumberKind::Real && error.Text() == text);
    }
}

void CheckFormats(double value, int precision, int decimals)
{
    const std::string general = RealToText(value);
    RealToGeneralText(value, precision);
    RealToFixedText(value, precision, decimals);
    const std::string lf = FormatLf(value);
    if (!std::isfinite(value)) return;
    FUZZ_CHECK(lf.size() >= 8 && lf[lf.size() - 7] == '.');
    // Fifteen significant digits read back within half a unit of the fifteenth,
    // except where rounding up passes the largest double.
    if (std::fabs(value) < 1.79769313486231e308) {
        const double back = TextToReal(general);
        FUZZ_CHECK(std::fabs(back - value) <= std::fabs(value) * 5.1e-15);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CheckFieldReaders(text);
    CheckBoxTexts(text);
    if (size >= 10) {
        double value;
        std::memcpy(&value, data, sizeof value);
        CheckFormats(value, 1 + data[8] % 18, data[9] % 16);
    }
    return 0;
}
