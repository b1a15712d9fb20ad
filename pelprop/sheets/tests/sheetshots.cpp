// The test sheet as a user sees it: `sheets_shots DIR [SUFFIX [PICTURE]]`
// opens it on the simulated device in a private data root and grabs each
// page into DIR/sheets-<page>SUFFIX.png (run with QT_SCALE_FACTOR=2 for
// 200 %). PICTURE: device (the default), fax or email.

#include <stdlib.h>

#include <QApplication>
#include <QDialog>
#include <QTabWidget>
#include <filesystem>
#include <string>

#include "pelvdi03.h"
#include "pelx/afx/prompts.h"
#include "pelx/config/firstrun.h"
#include "pelx/sheets/doxpropertysheet.h"
#include "pelx/sheets/sheetboxes.h"
#include "pelx/testing/isolatedtest.h"
#include "pelx/testing/peerprocess.h"
#include "testpages.h"

using namespace pelx::sheets;

int main(int argc, char** argv) {
    // Exit codes: 2 without DIR, 1 when the installation fails, 0 at the end of a full run.
    if (argc < 2)
        return 2;
    const std::string dir = argv[1];
    const std::string suffix = argc >= 3 ? argv[2] : "";
    const std::string picture = argc >= 4 ? argv[3] : "device";
    namespace ids = pelx::resid::pelprp03;
    UINT pictureId = ids::DevicePicture, maskId = ids::DeviceMask;
    // A name other than fax or email, misspelt ones included, keeps the device picture.
    if (picture == "fax") {
        pictureId = ids::FaxPicture;
        maskId = ids::FaxMask;
    } else if (picture == "email") {
        pictureId = ids::EmailPicture;
        maskId = ids::EmailMask;
    }
    const auto temp = pelx::testing::makeTempDir("sheets-shots");
    // Set before the first product call below. The last argument, 1, replaces values inherited
    // from the caller's environment, so the run uses the temporary folder and not a root set
    // there.
    setenv("PELX_ROOT", (temp / "root").c_str(), 1);
    setenv("PELX_SESSION_DIR", (temp / "session").c_str(), 1);
    setenv("PELX_MSGBOX_SCRIPT", (temp / "boxes.txt").c_str(), 1);
    QApplication qt(argc, argv);
    const auto bin = pelx::testing::testBinaryDir();
    if (!pelx::config::installProduct({temp / "root", bin, ""}).ok)
        return 1;
    const HINSTANCE module = LoadResModuleFile((bin / "pelprp03.ENU").c_str());
    setResourceModule(module);

    const HVDICLIENT client = vdiRegisterClient("shots", 0);
    vdiDOXRegister(client, 0, 0);
    const char header[] = "Front desk";
    // The length leaves out the terminating zero: the array of "Front desk" has 11 bytes and 10
    // are sent.
    vdiDOXSetObjectValue(client, VDI_OBJ_FAX_HEADER, header, VDI_TYPE_TEXT, sizeof header - 1,
                         nullptr, 0, nullptr);
    const char forward[] = "5550123";
    vdiDOXSetObjectValue(client, VDI_OBJ_FORWARD_NUMBER, forward, VDI_TYPE_TEXT, sizeof forward - 1,
                         nullptr, 0, nullptr);

    // The pages are declared before the sheet, which holds pointers to them, so they are destroyed
    // after it.
    pelx::sheets::testing::SoundsTestPage sounds;
    pelx::sheets::testing::FaxTestPage fax;
    CDoxPropertySheet sheet(client, "Device Settings", nullptr, 0, pictureId, maskId,
                            {&sounds, &fax});
    // Must be set before DoModal. The hook uses sheet, dir and suffix by reference, and its return
    // value ends the dialog without a user.
    pelx::afx::SetModalHook([&](QDialog& d) {
        d.show();
        const char* names[] = {"sounds", "fax"};
        for (int i = 0; i < 2; ++i) {
            sheet.SetActivePage(i);
            // Handling one event can post others, such as a layout that asks for a repaint, so the
            // queue is run several times before the grab.
            for (int k = 0; k < 10; ++k)
                QApplication::processEvents();
            d.grab().save(QString::fromStdString(dir + "/sheets-" + names[i] + suffix + ".png"));
        }
        return 2;
    });
    sheet.DoModal();
    vdiUnregisterClient(client);
    FreeResModule(module);
    std::filesystem::remove_all(temp);
    return 0;
}
