// The device settings and scan-to-e-mail sheets on the simulated device.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <cstdlib>
#include <functional>

#include "emailparameters.h"
#include "pelelo03.h"
#include "pelprp03sheets.h"
#include "pelsci03.h"
#include "pelvdi03.h"
#include "pelx/afx/prompts.h"
#include "pelx/device/devicepages.h"
#include "pelx/profile.h"
#include "pelx/resid/pelprp03.h"
#include "pelx/sheets/sheetboxes.h"
#include "pelx/testing/peerprocess.h"
#include "pelx/utils/modulelaunch.h"
#include "sheetfixture.h"

using namespace pelx::sheets;
using namespace pelx::device;

namespace {

// What the modal hook returns as the user's answer; DoModal hands it back as the sheet's result.
constexpr int kOk = 1, kCancel = 2;

// Runs the real property sheets against the simulated device. A test prepares device objects and
// ini values, builds a sheet, lets run() play the user inside DoModal, and then checks what was
// stored after the sheet closed. SetUp provides the resource module, the client handle and the
// path of the device's ini file that the tests share.
class DeviceSheetTest : public pelx::sheets::testing::SheetTest {
protected:
    // The base set-up comes first because client() and the ini path depend on its simulated
    // device. The assertions stop a test early when the resources or the ini path are not there,
    // rather than letting it fail later in a less obvious place.
    void SetUp() override {
        SheetTest::SetUp();
        module_ = LoadResModuleFile((pelx::testing::testBinaryDir() / "pelprp03.ENU").c_str());
        ASSERT_NE(module_, 0u);
        setResourceModule(module_);
        device_ = client();
        ini_ = makeVdiDeviceObjects(device_)->iniPath();
        ASSERT_FALSE(ini_.empty());
    }
    // Undoes SetUp in reverse. The hook goes first, since the one left by run() refers to locals
    // that no longer exist, and the resource module is deselected before it is freed.
    void TearDown() override {
        pelx::afx::SetModalHook({});
        setResourceModule(0);
        FreeResModule(module_);
        SheetTest::TearDown();
    }
    // DoModal calls the hook in place of waiting for a user. The hook shows the dialog, lets Qt
    // handle the pending events, and then runs the test's callback, whose return value ends the
    // sheet. The hook captures by reference and stays installed after the return, so a later
    // dialog needs a new hook first.
    template <class Sheet>
    int run(Sheet& sheet, const std::function<int(Sheet&)>& user) {
        pelx::afx::SetModalHook([&](QDialog& d) {
            d.show();
            QApplication::processEvents();
            return user(sheet);
        });
        return sheet.DoModal();
    }
    // Finding a control also turns the sheet to its page, so callers can move between pages just
    // by asking. The result is null when the id belongs to a widget of another type, and most
    // callers use it unchecked.
    template <class W>
    static W* control(CDoxPropertySheet& s, int page, int id) {
        s.SetActivePage(page);
        return qobject_cast<W*>(s.GetGraphicsPage(page)->GetDlgItem(id));
    }
    // The default text makes an absent key distinguishable from one stored with an empty value.
    std::string iniValue(const char* section, const char* key) {
        return pelx::profile::readString(ini_, section, key, "(missing)");
    }
    // The id under which the shared SoftwareEnable object is registered for this device.
    DWORD deviceId() { return static_cast<DWORD>(vdiDevGetInfo(device_, VDI_INFO_DEVICE_ID)); }

