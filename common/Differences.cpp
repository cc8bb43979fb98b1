/*
 * Turns a curve file's rows into measured-minus-model differences, sorts them together with their
 * point numbers, pairs each with the normal quantile of its plotting position and gives their
 * sample standard deviation. Each sum and formula is evaluated in long double and stored as double
 * at every step. As a result, SortedDifferences on the fixed arrays and SortedDifferenceList on
 * vectors give the same digits for the same series.
 */
#include "Differences.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "NormalQuantile.h"

namespace {

using Extended = long double;

// A rounding remainder can leave the radicand slightly below zero when all
// differences are equal; the spread is 0 then.
double SampleStandardDeviation(int k, double sum, double sumsq)
{
    // Example: differences 1, 2, 3 give sum 6 and sumsq 14, so (14 - 36/3)/2 = 1 and the deviation
    // is 1.
    const Extended radicand = (sumsq - Extended(sum) * sum / k) / (k - 1);
    return radicand > 0 ? static_cast<double>(std::sqrt(radicand)) : 0.0;
}

// Nothing below two differences and where their sums overflow, which would
// make the deviation 0 or infinity.
std::optional<double> SpreadOf(int k, double sum, double sumsq)
{
    // Below two differences the radicand would divide by zero; non-finite sums would reach the
    // square root as infinity or NaN.
    if (k < 2 || !std::isfinite(sum) || !std::isfinite(sumsq)) return std::nullopt;
    const double s = SampleStandardDeviation(k, sum, sumsq);
    if (!std::isfinite(s)) return std::nullopt;
    return s;
}

}  // namespace

bool HasMeasurement(double measured)
{
    // A NaN fails the magnitude test, so it also counts as no measurement.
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
        // D and point are 1-based and continue from d.k, so d must start empty; count <=
        // MaxCapacity keeps k inside the arrays.
        ++d.k;
        d.D[d.k] = difference;
        d.point[d.k] = j;
        AddToSums(d.sum, d.sumsq, difference);
    }
}

void AddToSums(double& sum, double& sumsq, double difference)
{
    sum = static_cast<double>(Extended(sum) + difference);
    sumsq = static_cast<double>(Extended(sumsq) + Extended(difference) * difference);
}

double StandardDeviation(const TDifferences& d)
{
    return SampleStandardDeviation(d.k, d.sum, d.sumsq);
}

void SortAscending(TDifferences& d)
{
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (int i = 1; i < d.k; ++i) {
            // Strictly greater, so equal neighbours never swap; point moves with D, so each
            // difference keeps its point number.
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
    // Example: j = 1, k = 4 gives 1/5 = 0.2 with meanRank, else 0.7/4.4, about 0.159.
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
    return SpreadOf(d.k, d.sum, d.sumsq);
}

TSortedDifferenceList SortedDifferenceList(std::vector<double> differences, bool meanRank)
{
    TSortedDifferenceList list;
    double sum = 0, sumsq = 0;
    // Summed before sorting and in series order, as CollectDifferences does, so sum and sumsq
    // round the same way.
    for (const double difference : differences) AddToSums(sum, sumsq, difference);
    const int k = static_cast<int>(differences.size());
    // Stable, as the bubble passes are: equal differences keep their order.
    std::stable_sort(differences.begin(), differences.end());
    list.D = std::move(differences);
    // PositionQuantiles writes Q[1 ... k], so it gets a buffer one longer and slot 0 is dropped;
    // with k = 0, Q and s stay empty.
    std::vector<double> quantiles(static_cast<std::size_t>(k) + 1);
    PositionQuantiles(meanRank, k, quantiles.data());
    list.Q.assign(quantiles.begin() + 1, quantiles.end());
    list.s = SpreadOf(k, sum, sumsq);
    return list;
}
