// The table reader's speed on a million rows, the size a long logger export
// reaches: a comma-separated table with a header and a point as decimal mark,
// and the same as a semicolon table with decimal commas found by the reader.
// Each reports rows per second; a million rows should take well under a
// second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "Table.h"

namespace {

std::string MillionRows(char separator, char mark)
{
    std::string text = std::string("time") + separator + "signal" + separator + "reference\n";
    char row[96];
    for (int i = 0; i < 1000000; ++i) {
        const int length = std::snprintf(row, sizeof row, "%.3f%c%.6f%c%.4e\n", i * 0.5, separator,
                                         100.0 - 1e-4 * i, separator, -2.5e-4 * (i % 977));
        std::string line(row, static_cast<std::size_t>(length));
        if (mark == ',')
            for (char& c : line)
                if (c == '.') c = ',';
        text += line;
    }
    return text;
}

void ReadMillionRows(benchmark::State& state, char separator, char mark)
{
    const std::string text = MillionRows(separator, mark);
    TTableOptions options;
    options.X = "time";
    for (auto _ : state) {
        const TTable table = ReadTable(text, "bench.csv", options);
        benchmark::DoNotOptimize(table.Series.data());
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(text.size()));
}

void CommaSeparatedPoints(benchmark::State& state)
{
    ReadMillionRows(state, ',', '.');
}
void SemicolonsWithDecimalCommas(benchmark::State& state)
{
    ReadMillionRows(state, ';', ',');
}

BENCHMARK(CommaSeparatedPoints)->Name("ReadTable/1M_rows/comma")->Unit(benchmark::kMillisecond);
BENCHMARK(SemicolonsWithDecimalCommas)->Name("ReadTable/1M_rows/semicolon_decimal_comma")->Unit(benchmark::kMillisecond);

}  // namespace
