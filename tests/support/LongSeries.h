// A measurement file whose model fit runs to the loop limit, some 2,000,000
// passes and tens of seconds: 500 points of 1 + 0.01 j + 2.8e-5 j^2, a gentle
// curve the search keeps creeping along without its curvature test ever ending
// it. Tests that need a fit still going stop it long before that.
#pragma once

#include <string>

#include "TempFolder.h"

inline void WriteLongSeriesFile(const std::string& name)
{
    // The values in millionths, so that the text needs no number formatting.
    std::string text = "points\t500\n";
    for (long long j = 1; j <= 500; ++j) {
        const long long millionths = 1000000 + 10000 * j + 28 * j * j;
        std::string fraction = std::to_string(millionths % 1000000);
        fraction.insert(0, 6 - fraction.size(), '0');
        text += std::to_string(j) + "\t" + std::to_string(millionths / 1000000) + "." + fraction + "\n";
    }
    WriteTextFile(name, text);
}
