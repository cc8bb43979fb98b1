// The measurement loader, the skip options and the quality check on any file.
// The first byte sets the options (Hole, the four skip boxes, Skip Data n);
// the rest is the file. Runs in the current folder, where it writes data.txt
// and the echo file: `make fuzz` gives it a folder of its own.
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>

#include "FuzzCheck.h"
#include "Loader.h"
#include "MemoryFitterWindow.h"
#include "SafeOutputFile.h"

namespace {

using C = TFitterControl;

void SetOptions(std::uint8_t options, TMemoryFitterWindow& window)
{
    window.SetChecked(C::RadioButton2, (options & 1) != 0);
    const C skipBoxes[] = {C::CheckBox5, C::CheckBox6, C::CheckBox7, C::CheckBox8};
    for (int i = 0; i < 4; ++i) window.SetChecked(skipBoxes[i], (options & (2 << i)) != 0);
    window.SetChecked(C::CheckBox9, (options & 32) != 0);
    const char* const skipTexts[] = {"5", "12a", "1000", "500"};
    window.boxes[C::Edit20] = skipTexts[options >> 6];
}

// What a load leaves in the series, whatever the file held.
void CheckSeries(const TMeasurementSeries& series)
{
    FUZZ_CHECK(series.n >= 2 && series.n <= SeriesCapacity);
    for (int j = 0; j <= SeriesCapacity; ++j) {
        FUZZ_CHECK(std::isfinite(series.y[j]));
        FUZZ_CHECK(j <= series.n || series.y[j] == MissingValue);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    std::ofstream("data.txt", std::ios::binary)
        .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));

    TMemoryFitterWindow window;
    window.boxes[C::Edit15] = "data.txt";
    SetOptions(data[0], window);
    TMeasurementSeries series;
    TRunNotes notes;
    const double sign = window.IsBoxChecked(C::RadioButton1) ? 1.0 : -1.0;
    try {
        const bool loaded = LoadMeasurementFile(window, series, sign, notes);
        FUZZ_CHECK(loaded == notes.Stop.Code.empty());
        if (!loaded) return 0;
        CheckSeries(series);
        if (ApplySkipOptions(window, series, notes) && CheckDataQuality(window, series, notes)) {
            FUZZ_CHECK(series.m >= series.n / 2 && IsPresent(series.y[0]));
        }
    } catch (const EConvertError& error) {
        // Only the Skip Data n box is converted in these steps.
        FUZZ_CHECK(window.IsBoxChecked(C::CheckBox9) && error.Text() == window.boxes[C::Edit20]);
    }
    for (const TWarning& warning : notes.Warnings) {
        FUZZ_CHECK(warning.File == "data.txt" && !warning.Text.empty());
    }
    return 0;
}
