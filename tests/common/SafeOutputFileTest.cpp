// Output files on every kind of target, through the streaming writer and the
// whole-buffer one built on it. Cases that need a process of their own (a file
// size limit, another standard output) run in a child.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "FileSystemTraps.h"
#include "SafeOutputFile.h"
#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;

void WriteWhole(const std::string& path, const std::string& text)
{
    TOutputFile file;
    ASSERT_TRUE(file.Open(path)) << file.OpenFailure().what();
    file.Write(text);
    file.Commit();
}

// The message WriteOutputFile throws, or "" when it succeeds.
std::string WriteMessage(const std::string& path, const std::string& bytes)
{
    try {
        WriteOutputFile(path, bytes);
        return "";
    } catch (const EFileWriteError& error) {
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

// A socket file at `path`, as a server would leave it.
void MakeSocketFile(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

TEST(SafeOutputFile, ReplacesARegularFileWholeAndKeepsItsPermissions)
{
    TTempFolder folder;
    WriteTextFile("out.txt", "previous content that is longer\n");
    fs::permissions("out.txt", fs::perms(0640));
    WriteWhole("out.txt", "new\n");
    EXPECT_EQ(ReadTextFile("out.txt"), "new\n");
    EXPECT_EQ(Permissions("out.txt"), 0640u);

    WriteTextFile("private.csv", "an older and longer content\n");
    fs::permissions("private.csv", fs::perms(0600));
    EXPECT_EQ(WriteMessage("private.csv", "new\n"), "");
    EXPECT_EQ(ReadTextFile("private.csv"), "new\n");
    EXPECT_EQ(Permissions("private.csv"), 0600u);

    const mode_t mask = ::umask(022);
    WriteWhole("fresh.txt", "");  // as fopen("w") would create it
    EXPECT_EQ(WriteMessage("new.csv", "a,b\n"), "");
    ::umask(mask);
    EXPECT_EQ(Permissions("fresh.txt"), 0644u);
    EXPECT_EQ(ReadTextFile("fresh.txt"), "");
    EXPECT_EQ(Permissions("new.csv"), 0644u);
    EXPECT_EQ(ReadTextFile("new.csv"), "a,b\n");

    // The longest name a folder takes: the temporary name beside it must fit as well.
    const std::string longName(255, 'n');
    EXPECT_EQ(WriteMessage(longName, "long\n"), "");
    EXPECT_EQ(ReadTextFile(longName), "long\n");
    EXPECT_EQ(Entries(folder.Path()),
              (std::vector<std::string>{"fresh.txt", "new.csv", longName, "out.txt", "private.csv"}));
}

TEST(SafeOutputFile, LargeOutputsArriveWholeInTheOrderWritten)
{
    TTempFolder folder;
    std::string expected;
    TOutputFile file;
    ASSERT_TRUE(file.Open("big.txt"));
    for (const std::size_t size : {10u, 70000u, 5u, 200000u, 65536u, 1u}) {
        const std::string piece(size, static_cast<char>('a' + expected.size() % 26));
        file.Write(piece);
        expected += piece;
    }
    file.Commit();
    EXPECT_EQ(ReadTextFile("big.txt"), expected);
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

    // A file that failed to open, or was committed already, has nothing to commit.
    TOutputFile file;
    EXPECT_FALSE(file.Open("missing/out.txt"));
    file.Write("lost");
    EXPECT_THROW(file.Commit(), EFileWriteError);
    ASSERT_TRUE(file.Open("out.txt"));
    file.Commit();
    EXPECT_THROW(file.Commit(), EFileWriteError);
    EXPECT_EQ(ReadTextFile("out.txt"), "");
}

TEST(SafeOutputFile, ALinkInPlaceOfTheFileIsReplacedNeverWrittenThrough)
{
    TTempFolder folder;
    WriteTextFile("victim.txt", "must stay\n");
    fs::create_symlink("victim.txt", "out.txt");
    fs::create_symlink("victim.txt", "out.png");
    fs::create_symlink("nowhere/new.txt", "dangling.txt");

    WriteWhole("out.txt", "written\n");
    EXPECT_EQ(WriteMessage("out.png", "image"), "");
    WriteWhole("dangling.txt", "written too\n");

    EXPECT_EQ(ReadTextFile("victim.txt"), "must stay\n");
    for (const auto& [name, content] : {std::pair<const char*, const char*>{"out.txt", "written\n"},
                                        {"out.png", "image"},
                                        {"dangling.txt", "written too\n"}}) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(name))) << name;
        EXPECT_EQ(ReadTextFile(name), content) << name;
    }
    EXPECT_FALSE(fs::exists("nowhere"));
}

