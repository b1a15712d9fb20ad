// Registry sections, typed values, device records, models and printers.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "pelx/config/prodconfig.h"
#include "pelx/config/regconfig.h"
#include "pelx/namedmutex.h"
#include "pelx/testing/isolatedtest.h"

namespace fs = std::filesystem;

namespace {

// Exercises the registry layer: how section numbers turn into key paths, how text, numbers and
// bytes are stored, and how device, model and port records are read back. The fixture loads a
// product ini with an empty path section, so tests start from the built-in paths, and usePieces
// replaces them. Values are kept as text, and a write shows up through each section number that
// maps to the same key. Printer lookup has its own fixture with a fake printer list.
class RegistryTest : public pelx::testing::IsolatedTest {
protected:
    void SetUp() override {
        IsolatedTest::SetUp();
        UnloadGlobalStrings();
        ResetRegistryPaths();
        // Comes after the reset, since loading the ini is what sets the path pieces; an empty body
        // leaves the defaults in force.
        usePieces("");
    }
    void TearDown() override {
        UnloadGlobalStrings();
        ResetRegistryPaths();
        IsolatedTest::TearDown();
    }
    // Loads the path pieces from a product ini with this "Registry Paths" body.
    void usePieces(const std::string& body) {
        const fs::path ini = tempDir() / "prodinfo.ini";
        // The unnamed stream is closed at the end of this statement, before the ini is loaded from
        // disk.
        std::ofstream(ini) << "[Registry Paths]\n" << body;
        LoadGlobalStrings(0, ini.c_str());
    }
    static std::string path(int section, DWORD id) {
        char buf[300];
        const int n = GetRegSectionStr(section, id, buf, sizeof buf);
        // Checks on each path that the returned length is that of the text without its terminator.
        EXPECT_EQ(n, static_cast<int>(std::strlen(buf)));
        return buf;
    }
    static std::string value(int section, DWORD id, const char* name) {
        char buf[300];
        GetRegString(section, id, name, buf, sizeof buf);
        return buf;
    }
};

struct SectionCase {
    int section;
    DWORD id;
    const char* path;
};
void PrintTo(const SectionCase& c, std::ostream* os) {
    *os << "section " << c.section << " id " << c.id;
}
// RegistryTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in that base a second time.
class SectionPaths : public RegistryTest, public ::testing::WithParamInterface<SectionCase> {};
TEST_P(SectionPaths, Default) {
    EXPECT_EQ(path(GetParam().section, GetParam().id), GetParam().path) << GetParam().section;
}
// Sections 0 to 19 each have a row, grouped by path rather than number. The ID shows up only in
// the paths of 9, 14 and 18. Several numbers share one key: 0, 1 and 19, then 6 and 15, then 11
// and 17.
const SectionCase kSections[] = {
    {0, 0, "Software\\Marivane"},
    {1, 0, "Software\\Marivane"},
    {19, 0, "Software\\Marivane"},
    {2, 0, "Software\\Marivane\\Transport"},
    {3, 0, "Software\\Marivane\\Transport\\1284"},
    {4, 0, "Software\\Marivane\\Transport\\CHX"},
    {5, 0, "Software\\Marivane\\Transport\\DOX"},
    {6, 0, "Software\\Marivane\\Pellora Series 910"},
    {15, 0, "Software\\Marivane\\Pellora Series 910"},
    {7, 0, "Software\\Marivane\\Pellora Series 910\\Ports"},
    {8, 0, "Software\\Marivane\\Pellora Series 910\\Devices"},
    {9, 42, "Software\\Marivane\\Pellora Series 910\\Devices\\42"},
    {9, 0, "Software\\Marivane\\Pellora Series 910\\Devices\\0"},  // no default device stored
    {10, 0, "Software\\Marivane\\Pellora Series 910\\Models"},
    {11, 0, "Software\\Marivane\\Pellora Series 910\\Env"},
    {17, 0, "Software\\Marivane\\Pellora Series 910\\Env"},
    {12, 0, "Software\\Marivane\\Pellora Series 910\\RunTimeData"},
    {13, 0, "Software\\Marivane\\Pellora Series 910\\RunTimeData\\General"},
    {14, 42, "Software\\Marivane\\Pellora Series 910\\RunTimeData\\42"},
    {16, 0, "Software\\Marivane\\Pellora Series 910\\Install"},
    {18, 42, "Software\\Marivane\\Pellora Series 910\\RunTimeData\\42\\FaxData"},
};
INSTANTIATE_TEST_SUITE_P(Table, SectionPaths, ::testing::ValuesIn(kSections));

TEST_F(RegistryTest, PiecesAndNumberedPathsFromTheProductIni) {
    // A numbered entry names a section to build on and the text to add. 17=6,Environment takes the
    // path of section 6 and puts in the missing backslash; 18=17,\Sub then builds on that result.
    usePieces(
        "RegMfgBase=Acme\nRegOrgBase=\\Office 5 ; comment\nRegProdBase=Office Five\n"
        "17=6,Environment\n18=17,\\Sub\n16=17,\\Later\n5=5,\\Loop\n4=9,\\Later\n3=x\n");
    EXPECT_EQ(path(8, 0), "Software\\Acme\\Office 5\\Devices");
    EXPECT_EQ(path(17, 0), "Software\\Acme\\Office 5\\Environment");
    EXPECT_EQ(path(18, 0), "Software\\Acme\\Office 5\\Environment\\Sub");
    // Entry 17 stands above 16 in the file, yet 16=17 is refused: "earlier" means a lower section
    // number, not a higher line.
    EXPECT_EQ(path(16, 0), "Software\\Acme\\Office 5\\Install");
    // Entries whose prefix is not an earlier entry are ignored.
    EXPECT_EQ(path(5, 0), "Software\\Acme\\Transport\\DOX");
    EXPECT_EQ(path(4, 0), "Software\\Acme\\Transport\\CHX");
    char buf[100];
    // Returns a path only for accepted entries; the refused 5=5 gives 0, although section 5 still
    // has its built-in path.
    EXPECT_EQ(GetNumberedRegPath(5, buf, sizeof buf), 0);
    EXPECT_GT(GetNumberedRegPath(18, buf, sizeof buf), 0);
    char name[40];
    // No model 3 is stored, so the product name from the ini stands in.
    GetModelName(3, name, sizeof name);
    EXPECT_STREQ(name, "Office Five");
    char tiny[9];
    EXPECT_EQ(GetRegSectionStr(8, 0, tiny, sizeof tiny), 8);
    EXPECT_STREQ(tiny, "Software");
}

TEST_F(RegistryTest, TypedValues) {
    // The setter returns the number of characters stored.
    EXPECT_EQ(SetRegString(REGSEC_ENV, 0, "DataDir", "/data"), 5);
    EXPECT_EQ(value(REGSEC_ENV, 0, "datadir"), "/data");
    // Writing through one number and reading through the other finds the same value.
    EXPECT_EQ(value(REGSEC_ENV_OLD, 0, "DataDir"), "/data");  // 11 and 17 are one key

    SetRegString(REGSEC_RUNTIME_GENERAL, 0, "Hex", "0x1F");
    SetRegString(REGSEC_RUNTIME_GENERAL, 0, "Dec", "31");
    EXPECT_EQ(GetRegInt(REGSEC_RUNTIME_GENERAL, 0, "Hex"), 31);
    EXPECT_EQ(GetRegInt(REGSEC_RUNTIME_GENERAL, 0, "Dec"), 31);
    // A missing number gives -1, so a caller cannot tell it from a stored -1.
    EXPECT_EQ(GetRegInt(REGSEC_RUNTIME_GENERAL, 0, "None"), -1);
    // The number is stored as the text "-12", hence three characters.
    EXPECT_EQ(SetRegInt(REGSEC_RUNTIME_GENERAL, 0, "Neg", -12), 3);
    EXPECT_EQ(GetRegInt(REGSEC_RUNTIME_GENERAL, 0, "Neg"), -12);

    const BYTE bytes[] = {0xAB, 0x01};
    // Two bytes become four hex digits and the result counts the digits; reading back counts
    // bytes.
    EXPECT_EQ(SetRegBinary(REGSEC_RUNTIME_GENERAL, 0, "Bin", bytes, 2), 4);
    EXPECT_EQ(value(REGSEC_RUNTIME_GENERAL, 0, "Bin"), "AB01");
    BYTE back[4] = {};
    EXPECT_EQ(GetRegBinary(REGSEC_RUNTIME_GENERAL, 0, "Bin", back, 4), 2);
    EXPECT_EQ(back[0], 0xAB);
    SetRegString(REGSEC_RUNTIME_GENERAL, 0, "Lower", "ab01");
    EXPECT_EQ(GetRegBinary(REGSEC_RUNTIME_GENERAL, 0, "Lower", back, 4), 2);
    EXPECT_EQ(back[0], 0xAB);
    EXPECT_EQ(back[1], 0x01);
    // -1 marks a missing value, which keeps it apart from a count of bytes.
    EXPECT_EQ(GetRegBinary(REGSEC_RUNTIME_GENERAL, 0, "None", back, 4), -1);

    EXPECT_EQ(DeleteRegValue(REGSEC_RUNTIME_GENERAL, 0, "Dec"), ERROR_SUCCESS);
    EXPECT_EQ(GetRegInt(REGSEC_RUNTIME_GENERAL, 0, "Dec"), -1);
    char small[3];
    EXPECT_EQ(GetRegString(REGSEC_ENV, 0, "DataDir", small, sizeof small),
              2);  // cut, never overrun
    EXPECT_STREQ(small, "/d");
}

TEST_F(RegistryTest, ReadingFromAMissingKeyCreatesIt) {
    char buf[10];
    EXPECT_EQ(GetRegString(REGSEC_FAXDATA, 77, "Anything", buf, sizeof buf), 0);
    HKEY key = nullptr;
    // RegOpenKeyEx does not create keys, so success means the key is already there.
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, path(REGSEC_FAXDATA, 77).c_str(), 0, KEY_READ, &key),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST_F(RegistryTest, ExpandedValuesUseTableAndEnvironmentKey) {
    const fs::path ini = tempDir() / "prodinfo.ini";
    // Replaces the ini written by SetUp, and the load below takes its strings from the new text.
    std::ofstream(ini) << "[Global Strings]\nProdFullName=Pellora Series 910\n";
    LoadGlobalStrings(0, ini.c_str());
    SetRegString(REGSEC_ENV, 0, "DataDir", "/srv/pelx");
    // The leading blank and the note are both dropped. $ProdFullName$ is found in the string table
    // and $DataDir$ in the environment key.
    SetRegString(REGSEC_RUNTIME_GENERAL, 0, "Title", " $ProdFullName$ at $DataDir$/x ; note");
    char buf[100];
    const int n = GetRegStringExpanded(REGSEC_RUNTIME_GENERAL, 0, "Title", buf, sizeof buf,
                                       INI_FLAGS_EXPANDED);
    EXPECT_STREQ(buf, "Pellora Series 910 at /srv/pelx/x");
    EXPECT_EQ(n, static_cast<int>(std::strlen(buf)));
    EXPECT_EQ(GetRegStringExpanded(REGSEC_RUNTIME_GENERAL, 0, "None", buf, sizeof buf,
                                   INI_FLAGS_EXPANDED),
              0);
}

// Holds copies of the texts, so that the checks can read them after the callback has returned.
struct SeenDevice {
    std::string model, firmware;
    DWORD id;
    WORD modelId, derivative;
    LONG port, country;
};

int rememberDevice(const char* product, HKEY key, DWORD id, WORD modelId, LONG port,
                   const char* product2, WORD derivative, LONG country, const char* fw,
                   void* user) {
    EXPECT_NE(key, nullptr);
    EXPECT_STREQ(product, product2);
    auto* seen = static_cast<std::vector<SeenDevice>*>(user);
    seen->push_back({product, fw, id, modelId, derivative, port, country});
    // Here 1 means go on and 0 means stop, the reverse of the ini field callback. The first device
    // leaves one entry and returns 1; the second returns 0.
    return seen->size() < 2 ? 1 : 0;
}

TEST_F(RegistryTest, DeviceRecordsAndTheDefaultDevice) {
    EXPECT_EQ(GetDefaultDeviceID(), 0u);
    ASSERT_TRUE(SetDeviceRecord(12345, "Pellora 910", 3, "1.2", 31, 1));
    char buf[20];
    ASSERT_EQ(GetDeviceValue(12345, "Derivative", buf, sizeof buf), ERROR_SUCCESS);
    // Derivative 3 is stored with the offset 234 that belongs to device 12345.
    EXPECT_STREQ(buf, "237");
    // The buffer is the input in this call, and an array is used because the parameter is written
    // to when reading.
    char port[] = "0x1F";
    EXPECT_EQ(GetDeviceValue(12345, "PortID", port, 0), ERROR_SUCCESS);  // size 0 writes
    EXPECT_EQ(GetDevicePortID(12345), 31);
    EXPECT_EQ(GetDevicePortID(999), -1);

    EXPECT_EQ(SetDefaultDeviceID(12345), ERROR_SUCCESS);
    EXPECT_EQ(GetDefaultDeviceID(), 12345u);
    // With a default device stored, ID 0 stands for it; without one, the path would end in \0 as
    // in the section table.
    EXPECT_EQ(path(REGSEC_DEVICE, 0), path(REGSEC_DEVICE, 12345));
    EXPECT_EQ(GetDeviceModelID(0), GetModelIDFromName("Pellora 910"));

    std::vector<SeenDevice> seen;
    EXPECT_EQ(GetDeviceRecord(0, rememberDevice, &seen), 1);
    // Stops the test before seen[0] is read from an empty list.
    ASSERT_EQ(seen.size(), 1u);
    // The record hands out the decoded number, not the stored 237.
    EXPECT_EQ(seen[0].derivative, 3);
    EXPECT_EQ(seen[0].port, 31);
    EXPECT_EQ(seen[0].firmware, "1.2");
    EXPECT_EQ(seen[0].modelId, GetModelIDFromName("Pellora 910"));

    SetDeviceRecord(2, "Other", 0, "", 0, 0);
    SetDeviceRecord(3, "Third", 0, "", 0, 0);
    // Creates a device key without a model, which the walk must pass over.
    SetRegString(REGSEC_DEVICE, 4, "FWRev", "no model: skipped");
    seen.clear();
    // The callback stops the walk on the second device.
    EXPECT_EQ(EnumDevices(rememberDevice, &seen), 1);
    // Two devices were seen but the result is 1: the one that stopped the walk adds nothing to it.
    EXPECT_EQ(seen.size(), 2u);
}

int rememberModel(HKEY, LONG number, const char* name, void* user) {
    static_cast<std::vector<std::string>*>(user)->push_back(std::to_string(number) + "=" + name);
    return 1;
}

TEST_F(RegistryTest, ModelsAndPorts) {
    // Value "0" holds the default model and is left out of the enumeration.
    SetRegString(REGSEC_MODELS, 0, "0", "Pellora 910");
    SetRegString(REGSEC_MODELS, 0, "1", "One");
    // 65536 is 0x10000, whose low 16 bits are 0, so it is skipped just as "0" is.
    SetRegString(REGSEC_MODELS, 0, "65536", "Low bits zero");
    SetRegString(REGSEC_MODELS, 0, "7", "Seven");
    std::vector<std::string> seen;
    EXPECT_EQ(EnumModels(rememberModel, &seen), 2);
    EXPECT_EQ(seen, (std::vector<std::string>{"1=One", "7=Seven"}));
    char name[60];
    EXPECT_EQ(GetDefaultModelID(name, sizeof name), GetModelIDFromName("Pellora 910"));
    EXPECT_STREQ(name, "Pellora 910");
    GetModelName(7, name, sizeof name);
    EXPECT_STREQ(name, "Seven");
    // A device without a model gives the default model.
    SetRegString(REGSEC_DEVICE, 5, "PortID", "1");
    EXPECT_EQ(GetDeviceModelID(5), GetModelIDFromName("Pellora 910"));

    SetRegString(REGSEC_PORTS, 0, "3", "0x10");
    EXPECT_EQ(GetPortValue(3), 16);
    // A missing port gives 0, not the -1 of GetRegInt and GetDevicePortID.
    EXPECT_EQ(GetPortValue(4), 0);
}

TEST_F(RegistryTest, LanguageChecks) {
    EXPECT_FALSE(IsCHT());
    // Lower case on purpose: the comparison ignores case.
    SetRegString(REGSEC_ENV, 0, "Language", "cht");
    EXPECT_TRUE(IsCHT());
    EXPECT_TRUE(IsChinese());
    EXPECT_FALSE(IsKorean());
    SetRegString(REGSEC_ENV, 0, "Language", "KOR");
    EXPECT_TRUE(IsKorean());
    EXPECT_FALSE(IsChinese());
}

TEST_F(RegistryTest, WriterProceedsWhenTheMutexIsNotHadInTime) {
    // The two flags fix the order: the write starts after the mutex is taken, and the mutex is let
    // go after the write has returned.
    std::atomic<bool> held{false}, done{false};
    std::thread holder([&] {
        // The name has to be the one the registry writer locks, or the two would not meet.
        auto m = pelx::NamedMutex::open("mvRegMutex");
        ASSERT_TRUE(m);
        ASSERT_TRUE(m->lock(std::chrono::milliseconds(1000)));
        held = true;
        while (!done)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        m->unlock();
    });
    while (!held)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The write gets through while the mutex is still held; 3 is the length of "yes".
    EXPECT_EQ(SetRegString(REGSEC_ENV, 0, "Waited", "yes"), 3);
    done = true;
    // A std::thread must be joined before it is destroyed, or the program is terminated.
    holder.join();
    EXPECT_EQ(value(REGSEC_ENV, 0, "Waited"), "yes");
}

class PrinterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Installs a fixed list in place of the system's printers and keeps the source it
        // replaces. TearDown puts that back, so the fake list does not reach later tests.
        previous = pelx::config::setPrinterSource([] {
            return std::vector<pelx::config::PrinterInfo>{{"Office", "HP LaserJet 4"},
                                                          {"Pellora", "Pellora Series 910"},
                                                          {"Pellora-2", "Pellora Series 910"}};
        });
    }
    void TearDown() override { pelx::config::setPrinterSource(previous); }
    pelx::config::PrinterSource previous;
};

TEST_F(PrinterTest, FirstPrinterWhoseDriverMatchesCaseBlind) {
    // Starts with text in it, so that the empty string expected after a failed search must have
    // been written by the call.
    char buf[40] = "junk";
    // Two printers share this driver and the first in the list wins; 7 is the length of its name.
    EXPECT_EQ(FindPrinterByDriver("pellora series 910", buf, sizeof buf), 7);
    EXPECT_STREQ(buf, "Pellora");
    // The whole driver name has to match; its beginning is not enough.
    EXPECT_EQ(FindPrinterByDriver("Pellora Series", buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");
    char tiny[4];
    // Four bytes leave room for three characters and the terminator, and the result is the cut
    // length.
    EXPECT_EQ(FindPrinterByDriver("HP LaserJet 4", tiny, sizeof tiny), 3);
    EXPECT_STREQ(tiny, "Off");
}

}  // namespace
