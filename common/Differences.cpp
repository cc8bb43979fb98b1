#include "Differences.h"

#include <cmath>
#include <utility>

#include "NormalQuantile.h"

namespace {

using Extended = long double;

}  // namespace

bool HasMeasurement(double measured)
{
    return measured != NoDataMarker && std::fabs(measured) < MissingMagnitude;
}

double Difference(double measured, double model)
{
    return static_cast<double>(Extended(measured) - model);
}

void CollectDifferences(const TCurveData& data, TDifferences& d)
{
    for (int j = 1; j <= data.count; ++j) {
        if (!HasMeasurement(data.measured[j])) continue;
        const double difference = Difference(data.measured[j], data.model[j]);
        ++d.k;
        d.D[d.k] = difference;
        d.point[d.k] = j;
        d.sum = static_cast<double>(Extended(d.sum) + difference);
        d.sumsq = static_cast<double>(Extended(d.sumsq) + Extended(difference) * difference);
    }
}

// A rounding remainder can leave the radicand slightly below zero when all
// differences are equal; the spread is 0 then.
double StandardDeviation(const TDifferences& d)
{
    const Extended radicand = (d.sumsq - Extended(d.sum) * d.sum / d.k) / (d.k - 1);
    return radicand > 0 ? static_cast<double>(std::sqrt(radicand)) : 0.0;
}

void SortAscending(TDifferences& d)
{
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (int i = 1; i < d.k; ++i) {
            if (d.D[i] > d.D[i + 1]) {
                std::swap(d.D[i], d.D[i + 1]);
                std::swap(d.point[i], d.point[i + 1]);
                swapped = true;
            }
        }
    }
}

double PlottingPosition(bool meanRank, int j, int k)
{
    const double alpha = meanRank ? 0.0 : -0.3;
    const double beta = meanRank ? 1.0 : 0.4;
    return static_cast<double>((Extended(j) + alpha) / (Extended(k) + beta));
}

void PositionQuantiles(bool meanRank, int k, double Q[])
{
    for (int j = 1; j <= k; ++j) Q[j] = NormalQuantile(PlottingPosition(meanRank, j, k));
}

std::optional<double> SortedDifferences(const TCurveData& data, bool meanRank, TDifferences& d,
                                        double Q[])
{
    CollectDifferences(data, d);
    SortAscending(d);
    PositionQuantiles(meanRank, d.k, Q);
    if (d.k < 2 || !std::isfinite(d.sum) || !std::isfinite(d.sumsq)) return std::nullopt;
    const double s = StandardDeviation(d);
    if (!std::isfinite(s)) return std::nullopt;
    return s;
}
