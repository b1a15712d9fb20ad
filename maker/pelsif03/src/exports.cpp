// The library's C calls: the modeless dialogs as windows of the message
// layer that report their end to the scan window, the modal TWAIN dialog,
// and the result handles.

#include <QApplication>
#include <QPointer>
#include <memory>
#include <unordered_map>

#include "copyoptionsdialog.h"
#include "keys.h"
#include "logging.h"
#include "opendialogs.h"
#include "pelsif03.h"
#include "pelx/win/windowhost.h"
#include "results.h"
#include "scandialog.h"
#include "texts.h"

namespace pelx::sif {
namespace {

constexpr const char* kWindowClass = "PelSifDialog";
// The same numbers as IDOK and IDCANCEL, which standard dialog buttons send with WM_COMMAND.
constexpr WORD kIdOk = 1;
constexpr WORD kIdCancel = 2;

// The cast fails when there is no application object and also when it is not a QApplication;
// creating a widget would abort the process in both cases.
bool haveGui() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

class HostedDialog;
// Open modeless dialogs by window; GUI thread only.
std::unordered_map<HWND, QPointer<HostedDialog>>& openDialogs() {
    // The QPointer turns null when its widget is deleted, so a leftover entry reads as no dialog
    // instead of a dangling pointer.
    static std::unordered_map<HWND, QPointer<HostedDialog>> map;
    return map;
}

// A ScanDialog tied to a window of the message layer. Commands and keys sent to that window come
// in through procedure(); the end of the dialog comes through onFinished to tell(), which reports
// it to the scan window. Two flags separate the ways it can go: closing_ means the destructor is
// taking the window down, gone_ means the window was destroyed from outside. In both cases tell()
// stays silent.
class HostedDialog : public ScanDialog {
public:
    HostedDialog(const ScanUISettings& initial, DialogKind kind, bool ocrAvailable, bool native600,
                 HWND owner, HWND scanWindow, UINT message)
        : ScanDialog(initial, kind, ocrAvailable, native600),
          kind_(kind),
          scanWindow_(scanWindow),
          message_(message) {
        onFinished = [this](int r) { tell(r); };
        host_ = std::make_unique<pelx::win::WindowHost>(
            this, kWindowClass, windowTitle().toStdString(),
            [this](HWND h, UINT m, WPARAM w, LPARAM l) { return procedure(h, m, w, l); },
            WS_POPUP | WS_CAPTION | WS_SYSMENU, owner);
        hwnd_ = host_->hwnd();
        // Without a window there is nothing to register; openModeless() sees the zero handle and
        // deletes the dialog.
        if (hwnd_)
            openDialogs()[hwnd_] = this;
    }

    ~HostedDialog() override {
        // Set first, because taking down the host can bring WM_DESTROY back into procedure(),
        // which would otherwise schedule a second deletion of this object. The host is released
        // here, while the members its procedure uses still exist.
        closing_ = true;
        openDialogs().erase(hwnd_);
        host_.reset();
    }

    HWND hwnd() const { return hwnd_; }

private:
    LRESULT procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        switch (message) {
            case WM_COMMAND:
                if (LOWORD(wParam) == kIdOk)
                    accept();
                else if (LOWORD(wParam) == kIdCancel)
                    reject();
                return 0;
            case WM_KEYDOWN:
            case WM_KEYUP:
            case WM_SYSKEYDOWN:
            case WM_SYSKEYUP: {
                const QtKey k = qtKeyOf(wParam);
                // Alt is told from the kind of message, since the SYS variants are the ones sent
                // while it is held. It is the only modifier passed on.
                const bool alt = message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
                const bool up = message == WM_KEYUP || message == WM_SYSKEYUP;
                // A key of 0 means qtKeyOf() has no match, and the message is swallowed.
                if (k.key)
                    pressKey(k.key, alt ? Qt::AltModifier : Qt::NoModifier, up, k.text);
                return 0;
            }
            case WM_CHAR:
                return 0;  // keys act on WM_KEYDOWN; nothing is typed here
            case WM_DESTROY:
                // Destroyed by its owner: close without a word and go.
                if (!closing_) {
                    // Marked before hide(), so that an end of the dialog brought on by hiding is
                    // not reported.
                    gone_ = true;
                    openDialogs().erase(hwnd_);
                    hide();
                    // Not a plain delete: this code runs inside a call from host_, which the
                    // destructor would destroy underneath it.
                    deleteLater();
                }
                return 0;
            default:
                break;
        }
        return DefWindowProc(hwnd, message, wParam, lParam);
    }

    // Stores the settings and posts their handle, so the scan window fetches them later, after
    // this call has returned. A cancelled dialog stores a result as well, and only the code tells
    // the two apart. When the post fails, nobody will ever learn the handle, so the entry is
    // dropped again.
    void tell(int dialogResult) {
        if (gone_ || closing_)
            return;
        const WPARAM code = dialogResult == QDialog::Accepted ? SIF_RESULT_OK : SIF_RESULT_CANCEL;
        const LPARAM handle = storeResult(kind_, result());
        if (!PostMessage(scanWindow_, message_, code, handle)) {
            dropResult(handle);
            qCWarning(lcSif) << "the scan window" << scanWindow_ << "could not be told";
        }
    }

