// The copy-to file; choosing the method and carrying it out on a fake desktop; the page on the
// clipboard, rendered when asked; the clipboard left alone once the user
// copied something else.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <fstream>

#include "fakedesktop.h"
#include "pelx/delivery/appdelivery.h"
#include "pelx/delivery/copytocommand.h"
#include "pelx/delivery/filedatasource.h"
#include "pelx/imaging/fileio.h"
#include "pelx/profile.h"
#include "pelx/testing/isolatedtest.h"
#include "pelx/win/namedevent.h"
#include "pelx/win/pump.h"

namespace pelx::delivery {
namespace {

using testing::FakeDesktop;
using testing::FakeWindow;

// Follows a page from the copy-to file to another program. Menu texts yield a paste item, the
// flags found on a window yield a method, and CAppDelivery carries that method out as a paste, a
// drop or a command line. The windows are fake and record what is asked of them, but the clipboard
// is Qt's own and is shared by the tests, so the delivery fixture clears it after each one.
// CFileDataSource and WriteCopyToFile are also checked alone, one for rendering on request, the
// other for its size limit.
TEST(PasteItem, CtrlOneCharacterThenV) {
    struct Case {
        const char* text;
        bool popup, grayed;
        bool found, usable;
    } const cases[] = {
        {"&Paste\tCtrl+V", false, false, true, true},
        {"Paste\tCtrl+V", false, true, true, false},
        {"Paste Special\tCtrl+Shift+V", false, false, false, false},
        {"paste\tctrl-v", false, false, true, true},
        {"Paste from\tCtrl+V", true, false, false, false},  // opens a pop-up
        {"Copy\tCtrl+C", false, false, false, false},
        {"Paste", false, false, false, false},
    };
    for (const auto& c : cases) {
        // The item sits in the second pop-up, after one with Undo, so the expected index 1 cannot
        // be confused with a default of 0. A grayed item is still found but not usable, while
        // Ctrl+Shift+V does not count although its text starts with "Paste".
        const PasteItem p = findPasteItem({{{"Undo\tCtrl+Z"}}, {{c.text, c.popup, c.grayed}}});
        EXPECT_EQ(p.found, c.found) << c.text;
        EXPECT_EQ(p.usable, c.usable) << c.text;
        if (c.found) {
            EXPECT_EQ(p.popup, 1);
        }
    }
}

TEST(AutomaticMethod, FromTheFlags) {
    // A usable paste item decides first, so the second row stays with paste despite its drop
    // target. A drop needs a target for files or for objects, and a window without any menu bar is
    // assumed to take a paste.
    const std::pair<unsigned, int> cases[] = {
        {kCapMenu | kCapPasteItem, kMethodPaste},
        {kCapMenu | kCapPasteItem | kCapDropFiles, kMethodPaste},
        {kCapMenu | kCapDropFiles, kMethodDrop},  // paste item disabled, a drop target
        {0, kMethodPaste},                        // no menu bar
        {kCapMenu, kMethodNone},                  // menu, no drop target of either kind
        {kCapMenu | kCapObjectDrop, kMethodDrop},
    };
    for (const auto& [flags, method] : cases)
        EXPECT_EQ(methodFromFlags(flags), method) << flags;
}

class DeliveryTest : public pelx::testing::IsolatedTest {
protected:
    void SetUp() override {
        IsolatedTest::SetUp();
        ini_ = (tempDir() / "viewer.ini").string();
        file_ = (tempDir() / "copyto.bmp").string();
        // A real bitmap is needed because later tests decode it and check its size of 40 by 30. If
        // saving fails, the fatal assertion keeps the test body from running.
        QImage page(40, 30, QImage::Format_RGB888);
        page.fill(Qt::darkCyan);
        ASSERT_TRUE(page.save(QString::fromStdString(file_), "BMP"));
        // These paths need no files behind them, since the fake desktop only records a start.
        desk_.programs[10] = "/opt/paint/paint";
        desk_.programs[20] = "/opt/write/write";
    }
    void TearDown() override {
        // The clipboard outlives the fixture, so a page left there would be visible to the next
        // test.
        QGuiApplication::clipboard()->clear();
        IsolatedTest::TearDown();
    }
    // Binary mode keeps the bytes as they are on disk, so they can be compared with what a target
    // received.
    static QByteArray fileBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return QByteArray::fromStdString(
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    std::string ini_, file_;
    FakeDesktop desk_;
};

TEST_F(DeliveryTest, EachDeliveryJudgesItsOwnTarget) {
    desk_.add(1, {"Paint", 10});
    // The last value grays the item: the menu counts, the paste item does not, and drop target 11
    // decides.
    desk_.windows[1].menu = std::vector<MenuPopup>{{{"Paste\tCtrl+V", false, true}}};
    desk_.windows[1].dropTarget = 11;
    desk_.add(2, {"Write", 20});
    desk_.windows[2].menu = std::vector<MenuPopup>{{{"Paste\tCtrl+V"}}};
    CopyToSettings s(ini_);
    // One object judges both windows in turn, which shows whether flags of the first target leak
    // into the second.
    CAppDelivery d(desk_, s);
    EXPECT_EQ(d.ChooseMethod(1), kMethodDrop);
    EXPECT_EQ(d.flags(), kCapMenu | kCapDropFiles);
    // The second target has no drop target: nothing of the first remains.
    EXPECT_EQ(d.ChooseMethod(2), kMethodPaste);
    EXPECT_EQ(d.flags(), kCapMenu | kCapPasteItem);
    desk_.windows[2].menu = std::vector<MenuPopup>{{{"Paste\tCtrl+V", false, true}}};
    EXPECT_EQ(d.ChooseMethod(2), kMethodNone);
    // Having no method is a plain false, unlike a request that was tried and failed, which leaves
    // a text in failure().
    EXPECT_FALSE(d.Deliver(2, file_));
    EXPECT_TRUE(d.failure().empty());  // no method: no message
}

TEST_F(DeliveryTest, MethodFromTheSettingsWins) {
    desk_.add(1, {"Paint", 10});
    desk_.windows[1].dropTarget = 11;
    // The key is the program's file name, taken from /opt/paint/paint, and the value 3 selects the
    // command line.
    ASSERT_TRUE(pelx::profile::writeString(ini_, kMethodSection, "paint", "3"));
    CopyToSettings s(ini_);
    CAppDelivery d(desk_, s);
    ASSERT_TRUE(d.Deliver(1, file_));
    EXPECT_EQ(d.method(), kMethodCommandLine);
    // The flags hold nothing about the window, although it has a drop target: the setting replaces
    // the judgement.
    EXPECT_EQ(d.flags(), unsigned(kCapFromSettings));
    ASSERT_EQ(desk_.started.size(), 1u);
    EXPECT_EQ(desk_.started[0], (std::vector<std::string>{"/opt/paint/paint", file_}));
    // No paste or drop is requested; the file travels as the second argument of the started
    // program.
    EXPECT_EQ(desk_.calls, std::vector<std::string>{"front 1"});
}

TEST_F(DeliveryTest, DropGoesToTheChildThatTakesFilesUnlessAnObjectTargetWasFound) {
    desk_.add(1, {"Paint", 10});
    // An empty menu is not the same as no menu: the bar exists but has no paste item, so the
    // choice falls to the drop. Without a menu bar and without a target, paste would be chosen.
    desk_.windows[1].menu = std::vector<MenuPopup>{};
    desk_.windows[1].dropTarget = 11;
    CopyToSettings s(ini_);
    CAppDelivery d(desk_, s);
    ASSERT_TRUE(d.Deliver(1, file_));
    // The file goes to child 11, but the window brought to the front afterwards is its top-level
    // window 1.
    EXPECT_EQ(desk_.calls, (std::vector<std::string>{"drop 11 " + file_, "front 1"}));
    desk_.calls.clear();
    desk_.windows[1].dropTarget = 0;
    desk_.windows[1].objectDrop = true;
    ASSERT_TRUE(d.Deliver(1, file_));
    // With an object target the top-level window itself receives the file, so the receiver changes
    // from 11 to 1.
    EXPECT_EQ(desk_.calls, (std::vector<std::string>{"drop 1 " + file_, "front 1"}));
}

TEST_F(DeliveryTest, ARequestThatDoesNotReachTheTargetFailsWithAReason) {
    desk_.add(1, {"Paint", 10});
    desk_.windows[1].dropTarget = 1;
    // Pastes still succeed at this point, so the first failure can only come from the drop.
    desk_.dropReaches = false;
    CopyToSettings s(ini_);
    CAppDelivery d(desk_, s);
    EXPECT_FALSE(d.Deliver(1, file_));
    EXPECT_FALSE(d.failure().empty());
    // Window 2 has neither a menu nor a drop target, which leads to paste.
    desk_.add(2, {"Write", 20});
    desk_.pasteReaches = false;
    EXPECT_FALSE(d.Deliver(2, file_));
    EXPECT_EQ(d.method(), kMethodPaste);
    EXPECT_FALSE(d.failure().empty());
    EXPECT_FALSE(d.pasted());
    // The paste is ended even though the request failed, so whatever it set up on the desktop side
    // is not left open.
    EXPECT_EQ(desk_.calls.back(), "endpaste");
}

TEST_F(DeliveryTest, PasteIsConfirmedWhenTheTargetTakesThePage) {
    desk_.add(1, {"Paint", 10});
    // The fake target reads the clipboard as a program would on Ctrl+V.
    QByteArray received;
    // Reading the clipboard inside requestPaste makes the page render before Deliver returns, and
    // this is what pasted() then reports.
    struct Taking : FakeDesktop {
        QByteArray* out;
        bool requestPaste(Window) override {
            *out = QGuiApplication::clipboard()->mimeData()->data("image/bmp");
            return true;
        }
    } taking;
    // This is a second desktop with its own state, so the windows, their order and the programs
    // are copied over from the fixture.
    taking.windows = desk_.windows;
    taking.order = desk_.order;
    taking.programs = desk_.programs;
    taking.out = &received;
    CopyToSettings s(ini_);
    CAppDelivery d(taking, s);
    ASSERT_TRUE(d.Deliver(1, file_));
    EXPECT_TRUE(d.pasted());
    EXPECT_EQ(received, fileBytes(file_));
}

TEST_F(DeliveryTest, TheClipboardIsEmptiedOnCloseOnlyWhileItHoldsThePage) {
    desk_.add(1, {"Paint", 10});
    desk_.windows[1].dropTarget = 1;
    CopyToSettings s(ini_);
    {
        CAppDelivery d(desk_, s);
        ASSERT_TRUE(d.Deliver(1, file_));
        // The page is on the clipboard even though the method used here is a drop.
        EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat("image/bmp"));
    }
    // The clipboard may hold no data object at all, so the pointer is tested before its formats.
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData() &&
                 QGuiApplication::clipboard()->mimeData()->hasFormat("image/bmp"));
    {
        CAppDelivery d(desk_, s);
        ASSERT_TRUE(d.Deliver(1, file_));
        // The text replaces the page while the delivery is alive; when the block ends, its
        // destructor must notice the change and leave the text alone.
        QGuiApplication::clipboard()->setText("the user's own copy");
    }
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "the user's own copy");
}

