/*
 * Exercises the registry calls through the shared fixture: storing and querying values,
 * enumerating, deleting, naming and handle checks. Many tests follow one path: create a key, set
 * values, call reloadFromFile, then query again, so that both the tree in memory and its text form
 * are covered. Several also inspect the file text directly, because a matching error in writer and
 * reader would cancel out in a round trip. KeyHandle wraps the handles that have to last for a
 * whole test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "pelx/testing/printcase.h"
#include "registryfixture.h"

namespace pelx::registry::testing {
namespace {

using ::testing::TestWithParam;
using ::testing::ValuesIn;

// One value type with its expected forms. given and stored differ where string data arrives
// without its terminator.
struct TypeCase {
    const char* label;
    DWORD type;
    std::vector<BYTE> given;   // what the caller sets
    std::vector<BYTE> stored;  // what a query returns
    const char* entry;         // the line in the file
};
using pelx::testing::PrintTo;

// Makes a repeatable byte pattern: 00, 07, 0e, 15 and so on, wrapping past 255, so that index 37
// gives 259 - 256 = 3. Lost or swapped neighbours therefore show up in a comparison.
std::vector<BYTE> seq(size_t n) {
    std::vector<BYTE> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<BYTE>(i * 7);
    return v;
}

// Explicit string lengths count the terminating NUL: "hello" with 6 is already terminated, while
// bytesOf("abc") leaves the NUL to be added. Data that does not suit the readable form falls back
// to hex with the type number: a string with an inner NUL becomes hex(1) and a two-byte dword
// hex(4). Dwords are stored low byte first, so 78 56 34 f2 reads as f2345678. The entry of
// "binary_long_wraps" holds just the first four bytes, as the search needs no more than the start
// of the entry.
const TypeCase kTypeCases[] = {
    {"sz", REG_SZ, bytesOf(std::string("hello", 6)), bytesOf(std::string("hello", 6)),
     "\"v\"=\"hello\""},
    {"sz_without_nul", REG_SZ, bytesOf("abc"), bytesOf(std::string("abc", 4)), "\"v\"=\"abc\""},
    {"sz_empty", REG_SZ, {}, {0}, "\"v\"=\"\""},
    {"sz_escapes", REG_SZ, bytesOf(std::string("C:\\a \"b\"\nc", 11)),
     bytesOf(std::string("C:\\a \"b\"\nc", 11)), "\"v\"=\"C:\\\\a \\\"b\\\"\\nc\""},
    {"sz_inner_nul", REG_SZ, bytesOf(std::string("a\0b", 4)), bytesOf(std::string("a\0b", 4)),
     "\"v\"=hex(1):61,00,62,00"},
    {"expand", REG_EXPAND_SZ, bytesOf(std::string("%DATA%\\x", 9)),
     bytesOf(std::string("%DATA%\\x", 9)), "\"v\"=hex(2):25,44,41,54,41,25,5c,78,00"},
    {"dword", REG_DWORD, {0x0a, 0, 0, 0}, {0x0a, 0, 0, 0}, "\"v\"=dword:0000000a"},
    {"dword_high",
     REG_DWORD,
     {0x78, 0x56, 0x34, 0xf2},
     {0x78, 0x56, 0x34, 0xf2},
     "\"v\"=dword:f2345678"},
    {"dword_wrong_size", REG_DWORD, {1, 2}, {1, 2}, "\"v\"=hex(4):01,02"},
    {"binary",
     REG_BINARY,
     {0x00, 0x01, 0xab, 0xff},
     {0x00, 0x01, 0xab, 0xff},
     "\"v\"=hex:00,01,ab,ff"},
    {"binary_empty", REG_BINARY, {}, {}, "\"v\"=hex:"},
    {"binary_long_wraps", REG_BINARY, seq(60), seq(60), "\"v\"=hex:00,07,0e,15"},
    {"multi", REG_MULTI_SZ, bytesOf(std::string("ab\0c\0\0", 6)),
     bytesOf(std::string("ab\0c\0\0", 6)), "\"v\"=hex(7):61,62,00,63,00,00"},
    {"multi_unterminated", REG_MULTI_SZ, bytesOf("ab"), bytesOf(std::string("ab\0\0", 4)),
     "\"v\"=hex(7):61,62,00,00"},
    {"other_type",
     11,
     {1, 2, 3, 4, 5, 6, 7, 8},
     {1, 2, 3, 4, 5, 6, 7, 8},
     "\"v\"=hex(b):01,02,03,04,05,06,07,08"},
};

class TypeRoundTrip : public RegistryTest, public ::testing::WithParamInterface<TypeCase> {};

// The first pass checks the value as set, the second as parsed back from the file. The type is
// compared as well, since the same bytes can be stored under several types.
TEST_P(TypeRoundTrip, SurvivesTheFile) {
    const TypeCase& c = GetParam();
    KeyHandle k(create("SOFTWARE\\Vantle\\pelx"));
    ASSERT_EQ(set(k.key, "v", c.type, c.given), ERROR_SUCCESS);
    for (bool fromFile : {false, true}) {
        if (fromFile)
            reloadFromFile();
        auto v = query(k.key, "v");
        ASSERT_TRUE(v) << (fromFile ? "after re-reading the file" : "in memory");
        EXPECT_EQ(v->type, c.type);
        EXPECT_EQ(v->data, c.stored);
    }
    // The leading line break ties the match to the start of a line.
    EXPECT_NE(fileText().find(std::string("\n") + c.entry), std::string::npos) << fileText();
}

INSTANTIATE_TEST_SUITE_P(Types, TypeRoundTrip, ValuesIn(kTypeCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(RegistryTest, LongHexWrapsAtEightyColumns) {
    KeyHandle k(create("SOFTWARE\\Vantle"));
    // At three characters a byte, 200 bytes take about 600 characters, which needs more than seven
    // lines of 80 and so well over the two continuations checked below.
    ASSERT_EQ(set(k.key, "blob", REG_BINARY, seq(200)), ERROR_SUCCESS);
    const std::string text = fileText();
    size_t start = 0;
    int continued = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        std::string line = text.substr(start, nl - start);
        EXPECT_LE(line.size(), 80u) << line;
        if (!line.empty() && line.back() == '\\')
            ++continued;
        // Each line, the last one included, has to end in a line feed for this step to move
        // forward.
        start = nl + 1;
    }
    EXPECT_GT(continued, 2);
}

TEST_F(RegistryTest, DefaultValueIsTheUnnamedOne) {
    KeyHandle k(create("SOFTWARE\\App Paths\\Tool.exe"));
    // A null name and an empty one address the same value, which the file writes as @ without
    // quotes. The test sets and deletes it through null and reads it through both.
    ASSERT_EQ(set(k.key, nullptr, REG_SZ, bytesOf(std::string("/usr/bin/tool", 14))),
              ERROR_SUCCESS);
    EXPECT_NE(fileText().find("\n@=\"/usr/bin/tool\"\n"), std::string::npos);
    reloadFromFile();
    auto unnamed = query(k.key, "");
    ASSERT_TRUE(unnamed);
    EXPECT_STREQ(reinterpret_cast<const char*>(unnamed->data.data()), "/usr/bin/tool");
    EXPECT_TRUE(query(k.key, nullptr));
    EXPECT_EQ(RegDeleteValue(k.key, nullptr), ERROR_SUCCESS);
    EXPECT_FALSE(query(k.key, ""));
}

TEST_F(RegistryTest, QueryFollowsTheMoreDataRule) {
    KeyHandle k(create("SOFTWARE\\Vantle"));
    ASSERT_EQ(set(k.key, "Language", REG_SZ, bytesOf(std::string("ENU", 4))), ERROR_SUCCESS);

    DWORD type = 0, size = 0;
    EXPECT_EQ(RegQueryValueEx(k.key, "Language", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 4u);  // the terminating NUL is counted

    char buf[8];
    // The filler is not NUL, so the later string comparison passes only if the call itself writes
    // the terminator.
    std::memset(buf, 'x', sizeof buf);
    // One byte short: "ENU" needs four with its NUL. The call must fail and put the needed size
    // into the same variable.
    size = 3;
    EXPECT_EQ(
        RegQueryValueEx(k.key, "Language", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size),
        ERROR_MORE_DATA);
    EXPECT_EQ(size, 4u);

    size = 4;
    EXPECT_EQ(
        RegQueryValueEx(k.key, "Language", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size),
        ERROR_SUCCESS);
    EXPECT_STREQ(buf, "ENU");
    EXPECT_EQ(size, 4u);

    // A buffer without a size is refused, because the call could not know how much it may write.
    EXPECT_EQ(
        RegQueryValueEx(k.key, "Language", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), nullptr),
        ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegQueryValueEx(k.key, "Missing", nullptr, &type, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
    // The type-only query is fine too.
    EXPECT_EQ(RegQueryValueEx(k.key, "Language", nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
}

TEST_F(RegistryTest, EnumerationOrderAndEnd) {
    KeyHandle root(create("SOFTWARE\\Order"));
    // The names tell upper-case folding from lower-case: '_' (5F) sorts after 'Z' (5A) but before
    // 'a' (61). Each handle is closed at once, since just the keys are needed.
    for (const char* name : {"beta", "_under", "Alpha", "gamma"})
        RegCloseKey(create(std::string("SOFTWARE\\Order\\") + name));
    // Created neither in sorted nor in reverse order, so sorting the values in any direction would
    // be noticed. The empty name also shows that the default value gets no special place.
    for (const char* name : {"z", "", "a"})
        ASSERT_EQ(set(root.key, name, REG_DWORD, {1, 0, 0, 0}), ERROR_SUCCESS);
    reloadFromFile();

    std::vector<std::string> keys;
    char name[64];
    DWORD cch = sizeof name;
    // cch goes in as the buffer size and comes back as the name's length, so it has to be reset
    // before each call. Otherwise a name longer than the one before it might no longer fit.
    for (DWORD i = 0;
         RegEnumKeyEx(root.key, i, name, &cch, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
         ++i, cch = sizeof name) {
        EXPECT_EQ(cch, std::strlen(name));
        keys.push_back(name);
    }
    // Upper-cased order: '_' sorts after the letters.
    EXPECT_EQ(keys, (std::vector<std::string>{"Alpha", "beta", "gamma", "_under"}));
    cch = sizeof name;
    // Four keys have the indices 0 to 3, so 4 is the first one past the end.
    EXPECT_EQ(RegEnumKeyEx(root.key, 4, name, &cch, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);

    std::vector<std::string> values;
    cch = sizeof name;
    DWORD type = 0;
    for (DWORD i = 0;
         RegEnumValue(root.key, i, name, &cch, nullptr, &type, nullptr, nullptr) == ERROR_SUCCESS;
         ++i, cch = sizeof name) {
        EXPECT_EQ(type, REG_DWORD);
        values.push_back(name);
    }
    EXPECT_EQ(values, (std::vector<std::string>{"z", "", "a"}));
    cch = sizeof name;
    EXPECT_EQ(RegEnumValue(root.key, 3, name, &cch, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
}

TEST_F(RegistryTest, EnumerationBuffersTooSmall) {
    KeyHandle k(create("SOFTWARE\\Small\\LongKeyName"));
    KeyHandle parent(create("SOFTWARE\\Small"));
    ASSERT_EQ(set(parent.key, "Name", REG_SZ, bytesOf(std::string("0123456789", 11))),
              ERROR_SUCCESS);

    char name[32];
    // On failure cch returns the needed size with the NUL, 12, and can be passed straight back. On
    // success it would be the length without the NUL.
    DWORD cch = 11;  // "LongKeyName" needs 12 with its NUL
    EXPECT_EQ(RegEnumKeyEx(parent.key, 0, name, &cch, nullptr, nullptr, nullptr, nullptr),
              ERROR_MORE_DATA);
    EXPECT_EQ(cch, 12u);
    EXPECT_EQ(RegEnumKeyEx(parent.key, 0, name, &cch, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_STREQ(name, "LongKeyName");

    BYTE data[32];
    // The name fits here and just the data is too short: ten digits and a NUL make 11 bytes.
    DWORD cb = 5;
    cch = sizeof name;
    EXPECT_EQ(RegEnumValue(parent.key, 0, name, &cch, nullptr, nullptr, data, &cb),
              ERROR_MORE_DATA);
    EXPECT_EQ(cb, 11u);
    // Now the name is what does not fit: "Name" needs 5 with its NUL.
    cch = 2;
    EXPECT_EQ(RegEnumValue(parent.key, 0, name, &cch, nullptr, nullptr, nullptr, nullptr),
              ERROR_MORE_DATA);
    EXPECT_EQ(cch, 5u);
    EXPECT_EQ(RegEnumValue(parent.key, 0, nullptr, &cch, nullptr, nullptr, nullptr, nullptr),
              ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryTest, NamesAreCaseBlindAndKeepTheirCase) {
    DWORD disposition = 0;
    // The names also differ in the case of a letter outside ASCII, so folding that handled only A
    // to Z would create a second key here.
    KeyHandle created(create("Software\\Vantle\\Ärger", &disposition));
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    KeyHandle again(create("SOFTWARE\\VANTLE\\äRGER", &disposition));
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);

    ASSERT_EQ(set(created.key, "Language", REG_SZ, bytesOf(std::string("DEU", 4))), ERROR_SUCCESS);
    // Written through the second handle and in another spelling, this must replace the data of
    // "Language" and leave its stored name alone.
    ASSERT_EQ(set(again.key, "LANGUAGE", REG_SZ, bytesOf(std::string("ENU", 4))), ERROR_SUCCESS);
    reloadFromFile();

    HKEY opened = nullptr;
    // Forward slashes separate keys just as backslashes do.
    ASSERT_EQ(open("software/vantle/ärger", &opened), ERROR_SUCCESS);
    KeyHandle k(opened);
    auto v = query(k.key, "language");
    ASSERT_TRUE(v);
    EXPECT_STREQ(reinterpret_cast<const char*>(v->data.data()), "ENU");

    char name[32];
    DWORD cch = sizeof name;
    ASSERT_EQ(RegEnumValue(k.key, 0, name, &cch, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_STREQ(name, "Language");
    cch = sizeof name;
    // No second entry may exist, which shows that both writes reached one value.
    EXPECT_EQ(RegEnumValue(k.key, 1, name, &cch, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
    EXPECT_NE(fileText().find("[HKEY_LOCAL_MACHINE\\Software\\Vantle\\Ärger]"), std::string::npos);
    // Bytes that are not UTF-8 are names of their own, not folded together.
    KeyHandle a(create("SOFTWARE\\Raw\\\xff"));
    // If undecodable bytes were folded to one common replacement, this would open the key created
    // just before.
    KeyHandle b(create("SOFTWARE\\Raw\\\xfe", &disposition));
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
}

TEST_F(RegistryTest, DeletingAKeyTakesItsTree) {
    KeyHandle c(create("SOFTWARE\\Tree\\B\\C"));
    ASSERT_EQ(set(c.key, "x", REG_DWORD, {1, 0, 0, 0}), ERROR_SUCCESS);
    KeyHandle sibling(create("SOFTWARE\\Tree\\Keep"));
    HKEY b = nullptr;
    ASSERT_EQ(open("SOFTWARE\\Tree\\B", &b), ERROR_SUCCESS);
    // Opened before the deletion, to check later that nothing can be created below a deleted key
    // through an old handle.
    KeyHandle bh(b);

    // The path is given in other case than at creation, and the key still has a sub key, which
    // must not block the deletion.
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "software\\tree\\b"), ERROR_SUCCESS);
    reloadFromFile();
    HKEY gone = nullptr;
    EXPECT_EQ(open("SOFTWARE\\Tree\\B\\C", &gone), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(gone, nullptr);
    EXPECT_EQ(open("SOFTWARE\\Tree\\B", &gone), ERROR_FILE_NOT_FOUND);
    // Handles to the deleted keys now find nothing, and do not bring them back.
    EXPECT_FALSE(query(c.key, "x"));
    EXPECT_EQ(set(c.key, "x", REG_DWORD, {2, 0, 0, 0}), ERROR_FILE_NOT_FOUND);
    HKEY below = nullptr;
    EXPECT_EQ(RegCreateKeyEx(bh.key, "D", 0, nullptr, 0, KEY_WRITE, nullptr, &below, nullptr),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(open("SOFTWARE\\Tree\\B", &gone), ERROR_FILE_NOT_FOUND);
    // Looks at the text itself, so that leftover sections are found even if no call can reach
    // them.
    EXPECT_EQ(fileText().find("Tree\\B"), std::string::npos);

    HKEY keep = nullptr;
    ASSERT_EQ(open("SOFTWARE\\Tree\\Keep", &keep), ERROR_SUCCESS);
    RegCloseKey(keep);
    // Deleting a second time reports the key as missing.
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tree\\B"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKey(sibling.key, ""), ERROR_SUCCESS);  // the key itself
    // An empty name means the key behind the handle, which is refused for the root, while a null
    // name is an invalid argument.
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, ""), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, nullptr), ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryTest, OddNamesSurviveAndNeverBecomePaths) {
    // These names contain characters that carry meaning in the file: quotes, backslashes, line
    // breaks, brackets, '=', '@' and ';'. Leading and trailing spaces must survive too.
    const std::vector<std::string> valueNames = {
        "quote\"d",  "back\\slash", "line\nbreak\r", "[bracket]", "a=b", "@",
        "  spaced ", ";comment",    "../../escape",  "\"",        "\\",  "tab\there"};
    // The name holds a ']' that does not end the section header, and dots and slashes within it
    // must not lead anywhere else on disk.
    const std::string keyName = "we]ird \"key\" = ;x ../..";
    KeyHandle k(create("SOFTWARE\\" + keyName));
    // Each value stores its own index, so the check after the reload also notices two names that
    // were mixed up or merged.
    for (size_t i = 0; i < valueNames.size(); ++i)
        ASSERT_EQ(set(k.key, valueNames[i].c_str(), REG_DWORD, {static_cast<BYTE>(i), 0, 0, 0}),
                  ERROR_SUCCESS)
            << valueNames[i];
    reloadFromFile();
    HKEY opened = nullptr;
    ASSERT_EQ(open("SOFTWARE\\" + keyName, &opened), ERROR_SUCCESS);
    KeyHandle again(opened);
    for (size_t i = 0; i < valueNames.size(); ++i) {
        auto v = query(again.key, valueNames[i].c_str());
        ASSERT_TRUE(v) << valueNames[i];
        EXPECT_EQ(v->data[0], i) << valueNames[i];
    }
    EXPECT_FALSE(query(again.key, ""));  // "@" is a name, not the default value

    // Nothing but the registry file appears in the data root.
    std::vector<std::string> files;
    // The walk covers sub directories too, so a file or directory created from "../../escape" or
    // the key name would appear in the list.
    for (const auto& e : std::filesystem::recursive_directory_iterator(rootPath()))
        files.push_back(e.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"registry.reg"});

    HKEY bad = nullptr;
    // A line break is accepted in a value name, as above, but refused in a key name.
    EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\two\nlines", 0, nullptr, 0, KEY_WRITE,
                             nullptr, &bad, nullptr),
              ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryTest, HandlesAreChecked) {
    // Held as a bare HKEY because the test closes it itself and then uses it again.
    HKEY k = create("SOFTWARE\\Handles");
    EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(k), ERROR_INVALID_HANDLE);
    // The predefined root can be closed without error and remains usable, as the calls after it
    // show.
    EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueEx(k, "x", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, nullptr),
              ERROR_INVALID_PARAMETER);
    // Null data is refused when the size claims four bytes.
    EXPECT_EQ(RegSetValueEx(HKEY_LOCAL_MACHINE, "x", 0, REG_BINARY, nullptr, 4),
              ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryTest, ConvenienceCalls) {
    EXPECT_FALSE(readString("SOFTWARE\\Vantle\\Env", "DataDir"));
    ASSERT_TRUE(writeString("SOFTWARE\\Vantle\\Env", "DataDir", "/data/dir"));
    // The text comes back below exactly as written: reading a REG_EXPAND_SZ value does not replace
    // the placeholder.
    ASSERT_TRUE(writeString("SOFTWARE\\Vantle\\Env", "Path", "$ProgramDir$", REG_EXPAND_SZ));
    ASSERT_TRUE(writeDword("SOFTWARE\\Vantle\\Env", "Count", 0xDEADBEEF));
    // The string helper takes string types and refuses REG_DWORD.
    EXPECT_FALSE(writeString("SOFTWARE\\Vantle\\Env", "Bad", "x", REG_DWORD));
    EXPECT_EQ(readString("software\\vantle\\env", "datadir"), "/data/dir");
    EXPECT_EQ(readString("SOFTWARE\\Vantle\\Env", "Path"), "$ProgramDir$");
    EXPECT_EQ(readDword("SOFTWARE\\Vantle\\Env", "Count"), 0xDEADBEEFu);
    // A type mismatch gives no result in either direction, instead of a converted value.
    EXPECT_FALSE(readDword("SOFTWARE\\Vantle\\Env", "DataDir"));  // wrong type
    EXPECT_FALSE(readString("SOFTWARE\\Vantle\\Env", "Count"));
    EXPECT_EQ(formatEntry("Count", Value{REG_DWORD, {1, 0, 0, 0}}), "\"Count\"=dword:00000001");
}

}  // namespace
}  // namespace pelx::registry::testing
