#pragma once

#include <string>
// The device settings sheet (sounds, software, maintenance) and the
// scan-to-e-mail sheet (scan-to-e-mail, e-mail software) on the settings
// sheet framework.

#include <memory>

#include "pelx/device/devicechoices.h"
#include "pelx/sheets/doxpropertysheet.h"
#include "pelx/sheets/graphicspage.h"

namespace pelx::device {

// Controls of the pages.
enum : int {
    IDC_VOLUME_FIRST = 3172,  // 3172-3175, lowest first
    IDC_KEY_SOUND = 3176,
    IDC_RING_SOUND = 3177,
    IDC_PROMPT_ENABLE = 3135,
    IDC_STATUS_POPUPS = 3136,
    IDC_ERROR_POPUPS = 3137,
    IDC_OCR_FORMAT_LABEL = 3273,
    IDC_OCR_FORMAT = 3080,
    IDC_OCR_LANGUAGE_LABEL = 3274,
    IDC_OCR_LANGUAGE = 3082,
    IDC_SOFTWARE_UTILITY = 3319,
    IDC_TOOLBOX_STATUS = 3078,
    IDC_TOOLBOX_COUNTERS = 3079,
    IDC_SERVICE = 3082 + 1000,  // the maintenance page's own numbering
    IDC_PORT_TEST = 3083,
    IDC_PARAMETER_TABLE = 3274 + 1000,  // the maintenance page's own numbering
    IDC_IMAGE_TYPE = 3303,
    IDC_RESOLUTION = 3302,
    IDC_BRIGHTNESS = 3310,
    IDC_COMPRESSION_FIRST = 3311,  // 3311-3313
    IDC_CROP = 3318,
    IDC_CLIENT_MAPI = 3321,
    IDC_CLIENT_AOL = 3322,
    IDC_MAIL_PROGRAM = 3324,  // the desktop's mail programs (ours)
    IDC_MAIL_PROGRAM_NOTE = 3325,
};

// Device objects of the sounds page.
constexpr WORD kObjVolume = 39, kObjKeySound = 47, kObjRingSound = 38, kObjService = 10;

class CSoundsPage : public CGraphicsPage {
public:
    CSoundsPage();
    void OnCreateControls(QWidget* page) override;
    bool OnInitDialog() override;
    void ShowValue(size_t i) override;

private:
    void chooseVolume(int button);
    void enableSwitches();
};

class CSoftwarePage : public CGraphicsPage {
public:
    CSoftwarePage();
    void OnCreateControls(QWidget* page) override;
    bool OnInitDialog() override;
    // The shared object and the OCR choices (the switches go with the table).
    void ApplyExtras(DWORD deviceId);

    // The OCR choices shown (codes, not positions; -1 none).
    int ChosenFormat() const;
    int ChosenLanguage() const;

private:
    void onLanguageChosen();
    bool ocr_ = false;
    int readFormat_ = kWpOther, readLanguage_ = -1;
    int initialFormat_ = -1, initialLanguage_ = -1;
};

class ServiceConnection;

class CMaintenancePage : public CGraphicsPage {
public:
    CMaintenancePage();
    ~CMaintenancePage() override;
    void OnCreateControls(QWidget* page) override;
    void SetDeviceId(DWORD id) { deviceId_ = id; }

private:
    DWORD deviceId() const { return deviceId_; }
    void testPort();
    void startService();
    std::unique_ptr<ServiceConnection> service_;
    DWORD deviceId_ = 0;
};

class CScanEmailPage : public CGraphicsPage {
public:
    CScanEmailPage();
    void OnCreateControls(QWidget* page) override;
    bool OnInitDialog() override;
    const ScanEmailState& State() const { return state_; }

private:
    void showState();
    void takeState();
    ScanEmailState state_;
    bool showing_ = false;
};

class CScanEmailSWPage : public CGraphicsPage {
public:
    CScanEmailSWPage();
    void OnCreateControls(QWidget* page) override;
    bool OnInitDialog() override;
    // After OK: makes the mail program chosen in the list the desktop's
    // default when the user chose another one. False (and a box) when it
    // could not be stored.
    bool CommitMailProgram();

private:
    std::string shownMailProgram_;   // the desktop ID the list showed first
    std::string chosenMailProgram_;  // the one chosen
    bool shownIsDefault_ = false;
};

// The pages of each sheet, a base of the sheet so that they outlive its
// window (which still reaches its pages while it is taken down).
struct PLSettingsPages {
    CSoundsPage sounds;
    CSoftwarePage software;
    CMaintenancePage maintenance;
};
struct ScanEmailPages {
    CScanEmailPage email;
    CScanEmailSWPage software;
};

// The sheets: built with the device client (0: no device), run modally;
// IDOK when they ended with OK and the values were written.
class CPLSettingsProp : public PLSettingsPages, public CDoxPropertySheet {
public:
    CPLSettingsProp(DWORD client, QWidget* parent,
                    std::unique_ptr<pelx::sheets::DeviceObjects> dox = nullptr);
    int DoModal() override;
};

class CScanEmailProp : public ScanEmailPages, public CDoxPropertySheet {
public:
    CScanEmailProp(DWORD client, QWidget* parent,
                   std::unique_ptr<pelx::sheets::DeviceObjects> dox = nullptr);
    int DoModal() override;
};

// False when the product turned the e-mail software choice off.
bool emailSoftwarePageWanted();

}  // namespace pelx::device
