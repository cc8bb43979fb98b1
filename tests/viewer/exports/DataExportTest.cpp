#include <cmath>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "CurveFile.h"
#include "DataExport.h"
#include "TempFolder.h"

namespace {

// Every kind of row: a measured point, missing points as the fitter writes
// them under Line (-1e99) and Hole (+1e99), the viewer's 99999, and numbers
// whose shortest form is in exponent notation. Row 0 is not a point.
const char* const MixedRows =
    "5\n0\t0\t1.5\n1\t10.2\t10.1\n2\t-1e99\t11.25\n3\t99999\t12\n4\t1e99\t1200\n"
    "5\t1.5e-07\t100000\n";

TCurveData ReadFixture(const std::string& content)
{
    WriteTextFile("c.tmp", content);
    return LoadCurveFile("c.tmp");
}

TEST(PointTableCsv, OneRowPerPointWithEmptyFieldsWhereThereIsNoMeasurement)
{
    TTempFolder folder;
    EXPECT_EQ(PointTableCsv(ReadFixture(MixedRows)),
              "point,measured,model,difference\n"
              "1,10.2,10.1,0.09999999999999964\n"
              "2,,11.25,\n"
              "3,,12,\n"
              "4,,1200,\n"
              "5,1.5e-07,1e+05,-99999.99999985\n");
    // A model value beyond double (read as infinity) has no finite difference.
    EXPECT_EQ(PointTableCsv(ReadFixture("1\n0\t0\t0\n1\t2\t1e999\n")),
              "point,measured,model,difference\n1,2,inf,\n");
}

// The fitter writes a model value beyond double as "inf" or "-inf": not a
// finite model, so the point has no difference, as with overflowing digits.
TEST(PointTable, AModelWrittenAsInfinityHasNoDifference)
{
    TTempFolder folder;
    const TCurveData data = ReadFixture("3\n0\t0\t0\n1\t2\tinf\n2\t2\t-inf\r\n3\t2\t1.5\n");
    EXPECT_EQ(PointTableCsv(data),
              "point,measured,model,difference\n1,2,inf,\n2,2,-inf,\n3,2,1.5,0.5\n");
    const nlohmann::json points = nlohmann::json::parse(PointTableJson(data))["points"];
    ASSERT_EQ(points.size(), 3u);
    for (int i : {0, 1}) {
        EXPECT_EQ(points[i]["measured"], 2.0) << i;
        EXPECT_TRUE(points[i]["model"].is_null()) << i;
        EXPECT_TRUE(points[i]["difference"].is_null()) << i;
    }
    EXPECT_EQ(points[2]["difference"], 0.5);
}

TEST(PointTableJson, NullWhereTheTableIsEmpty)
{
    TTempFolder folder;
    EXPECT_EQ(PointTableJson(ReadFixture("2\n0\t0\t0\n1\t10.2\t10.1\n2\t-1e99\t1e999\n")),
              "{\"points\":[{\"point\":1,\"measured\":10.2,\"model\":10.1,"
              "\"difference\":0.09999999999999964},"
              "{\"point\":2,\"measured\":null,\"model\":null,\"difference\":null}]}\n");
    const nlohmann::json points = nlohmann::json::parse(PointTableJson(ReadFixture(MixedRows)))["points"];
    ASSERT_EQ(points.size(), 5u);
    EXPECT_EQ(points[4]["model"], 100000.0);
    EXPECT_TRUE(points[2]["measured"].is_null());
}

// Differences 0.5, -0.25, 0.25 at points 1, 2, 3 (and a missing point 4).
const char* const ThreeDifferences =
    "4\n0\t0\t0\n1\t1.5\t1.0\n2\t1.0\t1.25\n3\t1.75\t1.5\n4\t-1e99\t3\n";

TEST(QuantileTableCsv, SortedDifferencesWithTheirPointPositionAndQuantile)
{
    TTempFolder folder;
    const TCurveData data = ReadFixture(ThreeDifferences);
    const std::string csv = QuantileTableCsv(data, false);
    // (i-0.3)/(n+0.4) over the three differences; point 4 has none.
    EXPECT_EQ(csv.substr(0, csv.find("0.20588235294117646,") + 20),
              "rank,point,difference,position,quantile\n1,2,-0.25,0.20588235294117646,");
    EXPECT_NE(csv.find("\n2,3,0.25,0.5,0\n3,1,0.5,0.7941176470588235,"), std::string::npos) << csv;
    const nlohmann::json table = nlohmann::json::parse(QuantileTableJson(data, true));
    EXPECT_EQ(table["position"], "i/(n+1)");
    EXPECT_NEAR(table["s"].get<double>(), 0.3819, 1e-4);
    const nlohmann::json& rows = table["quantiles"];
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]["position"], 0.25);
    EXPECT_NEAR(rows[0]["quantile"].get<double>(), -0.6745, 1e-4);
    EXPECT_EQ(rows[2]["point"], 1);
}

TEST(QuantileTableJson, NoSpreadBelowTwoDifferences)
{
    TTempFolder folder;
    const nlohmann::json table =
        nlohmann::json::parse(QuantileTableJson(ReadFixture("2\n0\t0\t0\n1\t1\t0\n2\t99999\t0\n"), false));
    EXPECT_TRUE(table["s"].is_null());
    EXPECT_EQ(table["quantiles"].size(), 1u);
}

// Every difference keeps its row; only the spread is left undefined.
TEST(QuantileTableJson, NoSpreadWhereTheDifferencesAreTooLargeForIt)
{
    TTempFolder folder;
    const char* const cases[] = {
        // Both sums overflow: the spread's radicand is inf - inf.
        "2\n0\t0\t0\n1\t1\t-1.7e308\n2\t1\t-1.7e308\n",
        // The sum of squares overflows alone.
        "2\n0\t0\t0\n1\t1e97\t-1.7e308\n2\t1\t1.7e308\n",
        // A model written as inf: one difference is not finite itself.
        "3\n0\t0\t0\n1\t1\t0\n2\t2\t0\n3\t1\tinf\n",
    };
    for (const char* content : cases) {
        const TCurveData data = ReadFixture(content);
        const nlohmann::json table = nlohmann::json::parse(QuantileTableJson(data, false));
        EXPECT_TRUE(table["s"].is_null()) << content << table["s"];
        EXPECT_EQ(table["quantiles"].size(), static_cast<std::size_t>(data.count)) << content;
    }
}

}  // namespace
