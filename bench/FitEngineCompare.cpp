// The long comparison of the engine with the plain twin:
//   quelcompare [capped runs] [passes per capped run] [runs to the end]
// Capped runs stop after the given passes of a phase (a multiple of 1000), on
// 2 to 500 points; the runs to the end take up to 40 points, so that even one
// that reaches the loop limit twice stays short. Prints what differed and the
// engine's sum counts; in a shadow-mode build (QUEL_ENGINE_SHADOW) also how
// many skipped sums contradicted their proof and the smallest margin of the
// bound. Exits 1 on any difference or contradiction.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "FitEngineComparison.h"
#include "FitEngineSpeed.h"

namespace {

using namespace engine_cases;

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// count runs in parts of 5000, each from a seed of its own, reporting as it
// goes; true when none differed.
bool Compare(const char* what, unsigned seed, int count, int progressCalls, int maxPoints)
{
    const auto start = std::chrono::steady_clock::now();
    int runs = 0, differences = 0;
    for (unsigned part = 0; runs < count; ++part) {
        const TComparison c = CompareWithPlainTwin(seed * 100000 + part, std::min(5000, count - runs), progressCalls, maxPoints);
        runs += c.runs;
        differences += c.differences;
        std::printf("%s: %d runs, %d differing, %.1f s\n", what, runs, differences, SecondsSince(start));
        if (c.differences > 0) std::printf("  first: %s\n", c.firstDifference.c_str());
        std::fflush(stdout);
    }
    return differences == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const int capped = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int passes = argc > 2 ? std::atoi(argv[2]) : 2000;
    const int whole = argc > 3 ? std::atoi(argv[3]) : 300;
    bool same = Compare("capped", 1, capped, passes / 1000, 500);
    same &= Compare("to the end", 2, whole, 0, 40);
    const TResidualSumCounts& counts = ResidualSumCounts();
    const double perPass = 1.0 / static_cast<double>(counts.passes);
    std::printf("engine, per pass: %.2f sums requested, %.2f cached, %.2f proven not taken (%.2f from moments), "
                "%.2f proven taken (%.2f from moments), %.2f computed, %.3f repaired steps, %.4f fall-backs (%lld "
                "passes)\n",
                counts.requested * perPass, counts.cached * perPass, counts.skipped * perPass,
                counts.skippedByMoments * perPass, counts.takenByBounds * perPass, counts.takenByMoments * perPass,
                counts.computed * perPass, counts.repairs * perPass, counts.fallbacks * perPass, counts.passes);
    if (counts.shadowChecked > 0) {
        std::printf("shadow: %lld sums of trials decided by bounds formed, %lld contradicting them, smallest "
                    "margin %.3g\n",
                    counts.shadowChecked, counts.shadowFailures, counts.shadowSmallestMargin);
        same &= counts.shadowFailures == 0;
    }
    return same ? 0 : 1;
}
