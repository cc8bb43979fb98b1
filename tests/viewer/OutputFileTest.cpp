// Output files on every kind of target. Cases that need a process of their own
// (a file size limit, another user, another standard output) run in a child.
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "OutputFile.h"
#include "TempFolder.h"

namespace fs = std::filesystem;

namespace {

// The message WriteOutputFile throws, or "" when it succeeds.
std::string WriteMessage(const std::string& path, const std::string& bytes)
{
    try {
        WriteOutputFile(path, bytes);
        return "";
    } catch (const EOutputFileError& error) {
        return error.what();
    }
}

// Runs `body` in a child process: its exit code, or -1 when it did not exit.
int InChild(const std::function<int()>& body)
{
    const pid_t child = fork();
    if (child == 0) _exit(body());
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Only the named files; no temporary file left behind.
std::vector<std::string> FolderEntries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(WriteOutputFile, NewAndExistingFilesAreWrittenWhole)
{
    TTempFolder folder;
    EXPECT_EQ(WriteMessage("new.csv", "a,b\n"), "");
    EXPECT_EQ(ReadTextFile("new.csv"), "a,b\n");

    WriteTextFile("old.csv", "an older and longer content\n");
    chmod("old.csv", 0640);
    EXPECT_EQ(WriteMessage("old.csv", "new\n"), "");
    EXPECT_EQ(ReadTextFile("old.csv"), "new\n");
    EXPECT_EQ(fs::status("old.csv").permissions(), static_cast<fs::perms>(0640));
    EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"new.csv", "old.csv"}));
}

TEST(WriteOutputFile, ALinkInPlaceOfTheFileIsReplacedNotFollowed)
{
    TTempFolder folder;
    WriteTextFile("victim.txt", "keep me\n");
    fs::create_symlink("victim.txt", "out.png");
    fs::create_symlink("nowhere/at/all", "dangling.png");
    EXPECT_EQ(WriteMessage("out.png", "image"), "");
    EXPECT_EQ(WriteMessage("dangling.png", "image"), "");
    EXPECT_EQ(ReadTextFile("victim.txt"), "keep me\n");
    for (const char* name : {"out.png", "dangling.png"}) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(name))) << name;
        EXPECT_EQ(ReadTextFile(name), "image");
    }
}

TEST(WriteOutputFile, DevicesAndPipesAreWrittenDirectlyAndChecked)
{
    TTempFolder folder;
    EXPECT_EQ(WriteMessage("/dev/full", "x"), "Cannot write /dev/full: No space left on device");
    EXPECT_EQ(WriteMessage("/dev/null", std::string(100000, 'x')), "");
    EXPECT_TRUE(fs::is_character_file(fs::symlink_status("/dev/full")));
    EXPECT_TRUE(fs::is_character_file(fs::symlink_status("/dev/null")));

    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    std::string received;
    std::thread reader([&received] { received = ReadTextFile("pipe"); });
    EXPECT_EQ(WriteMessage("pipe", "through the pipe"), "");
    reader.join();
    EXPECT_EQ(received, "through the pipe");
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status("pipe")));
}

TEST(WriteOutputFile, WhatCannotTakeAFileIsRefusedWithTheReason)
{
    TTempFolder folder;
    fs::create_directory("folder");
    fs::create_directory_symlink("folder", "folder-link");
    WriteTextFile("plain", "");
    const std::pair<const char*, const char*> cases[] = {
        {"folder", "Cannot write folder: Is a directory"},
        {"folder-link", "Cannot write folder-link: Is a directory"},
        {"missing/out.png", "Cannot write missing/out.png: No such file or directory"},
        {"plain/out.png", "Cannot write plain/out.png: Not a directory"},
        {"", "Cannot write : No such file or directory"},
    };
    for (const auto& [path, message] : cases) EXPECT_EQ(WriteMessage(path, "x"), message);
    EXPECT_TRUE(fs::is_directory(fs::symlink_status("folder")));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status("folder-link")));
}

// A write that fails part way (here the process's file size limit) leaves the
// previous file as it was and no temporary file.
TEST(WriteOutputFile, AFailedWriteKeepsThePreviousFile)
{
    TTempFolder folder;
    WriteTextFile("table.csv", "previous\n");
    const int code = InChild([] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{10, 10};
        setrlimit(RLIMIT_FSIZE, &limit);
        const std::string message = WriteMessage("table.csv", std::string(1000, 'x'));
        return message == "Cannot write table.csv: File too large" ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadTextFile("table.csv"), "previous\n");
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"table.csv"});
}

TEST(WriteOutputFile, AReadOnlyFolderIsRefused)
{
    TTempFolder folder;
    chmod(folder.Path().c_str(), 0755);
    fs::create_directory("locked");
    WriteTextFile("locked/out.png", "previous");
    chmod("locked", 0555);
    const int code = InChild([] {
        // The superuser writes anywhere; another user meets the folder's mode.
        if (geteuid() == 0 && setuid(65534) != 0) return 2;
        const std::string message = WriteMessage("locked/out.png", "new");
        return message == "Cannot write locked/out.png: Permission denied" ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    chmod("locked", 0755);
    EXPECT_EQ(ReadTextFile("locked/out.png"), "previous");
}

// /dev/stdout leads through /proc to whatever the standard output is: that is
// written, and the link in /dev stays.
TEST(WriteOutputFile, TheStandardOutputIsWrittenThroughItsLink)
{
    TTempFolder folder;
    const int code = InChild([] {
        const int file = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(file, STDOUT_FILENO);
        return WriteMessage("/dev/stdout", "to the standard output").empty() ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadTextFile("stdout.txt"), "to the standard output");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status("/dev/stdout")));
}

}  // namespace
