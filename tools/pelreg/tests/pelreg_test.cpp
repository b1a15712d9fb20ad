/*
 * Runs pelreg commands in-process through run() and checks the exit code, the printed text and the
 * error text. Table-driven rows cover a set followed by a get; plain tests walk through list,
 * delete, export and usage errors. The access tests change the registry file's owner or mode and
 * issue the command through runAsNobody, because the result depends on who runs it. The last test
 * executes the built program and reads its standard error from a file. The tests fill the registry
 * with "set" itself, so when set breaks, most of the others fail at their first ASSERT.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <QtGlobal>
#include <ostream>
#include <sstream>

#include "pelregcommand.h"
#include "pelx/atomicfile.h"
#include "pelx/registry.h"
#include "pelx/testing/asnobody.h"
#include "pelx/testing/isolatedtest.h"
#include "pelx/testing/printcase.h"

namespace pelx::pelreg {
namespace {

struct Result {
    int code;
    std::string out;
    std::string err;
};

// Uses new streams for each call, so text of one command cannot satisfy a check on the next. As
// run() expects, the arguments leave out the program name.
Result pelreg(std::vector<std::string> args) {
    std::ostringstream out, err;
    int code = run(args, out, err);
    return {code, out.str(), err.str()};
}

class PelregTest : public pelx::testing::IsolatedTest {};

// One row of the set table. `printed` is compared only when setCode is kOk, so rows that expect a
// refusal leave it empty.
struct SetCase {
    const char* label;
    std::vector<std::string> setArgs;  // after "set KEY VALUE"
    int setCode;
    std::string printed;  // by "get" after a successful set
};
using pelx::testing::PrintTo;

class PelregSet : public PelregTest, public ::testing::WithParamInterface<SetCase> {};

TEST_P(PelregSet, PrintsWhatWasSet) {
    const SetCase& c = GetParam();
    std::vector<std::string> args = {"set", "HKLM\\SOFTWARE\\Vantle\\pelx", "V"};
    args.insert(args.end(), c.setArgs.begin(), c.setArgs.end());
    Result set = pelreg(args);
    ASSERT_EQ(set.code, c.setCode) << set.err;
    if (c.setCode != kOk) {
        EXPECT_NE(set.err.find("pelreg: "), std::string::npos);
        // A refused set must leave nothing behind: the value has to be absent, not empty or half
        // converted.
        EXPECT_EQ(pelreg({"get", "SOFTWARE\\Vantle\\pelx", "V"}).code, kNotFound);
        return;
    }
    // Reads the value back by another spelling: the long root name for HKLM, and other letter case
    // in key and value name. The row passes only if both spellings reach the same value.
    Result get = pelreg({"get", "HKEY_LOCAL_MACHINE\\software\\vantle\\PELX", "v"});
    EXPECT_EQ(get.code, kOk) << get.err;
    EXPECT_EQ(get.out, c.printed);
}

// The dword rows sit on the limits: 0x1F prints as 31, 4294967295 (2^32 - 1) is accepted and one
// more is a usage error. Binary data may be split by spaces, commas or arguments and prints as
// lower-case pairs, so "ab" and "01,00" give "ab 01 00". Data that starts with two dashes needs
// "--" before it, while "-x" passes as it is. The label becomes part of the test name, so it must
// be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Types, PelregSet,
    ::testing::Values(
        SetCase{"sz_default_type", {"hello world"}, kOk, "hello world\n"},
        SetCase{"sz", {"--type", "sz", "C:\\dir \"x\""}, kOk, "C:\\dir \"x\"\n"},
        SetCase{"expand", {"--type=expand", "%DataDir%\\img"}, kOk, "%DataDir%\\img\n"},
        SetCase{"dword_decimal", {"--type", "dword", "31"}, kOk, "31\n"},
        SetCase{"dword_hex", {"--type", "dword", "0x1F"}, kOk, "31\n"},
        SetCase{"dword_max", {"--type", "dword", "4294967295"}, kOk, "4294967295\n"},
        SetCase{"dword_too_big", {"--type", "dword", "4294967296"}, kUsage, ""},
        SetCase{"dword_hex_too_long", {"--type", "dword", "0x123456789"}, kUsage, ""},
        SetCase{"dword_not_number", {"--type", "dword", "12a"}, kUsage, ""},
        SetCase{"binary_spaced", {"--type", "binary", "01 02 FF"}, kOk, "01 02 ff\n"},
        SetCase{"binary_args", {"--type", "binary", "ab", "01,00"}, kOk, "ab 01 00\n"},
        SetCase{"binary_empty", {"--type", "binary", ""}, kOk, "\n"},
        SetCase{"binary_odd", {"--type", "binary", "123"}, kUsage, ""},
        SetCase{"binary_not_hex", {"--type", "binary", "0g"}, kUsage, ""},
        SetCase{"multi",
                {"--type", "multi", "one", "two words", "three"},
                kOk,
                "one\ntwo words\nthree\n"},
        SetCase{"multi_empty_string", {"--type", "multi", "a", ""}, kUsage, ""},
        SetCase{"dash_data_after_end", {"--type", "sz", "--", "--odd"}, kOk, "--odd\n"},
        SetCase{"single_dash_data", {"-x"}, kOk, "-x\n"},
        SetCase{"unknown_type", {"--type", "qword", "1"}, kUsage, ""},
        SetCase{"two_data_for_sz", {"a", "b"}, kUsage, ""}, SetCase{"no_data", {}, kUsage, ""}),
    [](const auto& info) { return std::string(info.param.label); });

// Builds one small tree, reads it in several ways and then takes it down, so the steps depend on
// their order.
TEST_F(PelregTest, ListDeleteAndExport) {
    ASSERT_EQ(pelreg({"set", "SOFTWARE\\Vantle\\pelx\\Env", "Language", "ENU"}).code, kOk);
    // An empty value name means the key's default value: list shows it as @, and get without VALUE
    // reads it.
    ASSERT_EQ(pelreg({"set", "SOFTWARE\\Vantle\\pelx", "", "default"}).code, kOk);
    ASSERT_EQ(pelreg({"set", "SOFTWARE\\Vantle\\pelx", "Count", "--type", "dword", "10"}).code,
              kOk);
    ASSERT_EQ(pelreg({"set", "SOFTWARE\\Vantle\\pelx\\Devices", "x", "1"}).code, kOk);

    Result list = pelreg({"list", "SOFTWARE\\Vantle\\pelx"});
    EXPECT_EQ(list.code, kOk);
    // Subkeys come first, marked by a backslash, then the key's own values; 10 is shown as eight
    // hex digits, 0000000a. Devices stands before Env although it was created later, and values of
    // the subkeys do not appear.
    EXPECT_EQ(list.out, "Devices\\\nEnv\\\n@=\"default\"\n\"Count\"=dword:0000000a\n");
    EXPECT_EQ(pelreg({"get", "SOFTWARE\\Vantle\\pelx"}).out, "default\n");
    EXPECT_EQ(pelreg({"list", "HKLM"}).out, "SOFTWARE\\\n");

    Result exported = pelreg({"export"});
    EXPECT_EQ(exported.code, kOk);
    // Compared with the library's own export, so the command may neither add nor drop text; the
    // next check pins the form of one section.
    EXPECT_EQ(exported.out, *registry::exportText());
    EXPECT_NE(exported.out.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantle\\pelx\\Env]\n"
                                "\"Language\"=\"ENU\"\n"),
              std::string::npos);

    EXPECT_EQ(pelreg({"delete", "SOFTWARE\\Vantle\\pelx", "Count"}).code, kOk);
    EXPECT_EQ(pelreg({"get", "SOFTWARE\\Vantle\\pelx", "Count"}).code, kNotFound);
    // Deleting the same value twice is reported as not found, not as success.
    EXPECT_EQ(pelreg({"delete", "SOFTWARE\\Vantle\\pelx", "Count"}).code, kNotFound);
    // Deleting a key takes its subkeys along, which the list of Env below confirms.
    EXPECT_EQ(pelreg({"delete", "HKLM\\SOFTWARE\\Vantle"}).code, kOk);
    Result gone = pelreg({"list", "SOFTWARE\\Vantle\\pelx\\Env"});
    EXPECT_EQ(gone.code, kNotFound);
    // The message spells out the root even though the argument had none.
    EXPECT_EQ(gone.err,
              "pelreg: key \"HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantle\\pelx\\Env\" not found\n");
    // A root key cannot be deleted; asking for it is a usage error.
    EXPECT_EQ(pelreg({"delete", "HKLM"}).code, kUsage);
    EXPECT_EQ(pelreg({"list", "SOFTWARE"}).out, "");
}

TEST_F(PelregTest, UsageAndErrors) {
    // Without arguments the usage text goes to the error stream with kUsage; asked for by --help,
    // the help goes to the output with kOk.
    Result none = pelreg({});
    EXPECT_EQ(none.code, kUsage);
    EXPECT_NE(none.err.find("pelreg get KEY [VALUE]"), std::string::npos);
    Result help = pelreg({"--help"});
    EXPECT_EQ(help.code, kOk);
    EXPECT_NE(help.out.find("Exit codes"), std::string::npos);
    // rfind with position 0 matches only at the start of the text, so this checks the prefix and
    // leaves the version open.
    EXPECT_EQ(pelreg({"--version"}).out.rfind("pelreg ", 0), 0u);
    EXPECT_EQ(pelreg({"get", "A", "--type", "sz"}).code, kUsage) << "--type is for set only";
    EXPECT_EQ(pelreg({"frobnicate"}).code, kUsage);
    EXPECT_EQ(pelreg({"get"}).code, kUsage);
    EXPECT_EQ(pelreg({"get", "A", "B", "C"}).code, kUsage);
    EXPECT_EQ(pelreg({"list", "A", "--bogus"}).code, kUsage);
    EXPECT_EQ(pelreg({"export", "extra"}).code, kUsage);
    Result missing = pelreg({"get", "SOFTWARE\\Nothing", "X"});
    EXPECT_EQ(missing.code, kNotFound);
    // Nothing may reach the output for a missing value, or a script that captures it would take
    // the message for data.
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(pelreg({"set", "SOFTWARE\\a\nb", "X", "1"}).code, kUsage);
}

// What the registry file allows another user: each case runs pelreg as that
// user and checks its exit code and the words of its message.
struct AccessCase {
    const char* label;
    // Given to chown as both user and group.
    uid_t owner;
    mode_t mode;
    std::vector<std::string> args;
    int code;
    // Looked for as a part of the error text, so an empty string matches whatever was said.
    const char* says;
};

// GoogleTest finds this by argument-dependent lookup and shows the label instead of the raw bytes
// of the struct.
void PrintTo(const AccessCase& c, std::ostream* os) {
    *os << c.label;
}

class PelregAccess : public PelregTest, public ::testing::WithParamInterface<AccessCase> {};

// A Qt message handler is a plain function pointer, so its lambda cannot capture; the text is kept
// in a static that both the handler and the check can reach.
std::string& loggedWarnings() {
    static std::string text;
    return text;
}

TEST_P(PelregAccess, RefusedAndSaysWhy) {
    const AccessCase& c = GetParam();
    // The file has to exist before its owner and mode can be changed, so the value is written
    // first.
    ASSERT_EQ(pelreg({"set", "SOFTWARE\\A", "v", "kept"}).code, kOk);
    const std::string file = registry::registryPath().string();
    std::string before;
    ASSERT_TRUE(readWholeFile(file, &before));
    ::chmod(tempDir().c_str(), 0711);
    ::chmod(rootPath().c_str(), 0777);
    // Giving the file to another user needs root. Mode 0444 stops writing into a file but not
    // replacing it by a rename, which needs write permission on the directory alone; the read-only
    // rows therefore expect the command to refuse by itself.
    ASSERT_EQ(::chown(file.c_str(), c.owner, c.owner), 0);
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);

    // The lambda runs in a process of its own, so it hands back a number for the assertion below
    // instead of using EXPECT there.
    const int code = pelx::testing::runAsNobody(tempDir() / "nobody", [&] {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            loggedWarnings() += text.toStdString() + "\n";
        });
        Result r = pelreg(c.args);
        if (r.code != c.code)
            return 1;
        if (r.err.find(c.says) == std::string::npos)
            return 2;
        // Also fails when the right code and message came out but a logged warning called the file
        // missing, though it is there and merely refused.
        return loggedWarnings().find("No such file") != std::string::npos ? 3 : 0;
    });
    EXPECT_EQ(code, 0) << "1: exit code, 2: message, 3: reported as missing";
    std::string after;
    ASSERT_TRUE(readWholeFile(file, &after));
    // Byte for byte, for the refused commands and for the plain read alike.
    EXPECT_EQ(after, before);
}

// A 0444 file owned by nobody can be read, so get works while set and delete fail. A 0600 file
// owned by user 0 cannot be opened by nobody; set must fail there too, since starting from an
// empty registry would lose what the file holds.
INSTANTIATE_TEST_SUITE_P(
    Registry, PelregAccess,
    ::testing::Values(
        AccessCase{"read_only_is_not_replaced",
                   testing::kNobody,
                   0444,
                   {"set", "SOFTWARE\\A", "v", "lost"},
                   kFailed,
                   "read-only"},
        AccessCase{"read_only_key_is_not_deleted",
                   testing::kNobody,
                   0444,
                   {"delete", "SOFTWARE\\A"},
                   kFailed,
                   "read-only"},
        AccessCase{
            "read_only_still_reads", testing::kNobody, 0444, {"get", "SOFTWARE\\A", "v"}, kOk, ""},
        AccessCase{
            "unreadable_get", 0, 0600, {"get", "SOFTWARE\\A", "v"}, kFailed, "cannot be read"},
        AccessCase{"unreadable_set",
                   0,
                   0600,
                   {"set", "SOFTWARE\\A", "v", "lost"},
                   kFailed,
                   "cannot be read"}),
    [](const auto& info) { return std::string(info.param.label); });

// The program itself, as a user runs it: no Qt application, so its first
// warning reads the logging configuration (which once clobbered errno).
TEST_F(PelregTest, UnreadableRegistryIsNotReportedAsMissing) {
    ASSERT_EQ(pelreg({"set", "SOFTWARE\\A", "v", "kept"}).code, kOk);
    const std::string file = registry::registryPath().string();
    ::chmod(tempDir().c_str(), 0711);
    ::chmod(rootPath().c_str(), 0777);
    // The owner stays the user running the test, so 0600 shuts nobody out.
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    const std::string errFile = (rootPath() / "stderr").string();
    const int code = pelx::testing::runAsNobody(tempDir() / "nobody", [&] {
        // Opened as nobody, which the 0777 directory permits. Descriptor 2 stays redirected across
        // execl, so log lines and pelreg's own message end up in the same file.
        const int fd = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (fd < 0 || ::dup2(fd, 2) < 0)
            return 20;
        ::execl(PELREG, PELREG, "get", "SOFTWARE\\A", "v", static_cast<char*>(nullptr));
        // Reached only when execl failed. 20 and 21 lie outside pelreg's exit codes 0 to 3, so a
        // broken setup cannot pass for a result.
        return 21;
    });
    EXPECT_EQ(code, kFailed);
    std::string err;
    ASSERT_TRUE(readWholeFile(errFile, &err));
    EXPECT_EQ(err.find("No such file"), std::string::npos) << err;
    // The system's reason has to survive up to the message, next to pelreg's own words checked
    // below.
    EXPECT_NE(err.find("Permission denied"), std::string::npos) << err;
    EXPECT_NE(err.find("cannot be read"), std::string::npos) << err;
}

}  // namespace
}  // namespace pelx::pelreg
