// The fax sheets as a user sees them: `fax_shots DIR [SUFFIX]` opens both on
// the simulated device in a private data root and grabs every page into
// DIR/faxsheets-<page>SUFFIX.png (run with QT_SCALE_FACTOR=2 for 200 %).

#include <stdlib.h>

#include <QApplication>
#include <QDialog>
#include <filesystem>
#include <string>

#include "pelvdi03.h"
#include "pelx/afx/prompts.h"
#include "pelx/config/firstrun.h"
#include "pelx/fax/faxsheets.h"
#include "pelx/sheets/sheetboxes.h"
#include "pelx/testing/isolatedtest.h"
#include "pelx/testing/peerprocess.h"

namespace {

template <class Sheet>
void grab(Sheet& sheet, const std::string& dir, const std::string& suffix,
          std::vector<const char*> names) {
    pelx::afx::SetModalHook([&](QDialog& d) {
        d.show();
        for (size_t i = 0; i < names.size(); ++i) {
            sheet.SetActivePage(static_cast<int>(i));
            for (int k = 0; k < 10; ++k)
                QApplication::processEvents();
            d.grab().save(QString::fromStdString(dir + "/faxsheets-" + names[i] + suffix + ".png"));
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
    const auto temp = pelx::testing::makeTempDir("fax-shots");
    setenv("PELX_ROOT", (temp / "root").c_str(), 1);
    setenv("PELX_SESSION_DIR", (temp / "session").c_str(), 1);
    setenv("PELX_MSGBOX_SCRIPT", (temp / "boxes.txt").c_str(), 1);
    QApplication qt(argc, argv);
    const auto bin = pelx::testing::testBinaryDir();
    if (!pelx::config::installProduct({temp / "root", bin, ""}).ok)
        return 1;
    const HINSTANCE module = LoadResModuleFile((bin / "pelprp03.ENU").c_str());
    pelx::sheets::setResourceModule(module);

    const HVDICLIENT client = vdiRegisterClient("shots", 0);
    vdiDOXRegister(client, 0, 0);
    const char header[] = "Front desk", number[] = "555 0100";
    vdiDOXSetObjectValue(client, VDI_OBJ_FAX_HEADER, header, VDI_TYPE_TEXT, sizeof header - 1,
                         nullptr, 0, nullptr);
    vdiDOXSetObjectValue(client, VDI_OBJ_FAX_NUMBER, number, VDI_TYPE_TEXT, sizeof number - 1,
                         nullptr, 0, nullptr);
    {
        pelx::fax::CSendFaxProp send(client, nullptr);
        grab(send, dir, suffix, {"quality", "dialing", "header"});
        pelx::fax::CReceiveFaxProp receive(client, nullptr);
        grab(receive, dir, suffix, {"receive", "answering", "forwarding"});
    }
    vdiUnregisterClient(client);
    FreeResModule(module);
    std::filesystem::remove_all(temp);
    return 0;
}
