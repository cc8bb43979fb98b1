#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "FileSystemTraps.h"
#include "SafeOutputFile.h"
#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;

void WriteWhole(const std::string& path, const std::string& text)
{
    TOutputFile file;
    ASSERT_TRUE(file.Open(path)) << std::strerror(file.OpenError());
    file.Write(text);
    file.Commit();
}

// Every entry of the folder: a temporary file left behind shows up here.
std::vector<std::string> Entries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

mode_t Permissions(const std::string& path)
{
    struct stat status;
    ::stat(path.c_str(), &status);
    return status.st_mode & 07777;
}

TEST(SafeOutputFile, ReplacesARegularFileWholeAndKeepsItsPermissions)
{
    TTempFolder folder;
    WriteTextFile("out.txt", "previous content that is longer\n");
    fs::permissions("out.txt", fs::perms(0640));
    WriteWhole("out.txt", "new\n");
    EXPECT_EQ(ReadTextFile("out.txt"), "new\n");
    EXPECT_EQ(Permissions("out.txt"), 0640u);

    const mode_t mask = ::umask(022);
    WriteWhole("fresh.txt", "");  // as fopen("w") would create it
    ::umask(mask);
    EXPECT_EQ(Permissions("fresh.txt"), 0644u);
    EXPECT_EQ(ReadTextFile("fresh.txt"), "");
    EXPECT_EQ(Entries(folder.Path()), (std::vector<std::string>{"fresh.txt", "out.txt"}));
}

TEST(SafeOutputFile, NothingChangesUntilTheCommitAndNothingAtAllWithoutIt)
{
    TTempFolder folder;
    WriteTextFile("out.txt", "previous\n");
    {
        TOutputFile file;
        ASSERT_TRUE(file.Open("out.txt"));
        file.Write("half of the new con");
        EXPECT_EQ(ReadTextFile("out.txt"), "previous\n");  // a reader sees the old file
    }
    EXPECT_EQ(ReadTextFile("out.txt"), "previous\n");
    EXPECT_EQ(Entries(folder.Path()), std::vector<std::string>{"out.txt"});
}

TEST(SafeOutputFile, ALinkInPlaceOfTheFileIsReplacedNeverWrittenThrough)
{
    TTempFolder folder;
    WriteTextFile("victim.txt", "must stay\n");
    fs::create_symlink("victim.txt", "out.txt");
    fs::create_symlink("nowhere/new.txt", "dangling.txt");

    WriteWhole("out.txt", "written\n");
    WriteWhole("dangling.txt", "written too\n");

    EXPECT_EQ(ReadTextFile("victim.txt"), "must stay\n");
    EXPECT_FALSE(fs::is_symlink("out.txt"));
    EXPECT_EQ(ReadTextFile("out.txt"), "written\n");
    EXPECT_FALSE(fs::is_symlink("dangling.txt"));
    EXPECT_EQ(ReadTextFile("dangling.txt"), "written too\n");
    EXPECT_FALSE(fs::exists("nowhere"));
}

TEST(SafeOutputFile, DevicesAreWrittenInPlaceAndTheirErrorsReported)
{
    // /dev/null takes everything and stays the device it was.
    WriteWhole("/dev/null", "anything\n");
    struct stat status;
    ASSERT_EQ(::stat("/dev/null", &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode));

    // /dev/full refuses every byte; the failure surfaces however little was written.
    for (const std::string& text : {std::string("x"), std::string(100000, 'x')}) {
        TOutputFile file;
        ASSERT_TRUE(file.Open("/dev/full"));
        file.Write(text);
        try {
            file.Commit();
            ADD_FAILURE() << "a write to /dev/full passed for success";
        } catch (const EFileWriteError& error) {
            EXPECT_EQ(error.Error(), ENOSPC);
            EXPECT_EQ(error.Path(), "/dev/full");
            EXPECT_STREQ(error.what(), "/dev/full could not be written: No space left on device");
        }
    }
}

TEST(SafeOutputFile, PlacesThatCannotBeWrittenAreRefusedAtTheStart)
{
    TTempFolder folder;
    fs::permissions(folder.Path(), fs::perms(0755));
    fs::create_directory("locked");
    WriteTextFile("locked/out.txt", "previous\n");
    fs::permissions("locked", fs::perms(0555));
    fs::create_directory("shared");
    fs::permissions("shared", fs::perms(0777));
    WriteTextFile("shared/readonly.txt", "kept\n");
    fs::permissions("shared/readonly.txt", fs::perms(0444));
    fs::create_directory("folder.txt");

    struct TCase {
        const char* path;
        int error;
    };
    const TCase cases[] = {
        {"locked/out.txt", EACCES},   // a read-only folder
        {"locked/new.txt", EACCES},
        {"shared/readonly.txt", EACCES},  // as fopen("w") refuses it
        {"folder.txt", EISDIR},
        {"missing/out.txt", ENOENT},
    };
    TWithoutRootRights withoutRoot;
    for (const TCase& c : cases) {
        TOutputFile file;
        EXPECT_FALSE(file.Open(c.path)) << c.path;
        EXPECT_EQ(file.OpenError(), c.error) << c.path;
    }
    EXPECT_EQ(ReadTextFile("locked/out.txt"), "previous\n");
    EXPECT_EQ(ReadTextFile("shared/readonly.txt"), "kept\n");
    EXPECT_EQ(Entries("locked"), std::vector<std::string>{"out.txt"});
}

TEST(SafeOutputFile, AFullFileSystemKeepsThePreviousFile)
{
    TTempFolder folder;
    TSmallFileSystem small("small");
    if (!small.Usable()) GTEST_SKIP() << small.Problem();
    WriteTextFile("small/out.txt", "previous\n");
    small.Fill();

    TOutputFile file;
    ASSERT_TRUE(file.Open("small/out.txt"));
    file.Write(std::string(10000, 'x'));
    EXPECT_THROW(file.Commit(), EFileWriteError);
    EXPECT_EQ(ReadTextFile("small/out.txt"), "previous\n");
    EXPECT_EQ(Entries("small"), (std::vector<std::string>{"filler", "out.txt"}));
}

}  // namespace
