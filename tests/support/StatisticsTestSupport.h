// For the statistics and least-squares tests: measurement series from values, from the
// example files, and the generated series of bench/check_statistics.py, rebuilt
// here bit for bit (its noise is exact in double arithmetic); and a check that a
// rendered object explains every null.
#pragma once

#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "FitterTypes.h"
#include "NumberText.h"

// values in the user's sign, stored multiplied by patternSign as the loader does;
// an empty value is a missing point.
inline TMeasurementSeries SeriesOf(const std::vector<std::optional<double>>& values, double patternSign = 1)
{
    TMeasurementSeries series;
    series.n = static_cast<int>(values.size());
    for (int j = 1; j <= series.n; ++j) {
        if (!values[j - 1]) continue;
        series.y[j] = patternSign * *values[j - 1];
        ++series.m;
    }
    return series;
}

// An example file as the loader reads it: a value that is not a number or is
// negative marks a missing point.
inline TMeasurementSeries ExampleSeries(const std::string& name, double patternSign)
{
    std::ifstream file(std::string(QUEL_EXAMPLES) + "/" + name);
    std::string line;
    std::getline(file, line);
    std::vector<std::optional<double>> values(TextToInteger(line.substr(line.find('\t') + 1)));
    while (std::getline(file, line)) {
        const size_t tab = line.find('\t');
        const int j = TextToInteger(line.substr(0, tab));
        try {
            const double value = TextToReal(line.substr(tab + 1));
            if (value >= 0) values[j - 1] = value;
        } catch (const EConvertError&) {
        }
    }
    return SeriesOf(values, patternSign);
}

// A 32-bit linear congruential generator; twelve of its uniforms minus 6 make an
// approximately normal deviate.
class TExactNoise {
public:
    explicit TExactNoise(std::uint32_t seed) : state_(seed) {}

    double Normal()
    {
        double total = 0;
        for (int i = 0; i < 12; ++i) {
            state_ = 1664525u * state_ + 1013904223u;
            total += state_ / 4294967296.0;
        }
        return total - 6.0;
    }

private:
    std::uint32_t state_;
};

// The generated series of bench/check_statistics.py, by name.
inline TMeasurementSeries GeneratedSeries(const std::string& name, double patternSign)
{
    std::vector<std::optional<double>> values;
    if (name == "long_decay") {
        TExactNoise noise(11);
        for (int j = 1; j <= 200; ++j) values.push_back(5.0 + 40.0 * std::exp(-j / 35.0) + 0.4 * noise.Normal());
    } else if (name == "drift_rise") {
        TExactNoise noise(12);
        for (int j = 1; j <= 60; ++j)
            values.push_back(100.0 - 70.0 * std::exp(-j / 12.0) + 0.05 * j + 0.8 * noise.Normal());
    } else if (name == "tiny_decay") {
        TExactNoise noise(13);
        for (int j = 1; j <= 40; ++j)
            values.push_back(1e-5 * (2.0 + 3.0 * std::exp(-j / 8.0)) + 2e-8 * noise.Normal());
    } else if (name == "parabola") {
        TExactNoise noise(14);
        for (int j = 1; j <= 80; ++j) values.push_back(1.0 + 0.01 * j + 2.8e-5 * j * j + 0.002 * noise.Normal());
    } else if (name == "bend") {
        TExactNoise noise(15);
        for (int j = 1; j <= 60; ++j) values.push_back(100.0 - 0.5 * j - 0.003 * j * j + 0.05 * noise.Normal());
    } else {
        throw std::invalid_argument(name);
    }
    return SeriesOf(values, patternSign);
}

// An example file (name ending in .txt) or a generated series.
inline TMeasurementSeries NamedSeries(const std::string& name, double patternSign)
{
    const bool isFile = name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0;
    return isFile ? ExampleSeries(name, patternSign) : GeneratedSeries(name, patternSign);
}

// Every null of a rendered object has its reason, at any depth, and no number
// is NaN or infinite.
inline void ExpectEveryNullExplained(const nlohmann::json& object, const std::string& what)
{
    const nlohmann::json& reasons = object.at("reasons");
    std::function<void(const nlohmann::json&, const std::string&)> visit =
        [&](const nlohmann::json& value, const std::string& place) {
            if (value.is_null()) {
                EXPECT_TRUE(reasons.contains(place)) << what << ": " << place << " is null without a reason";
            } else if (value.is_number_float()) {
                EXPECT_TRUE(std::isfinite(value.get<double>())) << what << ": " << place;
            } else if (value.is_object()) {
                for (auto item = value.begin(); item != value.end(); ++item) {
                    if (place.empty() && item.key() == "reasons") continue;
                    visit(item.value(), place.empty() ? item.key() : place + "." + item.key());
                }
            } else if (value.is_array() && place == "correlation.matrix") {
                const auto& names = object.at("correlation").at("names");
                for (size_t r = 0; r < value.size(); ++r)
                    for (size_t c = 0; c < value[r].size(); ++c)
                        visit(value[r][c], place + "." + names[r].get<std::string>() + "." +
                                               names[c].get<std::string>());
            } else if (value.is_array()) {
                for (const auto& item : value) visit(item, place);
            }
        };
    visit(object, "");
}
