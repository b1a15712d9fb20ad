/*
 * Starts real child processes and checks what reaches them, how they end and how failures
 * translate into WinExec-style results. A helper program records its arguments or exits with a
 * telling code, and the tests wait for it by process id. The desktop tests put a recording script
 * first on PATH in place of the real opener. The last table checks the splitting of Windows
 * command lines without starting anything.
 */
#include "pelx/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "pelx/testing/isolatedtest.h"
#include "systemtest.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using pelx::ProcessExit;
using pelx::testing::helperPath;
using pelx::testing::readFile;
using pelx::testing::waitUntil;

class ProcessTest : public pelx::testing::IsolatedTest {
protected:
    // Permissions are set after the write because a newly created file has no execute bit. The
    // stream has closed by then, which matters because Linux refuses to run a file still open for
    // writing.
    void writeExecutable(const fs::path& path, const std::string& text, fs::perms perms) {
        std::ofstream(path, std::ios::binary) << text;
        fs::permissions(path, perms);
    }
};

TEST_F(ProcessTest, ArgumentsArriveAsGivenWithoutAShell) {
    const fs::path out = tempDir() / "args.txt";
    const fs::path marker = tempDir() / "pwned";
    fs::create_directory(tempDir() / "work dir");
    // These arguments hold what a shell would act on: blanks, quotes, a second command, expansions
    // and an empty string. The marker file would appear if the embedded touch were run.
    const std::vector<std::string> argv = {helperPath().string(), "args",
                                           out.string(),          "two words",
                                           "\"quoted\" 'single'", "x; touch " + marker.string(),
                                           "$HOME `id` *",        ""};
    pelx::SpawnOptions options;
    options.workingDirectory = tempDir() / "work dir";
    options.environment = {{"PELX_PROBE", "a=b c"}};

    auto started = pelx::spawnProcess(argv, options);
    ASSERT_TRUE(started.started()) << started.message;
    EXPECT_EQ(started.toWinExecResult(), pelx::winexec::kStarted);
    auto exit = pelx::waitForProcess(started.pid, 10s);
    EXPECT_EQ(exit.status, ProcessExit::Status::Exited);
    EXPECT_EQ(exit.code, 0);

    // The helper leaves out its own name, the mode and the output path, so 8 entries give argc=5.
    // The empty last argument shows as the blank line before cwd.
    EXPECT_EQ(readFile(out), "argc=5\ntwo words\n\"quoted\" 'single'\nx; touch " + marker.string() +
                                 "\n$HOME `id` *\n\ncwd=" + (tempDir() / "work dir").string() +
                                 "\nprobe=a=b c\n");
    EXPECT_FALSE(fs::exists(marker));
}