    HINSTANCE module_ = 0;
    DWORD device_ = 0;
    std::string ini_;
};

// ---- Sounds ---------------------------------------------------------------

TEST_F(DeviceSheetTest, SoundsShowTheDeviceAndOkWritesOnlyTheChosenVolume) {
    // The enum value 1 stands for off and 2 for on, as the two check boxes show below. The volume
    // 50 lies between two buttons, so the test also covers a value that no button stores.
    setObject(kObjVolume, kTypeInteger, DoxValue::ofNumber(50));
    setObject(kObjKeySound, kTypeEnum, DoxValue::ofNumber(1));
    setObject(kObjRingSound, kTypeEnum, DoxValue::ofNumber(2));
    CPLSettingsProp sheet(device_, nullptr);
    const int result = run<CPLSettingsProp>(sheet, [&](CPLSettingsProp& s) {
        // 50 shows as the next level up (67).
        EXPECT_TRUE(control<QRadioButton>(s, 0, IDC_VOLUME_FIRST + 2)->isChecked());
        EXPECT_FALSE(control<QCheckBox>(s, 0, IDC_KEY_SOUND)->isChecked());
        EXPECT_TRUE(control<QCheckBox>(s, 0, IDC_RING_SOUND)->isChecked());
        // The lowest volume button disables the key sound box and the next one enables it again.
        // The second click is also the choice that OK stores, as 33.
        control<QRadioButton>(s, 0, IDC_VOLUME_FIRST)->click();
        EXPECT_FALSE(control<QCheckBox>(s, 0, IDC_KEY_SOUND)->isEnabled());
        control<QRadioButton>(s, 0, IDC_VOLUME_FIRST + 1)->click();
        EXPECT_TRUE(control<QCheckBox>(s, 0, IDC_KEY_SOUND)->isEnabled());
        // Changed by another program meanwhile: not the user's, not written.
        setObject(kObjRingSound, kTypeEnum, DoxValue::ofNumber(1));
        return kOk;
    });
    EXPECT_EQ(result, kOk);
    EXPECT_EQ(objectValue(kObjVolume, kTypeInteger).number, 33);
    EXPECT_EQ(objectValue(kObjKeySound, kTypeEnum).number, 1);
    // The page read 2 and the other program stored 1. Writing back every value shown would bring
    // the 2 back, so a 1 here proves that the untouched box was left out.
    EXPECT_EQ(objectValue(kObjRingSound, kTypeEnum).number, 1);
}

TEST_F(DeviceSheetTest, CancelWritesNothing) {
    setObject(kObjVolume, kTypeInteger, DoxValue::ofNumber(100));
    pelx::profile::writeString(ini_, "Software Settings", "PromptEnable", "1");
    // Remembered rather than fixed, because the test does not set this key and it may be absent.
    const std::string status = iniValue("Software Settings", "PopupStatusEnable");
    CPLSettingsProp sheet(device_, nullptr);
    // One change is made on each of two pages, because they are stored in different places: the
    // volume in a device object, the prompt switch in the ini file.
    run<CPLSettingsProp>(sheet, [&](CPLSettingsProp& s) {
        control<QRadioButton>(s, 0, IDC_VOLUME_FIRST)->click();
        control<QCheckBox>(s, 1, IDC_PROMPT_ENABLE)->click();
        return kCancel;
    });
    EXPECT_EQ(objectValue(kObjVolume, kTypeInteger).number, 100);
    EXPECT_EQ(iniValue("Software Settings", "PromptEnable"), "1");
    EXPECT_EQ(iniValue("Software Settings", "PopupStatusEnable"), status);
}

// ---- Software -------------------------------------------------------------

TEST_F(DeviceSheetTest, SoftwareSwitchesReachTheIniAndTheSharedObject) {
    pelx::profile::writeString(ini_, "Software Settings", "PromptEnable", "1");
    pelx::profile::writeString(ini_, "Software Settings", "PopupStatusEnable", "0");
    pelx::profile::writeString(ini_, "Software Settings", "PopupErrorEnable", "01");
    // The start program holds the shared object, with a bit of its own.
    const HOBJECT enable = ObjRegisterObject("SoftwareEnable", deviceId());
    ASSERT_NE(enable, 0u);
    // 0x40 is the foreign bit that must survive, and 0x01 is a switch bit that is on at the start.
    // Holding the registration until the end lets the test read the object after the sheet has
    // closed.
    ObjSetValueInt(enable, 0x41, 0);
    CPLSettingsProp sheet(device_, nullptr);
    run<CPLSettingsProp>(sheet, [&](CPLSettingsProp& s) {
        EXPECT_TRUE(control<QCheckBox>(s, 1, IDC_PROMPT_ENABLE)->isChecked());
        EXPECT_FALSE(control<QCheckBox>(s, 1, IDC_STATUS_POPUPS)->isChecked());
        EXPECT_TRUE(control<QCheckBox>(s, 1, IDC_ERROR_POPUPS)->isChecked());
        // The page's texts name the product.
        const auto* group =
            qobject_cast<QGroupBox*>(control<QCheckBox>(s, 1, IDC_PROMPT_ENABLE)->parentWidget());
        EXPECT_TRUE(group && !group->title().contains('$') &&
                    group->title().endsWith(" desktop software"))
            << (group ? group->title().toStdString() : "no group");
        control<QCheckBox>(s, 1, IDC_PROMPT_ENABLE)->click();
        control<QCheckBox>(s, 1, IDC_STATUS_POPUPS)->click();
        return kOk;
    });
    EXPECT_EQ(iniValue("Software Settings", "PromptEnable"), "0");
    EXPECT_EQ(iniValue("Software Settings", "PopupStatusEnable"), "1");
    // Not changed, so not written (it would read "1").
    EXPECT_EQ(iniValue("Software Settings", "PopupErrorEnable"), "01");
    WORD type = 0;
    LONG bits = 0;
    // The length is checked first, because after a failed read the bits would still hold their
    // initial 0.
    ASSERT_GT(ObjGetValue(enable, &type, &bits, sizeof bits), 0);
    // The switch bits follow the final state of all three boxes, not just the two that were
    // clicked: the error popups box was never touched, yet its bit is expected too.
    EXPECT_EQ(bits, 0x40 | kEnableStatusPopups | kEnableErrorPopups);
    ObjUnregisterObject(enable);
}

TEST_F(DeviceSheetTest, OcrChoicesAreDecidedByCodeAndReadBackByTheScanLibrary) {
    ScnSetOcrLang(device_, 2);  // German
    ScnSetOcrWp(device_, kWpText);
    CPLSettingsProp sheet(device_, nullptr);
    // Kept outside the callback because the format check after the sheet has closed depends on it.
    // Where the format list is disabled, no language is chosen at first and the format is not
    // checked.
    bool ocr = false;
    run<CPLSettingsProp>(sheet, [&](CPLSettingsProp& s) {
        auto* language = control<QComboBox>(s, 1, IDC_OCR_LANGUAGE);
        auto* format = control<QComboBox>(s, 1, IDC_OCR_FORMAT);
        ocr = format->isEnabled();
        EXPECT_EQ(s.software.ChosenLanguage(), ocr ? 2 : -1);
        // Korean has no HTML output: the format list loses it.
        language->setCurrentIndex(language->findData(55));
        // Qt sends activated only for a user's choice, not for setCurrentIndex, so the test emits
        // it to make the page rebuild its format list.
        emit language->activated(language->currentIndex());
        EXPECT_EQ(format->findData(kWpHtml), -1);
        language->setCurrentIndex(language->findData(3));  // French
        emit language->activated(language->currentIndex());
        // HTML must come back once the language supports it, so the list is rebuilt on each choice
        // and not merely shortened.
        EXPECT_GE(format->findData(kWpHtml), 0);
        format->setCurrentIndex(format->findData(kWpRtf));
        return kOk;
    });
    char buffer[10] = {};
    ScnGetOcrLang(device_, buffer, sizeof buffer);
    // The scan library returns the language code as decimal text, here 3 for French.
    EXPECT_STREQ(buffer, "3");
    if (ocr) {
        EXPECT_EQ(ScnGetOcrWp(device_), kWpRtf);
    }
}

// ---- Maintenance ------------------------------------------------------------

TEST_F(DeviceSheetTest, ThePortTestReportsItsOutcomeAndGivesTheButtonBack) {
    // Scripts the answer to message boxes, so that the outcome box of the port test does not wait
    // for a user.
    answerBoxes("default OK\n");
    CPLSettingsProp sheet(device_, nullptr);
    run<CPLSettingsProp>(sheet, [&](CPLSettingsProp& s) {
        auto* port = control<QPushButton>(s, 2, IDC_PORT_TEST);
        port->click();
        // The test has finished by the time click() returns, so the button must already be usable
        // again.
        EXPECT_TRUE(port->isEnabled());
        return kCancel;
    });
    const auto shown = boxes();
    // Exactly one box is required before its text is read; with none, shown[0] would be out of
    // range.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("Connection Test"), std::string::npos) << shown[0];
}

// ---- Scan to e-mail ---------------------------------------------------------

TEST_F(DeviceSheetTest, BlackAndWhiteMovesTheResolutionAndStoresNoCompression) {
    pelx::profile::writeString(ini_, "ScanToEmail", "ImageType", "2");
    pelx::profile::writeString(ini_, "ScanToEmail", "Resolution", "1");  // 100 dpi
    pelx::profile::writeString(ini_, "ScanToEmail", "Brightness", "3");
    CScanEmailProp sheet(device_, nullptr);
    run<CScanEmailProp>(sheet, [&](CScanEmailProp& s) {
        auto* resolution = control<QComboBox>(s, 0, IDC_RESOLUTION);
        EXPECT_EQ(resolution->count(), 5);
        EXPECT_EQ(resolution->currentText(), "100 dpi");
        auto* type = control<QComboBox>(s, 0, IDC_IMAGE_TYPE);
        type->setCurrentIndex(type->findData(kImageBlackWhite));
        emit type->activated(type->currentIndex());
        // Black and white offers three resolutions instead of five. 100 dpi is not among them, so
        // the choice moves to the first, 150 dpi.
        EXPECT_EQ(resolution->count(), 3);
        EXPECT_EQ(resolution->currentText(), "150 dpi");
        EXPECT_FALSE(control<QCheckBox>(s, 0, IDC_CROP)->isEnabled());
        EXPECT_FALSE(control<QRadioButton>(s, 0, IDC_COMPRESSION_FIRST)->isEnabled());
        return kOk;
    });
    EXPECT_EQ(iniValue("ScanToEmail", "ImageType"), "0");
    // The resolution is stored as an index into the list of the stored image type: 0 means 150 dpi
    // here because ImageType is 0 as well.
    EXPECT_EQ(iniValue("ScanToEmail", "Resolution"), "0");
    EXPECT_EQ(iniValue("ScanToEmail", "Compression"), "-1");
    EXPECT_EQ(iniValue("ScanToEmail", "Crop"), "0");
    // Brightness was not touched on the page and must keep the value prepared above.
    EXPECT_EQ(iniValue("ScanToEmail", "Brightness"), "3");
    // What the start program's scan to e-mail makes of it.
    const ScnParameters scan = pelx::start::emailScanParameters(ini_);
    EXPECT_EQ(scan.BitsPerPixel, 1);
    EXPECT_EQ(scan.XResolution, 150);
    // The stored -1 means no compression and reaches the scan parameters as 0.
    EXPECT_EQ(scan.Compression, 0);
}

TEST_F(DeviceSheetTest, TheEmailSoftwarePageFollowsTheProductsSwitch) {
    const std::string product = pelx::utils::productIniPath();
    for (const char* value : {"0", "1"}) {
        pelx::profile::writeString(product, "EmailScan", "AolEnable", value);
        // A new sheet is built for each value, and its pages are counted without opening it: the
        // constructor already decides whether the e-mail software page is there.
        CScanEmailProp sheet(device_, nullptr);
        EXPECT_EQ(sheet.GetPageCount(), value[0] == '1' ? 2 : 1) << "AolEnable " << value;
    }
}

TEST_F(DeviceSheetTest, TheEmailSoftwarePageChoosesTheDesktopsMailProgram) {
    // A private desktop with two mail programs, the first one the default.
    setEnv("XDG_CONFIG_HOME", (tempDir() / "config").string());
    // The variables redirect the user's and the system's directories alike. Otherwise mail
    // programs installed on the machine would add to the two expected in the list.
    setEnv("XDG_DATA_HOME", (tempDir() / "data").string());
    setEnv("XDG_DATA_DIRS", (tempDir() / "share").string());
    setEnv("XDG_CONFIG_DIRS", (tempDir() / "etcxdg").string());
    std::filesystem::create_directories(tempDir() / "share/applications");
    for (const char* name : {"Amail", "Zmail"})
        std::ofstream(tempDir() / "share/applications" / (std::string(name) + ".desktop"))
            << "[Desktop Entry]\nType=Application\nName=" << name
            << "\nExec=/bin/sh %u\nMimeType=x-scheme-handler/mailto;\n";
    // The file that names the default mail program. Its directory has to exist first, because
    // ofstream does not create one.
    const auto mimeapps = tempDir() / "config/mimeapps.list";
    std::filesystem::create_directories(mimeapps.parent_path());
    std::ofstream(mimeapps) << "[Default Applications]\nx-scheme-handler/mailto=Amail.desktop;\n";
    // Reads the file afresh at each call, so each round sees what its own sheet left behind.
    auto text = [&] {
        std::ifstream in(mimeapps);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    pelx::profile::writeString(pelx::utils::productIniPath(), "EmailScan", "AolEnable", "1");

    // Cancel must come first: it leaves Amail as the default, which the second round still expects
    // at the top of the list. After an OK, Zmail would already be in the file and the Cancel check
    // would fail.
    for (const int answer : {kCancel, kOk}) {
        CScanEmailProp sheet(device_, nullptr);
        run<CScanEmailProp>(sheet, [&](CScanEmailProp& s) {
            auto* programs = control<QComboBox>(s, 1, IDC_MAIL_PROGRAM);
            EXPECT_EQ(programs->count(), 2);
            EXPECT_EQ(programs->itemText(0), "Amail (default)");
            programs->setCurrentIndex(1);
            return answer;
        });
        EXPECT_EQ(text().find("mailto=Zmail.desktop;") != std::string::npos, answer == kOk);
    }
}

// These hooks answer at once without showing the dialog. Cancel, 2 from the dialog, must come out
// of the export as 0, and OK as 1.
TEST_F(DeviceSheetTest, ExportsAnswerOneOnlyForOk) {
    pelx::afx::SetModalHook([](QDialog&) { return kCancel; });
    EXPECT_EQ(PROP_ScanEmailSettings(0, device_), 0);
    pelx::afx::SetModalHook([](QDialog&) { return kOk; });
    EXPECT_EQ(PROP_ScanEmailSettings(0, device_), 1);
    EXPECT_EQ(PROP_PLSettings(0, device_), 1);
}

}  // namespace
