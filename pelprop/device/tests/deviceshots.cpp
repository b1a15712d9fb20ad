// The two sheets as a user sees them: `device_shots DIR [SUFFIX]` opens them
// on the simulated device in a private data root and grabs each page into
// DIR/devsheets-<page>SUFFIX.png (QT_SCALE_FACTOR=2 for 200 %).

#include <stdlib.h>

#include <QApplication>
#include <QDialog>
#include <filesystem>
#include <string>

#include "pelvdi03.h"
#include "pelx/afx/prompts.h"
#include "pelx/config/firstrun.h"
#include "pelx/device/devicepages.h"
#include "pelx/profile.h"
#include "pelx/sheets/sheetboxes.h"
#include "pelx/testing/isolatedtest.h"
#include "pelx/testing/peerprocess.h"
#include "pelx/utils/modulelaunch.h"

namespace {

void grabPages(CDoxPropertySheet& sheet, const std::string& dir,
               std::initializer_list<const char*> names, const std::string& suffix) {
    pelx::afx::SetModalHook([&, names](QDialog& d) {
        d.show();
        int i = 0;
        for (const char* name : names) {
            sheet.SetActivePage(i++);
            for (int k = 0; k < 10; ++k)
                QApplication::processEvents();
            d.grab().save(QString::fromStdString(dir + "/devsheets-" + name + suffix + ".png"));
        }
        return 2;
    });
    sheet.DoModal();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    const std::string dir = argv[1];
    const std::string suffix = argc >= 3 ? argv[2] : "";
    const auto temp = pelx::testing::makeTempDir("devsheets-shots");
    setenv("PELX_ROOT", (temp / "root").c_str(), 1);
    setenv("PELX_SESSION_DIR", (temp / "session").c_str(), 1);
    setenv("PELX_MSGBOX_SCRIPT", (temp / "boxes.txt").c_str(), 1);
    QApplication qt(argc, argv);
    const auto bin = pelx::testing::testBinaryDir();
    if (!pelx::config::installProduct({temp / "root", bin, ""}).ok)
        return 1;
    const HINSTANCE module = LoadResModuleFile((bin / "pelprp03.ENU").c_str());
    pelx::sheets::setResourceModule(module);
    // Show the e-mail software page too.
    WritePrivateProfileString("EmailScan", "AolEnable", "1", pelx::utils::productIniPath().c_str());
    const HVDICLIENT client = vdiRegisterClient("shots", 0);
    {
        pelx::device::CPLSettingsProp device(client, nullptr);
        grabPages(device, dir, {"sounds", "software", "maintenance"}, suffix);
    }
    {
        pelx::device::CScanEmailProp email(client, nullptr);
        grabPages(email, dir, {"scanemail", "emailsoftware"}, suffix);
    }
    vdiUnregisterClient(client);
    FreeResModule(module);
    std::filesystem::remove_all(temp);
    return 0;
}
