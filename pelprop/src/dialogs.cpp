// The print dialog and the scan-open dialog: a file chosen in the folder last
// used, then printed on the device's queue or opened in the viewer.

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QPushButton>
#include <filesystem>

#include "moduleres.h"
#include "pelmsg03.h"
#include "pelprp03.h"
#include "pelvdi03.h"
#include "pelx/afx/commondialogs.h"
#include "pelx/afx/ids.h"
#include "pelx/config/prodconfig.h"
#include "pelx/config/regconfig.h"
#include "pelx/process.h"
#include "pelx/prop/choosefile.h"
#include "pelx/prop/printjob.h"
#include "pelx/utils/helplink.h"
#include "pelx/utils/modulelaunch.h"

namespace {

using namespace pelx::prop;

constexpr UINT WM_INITDIALOG_ = 0x0110;
constexpr const char* kOpenScanClass = "PELPROP_OPEN_SCAN_CLASS";

// What sets one file dialog apart from the other. The numbers are string ids of the resource
// module.
struct Choice {
    std::string owner;
    // The ini entry that keeps the last folder; printing and scan-open use different keys, so each
    // remembers its own.
    const char* key;
    std::vector<UINT> filters;  // description, pattern, description, pattern ...
    UINT title;
    UINT acceptLabel = 0;  // the OK button's text, 0 the dialog's own
    HWND helpWindow = 0;   // told "commdlg_help" by the dialog's Help button
};

void showBox(HWND owner, HVDICLIENT client, DWORD number, UINT text, UINT caption) {
    VANTLEMSGREQUEST r{};
    r.cbSize = sizeof r;
    r.hwndOwner = owner;
    r.dwKind = MB_OK;
    // The low 16 bits carry the error number, and the mask keeps a larger one out of the class
    // bits. Error 3 gives 0xB0000003.
    r.dwStyle = 0x80000000u | 0x30000000u | (number & 0xFFFF);  // class 3
    // Without a client, or when the query fails, the id is negative and the box is shown for
    // device 0.
    const LONG id = client ? vdiDevGetInfo(client, VDI_INFO_DEVICE_ID) : -1;
    r.dwDeviceId = id < 0 ? 0 : static_cast<DWORD>(id);
    r.hResModule = resourceModule();
    r.text = text;
    r.caption = caption;
    VantleMessageBoxIndirectEx(&r, "\\pelprop\\dialogs", __LINE__);
}

// The chosen file, or empty when the user cancelled (or there is no product
// ini to remember the folder in).
std::string chooseFile(HVDICLIENT client, const Choice& c) {
    char ini[260] = {};
    if (vdiGetProdIniFileName(client, ini, sizeof ini) <= 0)
        return {};
    char imageDir[260] = {};
    const LONG device = vdiDevGetInfo(client, VDI_INFO_DEVICE_ID);
    // The image folder is read for the client's device, or for device 0 when the id cannot be had,
    // and is handed to initialFolder together with the remembered one.
    GetRegStringExpanded(REGSEC_ENV, device < 0 ? 0 : static_cast<DWORD>(device), "ImageDir",
                         imageDir, sizeof imageDir, INI_FLAGS_EXPANDED);
    std::string filter;
    // Each string is followed by a bar and one more bar ends the list, so the ids 3111 and 3112
    // become "description|pattern||". The ids must come in pairs, or the descriptions and patterns
    // that follow change places.
    for (UINT id : c.filters)
        filter += resourceText(id) + "|";
    filter += "|";
    // OFN_NOCHANGEDIR keeps browsing from changing the current directory of the process that
    // called the export.
    CFileDialog dialog(true, nullptr, nullptr,
                       OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST,
                       filter.c_str());
    dialog.m_strInitialDir = initialFolder(ini, c.key, imageDir);
    dialog.m_strTitle = resourceString(c.title);
    if (c.acceptLabel)
        dialog.GetDialog()->setLabelText(QFileDialog::Accept,
                                         QString::fromStdString(resourceString(c.acceptLabel)));
    if (c.helpWindow) {
        // The Help button tells the dialog's parent window, as the system's
        // file dialog does.
        QFileDialog* d = dialog.GetDialog();
        // Without a grid layout or a button box the Help button is left out, and the dialog works
        // as before.
        auto* grid = qobject_cast<QGridLayout*>(d->layout());
        auto* box = d->findChild<QDialogButtonBox*>();
        if (grid && box) {
            // Below Open and Cancel, in a row of its own.
            int row = 0, column = 0, rows = 0, columns = 0;
            // Finds the cell of the button box, so that the new row can use the same column and
            // width.
            grid->getItemPosition(grid->indexOf(box), &row, &column, &rows, &columns);
            auto* help = new QPushButton(QString::fromStdString(resourceString(3133)), d);
            grid->addWidget(help, grid->rowCount(), column, 1, columns);
            // The handle is copied so that the click handler does not depend on c.
            const HWND target = c.helpWindow;
            QObject::connect(help, &QPushButton::clicked, [target] {
                SendMessage(target, RegisterWindowMessage("commdlg_help"), 0, 0);
            });
        }
    }
    if (dialog.DoModal() != AFX_IDOK || dialog.GetPathName().empty())
        return {};
    // Reached only with a chosen file, so cancelling leaves the remembered folder as it was.
    rememberFolder(ini, c.key, dialog.GetPathName());
    return dialog.GetPathName();
}

// Maps a result of printOnQueue that counts as failed, 0 to 32, to the string id of its message.
// Codes 28 and 29 share a text, and a code without a case, such as 1, gets the general text 3129.
UINT printErrorText(UINT result) {
    switch (result) {
        case 0:
            return 3117;
        case 2:
            return 3118;
        case 3:
            return 3119;
        case 5:
            return 3121;
        case 8:
            return 3127;
        case 11:
            return 3120;
        case 26:
            return 3128;
        case 27:
            return 3122;
        case 28:
        case 29:
            return 3124;
        case 30:
            return 3123;
        case 31:
            return 3126;
        case 32:
            return 3125;
        default:
            return 3129;
    }
}

// The counterpart for starting the viewer. Code 11 has a different text than in printing, and the
// codes from 26 up, which printErrorText tells apart, fall to 3129 here.
UINT openErrorText(UINT result) {
    switch (result) {
        case 0:
            return 3117;
        case 2:
            return 3118;
        case 3:
            return 3119;
        case 5:
            return 3121;
        case 8:
            return 3127;
        case 11:
            return 3149;
        default:
            return 3129;
    }
}

// The device's print queue: the queue whose driver is the device's (string
// 12756).
std::string deviceQueue() {
    // Zeroed first, so that the result is an empty name if the search writes nothing.
    char queue[260] = {};
    FindPrinterByDriver(resourceString(12756).c_str(), queue, sizeof queue);
    return queue;
}

// The viewer with the file as its one argument.
UINT launchViewer(const std::string& file) {
    // Without a viewer command the result is kNoModuleCommand, which the caller compares with 32
    // just like the result of a start.
    const auto parts = pelx::utils::moduleCommandParts("PELVIEWR", "");
    if (!parts || parts->program.empty())
        return pelx::utils::kNoModuleCommand;
    pelx::SpawnOptions options;
    options.detached = true;
    options.searchPath = false;
    // The file is an argument of its own, so a path with spaces needs no quoting.
    const std::vector<std::string> argv{parts->program, file};
    return pelx::spawnProcess(argv, options).toWinExecResult();
}

}  // namespace