    DialogKind kind_;
    HWND scanWindow_;
    UINT message_;
    HWND hwnd_ = 0;
    bool closing_ = false;
    bool gone_ = false;
    std::unique_ptr<pelx::win::WindowHost> host_;  // last: its procedure uses the above
};

// Returns 0 when no dialog could be opened. A bad scan window is refused, because the result would
// have nowhere to go, while a bad owner is merely dropped and the dialog opens without one. On
// success no pointer is kept here; the caller holds only the window.
HWND openModeless(HWND owner, HWND scanWindow, UINT message, const ScanUISettings* initial,
                  DialogKind kind, bool ocrAvailable, bool native600) {
    if (!initial || !haveGui())
        return 0;
    if (!scanWindow || !IsWindow(scanWindow)) {
        qCWarning(lcSif) << "no scan window to report to:" << scanWindow;
        return 0;
    }
    if (owner && !IsWindow(owner))
        owner = 0;
    auto* dialog =
        new HostedDialog(*initial, kind, ocrAvailable, native600, owner, scanWindow, message);
    const HWND hwnd = dialog->hwnd();
    if (!hwnd) {
        delete dialog;
        return 0;
    }
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return hwnd;
}

// A null out is turned away before takeResult() is called, so it leaves the stored result alone.
// The target is written only on success.
int readResult(LPARAM handle, ScanUISettings* out, DialogKind kind) {
    if (!out)
        return SIF_ERR_ARGUMENT;
    const std::optional<ScanUISettings> r = takeResult(handle, kind);
    if (!r)
        return SIF_ERR_HANDLE;
    *out = *r;
    return SIF_OK;
}

}  // namespace

// Null both for a window that was never registered and for an entry whose widget is already
// deleted.
QWidget* openDialog(HWND hwnd) {
    const auto it = openDialogs().find(hwnd);
    return it == openDialogs().end() ? nullptr : it->second.data();
}

}  // namespace pelx::sif

using namespace pelx::sif;

extern "C" {

HWND DisplayModelessScanUI(HWND owner, HWND scanWindow, UINT message, const ScanUISettings* initial,
                           BOOL ocrAvailable, BOOL native600, DWORD deviceId) {
    (void)deviceId;
    // No exception may cross into a C caller, so a failure such as lack of memory becomes a zero
    // window.
    try {
        return openModeless(owner, scanWindow, message, initial, DialogKind::Scan,
                            ocrAvailable != 0, native600 != 0);
    } catch (...) {
        return 0;
    }
}

HWND DisplayModelessTwainUI(HWND parent, HWND scanWindow, UINT message,
                            const ScanUISettings* initial, BOOL native600, DWORD deviceId) {
    (void)deviceId;
    try {
        // The same path as the scan dialog, with text recognition fixed as not available.
        return openModeless(parent, scanWindow, message, initial, DialogKind::Twain, false,
                            native600 != 0);
    } catch (...) {
        return 0;
    }
}

// The settings are both input and output, and they change only when the user accepts. On cancel or
// failure the caller's values stay as they were.
int DisplayModalTwainUI(HWND parent, ScanUISettings* settings, BOOL native600, DWORD deviceId) {
    (void)parent;
    (void)deviceId;
    if (!settings || !haveGui())
        return SIF_MODAL_FAILED;
    try {
        // On the heap and guarded: the parent (the active window) may be a
        // dialog that is deleted while this one runs, taking its children.
        QPointer<ScanDialog> dialog = new ScanDialog(*settings, DialogKind::Twain, false,
                                                     native600 != 0, QApplication::activeWindow());
        dialog->setWindowModality(Qt::ApplicationModal);
        const int answer = dialog->exec();
        // Null when the dialog was deleted along with its parent during exec(); there is nothing
        // left to read, so it counts as cancelled.
        if (!dialog)
            return SIF_MODAL_CANCEL;
        // Copied out before the delete. Without that delete, each call would leave a hidden dialog
        // behind until its parent goes.
        const ScanUISettings chosen = dialog->result();
        delete dialog.data();
        if (answer != QDialog::Accepted)
            return SIF_MODAL_CANCEL;
        *settings = chosen;
        return SIF_MODAL_OK;
    } catch (...) {
        return SIF_MODAL_FAILED;
    }
}

// Follows the same pattern as DisplayModalTwainUI(): a guarded dialog on the heap, values read
// before it is deleted, and options written only on acceptance.
int DisplayCopyUI(HWND owner, CopyOptions* options, DWORD deviceId) {
    (void)owner;
    (void)deviceId;
    if (!options || !haveGui())
        return SIF_COPY_FAILED;
    try {
        QPointer<CopyOptionsDialog> dialog =
            new CopyOptionsDialog(*options, QApplication::activeWindow());
        dialog->setWindowModality(Qt::ApplicationModal);
        const int answer = dialog->exec();
        if (!dialog)
            return SIF_COPY_CANCEL;
        const CopyOptions chosen = dialog->result();
        delete dialog.data();
        if (answer != QDialog::Accepted)
            return SIF_COPY_CANCEL;
        *options = chosen;
        return SIF_COPY_OK;
    } catch (...) {
        return SIF_COPY_FAILED;
    }
}

int GetScanParams(LPARAM result, ScanUISettings* settings) {
    return readResult(result, settings, DialogKind::Scan);
}

int GetTwainUIParams(LPARAM result, ScanUISettings* settings) {
    return readResult(result, settings, DialogKind::Twain);
}

// For the caller's message loop. TRUE means the message has been dispatched here and must not be
// dispatched again; FALSE leaves it to the caller. Messages for the dialog's child windows count
// as its own. TranslateMessage() is not called, as keys act on WM_KEYDOWN.
BOOL SifIsDialogMessage(HWND dialog, const MSG* msg) {
    if (!msg || !dialog)
        return FALSE;
    if (!openDialog(dialog))
        return FALSE;
    if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd))
        return FALSE;
    DispatchMessage(msg);
    return TRUE;
}

void SifSetResourceModule(HINSTANCE module) {
    setTextModule(module);
}

}  // extern "C"
