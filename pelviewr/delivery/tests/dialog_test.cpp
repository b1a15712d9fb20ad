// The copy-to dialog on a fake desktop: OK only with a selection, a busy
// program refused with its name, a started program used and recorded, a
// request that does not reach the program shown in the status line, Browse
// refusing excluded programs.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <fstream>

#include "fakedesktop.h"
#include "pelx/delivery/copytodialog.h"
#include "pelx/profile.h"
#include "pelx/testing/isolatedtest.h"

namespace pelx::delivery {
namespace {

using testing::FakeClock;
using testing::FakeDesktop;

// Runs the copy-to dialog without its own event loop: open() builds it and tests call its handlers
// directly. By default it lists two windows of one program, window 1 that takes drops and window 2
// that is disabled. Effects show up in three places: the calls the desktop recorded, the status
// text, and the recent programs in viewer.ini. Settings a test needs are written before open() or
// before its CopyToSettings is built.
class CopyToDialogTest : public pelx::testing::IsolatedTest {
protected:
    void SetUp() override {
        IsolatedTest::SetUp();
        setEnv("XDG_DATA_HOME", (tempDir() / "data").string());
        setEnv("XDG_DATA_DIRS", (tempDir() / "none").string());
        ini_ = (tempDir() / "viewer.ini").string();
        file_ = (tempDir() / "copyto.bmp").string();
        QImage(8, 8, QImage::Format_RGB888).save(QString::fromStdString(file_), "BMP");
        paint_ = program("paint");
        desk_.programs[10] = paint_;
        desk_.add(1, {"Paint", 10});
        desk_.windows[1].dropTarget = 1;
        desk_.add(2, {"Paint busy", 10, true, false, true});
    }
    std::string program(const std::string& name) {
        const auto p = tempDir() / name;
        std::ofstream(p) << "x";
        return std::filesystem::weakly_canonical(p).string();
    }
    // The controls must exist before OnInitDialog fills and selects them, so ensureBuilt comes
    // first.
    std::unique_ptr<CCopyToDialog> open() {
        auto d = std::make_unique<CCopyToDialog>(file_, ini_, desk_, clock_);
        d->ensureBuilt();
        d->OnInitDialog();
        return d;
    }
    // Control 1 is the OK button, the usual IDOK number.
    bool okEnabled(CCopyToDialog& d) { return d.GetDlgItem(1)->isEnabled(); }
    std::string ini_, file_, paint_;
    FakeDesktop desk_;
    FakeClock clock_;
};

TEST_F(CopyToDialogTest, TheFirstItemIsSelectedAndOkFollowsTheSelection) {
    auto d = open();
    QTreeWidget* tree = d->List()->Tree();
    // Both windows belong to process 10, yet each gets its own row.
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->headerItem()->text(0), "Programs");
    EXPECT_EQ(d->List()->GetSelected(), 0);
    EXPECT_TRUE(okEnabled(*d));
    tree->clearSelection();
    EXPECT_FALSE(okEnabled(*d));
}

TEST_F(CopyToDialogTest, ABusyProgramIsRefusedWithItsName) {
    auto d = open();
    // Row 1 is the disabled window. The refusal names its title, not its program, which both rows
    // share.
    d->List()->Select(1);
    d->OnOK();
    EXPECT_EQ(d->StatusText(),
              "\"Paint busy\" is busy with a dialog box. Close it, then try again.");
    // The busy check comes before any request, so nothing was dropped, pasted or brought to the
    // front.
    EXPECT_TRUE(desk_.calls.empty());
    d->List()->Select(0);  // a new selection clears the text
    EXPECT_EQ(d->StatusText(), "");
}

TEST_F(CopyToDialogTest, ADeliveryThatWorksIsRecordedAndEndsTheDialog) {
    auto d = open();
    d->OnOK();
    // Only the first call is compared, because others may follow the drop.
    EXPECT_EQ(desk_.calls.front(), "drop 1 " + file_);
    // The first recorded program takes letter A: the list holds "A" and APPA holds the path.
    EXPECT_EQ(pelx::profile::readString(ini_, kMruSection, "MRULIST"), "A");
    EXPECT_EQ(pelx::profile::readString(ini_, kMruSection, "APPA"), paint_);
}

TEST_F(CopyToDialogTest, ARequestThatDoesNotArriveIsShownAndTheDialogStays) {
    desk_.dropReaches = false;
    auto d = open();
    d->OnOK();
    EXPECT_EQ(d->StatusText(), "The picture could not be handed to \"Paint\".");
    // A program is recorded only after a delivery that worked, so a failed drop leaves the recent
    // list empty.
    EXPECT_EQ(pelx::profile::readString(ini_, kMruSection, "MRULIST"), "");
}

TEST_F(CopyToDialogTest, ANotRunningProgramIsStartedThenUsed) {
    const std::string writer = program("writer");
    pelx::profile::writeString(ini_, kIncludeSection, "w", writer);
    // An add time of 1 replaces the 30-second settling time with about 5 seconds, spent on the
    // fake clock.
    pelx::profile::writeString(ini_, kWaitSection, "AppLaunchAddTime", "1");
    // The hook runs while the program is being started, so window 9 is already there, with itself
    // as drop target, when the dialog looks for it.
    desk_.onStart = [&](pid_t pid) {
        desk_.add(9, {"Writer", pid});
        desk_.windows[9].dropTarget = 9;
    };
    auto d = open();
    // Two rows are the open windows; the third comes from the include setting and shows the file
    // name because the writer is not running.
    ASSERT_EQ(d->List()->Tree()->topLevelItemCount(), 3);
    EXPECT_EQ(d->List()->Model().items()[2].text, "writer");
    d->List()->Select(2);
    d->OnOK();
    ASSERT_EQ(desk_.started.size(), 1u);
    EXPECT_EQ(desk_.started[0], std::vector<std::string>{writer});
    EXPECT_EQ(desk_.calls.front(), "drop 9 " + file_);
    EXPECT_EQ(pelx::profile::readString(ini_, kMruSection, "APPA"), writer);
}

TEST_F(CopyToDialogTest, BrowseNeverUsesAnExcludedProgram) {
    const std::string tool = program("tool");
    pelx::profile::writeString(ini_, kExcludeSection, "tool", "1");
    auto d = open();
    // Replaces the file dialog with a fixed answer, so OnBrowse is tested without a modal window.
    d->chooseProgramFile = [&] { return tool; };
    d->OnBrowse();
    EXPECT_TRUE(desk_.started.empty());
    // The exclusion is also kept when the path is handed over directly, not just on the way
    // through Browse.
    EXPECT_FALSE(d->UseProgram(tool));
}

TEST_F(CopyToDialogTest, TheFileDialogOfBrowseRefusesAnExcludedProgramWithItsReason) {
    const std::string tool = program("tool");
    pelx::profile::writeString(ini_, kExcludeSection, "tool", "1");
    CopyToSettings s(ini_);
    std::string shown;
    // BrowseForProgram blocks in its modal loop, so the steps are queued beforehand and run once
    // that loop handles events.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->setDirectory(QString::fromStdString(tempDir().string()));
        dialog->selectFile(QString::fromStdString(tool));
        // accept() is protected in QFileDialog and is therefore called by name. The direct
        // connection finishes it before the status label is read.
        QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);  // refused: it stays
        auto* status = dialog->findChild<QLabel*>("status");
        ASSERT_NE(status, nullptr);
        shown = status->text().toStdString();
        // Pictures are taken only when the variable names a folder. At ratio 2 the image has 1240
        // by 760 pixels but the same 620 by 380 layout.
        if (const char* dir = std::getenv("PELX_SHOTS_DIR")) {
            dialog->resize(620, 380);
            for (int ratio : {1, 2}) {
                QImage image(dialog->size() * ratio, QImage::Format_ARGB32);
                image.setDevicePixelRatio(ratio);
                dialog->render(&image);
                image.save(QString("%1/delivery-browse-%2x.png").arg(dir).arg(ratio));
            }
        }
        // Ends the modal loop; without it BrowseForProgram would not return. Its empty result
        // means that no program was chosen.
        dialog->reject();
    });
    EXPECT_EQ(BrowseForProgram(nullptr, s), "");
    EXPECT_EQ(shown, "This program cannot be used to receive pictures.");
}

}  // namespace
}  // namespace pelx::delivery
