// Pages through the source: native and memory transfers compared pixel by
// pixel with what the device delivered, feeder runs, the source's own
// dialog, failed and cancelled scans, and the faults of opening.

#include <gtest/gtest.h>

#include <QApplication>
#include <cstring>

#include "pelelo03.h"
#include "pelvdi03.h"
#include "pelx/config/firstrun.h"
#include "pelx/profile.h"
#include "pelx/scanlibrary.h"
#include "pelx/twain/datasource.h"
#include "pelx/vdi/devicecontrol.h"
#include "pelx/win/pump.h"
#include "twainfixture.h"

namespace fs = std::filesystem;

namespace pelx::twain::testing {
namespace {

using twainapp::fix32Bits;
using twainapp::Page;

// TWAIN's pending count of -1 read as unsigned: more pages may follow, their number unknown.
constexpr TW_UINT16 kMore = 0xffff;

class TransferTest : public TwainTest {
protected:
    // Opens and negotiates a scan of `sheets` pages and enables without UI.
    twainapp::Session& ready(TW_UINT16 pixelType, int sheets = 1, const char* app = "HarnessApp") {
        // The order counts: the capabilities are set between opening and enabling, and the sheets
        // are in the feeder before the source is enabled.
        auto& s = open(app);
        set(ICAP_PIXELTYPE, TWTY_UINT16, pixelType);
        set(ICAP_XRESOLUTION, TWTY_FIX32, fix32Bits(75));
        loadFeeder(sheets);
        // EXPECT and not ASSERT, because ASSERT returns void and this method must return a
        // session. A test therefore runs on even when enabling failed.
        EXPECT_EQ(s.enable(false), MSG_XFERREADY);
        return s;
    }
    // Asks with the source's own scan client, so a source must be open when this is called. The
    // buffer starts zeroed, so a call that writes nothing yields an empty string.
    std::string iniPath() {
        char ini[300] = {};
        ScnGetProdIniFileName(sourceScanClient(), ini, sizeof ini);
        return ini;
    }
};

struct PixelCase {
    const char* name;
    TW_UINT16 pixelType;
    bool memory;
    int bits;
};
// GoogleTest finds this overload through the namespace of the type. Without it a failing case
// would be printed as raw bytes.
void PrintTo(const PixelCase& c, std::ostream* os) {
    *os << c.name;
}

class PixelTest : public TransferTest, public ::testing::WithParamInterface<PixelCase> {};

// The hook from keepPages copies the page file while the transfer is still running, since the file
// is removed afterwards. That copy is what the transferred pixels are compared with.
TEST_P(PixelTest, PageArrivesAsTheDeviceDeliveredIt) {
    const PixelCase& c = GetParam();
    auto& s = ready(c.pixelType);
    const auto pages = c.memory ? s.transferMemory(keepPages()) : s.transferNative(keepPages());
    // Must be fatal, as the next line indexes the first page.
    ASSERT_EQ(pages.size(), 1u);
    const Page& p = pages[0];
    ASSERT_EQ(p.rc, TWRC_XFERDONE) << "condition " << p.condition;
    EXPECT_EQ(p.info.BitsPerPixel, c.bits);
    EXPECT_EQ(p.info.XResolution.Whole, 75);
    EXPECT_EQ(p.info.PixelType, c.pixelType);
    ASSERT_EQ(keptPages().size(), 1u);
    EXPECT_EQ(comparePage(keptPages()[0], p), "");
    EXPECT_EQ(p.countAfter, 0);  // one sheet
    // The page file is gone once transferred; the run's end asks to close.
    EXPECT_TRUE(imageFiles().empty() || fs::path(imageFiles()[0]).extension() != ".bmp");
    // The source only asks to be closed. It stays enabled, in state 5, until the application
    // disables it.
    EXPECT_EQ(s.notifications().back(), MSG_CLOSEDSREQ);
    EXPECT_EQ(twainState(&s.application()), 5);
}

// Each depth goes through both transfer ways, because the layouts differ: a native page has a
// palette or blue first, a memory page has bare samples or red first.
INSTANTIATE_TEST_SUITE_P(Depths, PixelTest,
                         ::testing::Values(PixelCase{"NativeBlackAndWhite", TWPT_BW, false, 1},
                                           PixelCase{"NativeGrey", TWPT_GRAY, false, 8},
                                           PixelCase{"NativeColour", TWPT_RGB, false, 24},
                                           PixelCase{"MemoryBlackAndWhite", TWPT_BW, true, 1},
                                           PixelCase{"MemoryGrey", TWPT_GRAY, true, 8},
                                           PixelCase{"MemoryColour", TWPT_RGB, true, 24}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransferTest, MemoryStripsHoldWholeRowsAndTheLastIsRepeated) {
    auto& s = ready(TWPT_RGB);
    EXPECT_TRUE(imageFiles().empty());  // the page is scanned when first asked for
    TW_IMAGEINFO info{};
    ASSERT_EQ(s.call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
    // Asking for the image information made the device scan, so the page file exists from here on.
    EXPECT_EQ(imageFiles().size(), 1u);
    TW_SETUPMEMXFER setup{};
    ASSERT_EQ(s.call(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup), TWRC_SUCCESS);
    // Bytes in an unpadded row plus 100. A width of 600 gives 14407 / 8 = 1800, so d is 1900: the
    // minimum is then the floor of 31200 and the preferred size is 190000.
    const std::uint32_t d = (24 * static_cast<std::uint32_t>(info.ImageWidth) + 7) / 8 + 100;
    EXPECT_EQ(setup.MinBufSize, std::max<std::uint32_t>(d, 31200));
    EXPECT_EQ(setup.Preferred, d * 100);
    EXPECT_EQ(setup.MaxBufSize, 4000000u);

    // A buffer of 10 rows and a half: strips of 10 rows, the last shorter.
    const std::uint32_t stride = ((info.ImageWidth * 3u) + 3) & ~3u;
    // The spare half row must stay unused. With a width of 601 a row has 1803 bytes and the stride
    // is 1804, so the buffer holds 18942 bytes and still gets 10 rows.
    std::vector<unsigned char> buffer(stride * 10 + stride / 2);
    TW_IMAGEMEMXFER x{};
    std::uint32_t rows = 0;
    TW_UINT16 rc = TWRC_SUCCESS;
    int strips = 0;
    // TWRC_SUCCESS means that more strips follow. TWRC_XFERDONE comes together with the last
    // strip, so that strip is still checked and counted before the loop ends.
    while (rc == TWRC_SUCCESS) {
        // Cleared for each strip, so that no value left from the one before can satisfy the
        // checks.
        x = TW_IMAGEMEMXFER{};
        x.Memory = {TWMF_APPOWNS | TWMF_POINTER, static_cast<TW_UINT32>(buffer.size()),
                    buffer.data()};
        rc = s.call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &x);
        ASSERT_TRUE(rc == TWRC_SUCCESS || rc == TWRC_XFERDONE) << s.condition();
        // Copies: the packed structure's fields are not aligned.
        const std::uint32_t yOffset = x.YOffset, bytesPerRow = x.BytesPerRow,
                            written = x.BytesWritten, stripRows = x.Rows;
        // The offset equals the rows received so far: strips follow each other without gap or
        // overlap.
        EXPECT_EQ(yOffset, rows);
        EXPECT_EQ(bytesPerRow, stride);
        EXPECT_EQ(written, stripRows * stride);
        EXPECT_LE(stripRows, 10u);
        rows += x.Rows;
        ++strips;
    }
    EXPECT_EQ(rows, static_cast<std::uint32_t>(info.ImageLength));
    // Rounded up to count the short last strip: 825 rows give 834 / 10 = 83 strips.
    EXPECT_EQ(strips, (info.ImageLength + 9) / 10);
    // The last strip does not end the transfer. The source stays in state 7 until MSG_ENDXFER.
    EXPECT_EQ(twainState(&s.application()), 7);
    // This request brings no buffer. The whole structure is compared, the memory field included,
    // so the repeat has to match the last strip's answer in every byte.
    TW_IMAGEMEMXFER again{};
    EXPECT_EQ(s.call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &again), TWRC_XFERDONE);
    EXPECT_EQ(std::memcmp(&again, &x, sizeof x), 0);
}

// A grey row needs one byte a pixel, so a buffer of width - 1 bytes is too short even before
// padding. The refusal is TWCC_BADVALUE and not a partial row.
TEST_F(TransferTest, BufferShorterThanARowIsABadValue) {
    auto& s = ready(TWPT_GRAY);
    TW_IMAGEINFO info{};
    ASSERT_EQ(s.call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
    std::vector<unsigned char> buffer(static_cast<std::size_t>(info.ImageWidth) - 1);
    TW_IMAGEMEMXFER x{};
    x.Memory = {TWMF_APPOWNS | TWMF_POINTER, static_cast<TW_UINT32>(buffer.size()), buffer.data()};
    EXPECT_EQ(s.call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &x), TWRC_FAILURE);
    EXPECT_EQ(s.condition(), TWCC_BADVALUE);
    x.Memory.Flags = TWMF_APPOWNS;  // neither a pointer nor a handle
    // The length is now ample, so the flags are the only ground left for refusing.
    x.Memory.Length = 1 << 20;
    EXPECT_EQ(s.call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &x), TWRC_FAILURE);
    EXPECT_EQ(s.condition(), TWCC_BADVALUE);
}

// Two scans in two sessions. In the first, vanilla flavour makes a set bit mean dark. In the
// second, a setting in the application's INI section turns grey v into 255 - v, so white 255
// arrives as 0.
TEST_F(TransferTest, FlavourAndInvertGrayscaleTurnTheBits) {
    open();
    set(ICAP_PIXELFLAVOR, TWTY_UINT16, TWPF_VANILLA);
    set(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_BW);
    set(ICAP_XRESOLUTION, TWTY_FIX32, fix32Bits(75));
    loadFeeder(1);
    ASSERT_EQ(session().enable(false), MSG_XFERREADY);
    auto pages = session().transferMemory(keepPages());
    ASSERT_EQ(pages.size(), 1u);
    // The kept pages add up over both sessions, so back() picks the page of the latest scan.
    EXPECT_EQ(comparePage(keptPages().back(), pages[0], /*vanilla=*/true), "");

    // Read while the first session is open, because the path is asked for through its scan client.
    const std::string ini = iniPath();
    // The section is TWAIN. plus the product name, and it is written before the application of
    // that name opens the source.
    WritePrivateProfileString("TWAIN.Inverting", "InvertGrayscale", "TRUE", ini.c_str());
    // Opening again destroys the first session, so references to it must not be used after this
    // line.
    auto& s = ready(TWPT_GRAY, 1, "Inverting");
    pages = s.transferMemory(keepPages());
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(comparePage(keptPages().back(), pages[0], false, /*invertGrey=*/true), "");
}

struct RunCase {
    const char* name;
    TW_UINT16 pixelType;
    int sheets;
    // -1 sets no limit. The test narrows it to 16 bits first, so the 32-bit item holds 0x0000ffff
    // and not 0xffffffff.
    TW_INT16 xferCount;
    std::vector<TW_UINT16> counts;  // after each MSG_ENDXFER
};
void PrintTo(const RunCase& c, std::ostream* os) {
    *os << c.name;
}

class FeederRunTest : public TransferTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(FeederRunTest, PendingCountFollowsTheFeeder) {
    const RunCase& c = GetParam();
    auto& s = open();
    set(ICAP_PIXELTYPE, TWTY_UINT16, c.pixelType);
    set(ICAP_XRESOLUTION, TWTY_FIX32, fix32Bits(75));
    set(CAP_XFERCOUNT, TWTY_INT16, static_cast<TW_UINT16>(c.xferCount));
    loadFeeder(c.sheets);
    ASSERT_EQ(s.enable(false), MSG_XFERREADY);
    const auto pages = s.transferNative();
    std::vector<TW_UINT16> counts;
    for (const Page& p : pages) {
        EXPECT_EQ(p.rc, TWRC_XFERDONE);
        counts.push_back(p.countAfter);
    }
    // Comparing whole lists also checks the number of pages, one count for each.
    EXPECT_EQ(counts, c.counts);
    // One MSG_XFERREADY, and MSG_CLOSEDSREQ once the run ends.
    EXPECT_EQ(s.notifications(), (std::vector<TW_UINT16>{MSG_XFERREADY, MSG_CLOSEDSREQ}));
}

// Three sheets without a limit give more, more, 0. A count of two ends with 0 although a sheet is
// left, and a colour page ends the run after the first sheet.
INSTANTIATE_TEST_SUITE_P(
    Runs, FeederRunTest,
    ::testing::Values(RunCase{"ThreeGreyPages", TWPT_GRAY, 3, -1, {kMore, kMore, 0}},
                      RunCase{"CountOfTwo", TWPT_GRAY, 3, 2, {kMore, 0}},
                      RunCase{"ColourEndsTheRun", TWPT_RGB, 3, -1, {0}}),
    [](const auto& info) { return std::string(info.param.name); });

// Enabling succeeds despite the fault, since the page is scanned only when first asked for. The
// information call then still succeeds with default values, and the error appears at the transfer
// itself.
TEST_F(TransferTest, FailedScanGivesDefaultInfoThenAnOperationError) {
    open();
    set(ICAP_XRESOLUTION, TWTY_FIX32, fix32Bits(75));
    std::string error;
    // The fault has to be in place before the first request for the image, which is what starts
    // the scan.
    ASSERT_TRUE(pelx::vdi::DeviceControl().faultUploadError(VDI_E_NO_PAPER, &error)) << error;
    loadFeeder(1);
    ASSERT_EQ(session().enable(false), MSG_XFERREADY);
    TW_IMAGEINFO info{};
    ASSERT_EQ(session().call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
    // These are defaults and not the negotiated values: 75 dpi was set, yet 300 is reported. At
    // 300 dpi the size is 8.64 by 10.64 inches.
    EXPECT_EQ(info.ImageWidth, 2592);
    EXPECT_EQ(info.ImageLength, 3192);
    EXPECT_EQ(info.BitsPerPixel, 1);
    EXPECT_EQ(info.XResolution.Whole, 300);
    TW_HANDLE dib = nullptr;
    EXPECT_EQ(session().call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &dib), TWRC_FAILURE);
    EXPECT_EQ(session().condition(), TWCC_OPERATIONERROR);
    // A failed transfer hands over no handle, so the application has nothing to free.
    EXPECT_EQ(dib, nullptr);
}

// Unlike a device error, a cancel is reported as TWRC_CANCEL. The application still has to send
// MSG_ENDXFER to bring the source back to state 5.
TEST_F(TransferTest, CancelledScanGivesCancel) {
    open();
    set(ICAP_XRESOLUTION, TWTY_FIX32, fix32Bits(75));
    std::string error;
    ASSERT_TRUE(pelx::vdi::DeviceControl().faultCancel(&error)) << error;
    loadFeeder(1);
    ASSERT_EQ(session().enable(false), MSG_XFERREADY);
    TW_HANDLE dib = nullptr;
    EXPECT_EQ(session().call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &dib), TWRC_CANCEL);
    // The page never reached state 7: MSG_ENDXFER ends the run.
    TW_PENDINGXFERS p{};
    // A value that cannot be the answer, so the 0 below must have been written by the call.
    p.Count = 7;
    EXPECT_EQ(session().call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &p), TWRC_SUCCESS);
    EXPECT_EQ(p.Count, 0);
    EXPECT_EQ(twainState(&session().application()), 5);
    EXPECT_EQ(session().notifications().back(), MSG_CLOSEDSREQ);
}

