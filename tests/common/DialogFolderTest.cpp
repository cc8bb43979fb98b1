/*
 * Checks that DialogFolder takes the text of a path box and gives back the existing folder it
 * names. A file path gives its folder when that folder exists, whether or not the file does, and a
 * folder gives itself; anything else gives an empty string.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "DialogFolder.h"
#include "TempFolder.h"

namespace {

TEST(DialogFolder, TheFolderOfWhatThePathBoxNames)
{
    TTempFolder folder;
    std::filesystem::create_directories("data/run 1");
    std::ofstream("data/run 1/a.txt") << "x";
    const struct {
        const char* text;
        const char* folder;
    } cases[] = {
        {"data/run 1/a.txt", "data/run 1"},
        {"data/run 1/not yet.txt", "data/run 1"},  // a file still to be made
        {"data/run 1", "data/run 1"},
        {"a.txt", ""},                             // the current folder
        {"missing/a.txt", ""},
        {"Read File", ""},                         // the box's text at start
        {"", ""},
    };
    // Streaming c.text names the failing case.
    for (const auto& c : cases) EXPECT_EQ(DialogFolder(c.text), c.folder) << c.text;
}

}  // namespace
