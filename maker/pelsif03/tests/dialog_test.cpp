// The dialogs on the offscreen platform, worked as a user would, with the
// message they post to the scan window and the settings read back.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QSlider>
#include <QTest>
#include <algorithm>
#include <cstring>

#include "choices.h"
#include "pelx/testing/resmodulebuilder.h"
#include "sifwindow.h"

namespace pelx::sif::testing {
namespace {

constexpr WPARAM VK_RETURN = 0x0D, VK_ESCAPE = 0x1B, VK_RIGHT = 0x27, VK_SPACE = 0x20,
                 VK_TAB = 0x09;

// Clicks near the left edge, where a check box's box and text are.
void click(QAbstractButton* b) {
    // An ASSERT in a helper leaves only the helper; the test that called it goes on.
    ASSERT_NE(b, nullptr);
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(qMin(8, b->width() / 2), b->height() / 2));
}
void click(QWidget* dialog, const char* name) {
    auto* b = child<QAbstractButton>(dialog, name);
    ASSERT_NE(b, nullptr) << name;
    click(b);
}

QStringList items(QComboBox* c) {
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

// Asks whether the hint would show inside the dialog, whatever the state of the dialog itself. A
// name that does not exist also gives false, so a test should expect true for it somewhere.
bool hintShown(QWidget* dialog, const char* name) {
    auto* f = child<QFrame>(dialog, name);
    return f && f->isVisibleTo(dialog);
}

class ScanDialogTest : public DialogTest {
protected:
    // Opens the dialog without an owner and has it report to the fixture's scan window with
    // kClosed. `initial` is read at this point, so a test changes it before calling.
    HWND open(bool ocr = true, bool native600 = false) {
        return DisplayModelessScanUI(0, scanWindow(), kClosed, &initial, ocr, native600, 7);
    }
    // Waits for the closing message, checks its code and trades its handle for the settings. That
    // uses the handle up, so a second call on the same message would fail.
    ScanUISettings readBack(int code) {
        EXPECT_TRUE(waitTold());
        ScanUISettings s{};
        // An EXPECT does not stop the function, so without this a message that never came would
        // lead to reading told()[0] of an empty list.
        if (told().empty())
            return s;
        EXPECT_EQ(told()[0].message, kClosed);
        EXPECT_EQ(told()[0].wParam, static_cast<WPARAM>(code));
        EXPECT_EQ(GetScanParams(told()[0].lParam, &s), SIF_OK);
        return s;
    }
};

TEST_F(ScanDialogTest, APresetAndScanPostsOkWithThePresetsSettings) {
    const HWND hwnd = open();
    ASSERT_NE(hwnd, 0u);
    EXPECT_TRUE(IsWindow(hwnd));
    QWidget* d = dialogOf(hwnd);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(child<QAbstractButton>(d, "preset0")->isChecked()) << "mode 0 on entry";
    click(d, "preset1");
    EXPECT_EQ(child<QLabel>(d, "usesColor")->text(), "Black and white");
    click(d, "scan");
    const ScanUISettings s = readBack(SIF_RESULT_OK);
    EXPECT_EQ(s.nMode, 1);
    const PictureSettings p = presetSettings(1);
    EXPECT_EQ(s.nColor, p.color);
    EXPECT_EQ(s.nResolution, p.resolution);
    EXPECT_EQ(s.nCrop, p.crop);
    EXPECT_EQ(s.nOcrScan, 0);
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(IsWindow(hwnd)) << "the window stays until its owner destroys it";
    // The handle was used up by readBack(), so this second read must be refused.
    EXPECT_EQ(GetScanParams(told()[0].lParam, &initial), SIF_ERR_HANDLE) << "read once";
}

TEST_F(ScanDialogTest, CustomSettingsHintsAndTextRecognitionComeBack) {
    // Set before the dialog opens, as a user's earlier "do not show again" would be.
    initial.nNo600DYK = 1;
    QWidget* d = dialogOf(open(true, false));
    ASSERT_NE(d, nullptr);
    click(d, "custom");
    auto* resolution = child<QComboBox>(d, "resolution");
    ASSERT_TRUE(resolution->isVisible());
    // The device has no 600 dpi of its own here, so the last two entries carry the note.
    EXPECT_EQ(items(resolution), QStringList({"75 dpi", "100 dpi", "150 dpi", "200 dpi", "300 dpi",
                                              "600 dpi (enlarged)", "1200 dpi (enlarged)"}));
    EXPECT_FALSE(hintShown(d, "hintEnlarged"));
    // 600 dpi calls for two hints on this device, the enlargement and the size; the second was
    // switched off above.
    resolution->setCurrentIndex(5);
    EXPECT_TRUE(hintShown(d, "hintEnlarged"));
    EXPECT_FALSE(hintShown(d, "hint600")) << "switched off before";
    // Searched from the hint's own frame, so that the box belongs to this hint and not to another
    // one.
    click(child<QFrame>(d, "hintEnlarged")->findChild<QCheckBox*>("dontShow"));
    child<QSlider>(d, "contrast")->setValue(4);
    child<QComboBox>(d, "color")->setCurrentIndex(1);
    child<QComboBox>(d, "compression")->setCurrentIndex(2);
    child<QComboBox>(d, "crop")->setCurrentIndex(0);
    click(d, "ocr");
    EXPECT_TRUE(hintShown(d, "hintOcr"));
    click(d, "scan");
    const ScanUISettings s = readBack(SIF_RESULT_OK);
    EXPECT_EQ(s.nMode, 3);
    EXPECT_EQ(s.nContrast, 4);
    EXPECT_EQ(s.nColor, 1);
    EXPECT_EQ(s.nResolution, 5);
    EXPECT_EQ(s.nCompression, 2);
    EXPECT_EQ(s.nCrop, 0);
    EXPECT_EQ(s.nOcrScan, 1);
    // This switch was ticked just now, the next came in with the settings, and the text
    // recognition hint was shown but not ticked.
    EXPECT_EQ(s.nNoEnlgDYK, 1);
    EXPECT_EQ(s.nNo600DYK, 1);
    EXPECT_EQ(s.nNoOcrDYK, 0);
}

// Cancel stores a result too, so the scan window can read the handle in the same way after either
// answer.
TEST_F(ScanDialogTest, CancelPostsCancelWithAReadableResult) {
    QWidget* d = dialogOf(open());
    ASSERT_NE(d, nullptr);
    click(d, "cancel");
    const ScanUISettings s = readBack(SIF_RESULT_CANCEL);
    EXPECT_EQ(s.nMode, 0);
}

TEST_F(ScanDialogTest, KeysOfferedThroughTheMessageHookWorkTheDialog) {
    const HWND hwnd = open();
    QWidget* d = dialogOf(hwnd);
    ASSERT_NE(d, nullptr);
    // Builds the message as the scan window's message loop would see it and returns whether the
    // dialog took it.
    auto key = [hwnd](UINT message, WPARAM vk) {
        MSG m{};
        m.hwnd = hwnd;
        m.message = message;
        m.wParam = vk;
        return SifIsDialogMessage(hwnd, &m);
    };
    EXPECT_TRUE(key(WM_KEYDOWN, VK_RIGHT));  // from the first preset to the second
    EXPECT_TRUE(child<QAbstractButton>(d, "preset1")->isChecked());
    EXPECT_TRUE(key(WM_KEYDOWN, VK_TAB));  // out of the row, to text recognition
    EXPECT_EQ(d->focusWidget(), child<QWidget>(d, "ocr"));
    // A button acts when the space bar is released, so the key needs both messages, in this order.
    EXPECT_TRUE(key(WM_KEYDOWN, VK_SPACE) && key(WM_KEYUP, VK_SPACE));
    EXPECT_TRUE(child<QAbstractButton>(d, "ocr")->isChecked());
    // Windows sends a key pressed with Alt as WM_SYSKEYDOWN, and its code is the capital letter.
    EXPECT_TRUE(key(WM_SYSKEYDOWN, 'U'));  // Alt+U: Custom
    EXPECT_TRUE(child<QAbstractButton>(d, "custom")->isChecked());
    // Escape would cancel the dialog, but this message is addressed to the scan window and so must
    // be left alone.
    MSG other{};
    other.hwnd = scanWindow();
    other.message = WM_KEYDOWN;
    other.wParam = VK_ESCAPE;
    EXPECT_FALSE(SifIsDialogMessage(hwnd, &other)) << "not the dialog's message";
    EXPECT_FALSE(SifIsDialogMessage(scanWindow(), &other)) << "not a dialog";
    // Nothing has been posted so far, which shows that the Escape above did not close the dialog.
    EXPECT_TRUE(told().empty());
    // The focus is on the custom tile, yet Enter works the default button, Scan.
    EXPECT_TRUE(key(WM_KEYDOWN, VK_RETURN));
    const ScanUISettings s = readBack(SIF_RESULT_OK);
    EXPECT_EQ(s.nMode, 3);
    EXPECT_EQ(s.nOcrScan, 1);
}

// The preset tiles are missing from the expected order: the row counts as one stop, at the chosen
// tile, and the arrow keys move within it.
TEST_F(ScanDialogTest, TabGoesOnceThroughTheRowThenDownThePageToTheButtons) {
    QWidget* d = dialogOf(open());
    ASSERT_NE(d, nullptr);
    click(d, "custom");
    QStringList order;
    QWidget* w = child<QWidget>(d, "custom");
    // The focus chain is a ring, so the walk ends when it is back at its start. Widgets that Tab
    // would skip are passed over, among them those of the hidden page.
    do {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(d) && w->isEnabled())
            order << w->objectName();
        w = w->nextInFocusChain();
    } while (w != child<QWidget>(d, "custom"));
    EXPECT_EQ(order, QStringList({"custom", "contrast", "color", "resolution", "compression",
                                  "crop", "ocr", "scan", "cancel"}));
}

TEST_F(ScanDialogTest, EscapeCloseAndCommandsActAsCancelAndOk) {
    struct Case {
        UINT message;
        WPARAM wParam;
        WPARAM want;
    };
    // WM_COMMAND with 1 and 2 is what Windows uses for OK and Cancel.
    for (const Case& c :
         {Case{WM_KEYDOWN, VK_ESCAPE, SIF_RESULT_CANCEL}, Case{WM_CLOSE, 0, SIF_RESULT_CANCEL},
          Case{WM_COMMAND, 2, SIF_RESULT_CANCEL}, Case{WM_COMMAND, 1, SIF_RESULT_OK}}) {
        // The messages of earlier cases stay in the list, so each case waits for one more than
        // before and looks at the last.
        const size_t before = told().size();
        const HWND hwnd = open();
        ASSERT_TRUE(PostMessage(hwnd, c.message, c.wParam, 0));
        ASSERT_TRUE(waitTold(before + 1)) << c.message;
        EXPECT_EQ(told().back().wParam, c.want) << c.message << " " << c.wParam;
        // A closed dialog keeps its window, so each case destroys its own before the next opens.
        DestroyWindow(hwnd);
    }
}

TEST_F(ScanDialogTest, DestroyingTheWindowClosesTheDialogWithoutAWord) {
    const HWND hwnd = open();
    // A QPointer turns null when its object is deleted; a plain pointer would be left dangling and
    // could not be checked.
    QPointer<QWidget> d = dialogOf(hwnd);
    ASSERT_TRUE(d);
    EXPECT_TRUE(DestroyWindow(hwnd));
    EXPECT_FALSE(IsWindow(hwnd));
    // Runs pending events, so that a deletion put off until then is done before the check.
    pumpEvents();
    EXPECT_FALSE(d) << "the dialog goes with its window";
    EXPECT_TRUE(told().empty());
    // A key for a window that is gone must be refused, although the handle was once a dialog's.
    MSG m{};
    m.hwnd = hwnd;
    m.message = WM_KEYDOWN;
    m.wParam = VK_SPACE;
    EXPECT_FALSE(SifIsDialogMessage(hwnd, &m));
}

TEST_F(ScanDialogTest, AnOwnersEndTakesTheDialogAlong) {
    // A second window serves as owner, so that it can be destroyed while the scan window lives on.
    const HWND owner =
        CreateWindow("SifTestScanWindow", "", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
    const HWND hwnd = DisplayModelessScanUI(owner, scanWindow(), kClosed, &initial, 0, 0, 7);
    ASSERT_NE(hwnd, 0u);
    DestroyWindow(owner);
    EXPECT_FALSE(IsWindow(hwnd));
    pumpEvents();
    EXPECT_EQ(dialogOf(hwnd), nullptr);
}

TEST_F(ScanDialogTest, NothingOpensWithoutAScanWindowOrSettings) {
    EXPECT_EQ(DisplayModelessScanUI(0, 0, kClosed, &initial, 1, 0, 7), 0u);
    // Not zero, but no window has this number, so the check must ask whether the window exists.
    EXPECT_EQ(DisplayModelessScanUI(0, 0x7FFFFFF0, kClosed, &initial, 1, 0, 7), 0u);
    EXPECT_EQ(DisplayModelessScanUI(0, scanWindow(), kClosed, nullptr, 1, 0, 7), 0u);
    EXPECT_EQ(DisplayModelessTwainUI(0, 0, kClosed, &initial, 0, 7), 0u);
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty() ||
                !std::any_of(QApplication::topLevelWidgets().begin(),
                             QApplication::topLevelWidgets().end(),
                             [](QWidget* w) { return qobject_cast<QDialog*>(w) != nullptr; }));
}

TEST_F(ScanDialogTest, StaleUnknownAndForeignHandlesAreRefused) {
    // The 1 says that the device has 600 dpi of its own, so only 1200 dpi is marked as enlarged
    // below.
    const HWND hwnd = DisplayModelessTwainUI(0, scanWindow(), kClosed, &initial, 1, 7);
    QWidget* d = dialogOf(hwnd);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(child<QCheckBox>(d, "ocr"), nullptr) << "no text recognition for TWAIN";
    EXPECT_EQ(items(child<QComboBox>(d, "resolution")).filter("enlarged"),
              QStringList{"1200 dpi (enlarged)"});
    click(d, "scan");
    ASSERT_TRUE(waitTold());
    const LPARAM h = told()[0].lParam;
    ScanUISettings s{};
    // The order of these calls matters. Neither the reader of the wrong kind nor the missing
    // buffer may use up the handle, since the third call still has to read it; the fourth then
    // finds it gone.
    EXPECT_EQ(GetScanParams(h, &s), SIF_ERR_HANDLE) << "a TWAIN result";
    EXPECT_EQ(GetTwainUIParams(h, nullptr), SIF_ERR_ARGUMENT);
    EXPECT_EQ(GetTwainUIParams(h, &s), SIF_OK);
    EXPECT_EQ(GetTwainUIParams(h, &s), SIF_ERR_HANDLE);
    EXPECT_EQ(GetScanParams(0, &s), SIF_ERR_HANDLE);
    // A number that was not given out: the table starts counting far above it.
    EXPECT_EQ(GetScanParams(12345, &s), SIF_ERR_HANDLE);
}

TEST_F(ScanDialogTest, TextsComeFromTheResourceModule) {
    // 8800 is the title, 8802 the first preset; the rest keeps the built-in texts.
    const HINSTANCE module = pelx::testing::loadStringModule(
        tempDir() / "sif.res", {{8800, "Scanner settings"}, {8802, "&Photo"}});
    ASSERT_NE(module, 0u);
    // Must come before open(), because the dialog fetches its texts while it is being built.
    SifSetResourceModule(module);
    const HWND hwnd = open();
    QWidget* d = dialogOf(hwnd);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "Scanner settings");
    // The title must also reach the window handle, where other programs read it.
    char title[64] = {};
    GetWindowText(hwnd, title, sizeof title);
    EXPECT_STREQ(title, "Scanner settings");
    EXPECT_EQ(child<QAbstractButton>(d, "preset0")->text(), "&Photo");
    // The module has no string for this one, so the built-in text stands beside the replaced ones.
    EXPECT_EQ(child<QAbstractButton>(d, "custom")->text(), "C&ustom");
    DestroyWindow(hwnd);
    FreeResModule(module);
}