// The answer is passed to the source through the environment; the notification is what enabling
// must then return.
struct DialogCase {
    const char* name;
    const char* answer;
    TW_UINT16 notification;
};
void PrintTo(const DialogCase& c, std::ostream* os) {
    *os << c.name;
}

class DialogTest : public TransferTest, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(DialogTest, SourcesOwnModalDialogInAQtHost) {
    // A plain QCoreApplication cannot show widgets, so the host must be a full QApplication.
    ASSERT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr);
    // Both variables are set before the source is opened.
    setEnv("PELX_TWAIN_DIALOG_ANSWER", GetParam().answer);
    setEnv("PELX_SCREENSHOT_DIR", tempDir().string());
    auto& s = open();
    loadFeeder(1);
    EXPECT_EQ(s.enable(true), GetParam().notification);
    // The picture proves that the dialog was really shown and not merely answered.
    EXPECT_TRUE(fs::exists(tempDir() / "twain-dialog.png"));
    if (GetParam().notification == MSG_XFERREADY) {
        const auto pages = s.transferNative();
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(pages[0].rc, TWRC_XFERDONE)
            << "condition " << pages[0].condition << ::testing::PrintToString(boxes());
        EXPECT_EQ(pages[0].countAfter, 0);  // the dialog was used: one page
    } else {
        EXPECT_EQ(twainState(&s.application()), 5);
        // Closing the source belongs to state 4. After a cancel it is still enabled, so the
        // request is refused until it has been disabled.
        EXPECT_EQ(s.call(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, nullptr), TWRC_FAILURE);
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, DialogTest,
                         ::testing::Values(DialogCase{"Ok", "ok", MSG_XFERREADY},
                                           DialogCase{"Cancel", "cancel", MSG_CLOSEDSREQ}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransferTest, ModelessDialogRunsInTheQtHostsLoop) {
    auto& s = open();
    loadFeeder(1);
    // The host's loop runs while it waits; the user presses OK meanwhile.
    bool pressed = false;
    // Passed to enable as its idle step. It handles waiting window messages, then looks the dialog
    // up afresh each time, because the handle is empty until the dialog exists.
    const auto idle = [&] {
        win::pumpPending();
        const HWND dialog = record(sourceScanClient()).optionDialog;
        // OK is posted once, and only to a visible dialog. The flag takes the result of
        // PostMessage, so a failed post is tried again in the next round.
        if (!pressed && dialog && IsWindowVisible(dialog))
            pressed = PostMessage(dialog, WM_COMMAND, 1 /* IDOK */, 0);
    };
    EXPECT_EQ(s.enable(true, idle, 30000, /*modalUI=*/false), MSG_XFERREADY);
    // Rules out that the source became ready without the dialog's answer.
    EXPECT_TRUE(pressed);
    const auto pages = s.transferNative();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].rc, TWRC_XFERDONE);
}

