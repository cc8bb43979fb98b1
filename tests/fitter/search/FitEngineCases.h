// Series, start points and run records shared by the engine's tests and its
// long comparison with the plain twin (bench/).
#pragma once

#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "FitEngine.h"
#include "FloatTraps.h"
#include "LinearFit.h"
#include "NumberText.h"

namespace engine_cases {

using Extended = long double;

inline TMeasurementSeries SeriesOf(const std::vector<double>& values)
{
    TMeasurementSeries series;
    series.n = static_cast<int>(values.size());
    for (int j = 1; j <= series.n; ++j) {
        series.y[j] = values[j - 1];
        if (IsPresent(series.y[j])) ++series.m;
    }
    return series;
}

// A measurement file's values, "NA" as a missing point, times sign.
inline TMeasurementSeries FileSeries(const std::string& path, double sign = 1)
{
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    std::vector<double> values;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string number, value;
        if (!(fields >> number >> value)) continue;
        values.push_back(value == "NA" ? MissingValue : sign * TextToReal(value));
    }
    return SeriesOf(values);
}

// y = a + b*j + c*(exp(d/c*j) - 1) + noise, in plain double arithmetic.
inline TMeasurementSeries ModelSeries(int n, double a, double b, double c, double d, double noise, unsigned seed)
{
    std::mt19937_64 random(seed);
    std::normal_distribution<double> gauss(0, 1);
    std::vector<double> values;
    for (int j = 1; j <= n; ++j) values.push_back(a + b * j + c * (std::exp(d / c * j) - 1) + noise * gauss(random));
    return SeriesOf(values);
}

// The series with one point in every `every` switched off, from first on.
inline TMeasurementSeries WithPointsOff(TMeasurementSeries series, int every, int first)
{
    for (int j = first; j <= series.n; j += every) series.y[j] = MissingValue;
    return series;
}

// Two series of 50 points whose runs pass c = 50 (the lifts) and c = 200
// twice (the restart, then the c limit).
inline TMeasurementSeries Concave(unsigned seed = 1)
{
    std::mt19937_64 random(seed);
    std::normal_distribution<double> gauss(0, 1);
    std::vector<double> values;
    for (int j = 1; j <= 50; ++j) values.push_back(1 + 0.5 * j - 0.001 * j * j + 0.5 * gauss(random));
    return SeriesOf(values);
}

inline TMeasurementSeries NoisyLine(unsigned seed = 1)
{
    std::mt19937_64 random(seed);
    std::normal_distribution<double> gauss(0, 1);
    std::vector<double> values;
    for (int j = 1; j <= 50; ++j) values.push_back(10 + 0.01 * j + 0.5 * gauss(random));
    return SeriesOf(values);
}

inline bool SameBits(double x, double y)
{
    return std::memcmp(&x, &y, sizeof x) == 0;
}

struct TRun {
    TMeasurementSeries series;
    TLinearResult line;
    TFitStart start;
};

// The run as the driver starts it: free parameters from the series and the
// line, fixed ones (bits 1, 2, 4, 8 for a, b, c, d) at 3.5, 0.25, 20, 0.1.
inline TRun DriverRun(const TMeasurementSeries& series, int fixed)
{
    TRun run{series, {}, {}};
    FitLine(series, run.line);
    TFitStart& p = run.start;
    p.FixedA = fixed & 1, p.FixedB = fixed & 2;
    p.FixedC = fixed & 4, p.FixedD = fixed & 8;
    p.a = p.FixedA ? 3.5 : static_cast<double>((Extended(series.y[1]) - series.y[2]) * 1.1 + series.y[1]);
    p.b = p.FixedB ? 0.25 : 0;
    p.c = p.FixedC ? 20 : 1;
    p.d = p.FixedD ? 0.1 : run.line.B;
    return run;
}

// Everything a run leaves: the code, "stopped" or the trap's text, the
// outcome and the engine's state.
struct TOutcome {
    std::string ending;
    TFitOutcome result;
    TFitEngineState engine;
};

// Ends a run after a number of progress calls, leaving the engine's state as
// the run had it then.
struct TStopped {};
struct TStopAfter : TFitObserver {
    int calls;
    explicit TStopAfter(int calls) : calls(calls) {}
    void OnProgress(const TFitProgress&) override
    {
        if (--calls == 0) throw TStopped{};
    }
};

using TFitFunction = TFitOutcome (*)(const TMeasurementSeries&, const TFitStart&, double, TFitEngineState&,
                                     TFitObserver*);

// A run of up to progressCalls * 1000 passes of a phase (0: no limit).
inline TOutcome Outcome(TFitFunction fit, const TMeasurementSeries& series, const TFitStart& start, double ThreeSN2,
                        const TFitEngineState& engine, int progressCalls)
{
    TOutcome outcome{"", {}, engine};
    TStopAfter stop(progressCalls);
    try {
        outcome.result = fit(series, start, ThreeSN2, outcome.engine, progressCalls > 0 ? &stop : nullptr);
        outcome.ending = std::to_string(outcome.result.ReturnCode);
    } catch (const EFloatingPointTrap& trap) {
        outcome.ending = trap.what();
    } catch (const TStopped&) {
        outcome.ending = "stopped";
    }
    return outcome;
}

