// The settings sheet as a user meets it: values in their controls, changes
// on the device showing at once, OK writing back, shutdown, the buttons and
// the picture.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPainter>
#include <QSpinBox>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "pelelo03.h"
#include "pelmsg03.h"
#include "pelvdi03.h"
#include "pelx/afx/prompts.h"
#include "pelx/config/prodconfig.h"
#include "pelx/sheets/doxpropertysheet.h"
#include "pelx/sheets/sheetboxes.h"
#include "pelx/testing/peerprocess.h"
#include "pelx/testing/resmodulebuilder.h"
#include "sheetfixture.h"
#include "testpages.h"

using namespace pelx::sheets;
using namespace pelx::sheets::testing;

namespace {

// Opens real property sheets on the simulated device and acts on them as a user would. runSheet
// builds the two test pages and a sheet, and installs a modal hook that shows the dialog, runs the
// test's own function on it and returns that function's answer as the button pressed. Changes from
// outside come through another program or a shared object, and tests pump messages until they
// show. The fixture owns the resource module, the device client and the shared objects, and
// releases them after each test.
class SheetGuiTest : public SheetTest {
protected:
    // The module must be current before a sheet is built, since captions, controls and pictures
    // are looked up in it.
    void SetUp() override {
        SheetTest::SetUp();
        module_ = LoadResModuleFile((pelx::testing::testBinaryDir() / "pelprp03.ENU").c_str());
        ASSERT_NE(module_, 0u);
        setResourceModule(module_);
        device_ = client();
    }
    void TearDown() override {
        // The hook refers to locals of runSheet that are gone by now, so it must not outlive the
        // test.
        pelx::afx::SetModalHook({});
        for (HOBJECT o : held_)
            ObjUnregisterObject(o);
        // Cleared before the module is freed, so that no lookup can reach a freed one.
        setResourceModule(0);
        FreeResModule(module_);
        SheetTest::TearDown();
    }
    // Runs a sheet of the two test pages; `user` acts while it is open and
    // answers with the button pressed.
    int runSheet(const std::function<int(CDoxPropertySheet&, QDialog&)>& user) {
        SoundsTestPage sounds;
        FaxTestPage fax;
        // The sheet gets pointers to the pages. They are declared before it and so are destroyed
        // after it.
        CDoxPropertySheet sheet(device_, "Device Settings", nullptr, 0,
                                pelx::resid::pelprp03::DevicePicture,
                                pelx::resid::pelprp03::DeviceMask, {&sounds, &fax});
        // Stays false when DoModal returns without reaching the hook, which is how a test sees
        // that no sheet opened.
        opened_ = false;
        pelx::afx::SetModalHook([&](QDialog& d) {
            opened_ = true;
            d.show();
            // Lets the show and layout events run before the test looks at any control.
            QApplication::processEvents();
            return user(sheet, d);
        });
        return sheet.DoModal();
    }
    void setShared(const char* name, LONG value) {
        // The object is registered under the device's id, so the request concerns this device.
        const HOBJECT o =
            ObjRegisterObject(name, static_cast<DWORD>(vdiDevGetInfo(device_, VDI_INFO_DEVICE_ID)));
        ASSERT_NE(o, 0u);
        ObjSetValueInt(o, value, 0);
        // Kept registered until TearDown, so that the value lasts while the sheet is open.
        held_.push_back(o);
    }
    template <class W>
    static W* control(CDoxPropertySheet& s, int page, int id) {
        // The page is made active first. A control that is not a W gives null.
        s.SetActivePage(page);
        return qobject_cast<W*>(s.GetGraphicsPage(page)->GetDlgItem(id));
    }