class ModalTwainTest : public DialogTest {};

TEST_F(ModalTwainTest, OkFillsTheSettingsAndCancelLeavesThem) {
    // Both differ from the fallback value 2, so a colour of 0 at the end shows that the caller's
    // own value went through the dialog.
    initial.nResolution = 0;
    initial.nColor = 0;
    // The steps are set up first, since the modal call blocks until the dialog closes.
    whenModal([](QWidget* d) {
        QTest::mouseClick(child<QAbstractButton>(d, "custom"), Qt::LeftButton);
        child<QComboBox>(d, "resolution")->setCurrentIndex(6);
        QTest::mouseClick(child<QAbstractButton>(d, "scan"), Qt::LeftButton);
    });
    ScanUISettings s = initial;
    EXPECT_EQ(DisplayModalTwainUI(0, &s, 0, 7), SIF_MODAL_OK);
    EXPECT_EQ(s.nMode, 3);
    EXPECT_EQ(s.nResolution, 6);
    EXPECT_EQ(s.nColor, 0);

    whenModal([](QWidget* d) {
        // Another preset is chosen before Escape, so that a change leaking into the caller's
        // record would show.
        QTest::mouseClick(child<QAbstractButton>(d, "preset2"), Qt::LeftButton);
        QTest::keyClick(d, Qt::Key_Escape);
    });
    ScanUISettings kept = initial;
    EXPECT_EQ(DisplayModalTwainUI(0, &kept, 0, 7), SIF_MODAL_CANCEL);
    EXPECT_EQ(std::memcmp(&kept, &initial, sizeof kept), 0);
    EXPECT_TRUE(told().empty()) << "the modal dialog posts nothing";
    EXPECT_EQ(DisplayModalTwainUI(0, nullptr, 0, 7), SIF_MODAL_FAILED);
}

}  // namespace
}  // namespace pelx::sif::testing
