/*
 * Gives screenshot programs a private product installation and a loop that saves the pages of a
 * sheet. A ShotRoot is made first, since its constructor sets the environment, then install() is
 * called, and only then is a sheet built and passed to grabSheetPages. The ShotRoot must outlive
 * the sheet, because its destructor frees the resource module and deletes the folder.
 */
#include <stdlib.h>

#include <QApplication>
#include <QDialog>
#include <QString>

#include "pelx/afx/prompts.h"
#include "pelx/config/firstrun.h"
#include "pelx/sheets/doxpropertysheet.h"
#include "pelx/sheets/sheetboxes.h"
#include "pelx/testing/isolatedtest.h"
#include "pelx/testing/peerprocess.h"
#include "shotsupport.h"

namespace pelx::sheets::testing {

ShotRoot::ShotRoot(const std::string& prefix) : temp_(pelx::testing::makeTempDir(prefix)) {
    setenv("PELX_ROOT", (temp_ / "root").c_str(), 1);
    setenv("PELX_SESSION_DIR", (temp_ / "session").c_str(), 1);
    setenv("PELX_MSGBOX_SCRIPT", (temp_ / "boxes.txt").c_str(), 1);
}

ShotRoot::~ShotRoot() {
    if (module_)
        FreeResModule(module_);
    // With an error code, a file that cannot be deleted does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(temp_, ec);
}

bool ShotRoot::install() {
    const auto bin = pelx::testing::testBinaryDir();
    if (!pelx::config::installProduct({temp_ / "root", bin, ""}).ok)
        return false;
    module_ = LoadResModuleFile((bin / "pelprp03.ENU").c_str());
    pelx::sheets::setResourceModule(module_);
    return module_ != 0;
}

void grabSheetPages(CDoxPropertySheet& sheet, const std::string& dir, const std::string& prefix,
                    std::initializer_list<const char*> names, const std::string& suffix) {
    // Copying an initializer_list does not copy its strings; they stay valid because DoModal runs
    // the hook before this function returns.
    pelx::afx::SetModalHook([&, names](QDialog& d) {
        d.show();
        int i = 0;
        for (const char* name : names) {
            sheet.SetActivePage(i++);
            for (int k = 0; k < 10; ++k)
                QApplication::processEvents();
            d.grab().save(
                QString::fromStdString(dir + "/" + prefix + "-" + name + suffix + ".png"));
        }
        return 2;
    });
    sheet.DoModal();
}

}  // namespace pelx::sheets::testing