    HINSTANCE module_ = 0;
    DWORD device_ = 0;
    bool opened_ = false;
    std::vector<HOBJECT> held_;
};

TEST_F(SheetGuiTest, ControlsShowTheDeviceAndFollowItWhileOpen) {
    setObject(VDI_OBJ_VOLUME, kTypeInteger, DoxValue::ofNumber(81));
    setObject(VDI_OBJ_KEY_SOUND, kTypeEnum, DoxValue::ofNumber(1));
    setObject(VDI_OBJ_FORWARD_NUMBER, kTypeText, DoxValue::ofText("5550199"));
    runSheet([&](CDoxPropertySheet& s, QDialog&) {
        auto* volume = control<QSpinBox>(s, 0, IDC_VOLUME);
        EXPECT_EQ(volume->value(), 81);
        EXPECT_TRUE(control<QCheckBox>(s, 0, IDC_KEY_SOUND)->isChecked());
        EXPECT_EQ(control<QLineEdit>(s, 1, IDC_FORWARD)->text(), "5550199");
        EXPECT_EQ(s.GetGraphicsPage(1)->GetDlgItemText(1104), "203 x 196 dpi");

        // Comes from another client, so the sheet can learn of it only through a notice; hence the
        // pumping below.
        setObjectElsewhere(VDI_OBJ_VOLUME, kTypeInteger, "12");
        setObjectElsewhere(VDI_OBJ_FORWARD_NUMBER, kTypeText, "5550123");
        EXPECT_TRUE(pumpUntil([&] { return volume->value() == 12; }));
        EXPECT_TRUE(
            pumpUntil([&] { return control<QLineEdit>(s, 1, IDC_FORWARD)->text() == "5550123"; }));
        return IDCANCEL;
    });
    EXPECT_TRUE(opened_);
}

// Three cases in one: an edited number, an edited text, and an object changed elsewhere that OK
// must leave alone.
TEST_F(SheetGuiTest, OkWritesTheUsersEditsAndNothingElse) {
    setObject(VDI_OBJ_KEY_SOUND, kTypeEnum, DoxValue::ofNumber(2));
    const int result = runSheet([&](CDoxPropertySheet& s, QDialog&) {
        control<QSpinBox>(s, 0, IDC_VOLUME)->setValue(23);
        auto* header = control<QLineEdit>(s, 0, IDC_HEADER);
        header->setText("Reception");
        // setText does not send textEdited, which Qt keeps for typing, so the test sends it.
        emit header->textEdited(header->text());
        // Another program changes what the user did not touch; the page
        // does not follow that object, so it still shows the old value.
        setObjectElsewhere(VDI_OBJ_KEY_SOUND, kTypeEnum, "1");
        EXPECT_FALSE(control<QCheckBox>(s, 0, IDC_KEY_SOUND)->isChecked());
        // The sheet hides Apply but offers Help.
        EXPECT_FALSE(s.GetDlgItem(ID_APPLY_NOW)->isVisible());
        EXPECT_TRUE(s.GetDlgItem(ID_PSHELP)->isVisible());
        return IDOK;
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(objectValue(VDI_OBJ_VOLUME, kTypeInteger), DoxValue::ofNumber(23));
    EXPECT_EQ(objectValue(VDI_OBJ_FAX_HEADER, kTypeText), DoxValue::ofText("Reception"));
    // Still the other program's 1. Writing back every control would have put the old 2 here.
    EXPECT_EQ(objectValue(VDI_OBJ_KEY_SOUND, kTypeEnum), DoxValue::ofNumber(1));
}

TEST_F(SheetGuiTest, AShutdownEndsTheSheetAsCancel) {
    setObject(VDI_OBJ_VOLUME, kTypeInteger, DoxValue::ofNumber(60));
    const int result = runSheet([&](CDoxPropertySheet& s, QDialog&) {
        control<QSpinBox>(s, 0, IDC_VOLUME)->setValue(5);
        // The request arrives while an edit is pending, which must then be dropped.
        setShared("ShutdownRequest", 1);
        EXPECT_TRUE(pumpUntil([&] { return s.WasShutDown(); }));
        return IDOK;  // whatever the user does after
    });
    // The hook answered IDOK, so the cancel can only come from the shutdown.
    EXPECT_EQ(result, IDCANCEL);
    // The 5 set in the control never reached the device.
    EXPECT_EQ(objectValue(VDI_OBJ_VOLUME, kTypeInteger), DoxValue::ofNumber(60));
}

TEST_F(SheetGuiTest, NoSheetOpensWhileTheSuiteShutsDown) {
    setShared("ShutdownRequest", 1);
    // The function would answer OK if it were called, so IDCANCEL shows that DoModal returned
    // before the hook.
    EXPECT_EQ(runSheet([](CDoxPropertySheet&, QDialog&) { return IDOK; }), IDCANCEL);
    EXPECT_FALSE(opened_);
}

TEST_F(SheetGuiTest, ThePictureIsDrawnOverItsControlOnly) {
    runSheet([&](CDoxPropertySheet& s, QDialog& d) {
        // The page needs its final layout before geometry is read and the picture is grabbed.
        d.resize(d.sizeHint());
        QApplication::processEvents();
        CGraphicsPage* page = s.GetGraphicsPage(0);
        EXPECT_TRUE(page->Pictures() && page->Pictures()->valid());
        // The lambda returns a value, so a fatal assertion cannot be used in it; this return keeps
        // a null pointer from being used below.
        if (!page->Pictures())
            return IDCANCEL;
        QWidget* frame = page->GetDlgItem(IDC_PAGE_PICTURE);
        const QImage shot = page->GetWidget()->grab().toImage();
        const QRect r = frame->geometry();
        // The area the picture itself takes inside its control, which can be smaller than the
        // control.
        const QRect art = pictureRect(r, page->Pictures()->picture.size(), 2.0);
        const QColor background = page->GetWidget()->palette().color(QPalette::Window);
        // The device body is grey, not the page.
        EXPECT_NE(shot.pixelColor(art.center()), background);
        // Around the device the page shows through.
        EXPECT_EQ(shot.pixelColor(art.left() + 1, art.top() + 1).rgb(), background.rgb());
        return IDCANCEL;
    });
}

// The sheet is built from a string id and never opened, so a client of 0 will do.
TEST_F(SheetGuiTest, TheCaptionIsAStringOfTheModuleWithItsNamesExpanded) {
    // The names must be loaded before the caption is built, or there is nothing to expand.
    ASSERT_GT(LoadGlobalStrings(0, (pelx::testing::testBinaryDir() / "prodinfo.ini").c_str()), 0);
    const HINSTANCE strings = pelx::testing::loadStringModule(tempDir() / "caption.ENU",
                                                              {{3003, "$ProdShortName$ Settings"}});
    ASSERT_NE(strings, 0u);
    setResourceModule(strings);
    // The expected name is looked up rather than written out, so the test does not depend on the
    // product file's wording.
    char name[128] = {};
    ASSERT_GT(GetGlobalString("ProdShortName", name, sizeof name), 0);
    SoundsTestPage page;
    CDoxPropertySheet sheet(0, 3003, nullptr, 0, 0, 0, {&page});
    EXPECT_EQ(sheet.m_strCaption, std::string(name) + " Settings");
    // Put back before the string module is freed, so that the current module is valid all the
    // time.
    setResourceModule(module_);
    FreeResModule(strings);
    UnloadGlobalStrings();
}

TEST_F(SheetGuiTest, HelpOpensTheControlsTopicOrThePagesOwn) {
    // The desktop's browser, recording the address it is given.
    const auto path = tempDir() / "path";
    const auto record = tempDir() / "opened.txt";
    std::filesystem::create_directories(path);
    // The script writes a temporary file and then renames it, so the record never exists half
    // written.
    std::ofstream(path / "xdg-open")
        << "#!/bin/sh\nprintf '%s' \"$1\" > \"" << record.string() << ".tmp\" && mv \""
        << record.string() << ".tmp\" \"" << record.string() << "\"\n";
    std::filesystem::permissions(path / "xdg-open", std::filesystem::perms::owner_all);
    // The directory goes in front, so this xdg-open is found before the system's.
    setEnv("PATH", path.string() + ":" + std::getenv("PATH"));
    // Waits for the record, then removes it so that the next call waits for a new one. Only the
    // part after the last slash is returned, which leaves out where the help files are installed.
    auto opened = [&] {
        std::string url;
        pumpUntil([&] { return std::filesystem::exists(record); }, std::chrono::seconds(10));
        std::ifstream(record) >> url;
        std::filesystem::remove(record);
        return url.substr(url.rfind('/') + 1);
    };
    runSheet([&](CDoxPropertySheet& s, QDialog&) {
        CGraphicsPage* page = s.GetGraphicsPage(0);
        EXPECT_TRUE(page->OnHelpForControl(IDC_VOLUME));
        EXPECT_EQ(opened(), "copy.html#copies");           // the volume's topic
        EXPECT_FALSE(page->OnHelpForControl(IDC_HEADER));  // not in the page's map
        s.OnCmdMsg(ID_PSHELP, nullptr);
        EXPECT_EQ(opened(), "start.html");  // the page's topic
        return IDCANCEL;
    });
}

// Draws the same four pixels in two ways, by the mask combination and by one picture with alpha,
// and expects equal results.
TEST(PagePicture, TheAlphaPictureMatchesTheMaskedCombination) {
    QImage picture(4, 1, QImage::Format_RGB32), mask(4, 1, QImage::Format_RGB32);
    // Black where the mask is white, as the combination expects for pixels that are to show the
    // background.
    const QRgb colours[] = {qRgb(0, 0, 0), qRgb(200, 30, 40), qRgb(0, 0, 0), qRgb(10, 250, 90)};
    const QRgb masks[] = {qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(0, 0, 0)};
    for (int x = 0; x < 4; ++x) {
        picture.setPixel(x, 0, colours[x]);
        mask.setPixel(x, 0, masks[x]);
    }
    QImage background(4, 1, QImage::Format_RGB32);
    background.fill(qRgb(120, 130, 140));
    const QImage classic = combineMasked(background, mask, picture);
    QImage drawn = background.copy();
    {
        QPainter p(&drawn);
        p.drawImage(0, 0, maskedPicture(picture, mask));
    }
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(drawn.pixel(x, 0), classic.pixel(x, 0)) << "pixel " << x;
    // A white mask pixel leaves the background and a black one takes the picture's colour.
    EXPECT_EQ(classic.pixel(0, 0), qRgb(120, 130, 140));
    EXPECT_EQ(classic.pixel(1, 0), qRgb(200, 30, 40));
}

// The result is an object that says it is not valid, not a null pointer.
TEST(PagePicture, MissingBitmapsGiveNoPicture) {
    EXPECT_FALSE(loadPagePictures(0, 4300, 4301)->valid());
}

}  // namespace
