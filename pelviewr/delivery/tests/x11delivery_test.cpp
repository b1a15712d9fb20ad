// Delivery into real programs on a real X server (run by withxserver.sh:
// Xvfb with openbox): the recording target receives the page pasted,
// dropped or on its command line, byte for byte; a paste it never takes is
// not confirmed; the copy-to dialog lists the desktop's windows and follows
// them as they come and go.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QTreeWidget>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "pelx/delivery/appdelivery.h"
#include "pelx/delivery/copytodialog.h"
#include "pelx/delivery/launcher.h"
#include "pelx/delivery/x11desktopside.h"
#include "pelx/profile.h"
#include "pelx/testing/isolatedtest.h"
#include "pelx/win/pump.h"
#include "pelx/x11/desktop.h"

namespace pelx::delivery {
namespace {

using namespace std::chrono_literals;

// Runs a recording target as a separate process, finds its window by title and hands it a
// generated bitmap through CAppDelivery or the copy-to dialog; one test starts it through
// launchProgram instead. The target leaves the bytes it received in the record file and the way
// they arrived in a ".how" file beside it, and deliveries are checked by comparing those bytes
// with the page file. Title, mode and record path reach the target through its environment, so
// they must be set before it starts. Waits go through pumpUntil with a time limit, as the answers
// come from another process.
class X11DeliveryTest : public pelx::testing::IsolatedTest {
protected:
    void SetUp() override {
        IsolatedTest::SetUp();
        // Skipping leaves SetUp at once with desktop_ still null, yet TearDown runs all the same,
        // which is why it tests the pointer.
        if (QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "needs an X server: run through withxserver.sh";
        desktop_ = X11DesktopSide::open();
        ASSERT_TRUE(desktop_);
        ini_ = (tempDir() / "viewer.ini").string();
        // A data folder with a blank and shell characters: one argument all the same.
        const auto folder = tempDir() / "my data; $(x) 'q'";
        std::filesystem::create_directories(folder);
        file_ = (folder / "copyto.bmp").string();
        // Red and green encode the position: x * 2 reaches 238 and y * 2 reaches 178, so neither
        // overflows a byte. A shifted or shortened page therefore cannot compare equal.
        QImage page(120, 90, QImage::Format_RGB888);
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                page.setPixelColor(x, y, QColor(x * 2, y * 2, (x ^ y) & 0xFF));
        ASSERT_TRUE(page.save(QString::fromStdString(file_), "BMP"));
        record_ = (tempDir() / "record.bin").string();
        // Set in the test's own environment, so that programs started by the delivery code inherit
        // it as well as those started by startTarget.
        setEnv("PELX_TARGET_RECORD", record_);
    }
    void TearDown() override {
        // Each target is asked to quit and killed only if it has not ended within 3 seconds.
        for (auto& p : targets_) {
            p->terminate();
            if (!p->waitForFinished(3000))
                p->kill();
        }
        targets_.clear();
        // The command-line instance is not ours to wait for: end it by its title.
        if (desktop_)
            for (Window w : desktop_->topLevelWindows())
                if (desktop_->title(w).rfind("Target ", 0) == 0 ||
                    desktop_->title(w) == "Recording target")
                    ::kill(desktop_->processOf(w), SIGTERM);
        IsolatedTest::TearDown();
    }
    // Starts a target and returns its window, or 0 when none appeared in time, so callers must
    // check the result. The start is checked with EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    Window startTarget(const QString& title, const QString& mode = {}) {
        auto p = std::make_unique<QProcess>();
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("PELX_TARGET_TITLE", title);
        env.insert("PELX_TARGET_MODE", mode);
        p->setProcessEnvironment(env);
        p->start(RECORDING_TARGET, {});
        EXPECT_TRUE(p->waitForStarted(5000));
        // Stored before the wait, so TearDown ends the process even when its window never shows.
        targets_.push_back(std::move(p));
        return waitForWindow(title.toStdString());
    }
    // Looks every 50 ms for a visible top-level window with exactly this title; 0 when the time
    // runs out.
    Window waitForWindow(const std::string& title, int ms = 10000) {
        Window found = 0;
        pelx::win::pumpUntil(
            [&] {
                for (Window w : desktop_->topLevelWindows())
                    if (desktop_->title(w) == title && desktop_->isVisible(w))
                        found = w;
                return found != 0;
            },
            std::chrono::milliseconds(ms), 50ms);
        // The condition is never true, which makes this a fixed pause of 300 ms.
        if (found)  // let the program finish mapping and take focus
            pelx::win::pumpUntil([] { return false; }, 300ms);
        return found;
    }
    // Waits until the ".how" file holds exactly the given word, then reads the record. Running out
    // of time is not reported: the record is returned as it stands, or empty if it cannot be
    // opened.
    QByteArray recorded(const char* how, int ms = 8000) {
        pelx::win::pumpUntil(
            [&] {
                QFile f(QString::fromStdString(record_ + ".how"));
                return f.open(QIODevice::ReadOnly) && f.readAll() == how;
            },
            std::chrono::milliseconds(ms), 50ms);
        QFile f(QString::fromStdString(record_));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QByteArray page() {
        QFile f(QString::fromStdString(file_));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The settings look up the recording target under this name key, so the value holds for every
    // instance of it.
    void method(const char* value) {
        ASSERT_TRUE(pelx::profile::writeString(ini_, kMethodSection, "delivery_target", value));
    }

    std::unique_ptr<X11DesktopSide> desktop_;
    std::vector<std::unique_ptr<QProcess>> targets_;
    std::string ini_, file_, record_;
};

TEST_F(X11DeliveryTest, EachMethodHandsOverThePageByteForByte) {
    const Window w = startTarget("Target A");
    ASSERT_NE(w, 0u);
    struct Case {
        const char* method;
        const char* how;
        int expected;
    } const cases[] = {{"1", "paste", kMethodPaste},
                       {"2", "drop", kMethodDrop},
                       {"3", "argument", kMethodCommandLine},
                       {"0", "drop", kMethodDrop}};  // automatic: it takes dropped files
    // One window serves all four cases. The command-line case starts another instance, which
    // writes to the same record because it inherits the record path.
    for (const auto& c : cases) {
        // Without the old marker, recorded() can only be satisfied by what this delivery writes.
        std::filesystem::remove(record_ + ".how");
        method(c.method);
        CopyToSettings s(ini_);
        CAppDelivery d(*desktop_, s);
        ASSERT_TRUE(d.Deliver(w, file_)) << c.how << ": " << d.failure();
        EXPECT_EQ(d.method(), c.expected);
        // Checked both ways: pasted() must be true after a paste and false after the other
        // methods.
        EXPECT_EQ(d.pasted(), c.expected == kMethodPaste);
        EXPECT_EQ(recorded(c.how), page()) << c.how;
    }
}

TEST_F(X11DeliveryTest, AProgramWithoutDropsIsPastedIntoAutomatically) {
    const Window w = startTarget("Target B", "nodrop");
    ASSERT_NE(w, 0u);
    // No method entry is written, so the choice is left to the delivery; the target was started
    // without drop support, which leaves pasting.
    CopyToSettings s(ini_);
    CAppDelivery d(*desktop_, s);
    ASSERT_TRUE(d.Deliver(w, file_)) << d.failure();
    EXPECT_EQ(d.method(), kMethodPaste);
    EXPECT_EQ(recorded("paste"), page());
}

TEST_F(X11DeliveryTest, ACtrlKeyHeldDownDelaysThePasteOnlyBriefly) {
    const Window w = startTarget("Target E", "nodrop");
    ASSERT_NE(w, 0u);
    // A second connection to the X server plays the user who still holds Ctrl while the delivery
    // runs.
    auto keys = pelx::x11::Desktop::open();
    ASSERT_TRUE(keys && keys->setKey("Control_L", true));
    CopyToSettings s(ini_);
    CAppDelivery d(*desktop_, s);
    const auto start = std::chrono::steady_clock::now();
    // The result is kept and checked later, so that the key is released after a failure too. Its
    // state belongs to the server and would otherwise carry over into the next tests.
    const bool delivered = d.Deliver(w, file_);
    keys->setKey("Control_L", false);
    EXPECT_TRUE(delivered) << d.failure();
    // The limit lies below the default paste wait of 10 s, so a delivery that sits out the whole
    // wait fails here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 8s);
    EXPECT_EQ(recorded("paste"), page());
}

TEST_F(X11DeliveryTest, APasteNeverTakenIsNotConfirmedAfterTheWait) {
    const Window w = startTarget("Target C", "nopaste nodrop");
    ASSERT_NE(w, 0u);
    // Shortens the wait from its default of 10 s to 1 s; the elapsed time is checked against the
    // same second below.
    ASSERT_TRUE(pelx::profile::writeString(ini_, kWaitSection, "PasteWaitTime", "1"));
    CopyToSettings s(ini_);
    CAppDelivery d(*desktop_, s);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(d.Deliver(w, file_));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1s);
    // The method tells what was tried, not what succeeded, so it names the paste although pasted()
    // is false.
    EXPECT_EQ(d.method(), kMethodPaste);
    EXPECT_FALSE(d.pasted());
    EXPECT_TRUE(d.failure().empty());  // the request reached it; it did not take the page
}

TEST_F(X11DeliveryTest, ADropOnAWindowThatIsGoneFailsWithTheStatusText) {
    const Window w = startTarget("Target D");
    ASSERT_NE(w, 0u);
    // Asks for the drop explicitly, so the test does not depend on how the automatic choice treats
    // a vanished window.
    method("2");
    targets_.back()->kill();
    targets_.back()->waitForFinished(3000);
    // The process may end before the server has removed its window, so the window itself is waited
    // for; otherwise the delivery might still find it.
    pelx::win::pumpUntil([&] { return !desktop_->isWindow(w); }, 3000ms);
    CopyToSettings s(ini_);
    CAppDelivery d(*desktop_, s);
    EXPECT_FALSE(d.Deliver(w, file_));
    EXPECT_FALSE(d.failure().empty());
}

TEST_F(X11DeliveryTest, LaunchingAProgramThatOpensWithADialogPressesEscapeForIt) {
    // The started program shows a modal dialog over its window; the escape
    // hook closes it and the window becomes usable.
    setEnv("PELX_TARGET_TITLE", "Target Launched");
    // The target is started by launchProgram, not startTarget, so title and mode go into the
    // test's own environment. The process is not in targets_ either; TearDown finds it by the
    // "Target " at the start of its title.
    setEnv("PELX_TARGET_MODE", "modal");
    ASSERT_TRUE(pelx::profile::writeString(ini_, kWaitSection, "AppLaunchAddTime", "1"));
    // A wait of the program's own, in milliseconds, stored under its name key.
    ASSERT_TRUE(pelx::profile::writeString(ini_, kWaitSection, "delivery_target", "600"));
    CopyToSettings s(ini_);
    const Window w = launchProgram(RECORDING_TARGET, s, *desktop_, systemClock());
    ASSERT_NE(w, 0u);
    EXPECT_EQ(desktop_->title(w), "Target Launched");
    EXPECT_FALSE(desktop_->isDisabled(w));
    // Called only for its wait. Since it does not report running out of time, the marker is read
    // again below and compared.
    recorded("dialog closed", 2000);
    QFile how(QString::fromStdString(record_ + ".how"));
    ASSERT_TRUE(how.open(QIODevice::ReadOnly));
    EXPECT_EQ(how.readAll(), "dialog closed");
}

TEST_F(X11DeliveryTest, TheDialogListsTheDesktopsWindowsAndFollowsThem) {
    ASSERT_NE(startTarget("Target Editor"), 0u);
    ASSERT_NE(startTarget("Target Busy", "modal"), 0u);
    pelx::win::pumpUntil([] { return false; }, 600ms);  // the modal dialog shows
    CCopyToDialog dialog(file_, ini_, *desktop_);
    dialog.ensureBuilt();
    ASSERT_TRUE(dialog.OnInitDialog());
    dialog.GetWidget()->show();
    // Reads the model afresh on each call, so the waits further down see windows join and leave.
    auto titles = [&] {
        std::vector<std::string> out;
        for (const auto& i : dialog.List()->Model().items())
            out.push_back(i.text);
        return out;
    };
    auto has = [&](const std::string& t) {
        const auto v = titles();
        return std::find(v.begin(), v.end(), t) != v.end();
    };
    EXPECT_TRUE(has("Target Editor")) << ::testing::PrintToString(titles());
    EXPECT_TRUE(has("Target Busy"));
    EXPECT_FALSE(has("Busy"));  // a dialog has a parent window
    EXPECT_EQ(dialog.List()->GetSelected(), 0);
    // Each item shows its window's own icon.
    for (const AppItem& item : dialog.List()->Model().items()) {
        // An item holds an index into the model's image list, not the picture itself.
        const QImage& icon = dialog.List()->Model().images()[size_t(item.image)];
        // The size is compared in device-independent units, as a scaled screen may give the icon
        // more pixels. The loop covers every item, so it relies on the list showing nothing but
        // recording targets.
        ASSERT_EQ(icon.deviceIndependentSize().toSize(), QSize(16, 16)) << item.text;
        EXPECT_EQ(QColor(icon.pixel(1, icon.height() / 2)).red(), 0xE0) << item.text;
    }

    // A program with a modal dialog open is refused with the status text.
    const auto items = dialog.List()->Model().items();
    // The position in this copy serves as the list index, which holds only while the list does not
    // change in between.
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].text == "Target Busy")
            dialog.List()->Select(int(i));
    dialog.OnOK();
    EXPECT_NE(dialog.StatusText().find("Target Busy"), std::string::npos) << dialog.StatusText();
    // A refused OK must leave the dialog open, so that another program can be chosen.
    EXPECT_TRUE(dialog.GetWidget()->isVisible());

