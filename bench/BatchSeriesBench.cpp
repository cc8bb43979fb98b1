// One series fitted by batch mode in process, JSON and summary row included:
// the core that the Python module's quel.fit calls, so that the module's own
// cost is the difference (bench/python_speed.py).
#include <fstream>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>

#include "BatchRun.h"
#include "BatchSummary.h"

namespace {

TTableSeries DecaySeries()
{
    std::ifstream file(std::string(QUEL_EXAMPLES) + "/decay.txt");
    std::string header;
    std::getline(file, header);
    TTableSeries series;
    series.Column = "series";
    int point;
    double value;
    while (file >> point >> value) {
        series.X.push_back(point);
        series.Y.push_back(value);
        series.Lines.push_back(point + 1);
    }
    return series;
}

void BatchSeries(benchmark::State& state)
{
    const TTableSeries series = DecaySeries();
    TBatchOptions options;
    options.json = true;
    options.quiet = true;
    for (auto _ : state) {
        std::ostringstream out, err;
        const TFileOutcome outcome = FitTableSeries(options, "series", "series", series, {}, out, err, false);
        benchmark::DoNotOptimize(SummaryRow(outcome));
    }
}

}  // namespace

BENCHMARK(BatchSeries)->Unit(benchmark::kMicrosecond);
