// First run end to end: pelsetup installs into a private data root, and a
// program of the tree then finds "prodinfo.ini", its module paths and its
// resource module by the product's own rules.

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "pelx/config/firstrun.h"
#include "pelx/config/prodconfig.h"
#include "pelx/config/regconfig.h"
#include "pelx/fileservices.h"
#include "pelx/module.h"
#include "pelx/profile.h"
#include "pelx/registry.h"
#include "pelx/resimage.h"
#include "pelx/testing/isolatedtest.h"

namespace fs = std::filesystem;

namespace {

// exitCode keeps its -1 when the program did not start or did not finish in time, so a check for 0
// also catches those cases.
struct ProgramRun {
    int exitCode = -1;
    std::string out;
    std::map<std::string, std::string> values;  // "name=value" lines
};

// The programs under test are expected beside the test program, in `bin`. `root` is a fresh data
// root for each test, and the space in its name sends such a path through arguments, ini entries
// and the registry.
class FirstRunTest : public pelx::testing::IsolatedTest {
protected:
    void SetUp() override {
        IsolatedTest::SetUp();
        bin = pelx::executablePath()->parent_path();
        root = tempDir() / "install root";
        // Global strings and registry paths are held for the whole process. Dropping them before
        // and after each test keeps one test from seeing values loaded from another's root.
        UnloadGlobalStrings();
        ResetRegistryPaths();
    }
    void TearDown() override {
        UnloadGlobalStrings();
        ResetRegistryPaths();
        IsolatedTest::TearDown();
    }
    // Runs a program to its end and splits its output into `values`. The environment is changed
    // only for the child; a test that reads the registry in its own process has to set PELX_ROOT
    // itself.
    ProgramRun run(const fs::path& program, const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PELX_ROOT", QString::fromStdString(root.string()));
        env.insert("LC_ALL", "en_US.UTF-8");
        p.setProcessEnvironment(env);
        // Error output goes into the same text, so a failed exit code check can print it.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QString::fromStdString(program.string()), args);
        ProgramRun r;
        // After 60 seconds, or when the program cannot start, the untouched result is returned.
        // The destructor of QProcess ends a child that is still running.
        if (!p.waitForFinished(60000))
            return r;
        r.exitCode = p.exitCode();
        r.out = p.readAll().toStdString();
        size_t start = 0;
        while (start < r.out.size()) {
            const size_t end = r.out.find('\n', start);
            // On a last line without a newline `end` is npos, and the count is still large enough
            // to take the rest.
            const std::string line = r.out.substr(start, end - start);
            // Splits at the first '=', so a value may hold more of them. Lines without one are
            // left out, and a repeated name keeps its last value.
            if (const size_t eq = line.find('='); eq != std::string::npos)
                r.values[line.substr(0, eq)] = line.substr(eq + 1);
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        return r;
    }
    // Binary mode keeps the bytes as they are for the comparison. A missing file reads as empty,
    // so callers must rule that out before they compare two results.
    static std::string slurp(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    fs::path bin, root;
};

TEST_F(FirstRunTest, InstallsOnceAndProgramsFindTheirFiles) {
    const ProgramRun first =
        run(bin / "pelsetup", {"--root", QString::fromStdString(root.string())});
    // Fatal, because everything below depends on a finished installation.
    ASSERT_EQ(first.exitCode, 0) << first.out;
    for (const char* dir : {"Data", "Images", "Documents", "CoverPgs"})
        EXPECT_TRUE(fs::is_directory(root / dir)) << dir;
    for (const char* file : {"Data/prodinfo.ini", "Data/PELX_910.INI", "Data/pelxdev1.ini",
                             "CoverPgs/template.cvr", "CoverPgs/template.tif"})
        EXPECT_TRUE(fs::is_regular_file(root / file)) << file;

    // A second run changes nothing, not even the registry file's bytes, nor a
    // cover page the user made of the shipped one.
    std::ofstream(root / "CoverPgs/template.cvr") << "mine";
    const std::string registryBefore = slurp(root / "registry.reg");
    ASSERT_FALSE(registryBefore.empty());
    // The time reveals a rewrite with identical bytes, which comparing the contents cannot.
    const auto registryTime = fs::last_write_time(root / "registry.reg");
    const ProgramRun second =
        run(bin / "pelsetup", {"--root", QString::fromStdString(root.string())});
    ASSERT_EQ(second.exitCode, 0) << second.out;
    EXPECT_NE(second.out.find("nothing to change"), std::string::npos) << second.out;
    EXPECT_EQ(slurp(root / "registry.reg"), registryBefore);
    EXPECT_EQ(fs::last_write_time(root / "registry.reg"), registryTime);
    EXPECT_EQ(slurp(root / "CoverPgs/template.cvr"), "mine");

    // What an installer leaves in the registry.
    setEnv("PELX_ROOT", root.string());
    const std::string env = "Software\\Marivane\\Pellora Series 910\\Env";
    // These reads see the new installation because PELX_ROOT of the test process now names it;
    // until here only the child programs were given that root.
    EXPECT_EQ(pelx::registry::readString(env, "ImageDir"), (root / "Images").string());
    EXPECT_EQ(pelx::registry::readString(env, "ProdIniFile"),
              (root / "Data/prodinfo.ini").string());
    EXPECT_EQ(pelx::registry::readString(env, "Language"), "ENU");
    char ini[MODULE_PATH_MAX];
    // Fatal, because `ini` has no initial value and the next line reads it.
    ASSERT_GT(GetDeviceValue(0, "DevIniFile", ini, sizeof ini), -1);
    EXPECT_EQ(std::string(ini), (root / "Data/pelxdev1.ini").string());
    EXPECT_EQ(GetDefaultDeviceID(), pelx::config::kSimulatedDeviceID);
    // The text-recognition server is found where the scan library looks for it.
    EXPECT_EQ(pelx::registry::readString(
                  "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Readiris.exe", ""),
              (bin / "pelocrserver").string());
    // The desktop's mail hand-off (xdg-utils is a dependency) is the mail client.
    if (pelx::findOnPath("xdg-email")) {
        // Checked only where xdg-email is on the path, so the test also passes on a machine
        // without it.
        EXPECT_EQ(GetProfileInt("MAIL", "MAPI", 0), 1u);
    }

    // The probe is a process of its own, so it has to find everything from its own location and
    // the registry, with nothing loaded by this test.
    const ProgramRun probe =
        run(bin / "pelx_configprobe", {"ImageViewer", "ScanIOInfc", "PropertyPages", "AutoPrompt"});
    ASSERT_EQ(probe.exitCode, 0) << probe.out;
    const auto& v = probe.values;
    // Two different files: the lookup by module finds the copy beside the programs, while the
    // registry value names the one in the data root. at() throws for a line the probe did not
    // print, which fails the test.
    EXPECT_EQ(v.at("prodini"), (bin / "prodinfo.ini").string());
    EXPECT_EQ(v.at("ProdIniFile"), (root / "Data/prodinfo.ini").string());
    EXPECT_EQ(v.at("ImageViewer.path"), (bin / "pelvwr03").string());
    EXPECT_EQ(v.at("ScanIOInfc.path"), (bin / "libpelsci03.so").string());
    EXPECT_EQ(v.at("PropertyPages.path"), (bin / "libpelprp03.so").string());
    EXPECT_EQ(v.at("AutoPrompt.path"), (bin / "pelstr03").string());
    for (const char* key : {"ImageViewer", "ScanIOInfc", "PropertyPages", "AutoPrompt"}) {
        // The probe prints 1 only when LoadResourceModule returned something other than the module
        // passed in, so the key got a resource module of its own.
        EXPECT_EQ(v.at(std::string(key) + ".loaded"), "1") << key;
        EXPECT_TRUE(fs::is_regular_file(v.at(std::string(key) + ".resource"))) << key;
    }
    EXPECT_EQ(v.at("ImageViewer.resource"), (bin / "pelvwr03.ENU").string());
    // The number is the string's ID. The probe takes the first string with an ID of 3000 or more,
    // so the shared date names do not appear here.
    EXPECT_EQ(v.at("ImageViewer.string"), "3400:Pellora Series 910 Image Viewer");  // expanded
    EXPECT_EQ(v.at("ScanIOInfc.string"), "4107:Cancel");
}

TEST_F(FirstRunTest, ProgramElsewhereFindsTheProductThroughItsIndirectionFile) {
    ASSERT_EQ(run(bin / "pelsetup", {"--root", QString::fromStdString(root.string()), "--quiet"})
                  .exitCode,
              0);
    // This directory gets the probe and one library but no "prodinfo.ini". The product can be
    // found only through the "pel000.ind" written below, whose Directory entry names `bin`.
    const fs::path apps = tempDir() / "apps";
    fs::create_directories(apps);
    fs::copy_file(bin / "pelx_configprobe", apps / "pelx_configprobe");
    fs::copy_file(bin / "libpelx_resmod.so", apps / "libpelx_resmod.so");
    // The stream is a temporary and closes with the statement, so the file is complete before the
    // probe starts.
    std::ofstream(apps / "pel000.ind") << "[Indirection]\nDirectory=" << bin.string() << "\n";
    const ProgramRun probe = run(apps / "pelx_configprobe", {"ImageViewer"});
    ASSERT_EQ(probe.exitCode, 0) << probe.out;
    EXPECT_EQ(probe.values.at("prodini"), (bin / "prodinfo.ini").string());
    EXPECT_EQ(probe.values.at("ImageViewer.loaded"), "1");
}

// Runs the installation inside the test process, without pelsetup. The handle passed in belongs to
// the viewer's file, and the ProgramDir read back afterwards is that file's directory.
TEST_F(FirstRunTest, LibraryCallInstallsWhenTheRegistryHasNoProductKeys) {
    setEnv("PELX_ROOT", root.string());
    EXPECT_FALSE(pelx::config::productInstalled());
    std::string error;
    ASSERT_TRUE(pelx::config::ensureProductInstalled(
        GetModuleHandleForPath((bin / "pelvwr03").c_str()), &error))
        << error;
    EXPECT_TRUE(pelx::config::productInstalled());
    char dir[MODULE_PATH_MAX];
    GetRegString(REGSEC_ENV, 0, "ProgramDir", dir, sizeof dir);
    EXPECT_EQ(std::string(dir), bin.string());
    // Installed already: nothing more is done.
    EXPECT_TRUE(pelx::config::ensureProductInstalled(0, &error));
    // An explicit second installation also succeeds in finding nothing to do: its list of changes
    // is empty.
    EXPECT_TRUE(pelx::config::installProduct({root, bin, ""}).changes.empty());
}

// The shipped product ini and the resource modules the build made agree:
// every key that says it has a resource module names one that loads.
TEST_F(FirstRunTest, EveryShippedResourceKeyNamesABuiltModule) {
    setEnv("PELX_ROOT", root.string());
    ASSERT_TRUE(pelx::config::installProduct({root, bin, ""}).ok);
    // Stands for the calling program: module lookups start from it, and LoadResourceModule hands
    // it back when a key has no module that loads.
    const HINSTANCE self = GetModuleHandleForPath((bin / "pelvwr03").c_str());
    const std::string ini = (bin / "prodinfo.ini").string();
    char keys[4096];
    const DWORD n =
        GetPrivateProfileString("Module File Names", nullptr, "", keys, sizeof keys, ini.c_str());
    int withResources = 0;
    // A null key name makes the call return all key names of the section, each ended by a NUL,
    // with one more NUL after the last. The step is the length plus one: from "AB" the pointer
    // moves 3 bytes. The loop stops at the returned length or at an empty name.
    for (const char* key = keys; key < keys + n && *key; key += std::strlen(key) + 1) {
        // This entry shares the section with the module keys but is not treated as one.
        if (std::string(key) == "ModNameFmt")
            continue;
        MODULEENTRY e;
        GetModuleEntry(self, key, &e);
        EXPECT_EQ(fs::path(e.szFullPath).parent_path(), bin) << key;
        // A key with flag 0 has no resource module to load; only its path is checked.
        if (!e.nResourceFlag)
            continue;
        ++withResources;
        const HINSTANCE res = LoadResourceModule(self, key);
        EXPECT_NE(res, self) << key << " -> " << e.szResourcePath;
        char text[64];
        EXPECT_GT(LoadResString(res, 1952, text, sizeof text), 0) << key;  // shared day names
        FreeResModule(res);
    }
    // Guards the loop itself: with an empty key list or no flags set, it would pass without
    // testing a module. Adding or removing a resource key in the shipped ini means changing this
    // number.
    EXPECT_EQ(withResources, 5);

    // What the compiler made of the viewer's tables.
    const HINSTANCE viewer = LoadResourceModule(self, "ImageViewer");
    const auto menu = pelx::res::loadMenu(viewer, 3401);
    ASSERT_TRUE(menu);
    // Fatal, because the lines below index into the items.
    ASSERT_GE(menu->items.size(), 5u);  // File, Edit, Image, View, Page, ... Help
    EXPECT_EQ(menu->items[0].text, "&File");
    EXPECT_EQ(menu->items[3].text, "Effe&cts");
    EXPECT_EQ(menu->items[0].children.front().text, "&New\tCtrl+N");
    EXPECT_EQ(pelx::res::loadBitmap(viewer, 3527).size(), QSize(320, 240));
    EXPECT_FALSE(pelx::res::loadIcon(viewer, 3400).isNull());
    FreeResModule(viewer);
}

// The program directory given does not exist, so there is no "prodinfo.ini" to install from. The
// report has to name the file and not just fail.
TEST_F(FirstRunTest, RefusesAProgramDirectoryWithoutTheProductFiles) {
    const auto report = pelx::config::installProduct({root, tempDir() / "empty", ""});
    EXPECT_FALSE(report.ok);
    EXPECT_NE(report.error.find("prodinfo.ini"), std::string::npos);
    // Root and program directory are the ones that work in the tests above, so the refusal comes
    // from the third field, which here holds a path instead of a plain name.
    EXPECT_FALSE(pelx::config::installProduct({root, bin, "../ENU"}).ok);
}

}  // namespace
