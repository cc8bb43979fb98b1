// The differences of a series of any length against those of the curve
// file's fixed table: the same values, order, quantiles and spread.
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Differences.h"

namespace {

// 500 points with ties (values repeat every 13 points), missing points and
// differences of both signs.
TEST(SortedDifferenceList, AgreesWithTheCurveFilesTableBitForBit)
{
    for (const bool meanRank : {false, true}) {
        TCurveData curve;
        curve.count = TCurveData::MaxCapacity;
        std::vector<double> differences;
        for (int j = 1; j <= curve.count; ++j) {
            curve.model[j] = 10 + 0.1 * j;
            curve.measured[j] = j % 37 == 0 ? 1e99 : curve.model[j] + 0.01 * (j % 13 - 6) + 1e-9 * j;
            if (HasMeasurement(curve.measured[j])) {
                differences.push_back(Difference(curve.measured[j], curve.model[j]));
            }
        }
        auto table = std::make_unique<TDifferences>();
        std::vector<double> quantile(TCurveData::MaxCapacity + 1);
        const std::optional<double> s = SortedDifferences(curve, meanRank, *table, quantile.data());
        const TSortedDifferenceList list = SortedDifferenceList(differences, meanRank);
        ASSERT_EQ(list.D.size(), static_cast<std::size_t>(table->k));
        for (int i = 1; i <= table->k; ++i) {
            EXPECT_EQ(list.D[i - 1], table->D[i]) << i;
            EXPECT_EQ(list.Q[i - 1], quantile[i]) << i;
        }
        ASSERT_TRUE(s && list.s);
        EXPECT_EQ(*list.s, *s);
    }
}

TEST(SortedDifferenceList, NoSpreadBelowTwoOrWhereTheSumsOverflow)
{
    EXPECT_FALSE(SortedDifferenceList({}, false).s);
    EXPECT_FALSE(SortedDifferenceList({0.5}, false).s);
    EXPECT_FALSE(SortedDifferenceList({1.7e308, 1.7e308}, false).s);
    EXPECT_EQ(SortedDifferenceList({2, 2, 2}, false).s, 0.0);
}

}  // namespace
