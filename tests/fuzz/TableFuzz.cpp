// The table reader on any text. The first byte sets the options (bit 0
// --decimal-comma, bits 1-2 the x column: none, "1", "t" or "2", bit 3 --y
// "2"); the rest is the file, named data.csv or, with bit 4, data.tsv. A
// table is read whole or refused with ETableError; what it gives holds
// together.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "Table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::uint8_t flags = data[0];
    TTableOptions options;
    options.DecimalComma = (flags & 1) != 0;
    const char* const xColumns[] = {nullptr, "1", "t", "2"};
    if (const char* x = xColumns[(flags >> 1) & 3]) options.X = x;
    if (flags & 8) options.Y = {"2"};
    const std::string path = flags & 16 ? "data.tsv" : "data.csv";
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    TTable table;
    try {
        table = ReadTable(text, path, options);
    } catch (const ETableError& error) {
        FUZZ_CHECK(std::string(error.what()).rfind(path, 0) == 0);
        return 0;
    }
    FUZZ_CHECK(!table.Series.empty());
    for (const TTableSeries& series : table.Series) {
        FUZZ_CHECK(series.X.size() == series.Y.size() && series.Y.size() == series.Lines.size());
        for (std::size_t i = 0; i < series.X.size(); ++i) {
            FUZZ_CHECK(std::isfinite(series.X[i]));
            FUZZ_CHECK(std::isfinite(series.Y[i]) || std::isnan(series.Y[i]));
            FUZZ_CHECK(series.Lines[i] >= 1 && (i == 0 || series.Lines[i] > series.Lines[i - 1]));
        }
        WhySearchCannotTake(series);
    }
    for (const TWarning& warning : table.Warnings) FUZZ_CHECK(warning.File == path && warning.Line >= 1);
    return 0;
}