// The first difference between two outcomes, or "".
inline std::string Difference(const TOutcome& x, const TOutcome& y)
{
    const TFitOutcome &f = x.result, &p = y.result;
    const TFitEngineState &fe = x.engine, &pe = y.engine;
    if (x.ending != y.ending) return "ending " + x.ending + " / " + y.ending;
    if (f.LoopCount != p.LoopCount || f.Passes != p.Passes || fe.LoopCount != pe.LoopCount) return "passes";
    if (!(SameBits(f.a, p.a) && SameBits(f.b, p.b) && SameBits(f.c, p.c) && SameBits(f.d, p.d))) return "a ... d";
    if (!SameBits(f.ThreeSN4, p.ThreeSN4) || !SameBits(f.BestSum, p.BestSum)) return "spread";
    if (!(fe.UpFirstA == pe.UpFirstA && fe.UpFirstB == pe.UpFirstB && fe.UpFirstC == pe.UpFirstC &&
          fe.UpFirstD == pe.UpFirstD))
        return "direction flags";
    if (!(SameBits(fe.BestSum, pe.BestSum) && SameBits(fe.BestA, pe.BestA) && SameBits(fe.BestB, pe.BestB) &&
          SameBits(fe.BestC, pe.BestC) && SameBits(fe.BestD, pe.BestD)))
        return "best record";
    return "";
}

// Random series of the kinds that matter: model curves with noise, exact
// integer data (zero residuals, exact sums), steep curves that overflow,
// gaps, a value of exactly -1e98, and extreme start values.
struct TRandomCase {
    TMeasurementSeries series;
    TFitStart params;
    double ThreeSN2 = 0;
    TFitEngineState engine;
};

inline TRandomCase RandomCase(std::mt19937_64& random, int maxPoints)
{
    std::uniform_real_distribution<double> uniform(-1, 1);
    std::normal_distribution<double> gauss(0, 1);
    auto below = [&](int k) { return static_cast<int>(random() % static_cast<unsigned>(k)); };
    TRandomCase c;
    const int n = 4 + below(maxPoints - 3);
    const int kind = below(5);
    const double a = 5 * uniform(random), b = 0.2 * uniform(random), cc = 1 + 60 * std::fabs(uniform(random));
    const double d = (kind == 3 ? 0.5 : 0.05) * uniform(random) * cc / 10;
    const double noise = kind == 1 ? 0 : std::pow(10.0, -3 * std::fabs(uniform(random)));
    std::vector<double> values;
    for (int j = 1; j <= n; ++j) {
        double v = a + b * j + cc * (std::exp(d / cc * j) - 1) + noise * gauss(random);
        if (kind == 1) v = std::round(3 * uniform(random) + j * below(3));  // exact small integers
        if (kind == 2) v = gauss(random);
        if (kind == 4) v = std::ldexp(1.0, below(4) - 2) * j;  // powers of two: exact squares
        if (below(12) == 0) v = MissingValue;
        values.push_back(v);
    }
    if (below(25) == 0) values[below(n)] = -1e98;
    if (below(30) != 0) {  // the driver's first rule for a, mostly
        if (!IsPresent(values[0])) values[0] = a + b;
        if (!IsPresent(values[1])) values[1] = a + 2 * b;
    }
    c.series = SeriesOf(values);
    TLinearResult line;
    try {
        c.ThreeSN2 = FitLine(c.series, line) ? line.ThreeSN2 : 1;
    } catch (const EFloatingPointTrap&) {
        c.ThreeSN2 = 0.5;
    }
    if (!std::isfinite(c.ThreeSN2)) c.ThreeSN2 = 1;
    TFitStart& p = c.params;
    const int fixed = below(2) == 0 ? 0 : below(15);
    p.FixedA = fixed & 1, p.FixedB = fixed >> 1 & 1, p.FixedC = fixed >> 2 & 1, p.FixedD = fixed >> 3 & 1;
    if (below(3) != 0) {
        p.a = static_cast<double>((Extended(c.series.y[1]) - c.series.y[2]) * 1.1 + c.series.y[1]);
        p.b = 0, p.c = 1, p.d = line.B;
    } else {
        p.a = 10 * uniform(random), p.b = uniform(random), p.c = below(4) == 0 ? -uniform(random) : 100 * uniform(random);
        p.d = below(10) == 0 ? 300 * uniform(random) : uniform(random);
    }
    c.engine.UpFirstA = below(2), c.engine.UpFirstB = below(2), c.engine.UpFirstC = below(2), c.engine.UpFirstD = below(2);
    c.engine.LoopCount = 7;
    c.engine.BestA = 1, c.engine.BestB = 2, c.engine.BestC = 3, c.engine.BestD = 4;
    return c;
}

}  // namespace engine_cases