TEST_F(ProcessTest, OnlyTheStandardDescriptorsAreInherited) {
    // A descriptor without close-on-exec, like a lock file opened carelessly.
    int leaky = ::open((tempDir() / "held.lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(leaky, 0);
    const std::string argv[] = {helperPath().string(), "fds"};
    auto r = pelx::spawnProcess(argv);
    ASSERT_TRUE(r.started()) << r.message;
    auto exit = pelx::waitForProcess(r.pid, 10s);
    ::close(leaky);
    EXPECT_EQ(exit.status, ProcessExit::Status::Exited);
    // The exit code is the number of open descriptors above 2, so a failure here tells how many
    // got through.
    EXPECT_EQ(exit.code, 0) << "descriptors above stderr reached the child";
}

TEST_F(ProcessTest, FailuresMapToWindowsStartResults) {
    const fs::path text = tempDir() / "notes.txt";
    // Without an execute bit the file is found but cannot be run, which is access denied and not a
    // missing file.
    writeExecutable(text, "just text\n", fs::perms::owner_read | fs::perms::owner_write);
    const fs::path garbage = tempDir() / "garbage";
    // The literal is split because the "E" would otherwise be read as part of the hex escape. The
    // length 12 covers the four magic bytes, the \x01 and "garbage", and execute permission makes
    // the format the reason for failure.
    writeExecutable(garbage,
                    std::string("\x7f"
                                "ELF\x01garbage",
                                12),
                    fs::perms::owner_all);

    // Each row gives the arguments, the working directory and the expected result. The last two
    // show that a missing directory is told apart from a missing program, and that an empty
    // argument list is an ordinary failure.
    struct Case {
        std::vector<std::string> argv;
        fs::path workingDirectory;
        UINT expected;
    } cases[] = {
        {{(tempDir() / "missing").string()}, {}, pelx::winexec::kFileNotFound},
        {{"pelx-no-such-program-anywhere"}, {}, pelx::winexec::kFileNotFound},
        {{text.string()}, {}, pelx::winexec::kAccessDenied},
        {{tempDir().string()}, {}, pelx::winexec::kAccessDenied},
        {{garbage.string()}, {}, pelx::winexec::kBadFormat},
        {{helperPath().string(), "exit", "0"}, tempDir() / "no-dir", pelx::winexec::kPathNotFound},
        {{}, {}, pelx::winexec::kFileNotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argv.empty() ? "(empty)" : c.argv[0]);
        pelx::SpawnOptions options;
        options.workingDirectory = c.workingDirectory;
        auto r = pelx::spawnProcess(c.argv, options);
        EXPECT_FALSE(r.started());
        EXPECT_FALSE(r.message.empty());
        EXPECT_EQ(r.toWinExecResult(), c.expected) << r.message;
    }
}

TEST_F(ProcessTest, WaitTimesOutThenReportsKillAndExitCode) {
    const std::string sleeper[] = {helperPath().string(), "sleep"};
    auto running = pelx::spawnProcess(sleeper);
    ASSERT_TRUE(running.started());
    // A timed-out wait leaves the child running and still waitable, so the same id can be waited
    // for again below.
    EXPECT_EQ(pelx::waitForProcess(running.pid, 30ms).status, ProcessExit::Status::TimedOut);
    EXPECT_TRUE(pelx::isProcessRunning(running.pid));
    ::kill(running.pid, SIGKILL);
    auto killed = pelx::waitForProcess(running.pid, 10s);
    EXPECT_EQ(killed.status, ProcessExit::Status::Signaled);
    // For a signaled child the code is the signal number, not an exit code.
    EXPECT_EQ(killed.code, SIGKILL);
    EXPECT_FALSE(pelx::isProcessRunning(running.pid));

    // An ended child reads as not running, and its exit code is still there.
    const std::string exiter[] = {helperPath().string(), "exit", "7"};
    auto quick = pelx::spawnProcess(exiter);
    ASSERT_TRUE(quick.started());
    // Polling must not lose the exit status, which is read afterwards by the wait.
    EXPECT_TRUE(waitUntil([&] { return !pelx::isProcessRunning(quick.pid); }));
    auto exit = pelx::waitForProcess(quick.pid, 10s);
    EXPECT_EQ(exit.status, ProcessExit::Status::Exited);
    EXPECT_EQ(exit.code, 7);
}

TEST_F(ProcessTest, CommandLineStartRunsTheSplitArguments) {
    const fs::path out = tempDir() / "args.txt";
    // The line mixes quoted and bare parts: "a b" in quotes is one argument, and c\"d becomes c"d
    // with a literal quote, so argc is 2.
    auto r = pelx::spawnCommandLine("\"" + helperPath().string() + "\"  args \"" + out.string() +
                                    "\" \"a b\" c\\\"d");
    ASSERT_TRUE(r.started()) << r.message;
    EXPECT_EQ(pelx::waitForProcess(r.pid, 10s).code, 0);
    // Without options the child keeps this process's working directory, and the probe variable is
    // not set.
    EXPECT_EQ(readFile(out),
              "argc=2\na b\nc\"d\ncwd=" + fs::current_path().string() + "\nprobe=(unset)\n");
}

TEST_F(ProcessTest, UnquotedProgramPathWithBlanksIsFound) {
    fs::create_directory(tempDir() / "my apps");
    // The link gives the helper a path with a blank in it without copying the program.
    fs::create_symlink(helperPath(), tempDir() / "my apps" / "helper");
    const fs::path out = tempDir() / "args.txt";
    // Nothing marks where the program name ends: the first blank would cut it at "my". The search
    // has to go on to the longer candidate that exists, and what follows it becomes the arguments.
    auto r = pelx::spawnCommandLine((tempDir() / "my apps" / "helper").string() + " args " +
                                    out.string() + " -s 42");
    ASSERT_TRUE(r.started()) << r.message;
    EXPECT_EQ(pelx::waitForProcess(r.pid, 10s).code, 0);
    // The 14 characters end with the "c" of the cwd line, which shows that nothing follows "42".
    EXPECT_EQ(readFile(out).substr(0, 14), "argc=2\n-s\n42\nc");

    EXPECT_EQ(
        pelx::spawnCommandLine((tempDir() / "my apps" / "none").string() + " x").toWinExecResult(),
        pelx::winexec::kFileNotFound);
}

// --- Desktop hand-off -------------------------------------------------------

class DesktopOpenTest : public ProcessTest {
protected:
    // The base set-up runs first, before the temporary directory and the environment are used.
    void SetUp() override {
        ProcessTest::SetUp();
        // A recording stand-in first on PATH plays the desktop's handler.
        fs::create_directory(tempDir() / "bin");
        // Each argument is written in brackets, so a split one would show as two. The rename makes
        // the log appear complete, and a waiting test cannot read half of it.
        writeExecutable(
            tempDir() / "bin" / "xdg-open",
            "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > \"$PELX_OPEN_LOG.tmp\"\n"
            "mv \"$PELX_OPEN_LOG.tmp\" \"$PELX_OPEN_LOG\"\n",
            fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        // The old PATH stays behind the new entry because the script still needs to find mv.
        setEnv("PATH", (tempDir() / "bin").string() + ":" + (path ? path : "/usr/bin:/bin"));
        setEnv("PELX_OPEN_LOG", log().string());
    }
    fs::path log() const { return tempDir() / "open.log"; }
    // The start does not wait for the handler, so the log may come later. The fixed text stands
    // for a log that did not appear in time.
    std::string recorded() {
        if (!waitUntil([&] { return fs::exists(log()); }))
            return "(not called)";
        return readFile(log());
    }
};

TEST_F(DesktopOpenTest, DocumentsAndUrlsGoToTheHandler) {
    // A shell would split this name at the semicolon and the blanks; it must arrive as one
    // bracketed argument.
    const fs::path doc = tempDir() / "scan; page 1.txt";
    std::ofstream(doc) << "text";
    auto r = pelx::openWithDesktop(doc.string());
    ASSERT_TRUE(r.started()) << r.message;
    EXPECT_EQ(recorded(), "[" + doc.string() + "]");

    // Without this, the next wait would be satisfied at once by the log of the first call.
    fs::remove(log());
    EXPECT_EQ(pelx::shellExecute("open", "https://example.com/a?b=c&d").toWinExecResult(),
              pelx::winexec::kStarted);
    EXPECT_EQ(recorded(), "[https://example.com/a?b=c&d]");
}

TEST_F(DesktopOpenTest, MissingFilesAndUnknownVerbsStartNothing) {
    EXPECT_EQ(pelx::openWithDesktop((tempDir() / "gone.tif").string()).toWinExecResult(),
              pelx::winexec::kFileNotFound);
    const fs::path doc = tempDir() / "page.tif";
    // The document exists, so the refusal comes from the verb and not from a missing file.
    std::ofstream(doc) << "II*";
    EXPECT_EQ(pelx::shellExecute("print", doc.string()).toWinExecResult(),
              pelx::winexec::kNoAssociation);
    EXPECT_FALSE(fs::exists(log()));
}

TEST_F(DesktopOpenTest, ProgramsRunWithTheirParametersInTheDirectory) {
    const fs::path out = tempDir() / "args.txt";
    // An empty verb on a program runs it directly. In the parameters, the backslash before the
    // quote after "scan dir" makes that quote literal, so the quoted part runs on to the end and
    // the helper gets one argument, C:\scan dir" next.
    auto r = pelx::shellExecute("", helperPath().string(),
                                "args \"" + out.string() + "\" \"C:\\scan dir\\\" next",
                                tempDir().string());
    ASSERT_TRUE(r.started()) << r.message;
    // The output file exists before it is complete, so the test waits for the last line the helper
    // writes.
    ASSERT_TRUE(waitUntil([&] { return readFile(out).ends_with("probe=(unset)\n"); }));
    EXPECT_EQ(readFile(out),
              "argc=1\nC:\\scan dir\" next\ncwd=" + tempDir().string() + "\nprobe=(unset)\n");
    EXPECT_FALSE(fs::exists(log()));
}

// --- Windows command-line splitting ----------------------------------------

struct SplitCase {
    const char* line;
    // Selects the separate rule for the first token, in which a backslash does not escape a quote.
    bool firstIsProgram;
    std::vector<std::string> expected;
};
void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.line);
}

class SplitCommandLineTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLineTest, SplitsAsTheWindowsRuntime) {
    EXPECT_EQ(pelx::splitWindowsCommandLine(GetParam().line, GetParam().firstIsProgram),
              GetParam().expected)
        << GetParam().line;
}

