/*
 * Runs the pelini program as a child process and checks its exit code, its output and the ini
 * files it leaves behind. The fixture's helper sends both output streams to files in the test's
 * temp directory, waits for the child to end and reads the files back. Commands in a test thus run
 * strictly one after another, and later ones see what earlier ones stored. The read-only case
 * execs the program itself, because it has to run under another user.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "pelx/atomicfile.h"
#include "pelx/testing/asnobody.h"
#include "pelx/testing/isolatedtest.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct Outcome {
    // Stays -1 when the child could not be spawned or was ended by a signal, so it matches none of
    // the expected codes 0, 1 and 2.
    int exitCode = -1;
    std::string out;
    std::string err;
};

class PeliniTest : public pelx::testing::IsolatedTest {
protected:
    Outcome pelini(std::vector<std::string> args) {
        // posix_spawn takes argv[0] as a path and does not search PATH, so the program's path goes
        // in first.
        args.insert(args.begin(), PELINI);
        // The pointers refer to the strings inside args, so args must not change from here until
        // the spawn.
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string out = (tempDir() / "out").string(), err = (tempDir() / "err").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // With files instead of pipes the child cannot block on a full pipe while this process
        // sits in waitpid. O_TRUNC keeps the output of an earlier call out of this one.
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        pid_t pid = -1;
        Outcome run;
        if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
            int status = 0;
            ::waitpid(pid, &status, 0);
            run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        pelx::readWholeFile(out, &run.out);
        pelx::readWholeFile(err, &run.err);
        return run;
    }
};

TEST_F(PeliniTest, PrintsResultAndTheBytesWritten) {
    const std::string file = (tempDir() / "t.ini").string();
    EXPECT_EQ(pelini({"set", file, "Main", "Name", "abcdef"}).out, "1\n");
    EXPECT_EQ(pelini({"set", file, "Other", "n", "-12"}).exitCode, 0);

    // The first line is the length without the closing NUL, 6 for "abcdef", and a NUL is printed
    // as the two characters \0. Section and key are found although their case differs.
    EXPECT_EQ(pelini({"get", file, "main", "name"}).out, "6\nabcdef\\0\n");
    // A size of 4 holds three characters and the NUL, hence "abc" and 3.
    EXPECT_EQ(pelini({"get", file, "main", "name", "--size", "4"}).out, "3\nabc\\0\n");
    EXPECT_EQ(pelini({"get", file, "main", "none", "dflt"}).out, "4\ndflt\\0\n");
    EXPECT_EQ(pelini({"get-int", file, "other", "n", "5"}).out, "-12\n");
    // Each name counts with its NUL, 5 for Main and 6 for Other; the NUL that ends the list is not
    // counted.
    EXPECT_EQ(pelini({"sections", file}).out, "11\nMain\\0Other\\0\\0\n");
    // Cut as the original cuts a list: size-2 bytes, then two NULs.
    EXPECT_EQ(pelini({"sections", file, "--size=6"}).out, "4\nMain\\0\\0\n");
    // "Name=abcdef" has 11 characters and its NUL makes 12.
    EXPECT_EQ(pelini({"section", file, "Main"}).out, "12\nName=abcdef\\0\\0\n");

    EXPECT_EQ(pelini({"delete-key", file, "main", "NAME"}).out, "1\n");
    EXPECT_EQ(pelini({"keys", file, "Main"}).out, "0\n\\0\\0\n");
    EXPECT_EQ(pelini({"delete-section", file, "Main"}).exitCode, 0);
    EXPECT_EQ(pelini({"sections", file}).out, "6\nOther\\0\\0\n");

    // A bare name lands in the data root.
    EXPECT_EQ(pelini({"set", "bare.ini", "S", "k", "--", "--v"}).out, "1\n");
    std::string text;
    ASSERT_TRUE(pelx::readWholeFile(rootPath() / "bare.ini", &text));
    // The "--" ended the options, so "--v" was taken as the value and the "--" itself was not
    // stored.
    EXPECT_EQ(text, "[S]\nk=--v\n");
}

TEST_F(PeliniTest, ExitCodes) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
    };
    // A directory cannot be written as an ini file, so this case passes the argument checks and
    // fails only in the write, with 1 instead of 2.
    const std::string dirAsFile = tempDir().string();
    const Case cases[] = {
        {{}, 2},
        {{"frobnicate", "x.ini"}, 2},
        {{"get", "x.ini", "S"}, 2},
        {{"get", "x.ini", "S", "K", "--size", "many"}, 2},
        {{"set", "x.ini", "S", "K", "V", "--size", "3"}, 2},
        {{"get-int", "x.ini", "S", "K", "seven"}, 2},
        {{"get", "x.ini", "S", "K", "--bogus"}, 2},
        {{"--help"}, 0},
        {{"--version"}, 0},
        {{"set", dirAsFile, "S", "K", "V"}, 1},
    };
    for (const Case& c : cases) {
        Outcome run = pelini(c.args);
        // The case without arguments has no args[0] to name it by, hence the test for empty.
        EXPECT_EQ(run.exitCode, c.exitCode) << (c.args.empty() ? "" : c.args[0]) << ": " << run.err;
        if (c.exitCode == 2) {
            EXPECT_NE(run.err.find("usage: pelini"), std::string::npos);
        }
    }
}

TEST_F(PeliniTest, ReadOnlyFileIsRefusedWithAReason) {
    // Another user's view: a read-only file in a folder anyone may write.
    const fs::path dir = tempDir() / "shared";
    // Mode 0711 on the parent lets the other user pass through to "shared" by name without listing
    // it. chmod sets the modes exactly, whatever the umask is.
    fs::create_directory(dir);
    ::chmod(tempDir().c_str(), 0711);
    ::chmod(dir.c_str(), 0777);
    const std::string file = (dir / "ro.ini").string();
    ASSERT_TRUE(pelx::writeFileAtomically(file, "[S]\nk=1\n"));
    ASSERT_EQ(::chown(file.c_str(), pelx::testing::kNobody, pelx::testing::kNobody), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    const std::string errFile = (dir / "stderr").string();
    // The codes 20 and 21 tell a failed setup or exec from pelini's own exit codes.
    const int code = pelx::testing::runAsNobody(tempDir() / "nobody", [&] {
        const int fd = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (fd < 0 || ::dup2(fd, 2) < 0)
            return 20;
        const int out = ::open("/dev/null", O_WRONLY);
        if (out < 0 || ::dup2(out, 1) < 0)
            return 20;
        ::execl(PELINI, PELINI, "set", file.c_str(), "S", "k", "2", static_cast<char*>(nullptr));
        // Reached only when execl failed, since a successful exec does not return.
        return 21;
    });
    EXPECT_EQ(code, 1);
    std::string err, text;
    ASSERT_TRUE(pelx::readWholeFile(errFile, &err));
    EXPECT_NE(err.find("read-only"), std::string::npos) << err;
    ASSERT_TRUE(pelx::readWholeFile(file, &text));
    // A rename needs write permission on the folder only, so the file could have been replaced
    // despite its mode; its old text shows that it was not.
    EXPECT_EQ(text, "[S]\nk=1\n");
}

TEST_F(PeliniTest, HugeFileIsRefusedWithAReason) {
    const std::string file = (tempDir() / "huge.ini").string();
    ASSERT_TRUE(pelx::writeFileAtomically(file, "[S]\nk=1\n"));
    // 3 GiB is 3221225472, more than a 32-bit int can hold, so the shift is done in long long.
    ASSERT_EQ(::truncate(file.c_str(), 3LL << 30), 0);  // sparse: no disk used
    // The file does hold k=1, yet get answers with the default and gives the reason on stderr.
    Outcome get = pelini({"get", file, "S", "k", "dflt"});
    EXPECT_EQ(get.out, "4\ndflt\\0\n");
    EXPECT_NE(get.err.find("larger than"), std::string::npos) << get.err;
    Outcome set = pelini({"set", file, "S", "k", "2"});
    EXPECT_EQ(set.exitCode, 1);
    EXPECT_NE(set.err.find("larger than 64 MiB"), std::string::npos) << set.err;
}

}  // namespace
