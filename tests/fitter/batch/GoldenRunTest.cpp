/*
 * Runs the batch fitter with JSON output for each golden case and compares every run object it
 * prints, and both output files, against the recorded JSON. Each case copies the three example
 * files into a temporary folder and appends the golden "args" to fixed batch flags. The output is
 * read as one JSON object per line. The last report entry, the time line, is checked for its
 * format and then replaced by a placeholder before comparison.
 */
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Batch.h"
#include "TempFolder.h"

namespace {

using nlohmann::json;

// Whole Start runs on the example files against the reports, boxes and files
// recorded in tests/fitter/batch/golden: every byte but the time line's digits.
class GoldenRun : public ::testing::TestWithParam<std::string> {};

json ReadJson(const std::string& path)
{
    std::ifstream in(path);
    return json::parse(in);
}

// Yields JSON null when the file is absent, so a golden null means the run must not create that
// file.
json FileOrNull(const char* name)
{
    if (!std::filesystem::exists(name)) return nullptr;
    return ReadTextFile(name);
}

TEST_P(GoldenRun, ReportBoxesAndFilesAsRecorded)
{
    const json golden = ReadJson(std::string(QUEL_GOLDEN) + "/" + GetParam() + ".json");
    TTempFolder folder;
    for (const char* example : {"decay.txt", "rise.txt", "straight.txt"})
        WriteTextFile(example, ReadTextFile(std::string(QUEL_EXAMPLES) + "/" + example));

    std::vector<std::string> args = {"quelfit", "--batch", "--json"};
    for (const json& arg : golden["args"]) args.push_back(arg.get<std::string>());
    std::vector<const char*> argv;
    // These pointers point into args, which must stay unchanged while RunFitterBatch uses them.
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    std::ostringstream out, err;
    EXPECT_EQ(RunFitterBatch(static_cast<int>(argv.size()), argv.data(), out, err), 0);

    std::istringstream lines(out.str());
    std::string line;
    size_t run = 0;
    while (std::getline(lines, line)) {
        // More output lines than recorded runs stop the test before it indexes past the golden
        // array.
        ASSERT_LT(run, golden["runs"].size());
        const json& expected = golden["runs"][run];
        json actual = json::parse(line);
        // A reference into actual, so the assignment below rewrites the report in place; for
        // example "0.042 sec" becomes "<time> sec".
        std::string& time = actual["report"].back().get_ref<std::string&>();
        EXPECT_TRUE(std::regex_match(time, std::regex("[0-9]+\\.[0-9]{3} sec"))) << time;
        time = "<time> sec";
        for (const char* key : {"report", "boxes", "message_box", "loop_count", "iret"})
            EXPECT_EQ(actual[key], expected[key]) << GetParam() << " run " << run << ": " << key;
        ++run;
    }
    // Catches a run that printed fewer lines than were recorded.
    EXPECT_EQ(run, golden["runs"].size());
    EXPECT_EQ(FileOrNull("TESTout.tmp"), golden["curve_file"]) << GetParam();
    EXPECT_EQ(FileOrNull("TESTout.TXT"), golden["echo_file"]) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Examples, GoldenRun,
                         ::testing::Values("decay", "decay_hole", "decay_twice", "decay_fixed_c_skip", "rise_hole",
                                           "rise_line", "rise_hole_fixed_b_skip_n", "straight"));

}  // namespace