TEST(SafeOutputFile, DevicesAndPipesAreWrittenInPlaceAndTheirErrorsReported)
{
    TTempFolder folder;
    // /dev/null takes everything and stays the device it was, also behind a link.
    fs::create_symlink("/dev/null", "null-link");
    WriteWhole("/dev/null", "anything\n");
    EXPECT_EQ(WriteMessage("/dev/null", std::string(100000, 'x')), "");
    EXPECT_EQ(WriteMessage("null-link", "through the link"), "");
    EXPECT_TRUE(fs::is_character_file(fs::symlink_status("/dev/null")));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status("null-link")));

    // /dev/full refuses every byte; the failure surfaces however little was
    // written, and through a link as well.
    fs::create_symlink("/dev/full", "full-link");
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
            EXPECT_STREQ(error.what(), "Cannot write /dev/full: No space left on device");
        }
        EXPECT_EQ(WriteMessage("full-link", text), "Cannot write full-link: No space left on device");
    }
    EXPECT_TRUE(fs::is_character_file(fs::symlink_status("/dev/full")));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status("full-link")));

    // A named pipe, directly and behind a link, delivers to its reader.
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    fs::create_symlink("pipe", "pipe-link");
    for (const char* name : {"pipe", "pipe-link"}) {
        std::string received;
        std::thread reader([&received] { received = ReadTextFile("pipe"); });
        EXPECT_EQ(WriteMessage(name, "through the pipe"), "") << name;
        reader.join();
        EXPECT_EQ(received, "through the pipe") << name;
    }
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status("pipe")));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status("pipe-link")));
    EXPECT_EQ(Entries(folder.Path()),
              (std::vector<std::string>{"full-link", "null-link", "pipe", "pipe-link"}));
}

TEST(SafeOutputFile, PlacesThatCannotBeWrittenAreRefusedAtTheStartWithTheReason)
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
    fs::create_directory("folder");
    fs::create_directory_symlink("folder", "folder-link");
    WriteTextFile("plain", "");
    MakeSocketFile("socket");

    struct TCase {
        const char* path;
        int error;
        const char* message;
    };
    const TCase cases[] = {
        {"locked/out.txt", EACCES, "Cannot write locked/out.txt: Permission denied"},  // a read-only folder
        {"locked/new.txt", EACCES, "Cannot write locked/new.txt: Permission denied"},
        {"shared/readonly.txt", EACCES, "Cannot write shared/readonly.txt: Permission denied"},  // as fopen("w")
        {"folder", EISDIR, "Cannot write folder: Is a directory"},
        {"folder-link", EISDIR, "Cannot write folder-link: Is a directory"},
        {"missing/out.png", ENOENT, "Cannot write missing/out.png: No such file or directory"},
        {"plain/out.png", ENOTDIR, "Cannot write plain/out.png: Not a directory"},
        {"", ENOENT, "Cannot write : No such file or directory"},
        {"socket", EINVAL, "Cannot write socket: not a regular file, a character device or a pipe"},
    };
    TWithoutRootRights withoutRoot;
    for (const TCase& c : cases) {
        TOutputFile file;
        EXPECT_FALSE(file.Open(c.path)) << c.path;
        EXPECT_EQ(file.OpenFailure().Error(), c.error) << c.path;
        EXPECT_EQ(WriteMessage(c.path, "x"), c.message);
    }
    EXPECT_EQ(ReadTextFile("locked/out.txt"), "previous\n");
    EXPECT_EQ(ReadTextFile("shared/readonly.txt"), "kept\n");
    EXPECT_EQ(Entries("locked"), std::vector<std::string>{"out.txt"});
    EXPECT_EQ(Entries("shared"), std::vector<std::string>{"readonly.txt"});
    EXPECT_TRUE(fs::is_directory(fs::symlink_status("folder")));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status("folder-link")));
    EXPECT_TRUE(fs::is_socket(fs::symlink_status("socket")));
}

// A write that fails part way (here the process's file size limit) leaves the
// previous file as it was and no temporary file.
TEST(SafeOutputFile, AFailedWriteKeepsThePreviousFile)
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
    EXPECT_EQ(Entries(folder.Path()), std::vector<std::string>{"table.csv"});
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
    EXPECT_EQ(WriteMessage("small/out.txt", std::string(10000, 'x')),
              "Cannot write small/out.txt: No space left on device");
    EXPECT_EQ(ReadTextFile("small/out.txt"), "previous\n");
    EXPECT_EQ(Entries("small"), (std::vector<std::string>{"filler", "out.txt"}));
}

// /dev/stdout leads through /proc to whatever the standard output is: that is
// written, also when it is a regular file, and the link in /dev stays. The
// child gives up root's rights: a writer that replaced the link instead would
// otherwise replace /dev/stdout for everyone on the machine.
TEST(SafeOutputFile, TheStandardOutputIsWrittenThroughItsLink)
{
    TTempFolder folder;
    const int code = InChild([] {
        const int file = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        fchmod(file, 0666);
        dup2(file, STDOUT_FILENO);
        TWithoutRootRights withoutRoot;
        return WriteMessage("/dev/stdout", "to the standard output").empty() ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadTextFile("stdout.txt"), "to the standard output");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status("/dev/stdout")));
}

