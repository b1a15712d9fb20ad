// The product ini: finding it, global strings, macros through the
// resolvers, module keys and resource modules, baselines and ini helpers.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "pelx/config/prodconfig.h"
#include "pelx/config/regconfig.h"
#include "pelx/profile.h"
#include "pelx/testing/isolatedtest.h"
#include "resformat.h"

namespace fs = std::filesystem;

namespace {

// Runs the product ini functions against small files written below a temporary directory. A test
// writes its files with put, makes a module handle from a path with moduleAt, and then looks up
// ini files, strings, modules or baselines from there. The global string table and the registry
// paths outlive a single test, so the fixture clears both before and after each one. ModuleKeyTest
// builds on this with a program directory, a resource file and the registry values that its module
// entries refer to.
class ProdIniTest : public pelx::testing::IsolatedTest {
protected:
    void SetUp() override {
        IsolatedTest::SetUp();
        UnloadGlobalStrings();
        ResetRegistryPaths();
        // The locale decides which language section is loaded. Fixing it to English makes the ENU
        // section the expected one until a test sets another locale.
        setEnv("LC_ALL", "en_US.UTF-8");
    }
    void TearDown() override {
        UnloadGlobalStrings();
        ResetRegistryPaths();
        IsolatedTest::TearDown();
    }
    // An ofstream does not create directories, so the parents are made first. The unnamed stream
    // closes at the end of its statement, so the file is complete when the path is returned.
    fs::path put(const fs::path& rel, const std::string& text) {
        const fs::path p = tempDir() / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    // The file need not exist: several tests use handles for modules that were not written, since
    // only the path matters to the search.
    HINSTANCE moduleAt(const fs::path& rel) {
        return GetModuleHandleForPath((tempDir() / rel).c_str());
    }
    std::string find(HINSTANCE module, const char* indirection = nullptr, BOOL* found = nullptr) {
        char buf[MODULE_PATH_MAX];
        const BOOL r = FindProductIni(module, indirection, buf, sizeof buf);
        if (found)
            *found = r;
        // The buffer is read only after success; the marker keeps a failed search apart from an
        // empty path.
        return r ? std::string(buf) : std::string("<none>");
    }
    std::string str(const char* section, const char* key, const fs::path& ini,
                    DWORD flags = INI_FLAGS_EXPANDED) {
        char buf[512];
        const int n = GetIniString(section, key, buf, sizeof buf, ini.c_str(), flags);
        // The returned length leaves out the terminator. EXPECT is used because ASSERT needs a
        // function that returns void.
        EXPECT_EQ(n, static_cast<int>(std::strlen(buf)));
        return buf;
    }
};

TEST_F(ProdIniTest, FoundBesideTheModuleOrThroughItsIndirectionFile) {
    const std::string beside = put("a/prodinfo.ini", "[Globals]\n").string();
    EXPECT_EQ(find(moduleAt("a/pelsci03")), beside);

    // No product ini beside: the ".ind" named after the module points on.
    const std::string far = put("far/prodinfo.ini", "[Globals]\n").string();
    put("b/pel00003.ind", "[Indirection]\nDirectory=" + (tempDir() / "far").string() + "\n");
    // This entry leads nowhere, so the next check passes only if the ".ind" is taken before the
    // module's own ".ini".
    put("b/pelsci03.ini", "[Indirection]\nDirectory=/nowhere\n");
    EXPECT_EQ(find(moduleAt("b/pelsci03")), far);

    // Without an ".ind" the module's own ".ini" is used.
    put("c/libpelsci03.ini", "[Indirection]\nDirectory=" + (tempDir() / "far").string() + "/\n");
    // The directory ends in a slash here, yet the result equals the plain path: no second slash is
    // put in.
    EXPECT_EQ(find(moduleAt("c/libpelsci03.so")), far);

    // A short base name never looks for an ".ind".
    put("d/pel000.ind", "[Indirection]\nDirectory=/nowhere\n");
    // "pel03" has five characters and so no indirection name. The pel000.ind beside it would lead
    // to /nowhere if it were read.
    put("d/pel03.ini", "[Indirection]\nDirectory=" + (tempDir() / "far").string() + "\n");
    EXPECT_EQ(find(moduleAt("d/pel03")), far);

    // Directory named but no product ini there.
    put("e/pelvwr03.ini", "[Indirection]\nDirectory=" + (tempDir() / "e").string() + "\n");
    EXPECT_EQ(find(moduleAt("e/pelvwr03")), "<none>");
    EXPECT_EQ(find(0), "<none>");
}

TEST_F(ProdIniTest, IndirectionNameReplacesThePath) {
    const fs::path other = put("other.ini", "[X]\n");
    put("a/prodinfo.ini", "[Indirection]\nSettings=" + other.string() + "\nGone=/no/such.ini\n");
    const HINSTANCE m = moduleAt("a/pelvwr03");
    EXPECT_EQ(find(m, "Settings"), other.string());
    // Starts as TRUE so that the FALSE below must come from the call.
    BOOL found = TRUE;
    find(m, "Gone", &found);
    EXPECT_FALSE(found);
    // A name without an entry falls back to the product ini itself, while an entry whose file is
    // missing is a failure.
    EXPECT_EQ(find(m, "Unknown"), (tempDir() / "a/prodinfo.ini").string());
}

// The general section has three entries and the ENU section two, so English loads five, with
// Shared counted twice. German loads three plus one: DEU2 is no exact match for DEU, and DES
// stands before it in the file.
const char* kStrings =
    "[Global Strings]\nProd=Pellora\nShared=from global\nFull=$Prod$ 910 ; comment\n"
    "[Global Strings: ENU]\nShared=from english\nOnlyEnglish=yes\n"
    "[Global Strings: DES]\nOnlySwiss=ja\n"
    "[Globals]\nProduct=Pellora 910\nFromGlobals=g\n"
    "[Test]\nA=$Full$!\nB=$OnlyEnglish$/$FromGlobals$/$Missing$\nC=$FromRegistry$\nD=$Lang$\n"
    "[Global Strings: DEU2]\n";

TEST_F(ProdIniTest, GlobalStringsTakeTheLanguageSectionAfterTheGeneralOne) {
    const fs::path ini = put("prodinfo.ini", kStrings);
    EXPECT_EQ(LoadGlobalStrings(0, ini.c_str()), 5);
    char buf[64];
    ASSERT_GT(GetGlobalString("shared", buf, sizeof buf), 0);
    // Both sections define Shared, and the entry loaded first, the general one, is found.
    EXPECT_STREQ(buf, "from global");
    GetGlobalString("FULL", buf, sizeof buf);
    // The trailing comment is dropped and $Prod$ is replaced inside the value.
    EXPECT_STREQ(buf, "Pellora 910");
    EXPECT_GT(GetGlobalString("OnlyEnglish", buf, sizeof buf), 0);
    EXPECT_EQ(UnloadGlobalStrings(), 5);
    EXPECT_EQ(UnloadGlobalStrings(), 0);

    // German: no "DEU" section, so the first containing "Global Strings: DE".
    setEnv("LC_ALL", "de_DE.UTF-8");
    EXPECT_EQ(LoadGlobalStrings(0, ini.c_str()), 4);
    EXPECT_GT(GetGlobalString("OnlySwiss", buf, sizeof buf), 0);
    EXPECT_EQ(GetGlobalString("OnlyEnglish", buf, sizeof buf), 0);

    // An explicit section holds just that section.
    EXPECT_EQ(LoadGlobalStrings(0, ini.c_str(), "Globals"), 2);
}

TEST_F(ProdIniTest, IniResolverLooksInTableLanguageSectionGlobalsAndRegistry) {
    const fs::path ini = put("prodinfo.ini", kStrings);
    LoadGlobalStrings(0, ini.c_str());
    // The value holds a macro of its own, so resolving $FromRegistry$ takes a second round through
    // the string table.
    SetRegString(REGSEC_ENV, 0, "FromRegistry", "$Prod$ in the registry");
    EXPECT_EQ(str("Test", "A", ini), "Pellora 910!");
    // A macro that no source knows stays in the text with its dollar signs.
    EXPECT_EQ(str("Test", "B", ini), "yes/g/$Missing$");
    EXPECT_EQ(str("Test", "C", ini), "Pellora in the registry");
    EXPECT_EQ(str("Test", "A", ini, INI_FLAGS_RAW), "$Full$!");
    EXPECT_EQ(str("Test", "Nope", ini), "");
    char tiny[5];
    // Five bytes hold four characters and the terminator; the result is the length after the cut,
    // not the full one.
    EXPECT_EQ(GetIniString("Test", "A", tiny, sizeof tiny, ini.c_str(), INI_FLAGS_EXPANDED), 4);
    EXPECT_STREQ(tiny, "Pell");
}

class ModuleKeyTest : public ProdIniTest {
protected:
    // The base SetUp has to run first, because the paths here are built from tempDir().
    void SetUp() override {
        ProdIniTest::SetUp();
        bin = tempDir() / "bin";
        // Viewer names ViewerRes as its resource entry with flag 1, and NoRes names the same entry
        // with flag 0. The file for Missing is deliberately not written.
        put("bin/prodinfo.ini",
            "[Globals]\nProduct=Pellora 910\n[Product Identity]\nModelID=38389\n"
            "[Module File Names]\nModNameFmt=%s03\n"
            "Viewer=pelvwr:1, , $ProgramDir$, ViewerRes:1\nViewerRes=pelvwr:1, , $ProgramDir$\n"
            "NoRes=pelvwr:1, , $ProgramDir$, ViewerRes:0\n"
            "Lib=libpelsci03.so, , $ProgramDir$/\nMissing=pelnone:1,,$ProgramDir$\n");
        put("bin/pelvwr03", "#!/bin/sh\n");
        const auto bytes = pelx::res::buildResFile(
            {{PELX_RT_STRING, 3403, {}, {'V', 'i', 'e', 'w', 'e', 'r'}}}, "ENU");
        std::ofstream(bin / "pelvwr03.ENU", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        // An empty file is enough, as the path lookup asks only whether it exists.
        put("bin/libpelsci03.so", "");
        self = moduleAt("bin/pelvwr03");
        // Supplies $ProgramDir$ in the module entries; Language below becomes the ending of the
        // resource file, giving pelvwr03.ENU.
        SetRegString(REGSEC_ENV, 0, "ProgramDir", bin.c_str());
        SetRegString(REGSEC_ENV, 0, "Language", "ENU");
    }
    fs::path bin;
    HINSTANCE self = 0;
};

TEST_F(ModuleKeyTest, EntryPathsAndResourceModule) {
    MODULEENTRY e;
    GetModuleEntry(self, "viewer", &e);
    EXPECT_EQ(std::string(e.szFullPath), (bin / "pelvwr03").string());
    EXPECT_EQ(std::string(e.szDirectory), bin.string());
    EXPECT_EQ(std::string(e.szResourcePath), (bin / "pelvwr03.ENU").string());
    EXPECT_EQ(e.nResourceFlag, 1);

    char path[MODULE_PATH_MAX];
    EXPECT_TRUE(GetModulePath(self, "Lib", path, sizeof path));
    EXPECT_EQ(std::string(path), (bin / "libpelsci03.so").string());
    EXPECT_FALSE(GetModulePath(self, "Missing", path, sizeof path));
    // The path is filled in even though the file is absent, unlike for an unknown key, which
    // leaves it empty.
    EXPECT_EQ(std::string(path), (bin / "pelnone03").string());
    EXPECT_FALSE(GetModulePath(self, "Unknown", path, sizeof path));
    EXPECT_STREQ(path, "");

    const HINSTANCE res = LoadResourceModule(self, "Viewer");
    // Without a resource module the caller gets its own handle back. Going on would then free that
    // handle below, so the test stops here.
    ASSERT_NE(res, self);
    char text[32];
    EXPECT_GT(LoadResString(res, 3403, text, sizeof text), 0);
    EXPECT_STREQ(text, "Viewer");
    FreeResModule(res);
    // Resource flag clear, or no such key: the module stands in.
    EXPECT_EQ(LoadResourceModule(self, "NoRes"), self);
    EXPECT_EQ(LoadResourceModule(self, "Unknown"), self);
}

TEST_F(ModuleKeyTest, LanguageValueThatLeavesTheDirectoryIsRefused) {
    for (const char* bad : {"../../etc/x", "EN/U", ".."}) {
        SetRegString(REGSEC_ENV, 0, "Language", bad);
        MODULEENTRY e;
        GetModuleEntry(self, "Viewer", &e);
        // A refused value adds no ending, so the path is the bare pelvwr03 and loading falls back
        // to the calling module.
        EXPECT_EQ(std::string(e.szResourcePath), (bin / "pelvwr03").string()) << bad;
        EXPECT_EQ(LoadResourceModule(self, "Viewer"), self) << bad;
    }
    // No language: the bare name, which is the program itself, not a module.
    DeleteRegValue(REGSEC_ENV, 0, "Language");
    EXPECT_EQ(LoadResourceModule(self, "Viewer"), self);
}

TEST_F(ProdIniTest, BaselinesPerModelThenForAll) {
    const fs::path ini = put("prodinfo.ini",
                             "[Model 38389]\nMaxRes=1200\n[Model 65535]\nMaxRes=99\n"
                             "[Product Baselines]\nMaxRes=600\nWidth=0x352 ; hex\n");
    char buf[32];
    EXPECT_EQ(GetBaselineString("MaxRes", 38389, buf, sizeof buf, ini.c_str(), 0), 4);
    EXPECT_STREQ(buf, "1200");
    // Model 1 has no section, so the general baselines answer. [Model 65535] is not a catch-all:
    // it is read only when that very number is asked for.
    EXPECT_EQ(GetBaselineInt("MaxRes", 1, -1, ini.c_str(), 0), 600);
    EXPECT_EQ(GetBaselineInt("MaxRes", 0xFFFF, -1, ini.c_str(), 0), 99);
    // The comment is cut before the number is read, and the 0x prefix is understood.
    EXPECT_EQ(GetBaselineInt("Width", 1, -1, ini.c_str(), 0), 0x352);
    EXPECT_EQ(GetBaselineInt("Nothing", 1, 7, ini.c_str(), 0), 7);
}

int collect(void* user, const char* key, char* value, int size, void* user2) {
    EXPECT_EQ(user, user2);
    EXPECT_EQ(size, 256);
    auto* seen = static_cast<std::vector<std::string>*>(user);
    // Key and value are copied into strings, so the list does not depend on the enumerator's
    // buffers after the call.
    seen->push_back(std::string(key) + "=" + value);
    // Any result other than 0 ends the walk and is handed back by EnumIniFields.
    return std::string(key) == "stop" ? 42 : 0;
}

TEST_F(ProdIniTest, EnumIniFieldsWalksTheKeyListUntilACallbackStops) {
    const fs::path ini = put("x.ini", "[S]\na=1 ; note\nc=\"3;x\"\nstop=here\nafter=never\n");
    std::vector<std::string> seen;
    // Each key ends in a zero byte and an empty key ends the list. "b" is not in the ini, so the
    // callback is not called for it.
    const char keys[] = "a\0b\0c\0\0";
    EXPECT_EQ(EnumIniFields(ini.c_str(), "S", keys, collect, &seen), 0);
    // The note after a is cut, while the quotes protect the semicolon in c and are themselves
    // removed.
    EXPECT_EQ(seen, (std::vector<std::string>{"a=1", "c=3"}));
    seen.clear();
    const char stopping[] = "stop\0after\0\0";
    EXPECT_EQ(EnumIniFields(ini.c_str(), "S", stopping, collect, &seen), 42);
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(ProdIniTest, BinaryValuesAsUpperCaseHex) {
    const fs::path ini = tempDir() / "bin.ini";
    const BYTE bytes[] = {0x0A, 0xFF};
    // The result counts bytes, not the four hex digits written. SetRegBinary, by contrast, returns
    // the digits.
    EXPECT_EQ(WriteIniBinary("B", "v", bytes, 2, ini.c_str()), 2);
    EXPECT_EQ(pelx::profile::readString(ini.string(), "B", "v"), "0AFF");
    BYTE back[4] = {};
    EXPECT_EQ(GetIniBinary("B", "v", back, 4, ini.c_str()), 2);
    EXPECT_EQ(back[0], 0x0A);
    EXPECT_EQ(back[1], 0xFF);
    EXPECT_EQ(GetIniBinary("B", "v", back, 1, ini.c_str()), 1);
    // A missing value gives 0 here, where GetRegBinary gives -1.
    EXPECT_EQ(GetIniBinary("B", "none", back, 4, ini.c_str()), 0);
}

TEST_F(ProdIniTest, TesterSwitchesComeFromPeltestIni) {
    EXPECT_EQ(GetTesterSwitch("GetRegString"), 0);
    // A bare file name lands in the directory that rootPath() returns, as the last check shows.
    WritePrivateProfileString("Tester Info", "GetRegString", "1", "PELTEST.INI");
    EXPECT_EQ(GetTesterSwitch("GetRegString"), 1);
    EXPECT_TRUE(fs::exists(rootPath() / "PELTEST.INI"));
}

}  // namespace
