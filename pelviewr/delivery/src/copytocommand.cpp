/*
 * Saves the page as a bitmap and runs the modal copy-to dialog on that file. The file is written
 * and its size checked before the desktop is opened, so a save error is reported even where there
 * is no desktop to copy to.
 */
#include "pelx/delivery/copytocommand.h"

#include <filesystem>
#include <system_error>

#include "pelx/delivery/copytodialog.h"
#include "pelx/delivery/x11desktopside.h"
#include "pelx/imaging/fileformat.h"
#include "pelx/imaging/fileio.h"

namespace pelx::delivery {

int WriteCopyToFile(const pelx::imaging::ImageRecord& page, const std::string& dataDir,
                    std::string& path) {
    path = dataDir;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += CopyToString(IDS_COPYTO_FILE);
    pelx::imaging::SaveOptions options;
    options.format = pelx::imaging::kFormatBmp;
    options.bitsPerPixel = 0;
    const int saved = pelx::imaging::saveFile(path, page, options);
    if (saved != 1)
        return saved;
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // The error is tested first because the size means nothing after a failure. The limit itself
    // is refused: 16777215 bytes pass, 16777216 do not.
    if (ec || size >= kCopyToFileLimit)
        return -1;
    return 1;
}

void RunCopyTo(const pelx::imaging::ImageRecord& page, const std::string& dataDir,
               const std::string& iniPath, QWidget* parent,
               const std::function<void(int, int)>& report,
               const std::function<void(unsigned)>& help) {
    std::string path;
    if (const int r = WriteCopyToFile(page, dataDir, path); r != 1) {
        if (report)
            report(r, 0);
        return;
    }
    auto desktop = X11DesktopSide::open();
    if (!desktop)
        return;  // no desktop to query: the command does nothing
    // The dialog keeps a reference to the desktop, so it must be declared after it and thus be
    // destroyed first.
    CCopyToDialog dialog(path, iniPath, *desktop, systemClock(), parent);
    if (help)
        dialog.showHelp = [help](UINT context) { help(context); };
    dialog.DoModal();
}

}  // namespace pelx::delivery