// A link planted to lead through /proc to a regular file some process holds
// open, even only for reading, is replaced like any other link: the file it
// leads to is never appended to.
TEST(SafeOutputFile, ALinkThroughProcToAnotherOpenFileIsReplaced)
{
    TTempFolder folder;
    WriteTextFile("victim.txt", "must stay\n");
    const int held = ::open("victim.txt", O_RDONLY);
    ASSERT_GE(held, 0);
    const std::string fd = std::to_string(held);
    const std::string targets[] = {"/proc/self/fd/" + fd, "/dev/fd/" + fd,
                                   "/proc/" + std::to_string(::getpid()) + "/fd/" + fd};
    for (const std::string& target : targets) {
        fs::remove("TESTout.TXT");
        fs::create_symlink(target, "TESTout.TXT");
        EXPECT_EQ(WriteMessage("TESTout.TXT", "echo\n"), "") << target;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("TESTout.TXT"))) << target;
        EXPECT_EQ(ReadTextFile("TESTout.TXT"), "echo\n") << target;
        EXPECT_EQ(ReadTextFile("victim.txt"), "must stay\n") << target;
    }
    ::close(held);
}

// Every way an output name can stand for an input of the same run, and the
// names that only look alike.
TEST(SafeOutputFile, AnOutputThatIsAnInputIsRefusedBeforeAnythingIsWritten)
{
    TTempFolder folder;
    fs::create_directory("d");
    WriteTextFile("d/decay.txt", "data\n");
    fs::create_hard_link("d/decay.txt", "hard.txt");
    fs::create_symlink("d/decay.txt", "link-to-input.txt");
    fs::create_symlink("link-to-input.txt", "link-to-link.txt");
    WriteTextFile("other.txt", "other\n");
    const int held = ::open("d/decay.txt", O_RDONLY);
    ASSERT_GE(held, 0);
    const std::string heldPath = "/proc/self/fd/" + std::to_string(held);

    struct TCase {
        std::string output, input;
        bool refused;
    };
    const TCase cases[] = {
        {"d/decay.txt", "d/decay.txt", true},
        {"./d/../d/decay.txt", "d/decay.txt", true},
        {"hard.txt", "d/decay.txt", true},
        {"link-to-input.txt", "d/decay.txt", true},
        {"d/decay.txt", "link-to-link.txt", true},
        {"link-to-input.txt", "link-to-input.txt", true},
        {heldPath, "d/decay.txt", true},
        {"other.txt", "d/decay.txt", false},
        {"new.csv", "d/decay.txt", false},
        {"new.csv", "missing.txt", false},
        {"/dev/null", "/dev/null", false},  // written through, never replaced
    };
    for (const TCase& c : cases) {
        try {
            RefuseOutputsOverInputs({"unrelated.csv", c.output}, {"other-input.txt", c.input});
            EXPECT_FALSE(c.refused) << c.output << " over " << c.input;
        } catch (const EOutputIsInput& error) {
            EXPECT_TRUE(c.refused) << c.output << " over " << c.input;
            EXPECT_EQ(error.Path(), c.output);
            EXPECT_EQ(error.Input(), c.input);
            EXPECT_EQ(std::string(error.what()), "Cannot write " + c.output + ": it is the input " + c.input +
                                                     " of this run; give the output another name");
        }
    }
    ::close(held);
    EXPECT_EQ(ReadTextFile("d/decay.txt"), "data\n");
}

// The check before a run's work: every failure the start of the write would
// meet, and nothing changed or left behind either way.
TEST(SafeOutputFile, WhetherAnOutputCanStartIsCheckedWithoutChangingAnything)
{
    TTempFolder folder;
    fs::permissions(folder.Path(), fs::perms(0777));
    fs::create_directory("locked");
    fs::permissions("locked", fs::perms(0555));
    fs::create_directory("folder");
    WriteTextFile("kept.csv", "previous\n");
    fs::permissions("kept.csv", fs::perms(0666));
    const struct {
        const char* path;
        int error;  // 0: the write can start
    } cases[] = {{"kept.csv", 0}, {"new.csv", 0}, {"/dev/null", 0}, {"nodir/s.csv", ENOENT},
                 {"locked/s.csv", EACCES}, {"folder", EISDIR}, {"kept.csv/s.csv", ENOTDIR}};
    TWithoutRootRights withoutRoot;
    for (const auto& c : cases) {
        try {
            CheckOutputCanStart(c.path);
            EXPECT_EQ(c.error, 0) << c.path;
        } catch (const EFileWriteError& error) {
            EXPECT_EQ(error.Error(), c.error) << c.path;
        }
    }
    EXPECT_EQ(ReadTextFile("kept.csv"), "previous\n");
    EXPECT_EQ(Entries(folder.Path()), (std::vector<std::string>{"folder", "kept.csv", "locked"}));
    EXPECT_TRUE(Entries("locked").empty());
}

}  // namespace
