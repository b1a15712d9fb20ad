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
#include "shotsupport.h"

// Registers a device client, stores a sample fax header and number, then hands the send sheet and
// the receive sheet in turn to the page grabber with the names for their pictures. The values are
// written before a sheet is built, so that its first read finds them. Exits with 2 without a
// directory and with 1 when the private root cannot be set up.
int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    const std::string dir = argv[1];
    const std::string suffix = argc >= 3 ? argv[2] : "";
    pelx::sheets::testing::ShotRoot root("fax-shots");
    QApplication qt(argc, argv);
    if (!root.install())
        return 1;

    const HVDICLIENT client = vdiRegisterClient("shots", 0);
    vdiDOXRegister(client, 0, 0);
    const char header[] = "Front desk", number[] = "555 0100";
    // The length leaves out the closing zero: "Front desk" takes 11 bytes as an array and is
    // passed as 10.
    vdiDOXSetObjectValue(client, VDI_OBJ_FAX_HEADER, header, VDI_TYPE_TEXT, sizeof header - 1,
                         nullptr, 0, nullptr);
    vdiDOXSetObjectValue(client, VDI_OBJ_FAX_NUMBER, number, VDI_TYPE_TEXT, sizeof number - 1,
                         nullptr, 0, nullptr);
    {
        // Both sheets live in this inner block because they use the client without owning it; they
        // must be gone before it is unregistered.
        pelx::fax::CSendFaxProp send(client, nullptr);
        pelx::sheets::testing::grabSheetPages(send, dir, "faxsheets",
                                              {"quality", "dialing", "header"}, suffix);
        pelx::fax::CReceiveFaxProp receive(client, nullptr);
        pelx::sheets::testing::grabSheetPages(receive, dir, "faxsheets",
                                              {"receive", "answering", "forwarding"}, suffix);
    }
    vdiUnregisterClient(client);
    return 0;
}
