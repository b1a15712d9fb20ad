// The registry file as people and other tools leave it: hand-edited, damaged,
// with other trees in it.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "pelx/testing/memorycap.h"
#include "pelx/testing/printcase.h"
#include "registryfixture.h"

namespace pelx::registry::testing {
namespace {

// Reads the data as a C string: it must hold a terminating NUL, and text behind an inner NUL is
// not seen.
std::string str(const Value& v) {
    return reinterpret_cast<const char*>(v.data.data());
}

TEST_F(RegistryTest, DamagedFileLoadsTheGoodKeysAndKeepsTheRest) {
    // Mixes good and bad lines behind a UTF-8 byte order mark, with CRLF line ends. Good entries
    // stand on both sides of the bad ones, so a reader that gave up at the first error would fail
    // the checks below.
    const std::string damaged =
        "\xEF\xBB\xBFREGEDIT4\r\n"
        "\r\n"
        "stray line before any key\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Good]\r\n"
        "\"Name\"=\"value\"\r\n"
        "\"Unclosed=\"oops\r\n"
        "\"BadDword\"=dword:xyz\r\n"
        "\"BadHex\"=hex:01,zz\r\n"
        "\"Wrapped\"=hex:01,02,\\\r\n"
        "  03,04\r\n"
        "garbage \x01\x02 bytes\r\n"
        "; a comment\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Broken\r\n"
        "\"AfterBrokenHeader\"=dword:00000001\r\n"
        "[HKEY_CURRENT_USER\\Other]\r\n"
        "\"Foreign\"=\"kept\"\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Second]\r\n"
        "@=\"default\"\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\good]\r\n"
        "\"Merged\"=dword:00000002\r\n";
    writeFile(damaged);

    HKEY h = nullptr;
    ASSERT_EQ(open("SOFTWARE\\Good", &h), ERROR_SUCCESS);
    KeyHandle good(h);
    EXPECT_EQ(str(*query(good.key, "Name")), "value");
    // The trailing backslash joins the two lines, giving four bytes from one entry.
    EXPECT_EQ(query(good.key, "Wrapped")->data, (std::vector<BYTE>{1, 2, 3, 4}));
    // The section spelled "good" folds to the same key as "Good", so its value joins those read
    // earlier.
    EXPECT_EQ(query(good.key, "Merged")->data, (std::vector<BYTE>{2, 0, 0, 0}));
    // Lines under a damaged key line belong to no key we know.
    EXPECT_FALSE(query(good.key, "AfterBrokenHeader"));
    EXPECT_FALSE(query(good.key, "BadDword"));
    ASSERT_EQ(open("SOFTWARE\\Second", &h), ERROR_SUCCESS);
    KeyHandle second(h);
    EXPECT_EQ(str(*query(second.key, "")), "default");
    // The section of the other tree must not turn up under HKEY_LOCAL_MACHINE.
    EXPECT_EQ(open("Other", &h), ERROR_FILE_NOT_FOUND);

    // A change rewrites the file and loses none of what it could not read.
    KeyHandle added(create("SOFTWARE\\Added"));
    ASSERT_EQ(set(added.key, "New", REG_DWORD, {5, 0, 0, 0}), ERROR_SUCCESS);
    const std::string text = fileText();
    for (const char* kept :
         {"stray line before any key", "\"Unclosed=\"oops", "\"BadDword\"=dword:xyz",
          "\"BadHex\"=hex:01,zz", "garbage \x01\x02 bytes", "; a comment",
          "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Broken", "\"AfterBrokenHeader\"=dword:00000001",
          "[HKEY_CURRENT_USER\\Other]", "\"Foreign\"=\"kept\"", "\"New\"=dword:00000005",
          "@=\"default\""})
        EXPECT_NE(text.find(kept), std::string::npos) << kept << "\n" << text;
    // The input used CRLF, but the rewritten file uses bare line feeds throughout.
    EXPECT_EQ(text.find('\r'), std::string::npos);

    // Rewriting what was written changes nothing: the kept lines stay put.
    reloadFromFile();
    // Going to 6 and back to 5 makes two real changes; setting 5 at once would match the stored
    // value. The text must then equal the first rewrite byte for byte, so kept lines are neither
    // moved nor repeated.
    ASSERT_EQ(set(added.key, "New", REG_DWORD, {6, 0, 0, 0}), ERROR_SUCCESS);
    ASSERT_EQ(set(added.key, "New", REG_DWORD, {5, 0, 0, 0}), ERROR_SUCCESS);
    EXPECT_EQ(fileText(), text);
}

// One unusable or borderline file content; the label becomes the test's name.
struct Junk {
    const char* label;
    std::string text;
};
using pelx::testing::PrintTo;

class JunkFile : public RegistryTest, public ::testing::WithParamInterface<Junk> {};

// A missing key must still be reported as missing, not as a parse failure. The value is then
// written over the junk and read back from the file, which shows that the rewritten text can be
// parsed.
TEST_P(JunkFile, NeverCrashesAndStaysWritable) {
    writeFile(GetParam().text);
    HKEY h = nullptr;
    EXPECT_EQ(open("SOFTWARE\\Missing", &h), ERROR_FILE_NOT_FOUND);
    ASSERT_TRUE(writeString("SOFTWARE\\Vantle", "After", "ok"));
    reloadFromFile();
    EXPECT_EQ(readString("SOFTWARE\\Vantle", "After"), "ok");
}

// The contents with NUL bytes are built with explicit lengths, as a plain literal would end at the
// first NUL. The type in "hex_type_overflow" has nine hex digits, one more than a 32-bit DWORD can
// hold.
INSTANTIATE_TEST_SUITE_P(
    Files, JunkFile,
    ::testing::Values(Junk{"empty", ""}, Junk{"nuls", std::string(64, '\0')},
                      Junk{"only_header", "REGEDIT4"},
                      Junk{"no_header", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantle]\n\"a\"=\"b\""},
                      Junk{"brackets", "[\n]\n[]\n[[[\n]]]\n"},
                      Junk{"continuation_at_end", "[HKEY_LOCAL_MACHINE\\A]\n\"x\"=hex:01,\\"},
                      Junk{"hex_type_overflow", "[HKEY_LOCAL_MACHINE\\A]\n\"x\"=hex(123456789):00"},
                      Junk{"binary", std::string("\xff\xfe\x00\x01[\x80]\n\"\\", 10)}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(RegistryTest, UnreadableFileIsNeverOverwritten) {
    std::filesystem::create_directories(registryPath());  // a directory cannot be read as text
    HKEY h = nullptr;
    EXPECT_EQ(open("SOFTWARE", &h), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\X", 0, nullptr, 0, KEY_WRITE, nullptr,
                             &h, nullptr),
              ERROR_ACCESS_DENIED);
    // The refused create must leave what stands at the path untouched, here the directory.
    EXPECT_TRUE(std::filesystem::is_directory(registryPath()));
    EXPECT_FALSE(exportText());
}

TEST_F(RegistryTest, HugeFileIsRefusedAndKept) {
    ASSERT_TRUE(writeString("SOFTWARE\\Vantle", "v", "x"));
    // 3 GiB. The LL suffix makes the shift 64 bits wide, since the result does not fit a 32-bit
    // int.
    constexpr off_t kHuge = 3LL << 30;
    ASSERT_EQ(::truncate(registryPath().c_str(), kHuge), 0);  // sparse: no disk used
    HKEY h = nullptr;
    EXPECT_EQ(open("SOFTWARE", &h), ERROR_FILE_TOO_LARGE);
    EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\X", 0, nullptr, 0, KEY_WRITE, nullptr,
                             &h, nullptr),
              ERROR_FILE_TOO_LARGE);
    EXPECT_FALSE(exportText());
    // The unchanged size shows that the refused create did not replace the file with a fresh,
    // small one.
    EXPECT_EQ(std::filesystem::file_size(registryPath()), static_cast<uintmax_t>(kHuge));
}

