// The scan option dialogs through the scan library: initial values from the
// device ini, results turned into parameters, and the dialogs worked on the
// offscreen platform with what the client is told and what the ini keeps.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <fstream>
#include <functional>

#include "pelvdi03.h"
#include "pelx/optiondialog.h"
#include "pelx/profile.h"
#include "pelx/resid/pelsci03.h"
#include "pelx/resmodule.h"
#include "pelx/testing/printcase.h"
#include "scanfixture.h"

namespace pelx::scan::testing {
namespace {

// ---- Initial values -------------------------------------------------------------

struct InitialCase {
    // Used as the suffix of the generated test name, so it must be unique in the table and contain
    // only characters GoogleTest accepts there.
    const char* name;
    const char* scanSection;  // lines of "SCAN"; null: no section at all
    DialogKind kind;
    // contrast, colour, resolution, compression, crop
    int expected[5];
    // NoEnlg, NoOcr, No300, No600, No1200
    int hints[5];
};

// The parameter interface is added separately because the base class is already a fixture;
// TestWithParam would bring in a second test base.
class InitialValues : public pelx::testing::IsolatedTest,
                      public ::testing::WithParamInterface<InitialCase> {};

TEST_P(InitialValues, ComeFromTheScanSection) {
    const InitialCase& c = GetParam();
    const std::string ini = (tempDir() / "device.ini").string();
    {
        // The enclosing block closes the stream, so the text is on disk before the settings are
        // read from the file.
        std::ofstream out(ini);
        out << "[Device]\nName=test\n";
        // A null section leaves out even the heading, while the device section keeps the file
        // itself valid.
        if (c.scanSection)
            out << "[SCAN]\n" << c.scanSection;
    }
    const ScanUISettings s = initialSettings(ini, c.kind);
    // Text recognition and mode start at 0 in every row, whatever the section stores.
    EXPECT_EQ(s.nOcrScan, 0);
    EXPECT_EQ(s.nMode, 0);
    const int got[5] = {s.nContrast, s.nColor, s.nResolution, s.nCompression, s.nCrop};
    const int hints[5] = {s.nNoEnlgDYK, s.nNoOcrDYK, s.nNo300DYK, s.nNo600DYK, s.nNo1200DYK};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(got[i], c.expected[i]) << "field " << i;
        EXPECT_EQ(hints[i], c.hints[i]) << "hint " << i;
    }
}

// The scan dialog takes over all five values. The TWAIN dialog takes only the enlargement, 600 and
// 1200 dpi hints, and leaves the text recognition and 300 dpi hints at 0.
constexpr const char* kAllHintsOff =
    "CustomNoEnlgDYK=1\nCustomNoOcrDYK=1\nCustomNo300DYK=1\nCustomNo600DYK=1\nCustomNo1200DYK=1\n";

// The TWAIN rows show a limit on the stored resolution index: 4 is kept, but 5 and 6 fall back to
// the default 2, which means 150 dpi. The scan dialog accepts 6 unchanged. Empty braces expect all
// five hints to be 0.
INSTANTIATE_TEST_SUITE_P(
    Table, InitialValues,
    ::testing::Values(
        InitialCase{"NoSection", nullptr, DialogKind::Scan, {2, 2, 2, 1, 2}, {0, 0, 0, 0, 0}},
        InitialCase{"NoSectionTwain", nullptr, DialogKind::Twain, {2, 2, 2, 1, 2}, {}},
        InitialCase{"Stored",
                    "CustomContrast=4\nCustomBitdepth=0\nCustomRes=3\nCustomCompress=2\n"
                    "CustomCropStraight=0\n",
                    DialogKind::Scan,
                    {4, 0, 3, 2, 0},
                    {}},
        InitialCase{"Res1200Scan", "CustomRes=6\n", DialogKind::Scan, {2, 2, 6, 1, 2}, {}},
        InitialCase{"Res1200Twain", "CustomRes=6\n", DialogKind::Twain, {2, 2, 2, 1, 2}, {}},
        InitialCase{"Res600Twain", "CustomRes=5\n", DialogKind::Twain, {2, 2, 2, 1, 2}, {}},
        InitialCase{"Res300Twain", "CustomRes=4\n", DialogKind::Twain, {2, 2, 4, 1, 2}, {}},
        // A stored -1 is missing, but the compression's -1 reaches the dialog.
        InitialCase{"MinusOne",
                    "CustomContrast=-1\nCustomBitdepth=-1\nCustomRes=-1\nCustomCompress=-1\n"
                    "CustomCropStraight=-1\nCustomNoEnlgDYK=-1\n",
                    DialogKind::Scan,
                    {2, 2, 2, -1, 2},
                    {}},
        InitialCase{"HintsScan", kAllHintsOff, DialogKind::Scan, {2, 2, 2, 1, 2}, {1, 1, 1, 1, 1}},
        InitialCase{
            "HintsTwain", kAllHintsOff, DialogKind::Twain, {2, 2, 2, 1, 2}, {1, 0, 0, 1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty ini name must yield the same values as a file without the section, for both the dialog
// settings and the compression levels.
TEST(InitialValuesUnknownIni, AreTheDefaults) {
    const ScanUISettings s = initialSettings("", DialogKind::Scan);
    EXPECT_EQ(s.nContrast, 2);
    EXPECT_EQ(s.nColor, 2);
    EXPECT_EQ(s.nResolution, 2);
    EXPECT_EQ(s.nCompression, 1);
    EXPECT_EQ(s.nCrop, 2);
    const CompressionLevels c = compressionLevels("");
    EXPECT_EQ(c.high, 39);
    EXPECT_EQ(c.medium, 4);
    EXPECT_EQ(c.low, 1);
}

class CompressionFromIni : public pelx::testing::IsolatedTest {};

TEST_F(CompressionFromIni, MissingAndMinusOneGiveTheDefaults) {
    const std::string ini = (tempDir() / "device.ini").string();
    // The temporary stream is destroyed at the end of this statement, which closes the file before
    // it is read. The high level is left out, the medium one is -1 and the low one is a usable 7,
    // so each path is taken once.
    std::ofstream(ini) << "[SCAN]\nCompressMed=-1\nCompressLo=7\n";
    const CompressionLevels c = compressionLevels(ini);
    EXPECT_EQ(c.high, 39);
    EXPECT_EQ(c.medium, 4);
    EXPECT_EQ(c.low, 7);
}

// ---- Results --------------------------------------------------------------------

struct ResultCase {
    const char* name;
    // OcrScan, contrast, colour, resolution, mode, compression, crop
    int in[7];
    // Selects the rules of the modal TWAIN dialog: black and white below 150 dpi is raised, and
    // the scan mode is left as it was.
    bool modalTwain;
    // X/Y resolution, bits, data type, compression, contrast, OcrScan, crop, scan mode
    LONG out[9];
};
using pelx::testing::PrintTo;

class ResultMapping : public ::testing::TestWithParam<ResultCase> {};

// Each row's indexes are put into the settings and converted by one call, so the mapping is
// checked without opening a dialog.
TEST_P(ResultMapping, FillsTheParameters) {
    const ResultCase& c = GetParam();
    ScanUISettings s{};
    s.nOcrScan = c.in[0];
    s.nContrast = c.in[1];
    s.nColor = c.in[2];
    s.nResolution = c.in[3];
    s.nMode = c.in[4];
    s.nCompression = c.in[5];
    s.nCrop = c.in[6];
    ScnParameters p{};
    p.ScanMode = 77;  // what the modal TWAIN dialog leaves alone
    // The three levels are all different, so a result shows which one was picked: index 0 gives
    // 39, 1 gives 4 and 2 gives 1.
    applySettings(s, CompressionLevels{39, 4, 1}, c.modalTwain, p);
    const LONG got[9] = {p.XResolution, p.BitsPerPixel, p.DataType, p.Compression, p.Contrast,
                         p.OcrScan,     p.CropMode,     p.ScanMode, p.Scale};
    // The ninth value, the scale, is expected to be 100 in every case, which is why the table rows
    // list only eight results.
    const LONG want[9] = {c.out[0], c.out[1], c.out[2], c.out[3], c.out[4],
                          c.out[5], c.out[6], c.out[7], 100};
    EXPECT_EQ(p.YResolution, p.XResolution);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(got[i], want[i]) << "field " << i;
}

// Resolution indexes 0 to 6 stand for 75, 100, 150, 200, 300, 600 and 1200 dpi, and each contrast
// step adds 25. Modes 0, 1, 2 and 3 become scan modes 2, 1, 3 and 0. Colour 0 gives one bit and
// forces compression to 0: Preset1 asks for level 1, which would otherwise be 4. An invalid
// resolution becomes 300 dpi, not the dialog's default of 150. The modal rule also lifts 100 dpi
// to 150, but leaves grey at 75 alone.
INSTANTIATE_TEST_SUITE_P(
    Table, ResultMapping,
    ::testing::Values(
        //                  ocr ctr col res mode cmp crop      dpi bits type cmp ctr ocr crop mode
        ResultCase{"Preset0", {0, 2, 2, 2, 0, 1, 2}, false, {150, 24, 6, 4, 50, 0, 2, 2}},
        ResultCase{"Preset1", {0, 2, 0, 4, 1, 1, 2}, false, {300, 1, 5, 0, 50, 0, 2, 1}},
        ResultCase{"Preset2", {0, 2, 1, 2, 2, 1, 2}, false, {150, 8, 6, 4, 50, 0, 2, 3}},
        ResultCase{"CustomHigh", {1, 0, 2, 0, 3, 0, 0}, false, {75, 24, 6, 39, 0, 1, 0, 0}},
        ResultCase{"CustomLow", {0, 1, 1, 1, 3, 2, 1}, false, {100, 8, 6, 1, 25, 0, 1, 0}},
        ResultCase{"Res200", {0, 3, 2, 3, 3, 1, 2}, false, {200, 24, 6, 4, 75, 0, 2, 0}},
        ResultCase{"Res600", {0, 4, 2, 5, 3, 1, 2}, false, {600, 24, 6, 4, 100, 0, 2, 0}},
        ResultCase{"Res1200", {0, 2, 2, 6, 3, 1, 2}, false, {1200, 24, 6, 4, 50, 0, 2, 0}},
        // Indexes out of range take each field's "anything else" value.
        ResultCase{"TooLarge", {0, 9, 9, 7, 9, 9, 9}, false, {300, 24, 6, 0, 50, 0, 2, 0}},
        ResultCase{"Negative", {0, -1, -1, -1, -1, -1, -1}, false, {300, 24, 6, 0, 50, 0, 2, 0}},
        ResultCase{"Huge", {0, 2, 2, 1 << 30, 0, 1, 2}, false, {300, 24, 6, 4, 50, 0, 2, 2}},
        // Black and white at 75 dpi: the modeless dialogs keep it, the
        // modal TWAIN dialog raises it to 150 dpi (and keeps the scan mode).
        ResultCase{"BW75", {0, 2, 0, 0, 3, 1, 2}, false, {75, 1, 5, 0, 50, 0, 2, 0}},
        ResultCase{"ModalBW75", {0, 2, 0, 0, 3, 1, 2}, true, {150, 1, 5, 0, 50, 0, 2, 77}},
        ResultCase{"ModalBW100", {0, 2, 0, 1, 3, 1, 2}, true, {150, 1, 5, 0, 50, 0, 2, 77}},
        ResultCase{"ModalBW200", {0, 2, 0, 3, 3, 1, 2}, true, {200, 1, 5, 0, 50, 0, 2, 77}},
        ResultCase{"ModalGrey75", {0, 2, 1, 0, 3, 1, 2}, true, {75, 8, 6, 4, 50, 0, 2, 77}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The dialogs at work --------------------------------------------------------

QWidget* openScanDialog() {
    // The visibility test skips a dialog that is already hidden but not yet destroyed. Without a
    // match the result is null, which callers check before using it.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "ScanDialog" && w->isVisible())
            return w;
    return nullptr;
}

// A null dialog is reported as a missing button instead of crashing. The assertion leaves only
// this helper, so the calling test carries on after a failure.
void click(QWidget* dialog, const char* name) {
    auto* b = dialog ? dialog->findChild<QAbstractButton*>(name) : nullptr;
    ASSERT_NE(b, nullptr) << name;
    // The click lands near the left edge, where a radio button or check box has its indicator,
    // because the widget may be wider than the part that reacts. A width of 100 gives x = 8, and a
    // width of 10 gives x = 5.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(qMin(8, b->width() / 2), b->height() / 2));
}

void choose(QWidget* dialog, const char* list, int index) {
    auto* c = dialog ? dialog->findChild<QComboBox*>(list) : nullptr;
    ASSERT_NE(c, nullptr) << list;
    // This selects by position, while the tests read the choice back through the item's data; the
    // tests rely on the two agreeing, as with position 5 and value 5.
    c->setCurrentIndex(index);
}

// Each test starts with one registered client and the path of its device's ini file, so it can
// compare what the client is told with what the file keeps.
class OptionDialogTest : public ScanTest {
protected:
    // The base fixture must be ready before a client can be registered. A failed assertion here
    // keeps the test body from running.
    void SetUp() override {
        ScanTest::SetUp();
        client_ = registerClient();
        ASSERT_NE(client_, 0u);
        char buf[300] = {};
        ASSERT_GT(vdiGetDevIniFileName(record(client_).deviceClient, buf, sizeof buf), 0);
        ini_ = buf;
    }
    void TearDown() override {
        // A test that unregisters the client itself sets the member to 0, which prevents a second
        // unregistration here.
        if (client_)
            ScnUnregisterClient(client_);
        // The dialogs destroyed go now: the modal dialog takes the active
        // window as its parent, and a parent deleted under it takes it along.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ScanTest::TearDown();
    }

    QWidget* display() {
        // The answers arrive later as messages to the notification window, so a test has to pump
        // messages before it looks at results.
        dialog_ = ScnDisplayUserInfc(client_, notifyWindow(), 0, kNotifyMessage);
        // An ASSERT cannot be used in a function that returns a value, so callers check the
        // returned widget themselves.
        EXPECT_NE(dialog_, 0u);
        return openScanDialog();
    }
    // Messages are pumped until the code has been received at least once; after ten seconds the
    // result is false, so a lost notification fails the test instead of hanging it.
    bool waitFor(WPARAM code) {
        return pumpUntil([&] { return count(code) > 0; }, std::chrono::seconds(10));
    }
    std::string key(const char* name) {
        // The fallback text makes an absent key distinguishable from one stored as "0" or left
        // empty.
        return pelx::profile::readString(ini_, "SCAN", name, "<missing>");
    }
    // Adding 0 reads the counter without changing it, so tests can compare the values before and
    // after a scan.
    LONG usageCount() { return vdiDevUpdatePCCounter(record(client_).deviceId, 21, 0); }
    ScnParameters parameters() {
        ScnParameters p{};
        EXPECT_EQ(ScnGetParameter(client_, &p), SCN_OK);
        return p;
    }

    HSCANCLIENT client_ = 0;
    HWND dialog_ = 0;
    std::string ini_;
};

TEST_F(OptionDialogTest, PresetOkSetsTheParametersAndKeepsOnlyTheHints) {
    const LONG used = usageCount();
    QWidget* d = display();
    ASSERT_NE(d, nullptr);
    // Bit 0x08 of the shared value is set while the option dialog is open; the other bits are
    // masked out because this test says nothing about them.
    EXPECT_EQ(sharedValue("ActiveUI") & 0x08, 0x08);
    EXPECT_EQ(record(client_).optionDialog, dialog_);
    click(d, "preset1");
    click(d, "scan");
    // The parameters may be read only after this notification, since it marks the point at which
    // the dialog's choices have been applied.
    ASSERT_TRUE(waitFor(SCN_NOTIFY_UI_OK));
    EXPECT_EQ(notifications().back().value, 0);
    // Preset 1 means black and white, hence one bit, data type 5 and no compression.
    const ScnParameters p = parameters();
    EXPECT_EQ(p.BitsPerPixel, 1);
    EXPECT_EQ(p.DataType, 5);
    EXPECT_EQ(p.Compression, 0);
    EXPECT_EQ(p.ScanMode, 1);
    EXPECT_EQ(record(client_).uiMode, 1);
    // The hints are written even for a preset, as "0" because none was switched off.
    for (const char* hint : {"CustomNoEnlgDYK", "CustomNoOcrDYK", "CustomNo300DYK",
                             "CustomNo600DYK", "CustomNo1200DYK"})
        EXPECT_EQ(key(hint), "0") << hint;
    EXPECT_EQ(key("CustomRes"), "<missing>") << "custom choices are kept only for custom scans";
    // A preset scan leaves the usage counter alone, unlike a custom scan, which adds one.
    EXPECT_EQ(usageCount(), used);

    // The start program's road: OK, then no scan and the client goes.
    EXPECT_EQ(ScnUnregisterClient(client_), SCN_OK);
    // Cleared so that the teardown does not unregister the same client again.
    client_ = 0;
    // Unregistering alone has closed the dialog and cleared its bit; no separate close call was
    // made.
    EXPECT_EQ(sharedValue("ActiveUI") & 0x08, 0);
    EXPECT_FALSE(IsWindow(dialog_));
}

TEST_F(OptionDialogTest, CustomOkWritesTheCustomKeysAndCounts) {
    const LONG used = usageCount();
    QWidget* d = display();
    ASSERT_NE(d, nullptr);
    // Custom mode is what causes the choices below to be stored in the ini and the scan to be
    // counted.
    click(d, "custom");
    choose(d, "color", 1);
    choose(d, "resolution", 5);
    choose(d, "compression", 0);
    choose(d, "crop", 1);
    click(d, "scan");
    ASSERT_TRUE(waitFor(SCN_NOTIFY_UI_OK));
    const ScnParameters p = parameters();
    // Resolution index 5 becomes 600 dpi and colour index 1 becomes eight bits, while the ini
    // keeps the indexes themselves, as checked below.
    EXPECT_EQ(p.XResolution, 600);
    EXPECT_EQ(p.BitsPerPixel, 8);
    EXPECT_EQ(p.Compression, 39) << "CompressHi is missing";
    EXPECT_EQ(p.CropMode, 1);
    EXPECT_EQ(p.ScanMode, 0);
    EXPECT_EQ(key("CustomBitdepth"), "1");
    EXPECT_EQ(key("CustomRes"), "5");
    EXPECT_EQ(key("CustomCompress"), "0");
    EXPECT_EQ(key("CustomCropStraight"), "1");
    // The contrast was never touched, yet its default index is written along with the choices that
    // were changed.
    EXPECT_EQ(key("CustomContrast"), "2");
    EXPECT_EQ(usageCount(), used + 1);

    // The next dialog opens with the stored choices.
    EXPECT_EQ(ScnCloseUserInfc(client_), SCN_OK);
    d = display();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->findChild<QComboBox*>("resolution")->currentData().toInt(), 5);
}

TEST_F(OptionDialogTest, CancelThenCloseLeavesNoActiveUI) {
    QWidget* d = display();
    ASSERT_NE(d, nullptr);
    // Taken before anything is chosen, to show that cancelling leaves the client's parameters as
    // they were.
    const ScnParameters before = parameters();
    click(d, "custom");
    choose(d, "resolution", 6);
    click(d, "cancel");
    ASSERT_TRUE(waitFor(SCN_NOTIFY_UI_CANCEL));
    EXPECT_EQ(count(SCN_NOTIFY_UI_OK), 0);
    // Cancelling marks the record and notifies the client but does not end the dialog; that takes
    // the explicit close below.
    EXPECT_EQ(record(client_).uiCancelled, 1);
    EXPECT_EQ(parameters().XResolution, before.XResolution);
    EXPECT_EQ(key("CustomRes"), "<missing>");
    EXPECT_EQ(sharedValue("ActiveUI") & 0x08, 0x08) << "until the dialog is closed";

    EXPECT_EQ(ScnCloseUserInfc(client_), SCN_OK);
    EXPECT_EQ(sharedValue("ActiveUI") & 0x08, 0);
    EXPECT_FALSE(IsWindow(dialog_));
    // A valid client whose dialog is already gone gets a different error from an invalid handle,
    // so the two cases stay distinguishable.
    EXPECT_EQ(ScnCloseUserInfc(client_), SCN_ERR_NO_DIALOG);
    EXPECT_EQ(ScnCloseUserInfc(0), SCN_ERR_HANDLE);
}

TEST_F(OptionDialogTest, KeysReachTheDialogThroughIsDialogMessage) {
    ASSERT_NE(display(), nullptr);
    MSG msg{};
    msg.hwnd = dialog_;
    msg.message = WM_KEYDOWN;
    msg.wParam = 0x1B;  // Escape
    // TRUE means the dialog has consumed the message. Escape acts as the cancel button, which the
    // notification confirms.
    EXPECT_TRUE(ScnIsDialogMessage(client_, &msg));
    ASSERT_TRUE(waitFor(SCN_NOTIFY_UI_CANCEL));
    MSG other{};
    other.hwnd = notifyWindow();
    other.message = WM_KEYDOWN;
    // A message for another window is refused, so the caller must go on dispatching it itself.
    EXPECT_FALSE(ScnIsDialogMessage(client_, &other));
}

TEST_F(OptionDialogTest, ModalTwainRaisesBlackAndWhiteAt75To150) {
    // A stored index of 6 is above the TWAIN limit, so the dialog must open at index 2. It also
    // differs from the index chosen later, which proves the key is rewritten.
    pelx::profile::writeString(ini_, "SCAN", "CustomRes", "6");
    int openedAt = -1;
    // The modal dialog's own loop runs this.
    auto* timer = new QTimer;
    timer->setInterval(5);
    // The local variable is captured by reference, which works because the modal call below
    // returns before the test's scope ends.
    QObject::connect(timer, &QTimer::timeout, [timer, &openedAt] {
        QWidget* d = QApplication::activeModalWidget();
        // Ticks that come before the dialog is up do nothing, and the timer tries again.
        if (!d)
            return;
        // The timer stops before any click, so events processed during the clicks cannot start
        // this sequence a second time.
        timer->stop();
        timer->deleteLater();
        openedAt = d->findChild<QComboBox*>("resolution")->currentData().toInt();
        click(d, "custom");
        choose(d, "color", 0);
        choose(d, "resolution", 0);
        click(d, "scan");
    });
    timer->start();
    ScnParameters p = parameters();
    // A non-zero scan mode is set beforehand, so the check afterwards can tell "left alone" from
    // "reset to 0".
    p.ScanMode = 2;
    ASSERT_EQ(ScnSetParameter(client_, &p), SCN_OK);
    // This call blocks until the timer has pressed the scan button, so the results can be read
    // straight after it.
    EXPECT_EQ(runModalTwainDialog(client_, 0), SIF_MODAL_OK);
    EXPECT_EQ(openedAt, 2) << "a stored 1200 dpi opens the TWAIN dialog at 150 dpi";
    p = parameters();
    EXPECT_EQ(p.XResolution, 150);
    EXPECT_EQ(p.BitsPerPixel, 1);
    EXPECT_EQ(p.ScanMode, 2);
    // The ini keeps index 0, the 75 dpi that was chosen, although the parameters received 150: the
    // raise affects only the scan.
    EXPECT_EQ(key("CustomRes"), "0");
    EXPECT_EQ(key("CustomBitdepth"), "0");
    EXPECT_EQ(runModalTwainDialog(0, 0), SIF_MODAL_FAILED);
}

// A window procedure has no parameter for test data, so the answer is passed through this
// variable. Zero means that no answer has come yet, and the test resets it before opening the
// dialog.
WPARAM gTwainAnswer = 0;
LRESULT twainHostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kTwainUINotify) {
        gTwainAnswer = wParam;
        return 0;
    }
    // Everything else, including the messages sent during creation, needs the default handling or
    // the window could not be created.
    return DefWindowProc(hwnd, message, wParam, lParam);
}

TEST_F(OptionDialogTest, ModelessTwainTellsTheHiddenWindowAndKeeps75) {
    pelx::profile::writeString(ini_, "SCAN", "CustomRes", "6");
    // A second client with the TWAIN name is used next to the fixture's own, so the results are
    // read through this handle and not through the fixture's helpers.
    const HSCANCLIENT twain = registerClient("TwainSession");
    ASSERT_NE(twain, 0u);
    WNDCLASS wc{};
    wc.lpfnWndProc = twainHostProc;
    wc.lpszClassName = "TwainHostTest";
    RegisterClass(&wc);
    const HWND host = CreateWindow("TwainHostTest", "", WS_POPUP, 0, 0, 1, 1, 0, 0, 0, nullptr);
    gTwainAnswer = 0;
    // The call returns while the dialog is still open, and its answer goes to the host window
    // instead of the fixture's notification window.
    const HWND dialog = openModelessTwainDialog(twain, 0, host);
    ASSERT_NE(dialog, 0u);
    EXPECT_EQ(record(twain).optionDialog, dialog);
    QWidget* d = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "TwainDialog" && w->isVisible())
            d = w;
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->findChild<QComboBox*>("resolution")->currentData().toInt(), 2)
        << "a stored 1200 dpi opens the TWAIN dialog at 150 dpi";
    click(d, "custom");
    choose(d, "color", 0);
    choose(d, "resolution", 0);
    click(d, "scan");
    // The answer comes as a message, so pumping is needed before the parameters hold the new
    // values.
    EXPECT_TRUE(pumpUntil([] { return gTwainAnswer != 0; }, std::chrono::seconds(10)));
    EXPECT_EQ(gTwainAnswer, SCN_NOTIFY_UI_OK);
    ScnParameters p{};
    ASSERT_EQ(ScnGetParameter(twain, &p), SCN_OK);
    EXPECT_EQ(p.XResolution, 75) << "only the modal dialog raises it";
    EXPECT_EQ(p.BitsPerPixel, 1);
    EXPECT_EQ(key("CustomRes"), "0");
    EXPECT_EQ(key("CustomNo600DYK"), "0");
    EXPECT_EQ(key("CustomNoOcrDYK"), "<missing>") << "the TWAIN dialog has no text recognition";
    // The client goes first because its dialog reports to the host window. The window is then
    // destroyed before its class is unregistered, since Windows refuses to unregister a class that
    // still has windows.
    EXPECT_EQ(ScnUnregisterClient(twain), SCN_OK);
    DestroyWindow(host);
    UnregisterClass("TwainHostTest", 0);
}

// Keeps a picture of the dialog as the library opens it (texts from its
// resource module) when PELX_SCREENSHOT_DIR is set.
TEST_F(OptionDialogTest, ShowsTheTextsOfTheResourceModule) {
    const std::string module = (programDir() / "pelsci03.ENU").string();
    const HINSTANCE texts = LoadResModuleFile(module.c_str());
    ASSERT_NE(texts, 0u) << module;
    // Each ID in the range must have a text, and a missing one is reported by its number, so a gap
    // in the module shows up directly.
    for (UINT id = SIF_IDS_FIRST; id <= pelx::resid::pelsci03::PresetUses; ++id)
        EXPECT_TRUE(pelx::res::loadString(texts, id).has_value()) << id;
    QWidget* d = display();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle().toStdString(),
              pelx::res::loadString(texts, pelx::resid::pelsci03::ScanDialogTitle).value_or(""));
    // The module is released only after the last text was loaded from it.
    FreeResModule(texts);
    if (const char* dir = std::getenv("PELX_SCREENSHOT_DIR")) {
        // Pending layout and paint events are handled first, so the picture shows the finished
        // dialog.
        QApplication::processEvents();
        d->grab().save(QDir(dir).filePath("scanui-dialog.png"));
    }
}

}  // namespace
}  // namespace pelx::scan::testing
