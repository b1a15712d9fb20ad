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
#include "shotsupport.h"

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    const std::string dir = argv[1];
    const std::string suffix = argc >= 3 ? argv[2] : "";
    pelx::sheets::testing::ShotRoot root("devsheets-shots");
    QApplication qt(argc, argv);
    if (!root.install())
        return 1;
    // Show the e-mail software page too.
    WritePrivateProfileString("EmailScan", "AolEnable", "1", pelx::utils::productIniPath().c_str());
    const HVDICLIENT client = vdiRegisterClient("shots", 0);
    {
        pelx::device::CPLSettingsProp device(client, nullptr);
        pelx::sheets::testing::grabSheetPages(device, dir, "devsheets",
                                              {"sounds", "software", "maintenance"}, suffix);
    }
    {
        pelx::device::CScanEmailProp email(client, nullptr);
        pelx::sheets::testing::grabSheetPages(email, dir, "devsheets",
                                              {"scanemail", "emailsoftware"}, suffix);
    }
    vdiUnregisterClient(client);
    return 0;
}