TEST_F(RegistryTest, OutOfMemoryIsAStatusNotAnAbort) {
    if (!pelx::testing::kCanCapMemory)
        GTEST_SKIP() << "the sanitizers own the address space";
    // truncate does not create a file, so one has to exist before it can be stretched.
    ASSERT_TRUE(writeString("SOFTWARE\\Vantle", "v", "x"));
    // Under the size limit, far over what the child may allocate.
    ASSERT_EQ(::truncate(registryPath().c_str(), 48 << 20), 0);
    // The file is 48 MiB and the cap 8 MiB, so loading the text has to fail. The lambda reports
    // through its result, 0 for the expected status and 1 for another, while -1 stands for a child
    // that died.
    const int code = pelx::testing::runWithMemoryCap(8 << 20, [] {
        HKEY h = nullptr;
        return RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, &h) ==
                       ERROR_NOT_ENOUGH_MEMORY
                   ? 0
                   : 1;
    });
    EXPECT_EQ(code, 0) << "-1: died, 1: another status";
}

TEST_F(RegistryTest, ExportGivesTheFileText) {
    // An empty registry still exports the header and a blank line.
    EXPECT_EQ(exportText(), "REGEDIT4\n\n");
    ASSERT_TRUE(writeString("SOFTWARE\\Vantle\\pelx", "DataDir", "/srv/pelx"));
    ASSERT_TRUE(writeDword("SOFTWARE\\Vantle\\pelx", "Count", 10));
    // Parent keys created on the way get sections of their own, even without values. Values appear
    // in creation order, so "DataDir" precedes "Count", and 10 is written as eight hex digits,
    // 0000000a.
    EXPECT_EQ(exportText(),
              "REGEDIT4\n"
              "\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE]\n"
              "\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantle]\n"
              "\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantle\\pelx]\n"
              "\"DataDir\"=\"/srv/pelx\"\n"
              "\"Count\"=dword:0000000a\n"
              "\n");
}

}  // namespace
}  // namespace pelx::registry::testing