TEST_F(TransferTest, OlderManagerIsFoundWithoutEntryPoints) {
    // Set before the session opens, so it already holds when the manager is loaded.
    setEnv("PELX_TWAIN_DSM_NO_ENTRYPOINT", "1");
    auto& s = ready(TWPT_GRAY);  // MSG_XFERREADY arrived through the loaded manager
    const auto pages = s.transferNative();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].rc, TWRC_XFERDONE);
}

// Registers the name to get a handle and gives it up again. A count of its own would be in both
// readings alike, so only the comparison of two readings means something.
LONG objectRefs(const char* name) {
    const HOBJECT o = ObjRegisterObject(name, pelx::config::kSimulatedDeviceID);
    const LONG refs = ObjGetRefs(o);
    ObjUnregisterObject(o);
    return refs;
}

}  // namespace
}  // namespace pelx::twain::testing

namespace pelx::twain {
// Stands in the enum's own namespace, outside the unnamed one, where GoogleTest's lookup finds it.
// The texts also become test names, so they may hold only letters, digits and underscores.
void PrintTo(OpenFault f, std::ostream* os) {
    *os << (f == OpenFault::RecordLock ? "RecordLock" : "AfterRegistered");
}
}  // namespace pelx::twain

namespace pelx::twain::testing {
namespace {

class OpenFaultTest : public TwainTest, public ::testing::WithParamInterface<OpenFault> {};

// A failed open must undo the steps already done: the client lists and the references on the
// CreateSession object return to their earlier values.
TEST_P(OpenFaultTest, FailedOpenLeavesNothingBehind) {
    // Whatever a first open leaves for the process to keep is thus already part of the baseline
    // read below.
    open();  // the manager, and a first open that works
    session().close();
    const int scanClients = scan::scanClientListInfo().count;
    const LONG createRefs = objectRefs("CreateSession");
    // Set after the good open. The test never resets it, yet the last open must succeed, so the
    // fault has to apply to one open only.
    setOpenFault(GetParam());
    // A session of its own, since the fixture's open() expects success.
    twainapp::Session s;
    std::string error;
    ASSERT_TRUE(s.openManager("libtwaindsm.so.2", "Faulty", &error));
    EXPECT_FALSE(s.openSource("Scanner", &error));
    EXPECT_EQ(twainClientCount(), 0);
    EXPECT_EQ(scan::scanClientListInfo().count, scanClients);
    EXPECT_EQ(objectRefs("CreateSession"), createRefs);
    // And the next open works.
    EXPECT_TRUE(s.openSource("Scanner", &error)) << error;
}

INSTANTIATE_TEST_SUITE_P(Steps, OpenFaultTest,
                         ::testing::Values(OpenFault::RecordLock, OpenFault::AfterRegistered),
                         [](const auto& info) { return ::testing::PrintToString(info.param); });

TEST_F(TransferTest, ProductNameCannotWriteIntoAnotherSection) {
    // All 34 bytes, with brackets and a line break.
    open("Ev]l\n[SCAN]\nx" + std::string(30, 'y'));
    const std::string ini = iniPath();
    char names[4096] = {};
    GetPrivateProfileSectionNames(names, sizeof names, ini.c_str());
    bool found = false;
    // The names stand one after another, each with its terminator, and an empty name ends the
    // list. The step is therefore the length plus one.
    for (const char* n = names; *n; n += std::strlen(n) + 1) {
        const std::string name = n;
        EXPECT_EQ(name.find_first_of("[]\n"), std::string::npos) << name;
        // Brackets and line breaks become underscores. The text before the y's takes 13 of the 34
        // bytes, which leaves room for 21 of the 30.
        found |= name == "TWAIN.Ev_l__SCAN__x" + std::string(21, 'y');
    }
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace pelx::twain::testing