TEST_F(DeliveryTest, ThePageIsReadOnlyWhenAskedAndSignalsTheSessionEvent) {
    // The source receives only the name, so the event has to exist before data is requested.
    auto event = pelx::win::NamedEvent::create(kPasteEventName, false, false);
    ASSERT_TRUE(event);
    event->reset();
    CFileDataSource source(file_, kPasteEventName);
    EXPECT_EQ(source.formats(), (QStringList{"image/bmp", "image/png"}));
    // Asking for the formats does not count as taking the page; a signal here would confirm a
    // paste that never happened.
    EXPECT_FALSE(event->isSet());  // nothing rendered yet
    EXPECT_EQ(source.data("image/bmp"), fileBytes(file_));
    EXPECT_TRUE(event->isSet());
    event->reset();
    const QImage png = QImage::fromData(source.data("image/png"), "PNG");
    EXPECT_EQ(png.size(), QSize(40, 30));
    EXPECT_TRUE(source.data("text/plain").isEmpty());
    // A file no longer than its header renders nothing and signals nothing.
    event->reset();
    // The source already exists when the file is cut to 14 bytes, the size of a bitmap file
    // header. The next request sees the change, so the file is read at each request and not kept.
    std::ofstream(file_, std::ios::binary | std::ios::trunc) << std::string(14, 'B');
    EXPECT_TRUE(source.data("image/bmp").isEmpty());
    EXPECT_FALSE(event->isSet());
    // The event is the session's: another session directory has its own.
    const auto other = tempDir() / "other-session";
    setEnv("PELX_SESSION_DIR", other.string());
    auto foreign = pelx::win::NamedEvent::open(kPasteEventName);
    EXPECT_FALSE(foreign.has_value());
}

}  // namespace
}  // namespace pelx::delivery