extern "C" {

LRESULT PRINT_PrintDialogBox(HWND owner, DWORD client) {
    try {
        ModuleState state;
        const std::string file =
            chooseFile(client, {"", "OpenPrintDirectory", {3111, 3112}, 3113, 3130});
        if (file.empty())
            return 0;
        // Printed on the device's queue by name: the default printer is
        // never touched.
        const UINT result = printOnQueue(deviceQueue(), file);
        // Here 32 is still a failure, with its own text 3125, and 33 is the first success. The
        // viewer start in SCAN_ScanOpenDialogBox draws the line one lower and takes 32 as success.
        if (result <= 32) {
            showBox(owner, client, result, printErrorText(result), 3116);
            return 0;
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

UINT PRINT_HookProc(HWND, UINT, WPARAM, LPARAM) {
    // The dialog's OK button is labelled with string 3130 when it is made.
    return 0;
}

LRESULT PROP_ScanOpenParentWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    static const UINT help = RegisterWindowMessage("commdlg_help");
    // A failed registration gives 0, which is also the number of WM_NULL; without the second test
    // such a message would open the help.
    if (message == help && help != 0) {
        // The client that SCAN_ScanOpenDialogBox stored in the window's extra bytes. Until it is
        // stored the value is 0, and help would open for device 0.
        const auto client = static_cast<HVDICLIENT>(GetWindowLong(hwnd, 0));
        const LONG id = client ? vdiDevGetInfo(client, VDI_INFO_DEVICE_ID) : -1;
        QuirlHelpTopic(hwnd, id < 0 ? 0 : static_cast<DWORD>(id), 7012);
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

LRESULT SCAN_ScanOpenDialogBox(HWND owner, DWORD client) {
    try {
        ModuleState state;
        // A static local is initialised once per process, so later calls do not register the class
        // again.
        static const bool registered = [] {
            WNDCLASS wc{};
            wc.lpfnWndProc = PROP_ScanOpenParentWndProc;
            // Room for the 4-byte client handle, written below at offset 0 and read back by the
            // window procedure.
            wc.cbWndExtra = 4;
            wc.lpszClassName = kOpenScanClass;
            return RegisterClass(&wc) != 0;
        }();
        (void)registered;
        // A window without size or visible style, there to receive the message of the Help button
        // and to pass the client on to its procedure. If it cannot be made, chooseFile gets 0 and
        // adds no Help button.
        const HWND parent =
            CreateWindowEx(0, kOpenScanClass, "", 0, 0, 0, 0, 0, owner, 0, 0, nullptr);
        if (parent)
            SetWindowLong(parent, 0, static_cast<LONG>(client));
        RegisterWindowMessage("commdlg_help");
        const std::string file =
            chooseFile(client, {"",
                                "OpenScanDirectory",
                                {3111, 3112, 3146, 3147, 3136, 3137, 3134, 3135, 3142, 3143, 3156,
                                 3157, 3144, 3145, 3138, 3139, 3140, 3141},
                                3131,
                                0,
                                parent});
        LRESULT result = 0;
        if (!file.empty()) {
            // Tells that a file was chosen. It stays 1 when the viewer does not start and the box
            // is shown; only cancelling, or an exception, gives 0.
            result = 1;
            const UINT launched = launchViewer(file);
            if (launched < 32)
                showBox(parent ? parent : owner, client, launched, openErrorText(launched), 3148);
        }
        // Destroyed only now because the error box above uses it as owner.
        if (parent)
            DestroyWindow(parent);
        return result;
    } catch (...) {
        return 0;
    }
}

}  // extern "C"