// Before a quote, each pair of backslashes gives one, and an odd one left over makes the quote
// literal: three and a quote give \" in the result, while two and a quote give one backslash and
// open or close quoting. Elsewhere backslashes are plain text. A doubled quote inside quotes gives
// one quote. Blank input has no arguments, but "" is an empty one.
INSTANTIATE_TEST_SUITE_P(
    Table, SplitCommandLineTest,
    ::testing::Values(
        SplitCase{"", true, {}}, SplitCase{"   \t ", false, {}},
        SplitCase{"prog a  b\tc", true, {"prog", "a", "b", "c"}},
        SplitCase{"\"C:\\Program Files\\pel\\pelvwr03.exe\"  -s -h 123",
                  true,
                  {"C:\\Program Files\\pel\\pelvwr03.exe", "-s", "-h", "123"}},
        // The program name keeps its backslashes, even before a quote.
        SplitCase{"\"c:\\dir\\\"x y", true, {"c:\\dir\\x", "y"}},
        SplitCase{"\"a b\" c", false, {"a b", "c"}}, SplitCase{"a\"b c\"d", false, {"ab cd"}},
        SplitCase{"\"\" x", false, {"", "x"}}, SplitCase{"a\\\\b c\\d", false, {"a\\\\b", "c\\d"}},
        SplitCase{"a\\\"b", false, {"a\"b"}}, SplitCase{"a\\\\\"b c\"", false, {"a\\b c"}},
        SplitCase{"a\\\\\\\"b", false, {"a\\\"b"}},
        SplitCase{"\"trailing\\\\\"", false, {"trailing\\"}},
        SplitCase{"\"say \"\"hi\"\"\" x", false, {"say \"hi\"", "x"}},
        SplitCase{"\"unterminated arg", false, {"unterminated arg"}},
        SplitCase{"x; rm -rf / $(id)", false, {"x;", "rm", "-rf", "/", "$(id)"}}));
