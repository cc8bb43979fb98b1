// --pattern auto with its two patterns one after the other against both at
// once, on random series:
//   quelautocompare [series] [largest point count]
// Each series is written as a measurement file and fitted twice by batch
// mode's own FitFile with two Starts (the second starts from the engine memory
// the first left): once with no core to spare, once with one. The JSON of
// every Start (time lines masked), the echo and curve files and whether the
// runs reached their end must agree. Exits 1 on any difference.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <sstream>
#include <string>

#include <unistd.h>

#include "BatchRun.h"

namespace {

namespace fs = std::filesystem;

std::string RandomSeries(std::mt19937_64& random, int maxPoints)
{
    std::uniform_real_distribution<double> unit(0, 1);
    std::normal_distribution<double> normal(0, 1);
    const int n = 5 + static_cast<int>(unit(random) * (maxPoints - 4));
    const double scale = std::pow(10.0, -3 + 6 * unit(random));
    const double amplitude = scale * (unit(random) < 0.5 ? -1 : 1) * (0.2 + 2 * unit(random));
    const double tau = 0.5 + unit(random) * n;
    const double slope = scale * 0.02 * normal(random);
    const double noise = scale * 0.05 * unit(random) * unit(random);
    const double offset = scale * 3 * unit(random);
    std::ostringstream text;
    text << "random\t" << n << "\n";
    for (int j = 1; j <= n; ++j) {
        double value = offset + slope * j + amplitude * std::exp(-j / tau) + noise * normal(random);
        if (unit(random) < 0.03) value = -1;  // now and then a missing point
        char field[40];
        std::snprintf(field, sizeof field, "%.6g", value);
        text << j << "\t" << field << "\n";
    }
    return text.str();
}

std::string FileText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

struct TFitted {
    std::string json, echo, curve;
    bool reachedEnd = false;
};

TFitted Fit(const TBatchOptions& options, const fs::path& input, const fs::path& folder, TCoreBudget* cores)
{
    const TOutputFiles outputs{(folder / "out.echo").string(), (folder / "out.curve").string()};
    fs::remove(outputs.EchoPath);
    fs::remove(outputs.CurvePath);
    std::ostringstream out, err;
    const TFileOutcome outcome = FitFile(options, input.string(), outputs, out, err, false, false, cores);
    static const std::regex time("\"[0-9]+\\.[0-9]{3} sec\"");
    return {std::regex_replace(out.str(), time, "\"<time>\"") + err.str(), FileText(outputs.EchoPath),
            FileText(outputs.CurvePath), outcome.reachedEnd};
}

}  // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int maxPoints = argc > 2 ? std::atoi(argv[2]) : 60;
    const fs::path folder = fs::temp_directory_path() / ("quelautocompare." + std::to_string(getpid()));
    fs::create_directories(folder);
    TBatchOptions options;
    options.pattern = "auto";
    options.json = true;
    options.repeat = 2;
    std::mt19937_64 random(20261213);
    const auto start = std::chrono::steady_clock::now();
    int differences = 0;
    for (int i = 1; i <= count; ++i) {
        const fs::path input = folder / "series.txt";
        std::ofstream(input) << RandomSeries(random, maxPoints);
        const TFitted apart = Fit(options, input, folder, nullptr);
        TCoreBudget oneFree(1);
        const TFitted together = Fit(options, input, folder, &oneFree);
        if (apart.json != together.json || apart.echo != together.echo || apart.curve != together.curve ||
            apart.reachedEnd != together.reachedEnd) {
            if (++differences == 1) {
                fs::copy_file(input, folder / "first-difference.txt", fs::copy_options::overwrite_existing);
                std::printf("series %d differs; kept as %s\n", i, (folder / "first-difference.txt").c_str());
            }
        }
        if (i % 1000 == 0 || i == count) {
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::printf("%d series, %d differing, %.1f s\n", i, differences, seconds);
            std::fflush(stdout);
        }
    }
    if (differences == 0) fs::remove_all(folder);
    return differences == 0 ? 0 : 1;
}
