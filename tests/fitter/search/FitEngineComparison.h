// The engine against the plain twin on random runs, to the last bit: the
// return code or trap, the loop count and passes, the direction flags, a ... d,
// the spread and the best record. The tests run a short comparison, the bench
// target's quelcompare a long one.
#pragma once

#include <string>

#include "FitEngineCases.h"
#include "PlainFitEngine.h"

namespace engine_cases {

// A wider mix than RandomCase: 2 to maxPoints points, values near the ends of
// the range the engine meets, and start values of c near 0 and 200.
inline TRandomCase WideRandomCase(std::mt19937_64& random, int maxPoints)
{
    auto below = [&](int k) { return static_cast<int>(random() % static_cast<unsigned>(k)); };
    std::uniform_real_distribution<double> uniform(-1, 1);
    TRandomCase c = RandomCase(random, std::max(maxPoints, 5));
    const int n = 2 + below(maxPoints - 1);
    if (n < c.series.n) {  // the first n points
        std::vector<double> values(c.series.y + 1, c.series.y + 1 + n);
        c.series = SeriesOf(values);
    }
    switch (below(8)) {
    case 0: {  // huge or tiny magnitudes
        const double scale = below(2) ? 1e150 : 1e-150;
        std::vector<double> values;
        for (int j = 1; j <= c.series.n; ++j)
            values.push_back(IsPresent(c.series.y[j]) ? c.series.y[j] * scale : c.series.y[j]);
        c.series = SeriesOf(values);
        break;
    }
    case 1:
        c.params.c = 200 + uniform(random);
        break;
    case 2:
        c.params.c = 1e-3 * uniform(random);
        break;
    default:
        break;
    }
    return c;
}

struct TComparison {
    int runs = 0, differences = 0;
    std::string firstDifference;
};

// count runs from seed, of up to progressCalls * 1000 passes a phase (0: to
// their end), on up to maxPoints points.
inline TComparison CompareWithPlainTwin(unsigned seed, int count, int progressCalls, int maxPoints)
{
    std::mt19937_64 random(seed);
    TComparison comparison;
    for (int i = 0; i < count; ++i) {
        const TRandomCase c = WideRandomCase(random, maxPoints);
        const TOutcome engine = Outcome(FitExpModel, c.series, c.params, c.ThreeSN2, c.engine, progressCalls);
        const TOutcome plain = Outcome(PlainFitExpModel, c.series, c.params, c.ThreeSN2, c.engine, progressCalls);
        ++comparison.runs;
        const std::string difference = Difference(engine, plain);
        if (difference.empty()) continue;
        if (comparison.differences++ == 0)
            comparison.firstDifference = "seed " + std::to_string(seed) + " run " + std::to_string(i) + ": " + difference;
    }
    return comparison;
}

}  // namespace engine_cases
