// The program as a script or a desktop starts it: without a display, with its
// outputs on a full disk, and writing through /dev/stdout.
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Launch.h"
#include "TempFolder.h"

namespace fs = std::filesystem;

namespace {

// The result of one run of the program. out and err are read back from the files the child wrote.
struct TProgramRun {
    int exitCode = -1;  // -1 when it did not exit by itself (a signal, an abort)
    std::string out, err;
};

// Runs quelplot in the current folder with only `environment` (no display
// unless it names one), its standard output to `outPath`.
TProgramRun RunProgram(const std::vector<std::string>& args,
                       std::vector<std::string> environment = {},
                       const std::string& outPath = "stdout.txt")
{
    // The child's environment is exactly this list: the caller's variables plus PATH. No display
    // variable reaches the program unless a case names one.
    environment.push_back("PATH=/usr/bin:/bin");
    // argv[0] is the QUELPLOT path itself, the same path execve runs.
    std::vector<std::string> words{QUELPLOT};
    words.insert(words.end(), args.begin(), args.end());
    const pid_t child = fork();
    if (child == 0) {
        // In the child, the two files in the current folder become descriptors 1 and 2. outPath
        // may be /dev/full, so every write to the standard output then fails with no space left.
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        std::vector<char*> argv, envp;
        for (std::string& word : words) argv.push_back(word.data());
        for (std::string& variable : environment) envp.push_back(variable.data());
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        // execve returns only on failure; the child then exits 127, and that shows up as the run's
        // exit code.
        execve(QUELPLOT, argv.data(), envp.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    TProgramRun run;
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    // The output is read back only when it went to stdout.txt; with /dev/full or another target,
    // out stays empty.
    if (outPath == "stdout.txt") run.out = ReadTextFile("stdout.txt");
    run.err = ReadTextFile("stderr.txt");
    return run;
}

// The measurement file shared by these tests. The graph text and CSV rows expected below are what
// the program prints for it.
const char* const TwoPoints = "2\n0\t1\t1\n1\t2\t1.5\n2\t2\t2\n";

TEST(Program, WithoutADisplayTheWindowSaysSoAndExits)
{
    TTempFolder folder;
    WriteTextFile("c.tmp", TwoPoints);
    struct TCase {
        std::vector<std::string> args, environment;
    };
    // Without arguments and with a file, once with no variables and once with a platform that
    // needs a display server. Each run must exit 2 with only NoDisplayText on the error stream.
    const TCase cases[] = {
        {{}, {}},
        {{"c.tmp"}, {}},
        {{}, {"QT_QPA_PLATFORM=xcb"}},
        {{"c.tmp"}, {"QT_QPA_PLATFORM=wayland", "DISPLAY="}},
    };
    for (const TCase& c : cases) {
        const TProgramRun run = RunProgram(c.args, c.environment);
        EXPECT_EQ(run.exitCode, 2) << c.args.size();
        EXPECT_EQ(run.err, std::string(NoDisplayText) + "\n");
        EXPECT_EQ(run.out, "");
    }
}

TEST(Program, HelpAndEveryExportWorkWithoutADisplay)
{
    TTempFolder folder;
    WriteTextFile("c.tmp", TwoPoints);
    const TProgramRun help = RunProgram({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--figure"), std::string::npos);

    // One run writes three formats. The PNG is checked at bytes 1 to 3 because its signature
    // starts with a non-text byte.
    const TProgramRun figure =
        RunProgram({"--figure", "c.tmp", "--png", "f.png", "--svg", "f.svg", "--pdf", "f.pdf"});
    EXPECT_EQ(figure.exitCode, 0);
    EXPECT_EQ(figure.err, "");  // nothing from the toolkit either
    EXPECT_EQ(ReadTextFile("f.png").substr(1, 3), "PNG");
    EXPECT_NE(ReadTextFile("f.svg").find(">c.tmp</text>"), std::string::npos);
    EXPECT_EQ(ReadTextFile("f.pdf").substr(0, 5), "%PDF-");

    const TProgramRun graph = RunProgram({"--graph", "c.tmp", "--png", "g.png"});
    EXPECT_EQ(graph.exitCode, 0);
    // Besides the PNG, --graph prints its text form to the standard output.
    EXPECT_EQ(graph.out, "2\nCD0-CD1= -0.5\nCD1-CD2= -0.5,    0\n");
}

TEST(Program, AFullDiskIsAFailureWithTheFileAndTheReason)
{
    TTempFolder folder;
    WriteTextFile("c.tmp", TwoPoints);
    struct TCase {
        std::vector<std::string> args;
        std::string outPath;
        std::string err;
    };
    const std::string full = "No space left on device\n";
    // The first three cases send the standard output to /dev/full, so the message names the
    // standard output. The rest give /dev/full as an output file, so it names the path. Each exits
    // 1.
    const TCase cases[] = {
        {{"--graph", "c.tmp", "--json"}, "/dev/full", "Cannot write the standard output: " + full},
        {{"--distribution", "c.tmp"}, "/dev/full", "Cannot write the standard output: " + full},
        {{"--data", "c.tmp", "--json"}, "/dev/full", "Cannot write the standard output: " + full},
        {{"--graph", "c.tmp", "--png", "/dev/full"}, "stdout.txt", "Cannot write /dev/full: " + full},
        {{"--graph", "c.tmp", "--svg", "/dev/full"}, "stdout.txt", "Cannot write /dev/full: " + full},
        {{"--figure", "c.tmp", "--pdf", "/dev/full"}, "stdout.txt", "Cannot write /dev/full: " + full},
        {{"--data", "c.tmp", "--csv", "/dev/full"}, "stdout.txt", "Cannot write /dev/full: " + full},
    };
    for (const TCase& c : cases) {
        const TProgramRun run = RunProgram(c.args, {}, c.outPath);
        EXPECT_EQ(run.exitCode, 1) << c.args[0] << " " << c.args.back();
        EXPECT_EQ(run.err, c.err) << c.args[0] << " " << c.args.back();
    }
    // The device is written in place and stays a character device, not replaced by a regular file.
    EXPECT_TRUE(fs::is_character_file(fs::symlink_status("/dev/full")));
}

TEST(Program, OutputsGoThroughTheStandardOutputAndNeverThroughAPlantedLink)
{
    TTempFolder folder;
    WriteTextFile("c.tmp", TwoPoints);
    // The child's descriptor 1 is stdout.txt, so a CSV written to /dev/stdout lands there and is
    // read back as out.
    const TProgramRun csv = RunProgram({"--data", "c.tmp", "--csv", "/dev/stdout"});
    EXPECT_EQ(csv.exitCode, 0);
    EXPECT_EQ(csv.out, "point,measured,model,difference\n1,2,1.5,0.5\n2,2,2,0\n");

    WriteTextFile("victim.txt", "keep me\n");
    // g.png is a link to victim.txt. After the export, victim.txt is unchanged and g.png is a
    // regular file, so the link was replaced, not followed.
    fs::create_symlink("victim.txt", "g.png");
    EXPECT_EQ(RunProgram({"--graph", "c.tmp", "--png", "g.png"}).exitCode, 0);
    EXPECT_EQ(ReadTextFile("victim.txt"), "keep me\n");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("g.png")));
}

}  // namespace
