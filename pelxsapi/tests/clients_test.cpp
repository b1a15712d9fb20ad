// Scan clients: registration and its undoing, the client list, the record,
// parameters and the small queries.

#include <gtest/gtest.h>

#include "pelx/registry.h"
#include "pelx/scanlibrary.h"
#include "scanfixture.h"

namespace pelx::scan::testing {
namespace {

// Both DataDir and Language are read from this key, so a test changes what the library sees by
// writing here.
constexpr const char* kEnvKey = "SOFTWARE\\Marivane\\Pellora Series 910\\Env";

// Callers compare two counts instead of expecting an absolute number, because the area may already
// hold other blocks. The structure's size goes in before the call, the usual Win32 way to say how
// much may be written.
DWORD liveBlocks(HSHAREDAREA area) {
    MEMAREAINFO info{};
    info.cbSize = sizeof info;
    memGetAreaInfo(area, &info);
    return info.liveBlocks;
}

using ClientTest = ScanTest;

TEST_F(ClientTest, RegistrationFillsTheRecordAndListsTheClient) {
    const HSCANCLIENT client = registerClient();
    ASSERT_NE(client, 0u);
    const ScanClientRecord r = record(client);
    EXPECT_NE(r.deviceClient, 0u);
    EXPECT_NE(r.scanWindow, 0u);
    EXPECT_TRUE(IsWindow(r.scanWindow));
    EXPECT_EQ(r.deviceId, ScnGetDeviceID(client));
    EXPECT_NE(r.deviceId, 0u);
    EXPECT_EQ(r.uploadSession, 0u);
    EXPECT_EQ(r.sessionState, 0);
    EXPECT_EQ(r.twainClient, 0);

    const ClientListInfo list = scanClientListInfo();
    EXPECT_EQ(list.name, "pelxsapi");
    EXPECT_EQ(list.entrySize, 56);
    // This has to stop the test on failure, since the next lines index element 0.
    ASSERT_EQ(list.clients.size(), 1u);
    EXPECT_EQ(list.clients[0], client);
    EXPECT_EQ(list.clientNames[0], "scanclient");
}

// The near misses differ from the flagged name only in case or by a trailing space, so a
// case-insensitive or trimming comparison would fail here.
TEST_F(ClientTest, TwainFlagOnlyForTheExactName) {
    const struct {
        const char* name;
        LONG flag;
    } cases[] = {{"TwainSession", 1}, {"twainsession", 0}, {"TwainSession ", 0}, {"ScanView", 0}};
    for (const auto& c : cases) {
        const HSCANCLIENT client = registerClient(c.name);
        ASSERT_NE(client, 0u) << c.name;
        EXPECT_EQ(record(client).twainClient, c.flag) << c.name;
    }
}

// Five clients fill the initial capacity exactly; the sixth doubles it from 5 to 10 while the
// count becomes 6.
TEST_F(ClientTest, SixthClientGrowsTheListWithoutLosingEntries) {
    std::vector<HSCANCLIENT> clients;
    for (int i = 0; i < 5; ++i)
        clients.push_back(registerClient());
    EXPECT_EQ(scanClientListInfo().capacity, 5);
    clients.push_back(registerClient());
    const ClientListInfo list = scanClientListInfo();
    EXPECT_EQ(list.capacity, 10);
    EXPECT_EQ(list.count, 6);
    // Vector equality also checks order, so growth must keep the clients in the order of their
    // registration.
    EXPECT_EQ(list.clients, clients);
    for (HSCANCLIENT c : clients)
        EXPECT_NE(ScnGetDeviceID(c), 0u);
}

// One client is registered before the first count and stays throughout. Anything allocated for the
// first registration is therefore already in the baseline, and the second client accounts for
// exactly one block.
TEST_F(ClientTest, UnregisteringFreesTheRecordAndEndsTheHandle) {
    const HSCANCLIENT keep = registerClient();
    ASSERT_NE(keep, 0u);
    const DWORD before = liveBlocks(area_);
    const HSCANCLIENT client = registerClient();
    ASSERT_NE(client, 0u);
    // The window handle is read now because the record holding it is freed by the unregistration
    // below.
    const HWND window = record(client).scanWindow;
    EXPECT_EQ(liveBlocks(area_), before + 1);

    EXPECT_EQ(ScnUnregisterClient(client), SCN_OK);
    EXPECT_EQ(liveBlocks(area_), before);
    EXPECT_FALSE(IsWindow(window));
    // Only the removed client may leave the list; the one registered earlier keeps its entry.
    EXPECT_EQ(scanClientListInfo().clients, std::vector<DWORD>{keep});
    EXPECT_EQ(ScnUnregisterClient(client), SCN_ERR_HANDLE);
    EXPECT_EQ(ScnGetDeviceID(client), 0u);
}

// A port of -1 is accepted, while 4711 makes registration fail. The counts are taken after the
// successful registration, so the failed one must give back whatever it had allocated or listed.
TEST_F(ClientTest, PortMinusOneKeepsTheDefaultAndABadPortLeavesNothing) {
    EXPECT_NE(registerClient("ScanView", -1), 0u);
    const DWORD before = liveBlocks(area_);
    const int listed = scanClientListInfo().count;
    EXPECT_EQ(registerClient("ScanView", 4711), 0u);
    EXPECT_EQ(liveBlocks(area_), before);
    EXPECT_EQ(scanClientListInfo().count, listed);
}

TEST_F(ClientTest, FailedWindowCreationLeavesNothingBehind) {
    // Usability is checked before the baseline, so the block count describes an attached library
    // and not one still being set up.
    ASSERT_TRUE(libraryUsable());
    const DWORD before = liveBlocks(area_);
    TermScanAPI();  // the scan window class is gone: the window cannot be made
    EXPECT_EQ(registerClient(), 0u);
    EXPECT_EQ(liveBlocks(area_), before);
    EXPECT_EQ(scanClientListInfo().count, 0);
    // Initialising again restores the window class, and the registration that follows shows that
    // the earlier failure did not spoil the library's state.
    ASSERT_TRUE(InitScanAPI());
    EXPECT_NE(registerClient(), 0u);
}

TEST_F(ClientTest, NoDataDirectoryMeansNoLibrary) {
    // Empty, longer than its field, or too long for the ini path beside it.
    for (const std::string& dataDir :
         {std::string(), std::string(300, 'd'), "/" + std::string(249, 'd')}) {
        // Detaching before each write makes the next check start over with the new directory
        // instead of relying on an earlier attachment.
        detachLibrary();
        ASSERT_TRUE(pelx::registry::writeString(kEnvKey, "DataDir", dataDir));
        EXPECT_FALSE(libraryUsable());
        EXPECT_EQ(registerClient(), 0u);
    }
}

// Three kinds of bad handle are tried: zero, one that was valid until unregistered, and one made
// up. No client is registered after the unregistration, so the stale handle cannot have been
// issued again.
TEST_F(ClientTest, InvalidHandlesGetTheirOwnResults) {
    const HSCANCLIENT stale = registerClient();
    ASSERT_EQ(ScnUnregisterClient(stale), SCN_OK);
    for (HSCANCLIENT bad : {HSCANCLIENT{0}, stale, HSCANCLIENT{0x12345678}}) {
        ScnParameters p{};
        SHORT mult = 0;
        char buf[8];
        // The maximum resolution falls back to 300 for a bad handle, whereas the sizes, the
        // presence check and the device ID answer 0.
        EXPECT_EQ(ScnGetDeviceMaxDPI(bad), 300);
        EXPECT_EQ(ScnGetDevicePhysicalWidth(bad), 0);
        EXPECT_EQ(ScnGetDevicePhysicalLength(bad), 0);
        EXPECT_EQ(ScnPresent(bad), 0);
        EXPECT_EQ(ScnGetDeviceID(bad), 0u);
        EXPECT_EQ(ScnGetParameter(bad, &p), SCN_ERR_HANDLE);
        EXPECT_EQ(ScnSetParameter(bad, &p), SCN_ERR_HANDLE);
        EXPECT_EQ(ScnGetEnhResInfo(bad, &mult), SCN_ERR_HANDLE);
        EXPECT_EQ(ScnGetProdIniFileName(bad, buf, sizeof buf), SCN_ERR_HANDLE);
        EXPECT_EQ(ScnResetDevice(bad), SCN_ERR_HANDLE);
        EXPECT_EQ(ScnAbortImageAcquire(bad), SCN_ERR_HANDLE);
        // The other arguments are zero or null as well, yet the result must be the handle error.
        EXPECT_EQ(ScnStartImageAcquire(bad, 0, 0, 0, 0, nullptr, nullptr), SCN_ERR_HANDLE);
        EXPECT_EQ(PageLoadedInScanner(bad), FALSE);
    }
}

TEST_F(ClientTest, DeviceQueries) {
    const HSCANCLIENT client = registerClient();
    EXPECT_NE(ScnPresent(client), 0);
    EXPECT_EQ(ScnGetDeviceOnline(client), ScnPresent(client));
    EXPECT_GT(ScnGetDeviceMaxDPI(client), 0);
    EXPECT_GT(ScnGetDevicePhysicalWidth(client), 0);
    EXPECT_GT(ScnGetDevicePhysicalLength(client), 0);

    char ini[300] = "untouched";
    // A null buffer or a size of 0 counts as success and writes nothing. A size that is merely too
    // small, such as 5, is an argument error instead.
    EXPECT_EQ(ScnGetProdIniFileName(client, nullptr, 10), SCN_OK);
    EXPECT_EQ(ScnGetProdIniFileName(client, ini, 0), SCN_OK);
    EXPECT_STREQ(ini, "untouched");
    EXPECT_EQ(ScnGetProdIniFileName(client, ini, sizeof ini), SCN_OK);
    EXPECT_TRUE(std::filesystem::exists(ini)) << ini;
    EXPECT_EQ(ScnGetProdIniFileName(client, ini, 5), SCN_ERR_ARGUMENT);

    EXPECT_EQ(PageLoadedInScanner(client), FALSE);
    // The feeder is filled only after the empty answer was checked, so both results come from the
    // same client.
    loadFeeder(1);
    EXPECT_EQ(PageLoadedInScanner(client), TRUE);
}

// In these cases the multiplier is the resolution divided by 300 when it is above 300, so 600
// gives 2 and 1200 gives 4. At 300 or below it is 0, not 1.
TEST_F(ClientTest, ParametersRoundTripAndEnlargement) {
    const HSCANCLIENT client = registerClient();
    for (const auto& [dpi, multiplier] : {std::pair{300, 0}, {600, 2}, {1200, 4}, {75, 0}}) {
        setParameters(client, dpi, 8);
        ScnParameters p{};
        ASSERT_EQ(ScnGetParameter(client, &p), SCN_OK);
        EXPECT_EQ(p.XResolution, dpi);
        EXPECT_EQ(p.BitsPerPixel, 8);
        EXPECT_EQ(p.Scale, 100);
        // Starting at -1 shows that a result of 0 was really written.
        SHORT m = -1;
        EXPECT_EQ(ScnGetEnhResInfo(client, &m), SCN_OK);
        EXPECT_EQ(m, multiplier) << dpi;
    }
}

TEST_F(ClientTest, ChineseTextScansAskForThreeHundredDpiAndFullContrast) {
    const HSCANCLIENT client = registerClient();
    setParameters(client, 600, 1, /*ocr=*/1);
    ScnParameters p{};
    ASSERT_EQ(ScnGetParameter(client, &p), SCN_OK);
    EXPECT_EQ(p.XResolution, 600);  // not a Chinese installation yet

    ASSERT_TRUE(pelx::registry::writeString(kEnvKey, "Language", "cht"));
    ASSERT_TRUE(pelx::registry::writeString("SOFTWARE\\Tsinghua Wintone\\TH-OCR\\7.50", "Path",
                                            "/opt/thocr"));
    EXPECT_EQ(IsCHT(), TRUE);
    EXPECT_EQ(IsChinese(), TRUE);
    EXPECT_EQ(IsKorean(), FALSE);
    // Nothing is set between the two reads, so the change from 600 to 300 dpi happens while the
    // parameters are being read.
    ASSERT_EQ(ScnGetParameter(client, &p), SCN_OK);
    EXPECT_EQ(p.XResolution, 300);
    EXPECT_EQ(p.YResolution, 300);
    EXPECT_EQ(p.Contrast, 100);
    EXPECT_EQ(p.BitsPerPixel, 1);
    // The record still holds 600 dpi and contrast 50: the adjustment applies to the copy handed
    // out, not to the stored parameters.
    const ScanClientRecord stored = record(client);
    EXPECT_EQ(stored.parameters.XResolution, 600);
    EXPECT_EQ(stored.parameters.Contrast, 50);
}

TEST_F(ClientTest, TextRecognitionExportsReachTheHandOff) {
    EXPECT_EQ(ScnDoOcr(0, 0), SCN_ERR_HANDLE);
    const HSCANCLIENT client = registerClient();
    // The set and get calls below take the device client from the record, not the scan client
    // handle.
    const DWORD deviceClient = record(client).deviceClient;
    EXPECT_EQ(ScnSetOcrWp(deviceClient, 2), 0);
    EXPECT_EQ(ScnGetOcrWp(deviceClient), 2);
    char language[8] = "";
    EXPECT_GT(ScnGetOcrLang(deviceClient, language, sizeof language), 0);
    EXPECT_STREQ(language, "1");
}

// Lower-case "kor" matches, so case is ignored, while "CHTX" shows that a matching prefix is not
// enough. No row expects traditional Chinese to be true; the Chinese text scan test covers that
// answer.
TEST_F(ClientTest, LanguageChecksReadAtMostFourBytes) {
    const struct {
        const char* value;
        BOOL cht, chs, kor;
    } cases[] = {
        {"CHS", 0, 1, 0}, {"kor", 0, 0, 1}, {"ENU", 0, 0, 0}, {"CHTX", 0, 0, 0}, {"", 0, 0, 0}};
    for (const auto& c : cases) {
        ASSERT_TRUE(pelx::registry::writeString(kEnvKey, "Language", c.value));
        EXPECT_EQ(IsCHT(), c.cht) << c.value;
        EXPECT_EQ(IsCHS(), c.chs) << c.value;
        EXPECT_EQ(IsKorean(), c.kor) << c.value;
        // The || binds tighter than the ?:, so the expected value is TRUE when either Chinese
        // column is set.
        EXPECT_EQ(IsChinese(), c.cht || c.chs ? TRUE : FALSE) << c.value;
    }
    EXPECT_EQ(IsWintoneInstalled(), FALSE);
}

}  // namespace
}  // namespace pelx::scan::testing