    // Pictures are saved only when the variable names a folder, and no check depends on them. The
    // scale is part of the file name, so runs at different scales do not overwrite each other.
    const std::string shots = qEnvironmentVariable("PELX_SHOTS_DIR").toStdString();
    if (!shots.empty()) {
        const std::string scale =
            QString::number(dialog.GetWidget()->devicePixelRatioF()).toStdString();
        dialog.GetWidget()->grab().save(
            QString::fromStdString(shots + "/delivery-copyto-" + scale + "x.png"));
    }

    // New windows join, closed ones leave (the system-monitor hook).
    ASSERT_NE(startTarget("Target Late"), 0u);
    // The test does not refresh the list itself; the dialog has to notice the new window while
    // events are pumped.
    EXPECT_EQ(pelx::win::pumpUntil([&] { return has("Target Late"); }, 5000ms),
              pelx::win::PumpResult::Done);
    // The last target started is "Target Late", so back() is the one to end.
    targets_.back()->kill();
    targets_.back()->waitForFinished(3000);
    EXPECT_EQ(pelx::win::pumpUntil([&] { return !has("Target Late"); }, 5000ms),
              pelx::win::PumpResult::Done);

    // OK on a running program: the page arrives and the program is remembered.
    const auto now = dialog.List()->Model().items();
    // The items are fetched again because windows have come and gone since the earlier copy.
    for (size_t i = 0; i < now.size(); ++i)
        if (now[i].text == "Target Editor")
            dialog.List()->Select(int(i));
    std::filesystem::remove(record_ + ".how");
    dialog.OnOK();
    EXPECT_EQ(recorded("drop"), page());
    // The list was empty before, so the first program remembered gets the letter A.
    EXPECT_EQ(pelx::profile::readString(ini_, kMruSection, "MRULIST"), "A");
    EXPECT_TRUE(samePath(pelx::profile::readString(ini_, kMruSection, "APPA"), RECORDING_TARGET));
    dialog.GetWidget()->hide();
}

}  // namespace
}  // namespace pelx::delivery