namespace pelx::delivery {
namespace {

class CopyToFileTest : public pelx::testing::IsolatedTest {};

TEST_F(CopyToFileTest, ThePageAsABitmapBelowSixteenMebibytes) {
    // Rows are padded to 4 bytes. 2400 * 3 * 2400 gives 17280000 bytes, above the limit of
    // 16777216; 2364 * 3 * 2364 gives 16765488, which leaves room for the headers.
    struct Case {
        int width, height, bits;
        int result;
    } const cases[] = {
        {200, 100, 1, 1},
        {300, 200, 24, 1},
        {2400, 2400, 24, -1},  // 17.3 MB: too large to hand over
        {2364, 2364, 24, 1},   // just below the limit
    };
    for (const auto& c : cases) {
        pelx::imaging::ImageRecord page;
        ASSERT_EQ(pelx::imaging::allocateImage(page, c.width, c.height, c.bits), 1);
        std::string path;
        EXPECT_EQ(WriteCopyToFile(page, tempDir().string(), path), c.result) << c.width;
        // The path is filled in for the refused page too, so a set path does not prove success;
        // the result does.
        EXPECT_EQ(path, (tempDir() / "copyto.bmp").string());
        if (c.result == 1) {
            pelx::imaging::FileInfo info;
            // Reading the file back shows that the colour depth is kept: a 1-bit page is not
            // widened to 24 bits.
            ASSERT_EQ(pelx::imaging::fileInfo(path, info), 1);
            EXPECT_EQ(info.bitsPerPixel, c.bits);
        }
    }
    // A folder that cannot be written: the kit's code, no file.
    pelx::imaging::ImageRecord page;
    ASSERT_EQ(pelx::imaging::allocateImage(page, 10, 10, 8), 1);
    std::string path;
    EXPECT_LT(WriteCopyToFile(page, (tempDir() / "missing/folder").string(), path), 0);
}

}  // namespace
}  // namespace pelx::delivery
