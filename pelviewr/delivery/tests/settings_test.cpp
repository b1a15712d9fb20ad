// The copy-to settings: program name keys, the recently-used letter rules
// (as stored in the settings file), included programs and the waits.

#include <gtest/gtest.h>

#include <fstream>

#include "pelx/delivery/copytosettings.h"
#include "pelx/delivery/desktopentries.h"
#include "pelx/profile.h"
#include "pelx/testing/isolatedtest.h"

namespace pelx::delivery {
namespace {

// Checks the copy-to settings at two levels. Tables of cases drive the pure helpers
// programNameKey, sanitizeMruList and updateMru, while the fixture tests put raw entries into a
// new viewer.ini, ask CopyToSettings and, for recorded programs, read the file back. Several tests
// write entries after the settings object was constructed and expect it to see them, so its
// queries must go to the file. Per-program entries are found by the name key, so copies of a
// program in different folders share them.
TEST(ProgramNameKey, FileNameWithoutExtensionBlanksAsUnderscores) {
    // Just the part after the last dot is cut off: gimp-2.10 loses ".10" and c d e.tar.gz keeps
    // ".tar". The blank in "/a b" leaves no trace, as the folder is not part of the key.
    const std::pair<const char*, const char*> cases[] = {
        {"/opt/tools/My App.exe", "My_App"}, {"/usr/bin/gimp-2.10", "gimp-2"},
        {"/usr/bin/editor", "editor"},       {"My App", "My_App"},
        {"/a b/c d e.tar.gz", "c_d_e.tar"},
    };
    for (const auto& [path, key] : cases)
        EXPECT_EQ(programNameKey(path), key) << path;
}

TEST(MruList, KeepsDistinctLettersAToEAtMostFive) {
    // The first occurrence of a letter keeps its place and later ones are dropped, so EDCBAEDCBA
    // becomes EDCBA. Lower case is raised, and a list of foreign letters ends up empty.
    const std::pair<const char*, const char*> cases[] = {
        {"CBAED", "CBAED"}, {"AAB", "AB"}, {"AXBZ", "AB"}, {"ABCDEA", "ABCDE"},
        {"cb", "CB"},       {"", ""},      {"FGH", ""},    {"EDCBAEDCBA", "EDCBA"},
    };
    for (const auto& [raw, clean] : cases)
        EXPECT_EQ(sanitizeMruList(raw), clean) << raw;
}

TEST(MruList, LetterChoiceAndNewOrder) {
    struct Case {
        const char* list;
        // The letter the program is already stored under, or 0 for a program that has none yet.
        char existing;
        char letter;
        const char* newList;
        // Whether the program's path must be stored under the letter; false when the program
        // already had one.
        bool write;
    } const cases[] = {
        {"CBAED", 0, 'D', "DCBAE", true},     // a sixth program takes the oldest letter
        {"ABCDE", 'B', 'B', "BACDE", false},  // a known program moves to the front
        {"", 0, 'A', "A", true},
        {"BD", 0, 'A', "ABD", true},
        {"AB", 'D', 'D', "DAB", false},  // its letter had fallen out of the list
        {"AAXB", 0, 'C', "CAB", true},   // a damaged list is cleaned first
    };
    // A new program gets the first unused letter, so "BD" yields A; the last letter of the list is
    // reused only when all five are taken. "AAXB" is first reduced to "AB", which makes C the
    // first free one.
    for (const auto& c : cases) {
        const MruUpdate u = updateMru(c.list, c.existing);
        EXPECT_EQ(u.letter, c.letter) << c.list;
        EXPECT_EQ(u.list, c.newList) << c.list;
        EXPECT_EQ(u.writePath, c.write) << c.list;
    }
}

class CopyToSettingsTest : public pelx::testing::IsolatedTest {
protected:
    void SetUp() override {
        IsolatedTest::SetUp();
        ini_ = (tempDir() / "viewer.ini").string();
        setEnv("XDG_DATA_HOME", (tempDir() / "data").string());
        // This folder is never created, so desktop entries installed on the machine cannot
        // influence the lookups.
        setEnv("XDG_DATA_DIRS", (tempDir() / "none").string());
    }
    std::string program(const std::string& name) {
        const auto p = tempDir() / name;
        // The file gets no execute permission here; a test that needs it sets it itself.
        std::ofstream(p) << "#!/bin/sh\n";
        return p.string();
    }
    void put(const char* section, const std::string& key, const std::string& value) {
        // A failed assertion in a helper returns from the helper only; the calling test carries
        // on.
        ASSERT_TRUE(pelx::profile::writeString(ini_, section, key, value));
    }
    std::string get(const char* section, const std::string& key) {
        return pelx::profile::readString(ini_, section, key);
    }
    std::string ini_;
};

TEST_F(CopyToSettingsTest, RecordingUsedProgramsFollowsTheLetterRules) {
    CopyToSettings s(ini_);
    const std::string a = program("a"), b = program("b"), f = program("f");
    // C B A E D full: a new program goes under D.
    for (char c : std::string("ABCDE"))
        put(kMruSection, std::string("APP") + c, program(std::string("p") + c));
    put(kMruSection, "MRULIST", "CBAED");
    s.recordUsedProgram(f);
    EXPECT_EQ(get(kMruSection, "MRULIST"), "DCBAE");
    EXPECT_EQ(get(kMruSection, "APPD"), f);
    // A known program (under B, case-blind) moves to the front, its key untouched.
    put(kMruSection, "MRULIST", "ABCDE");
    put(kMruSection, "APPB", b);
    s.recordUsedProgram(b);
    EXPECT_EQ(get(kMruSection, "MRULIST"), "BACDE");
    EXPECT_EQ(get(kMruSection, "APPB"), b);
    // Repeated and foreign letters in the file are dropped when read.
    put(kMruSection, "MRULIST", "BBZ");
    EXPECT_EQ(s.mruList(), "B");
    // The letter B still leads to APPB from the step above, which names an existing file, so
    // exactly that program comes back.
    EXPECT_EQ(s.recentPrograms(), std::vector<std::string>{b});
    (void)a;
}

TEST_F(CopyToSettingsTest, RecentProgramsSkipFilesThatAreGone) {
    CopyToSettings s(ini_);
    const std::string a = program("a");
    put(kMruSection, "APPA", a);
    // B leads the list, but its file was never created; the result must close the gap and start
    // with the program under A.
    put(kMruSection, "APPB", (tempDir() / "gone").string());
    put(kMruSection, "MRULIST", "BA");
    EXPECT_EQ(s.recentPrograms(), std::vector<std::string>{a});
}

TEST_F(CopyToSettingsTest, IncludedProgramsByPathDesktopEntryOrPathSearch) {
    const std::string editor = program("My Editor");
    // The PATH search below looks for a program to run, so the file is made executable first.
    std::filesystem::permissions(editor, std::filesystem::perms::owner_all);
    std::filesystem::create_directories(tempDir() / "data/applications");
    std::ofstream(tempDir() / "data/applications/pelx-editor.desktop")
        << "[Desktop Entry]\nType=Application\nName=Picture Editor\nExec=\"" << editor
        << "\" %F\nIcon=editor\n";
    // With the temporary folder as the whole PATH, "My Editor" can be found by its bare name and
    // "no-such-program" cannot be found at all.
    setEnv("PATH", tempDir().string());
    put(kIncludeSection, "one", editor);
    put(kIncludeSection, "two", "pelx-editor.desktop");
    put(kIncludeSection, "three", "My Editor");
    put(kIncludeSection, "four", "no-such-program");
    CopyToSettings s(ini_);
    const auto included = s.includedPrograms();
    // Four entries give three results: the unknown one is dropped, while the other three stay
    // although they all lead to the same file.
    ASSERT_EQ(included.size(), 3u);
    for (const auto& p : included)
        EXPECT_TRUE(samePath(p, editor)) << p;
    // The desktop's name for it, then its file name; a program without an entry by file name.
    EXPECT_EQ(programDisplayName(editor), "Picture Editor (My Editor)");
    EXPECT_EQ(programDisplayName(program("plain")), "plain");
}

TEST_F(CopyToSettingsTest, MethodWaitsAndScriptsPerProgram) {
    CopyToSettings s(ini_);
    EXPECT_EQ(s.method("/x/My App"), -1);
    // With nothing in the file the defaults apply: 10 s for a paste, no extra launch time, 20 s
    // for a launch.
    const WaitTimes none = s.waitTimes();
    EXPECT_EQ(none.pasteWaitSeconds, 10);
    EXPECT_EQ(none.launchAddMs, 0);
    EXPECT_EQ(none.launchWaitSeconds, 20);
    put(kMethodSection, "My_App", "2");
    // A number that is not a known method reads as -1, the same as no entry.
    put(kMethodSection, "other", "7");
    put(kWaitSection, "My_App", "1500");
    put(kWaitSection, "PasteWaitTime", "3");
    // Longer than the reader accepts: of these 200 characters, 127 come back.
    put(kBrowseSection, "My_App", std::string(200, 'x'));
    put(kExcludeSection, "My_App", "1");
    EXPECT_EQ(s.method("/x/My App"), 2);
    EXPECT_EQ(s.method("/x/other"), -1);
    EXPECT_EQ(s.programWaitMs("/x/My App"), 1500);
    EXPECT_EQ(s.waitTimes().pasteWaitSeconds, 3);
    EXPECT_EQ(s.readyScript("/x/My App").size(), 127u);
    // Neither folder nor extension matters here: "/elsewhere/My App.bin" has the key My_App as
    // well.
    EXPECT_TRUE(s.isExcluded("/elsewhere/My App.bin"));
    EXPECT_FALSE(s.isExcluded("/x/other"));
}

}  // namespace
}  // namespace pelx::delivery
