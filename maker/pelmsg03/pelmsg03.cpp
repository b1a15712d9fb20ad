// The exported calls: each builds a BoxDescription, then either answers it from the
// script (scripted mode) or shows the dialog.

#include "pelmsg03.h"

#include <QPointer>
#include <atomic>
#include <map>
#include <mutex>

#include "boxdialog.h"
#include "dialogparts.h"
#include "hintdialog.h"
#include "logging.h"
#include "msgtext.h"
#include "pelx/win/winapi.h"
#include "script.h"
#include "statusdialog.h"
#include "unattended.h"

using namespace pelx::msg;

namespace {

// Atomic because it may be set on one thread while another opens a box; each box takes the value
// once, when it is built.
std::atomic<VANTLEMSGHELPPROC> gHelp{nullptr};

// The first word of a transcript line. Changing one of these breaks whatever reads the
// transcripts.
const char* eventOf(BoxType type) {
    switch (type) {
        case BoxType::Plain:
            return "plain";
        case BoxType::Hint:
            return "hint";
        case BoxType::Status:
            return "status-open";
        default:
            return "box";
    }
}

// The common end of every box call, and of hints that do not open their own dialog. Script mode is
// asked first, so a scripted run needs no display; next comes the case where no window can be
// shown, and only then a real dialog.
int runBox(const BoxDescription& spec) {
    if (auto mode = scriptedMode()) {
        const int answer = scriptedAnswer(*mode, spec);
        appendTranscript(*mode, transcriptLine(eventOf(spec.type), spec, answer));
        return answer;
    }
    if (!canShowWindows()) {
        const int answer = safeAnswer(spec.buttons);
        tellUnshown(spec, answer);
        return answer;
    }
    // exec() runs a nested event loop until the user answers, so the caller's other windows and
    // timers may run code before this returns.
    BoxDialog dialog(spec, ownerWidget(spec.owner), gHelp.load());
    return dialog.exec();
}

// Empty fields are dropped and the order kept: extra = {0, 8759, 0, 8760} gives two texts, 8759
// then 8760.
std::vector<Text> extrasOf(const VANTLEMSGREQUEST& r) {
    std::vector<Text> out;
    for (DWORD field : r.extra)
        if (Text t = textFromField(r.hResModule, field); t.given)
            out.push_back(std::move(t));
    return out;
}

// Shared by boxes and status dialogs. The type is left at its default, so the status call sets it
// afterwards.
BoxDescription specFromRequest(const VANTLEMSGREQUEST& r, const char* source, int line) {
    BoxDescription s;
    s.owner = r.hwndOwner;
    s.code = r.dwStyle;
    s.deviceId = r.dwDeviceId;
    s.kind = r.dwKind;
    s.module = r.hResModule;
    // dwKind doubles as the button set only up to 6 (MB_CANCELTRYCONTINUE): 4 gives Yes and No,
    // while 13, a status dialog's kind, falls back to a single OK.
    s.buttons = r.dwKind <= MB_CANCELTRYCONTINUE ? r.dwKind : MB_OK;
    s.text = textFromField(r.hResModule, r.text);
    s.caption = textFromField(r.hResModule, r.caption);
    s.extras = extrasOf(r);
    // A std::string must not be built from a null pointer, hence the empty text for a missing
    // source.
    s.source = source ? source : "";
    s.line = line;
    return s;
}

// Status dialogs of this process: a real dialog, or in scripted mode a bare
// window of the message layer standing for it.
struct StatusEntry {
    BoxDescription spec;
    // Becomes null by itself when the dialog is deleted elsewhere, so a later call finds no widget
    // instead of a dangling pointer. The table entry stays until VantleStatusDialogDestroy().
    QPointer<StatusDialog> dialog;
    bool scripted = false;
};
// Guards statusTable(). It is not recursive, so code that may call back into these functions, such
// as deleting a dialog, must run after it is released.
std::mutex gStatusMutex;
std::map<HWND, StatusEntry>& statusTable() {
    static auto* t = new std::map<HWND, StatusEntry>;
    return *t;
}

constexpr const char* kScriptedStatusClass = "VantleStatusDialogScripted";

// Gives the caller a real window handle in scripted mode, so that the handle can be kept, compared
// and posted like that of a shown dialog. The window has no size and is not made visible.
HWND makeScriptedStatusWindow(const BoxDescription& spec) {
    static std::once_flag once;
    // A window class can be registered only once under its name, and several threads may open
    // their first status dialog together.
    std::call_once(once, [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = kScriptedStatusClass;
        RegisterClass(&wc);
    });
    return CreateWindowEx(0, kScriptedStatusClass, spec.caption.text.c_str(), 0, 0, 0, 0, 0,
                          spec.owner, 0, 0, nullptr);
}

}  // namespace

extern "C" {

int VantleMessageBoxEx(HWND owner, DWORD code, DWORD deviceId, DWORD kind, HINSTANCE module,
                       const char* text, const char* caption, UINT buttons, const char* source,
                       int line) {
    BoxDescription s;
    s.owner = owner;
    s.code = code;
    s.deviceId = deviceId;
    s.kind = kind;
    s.module = module;
    s.buttons = buttons;
    s.text = textFromArgument(module, text);
    s.caption = textFromArgument(module, caption);
    s.source = source ? source : "";
    s.line = line;
    return runBox(s);
}

int VantleMessageBox(HWND owner, DWORD code, DWORD deviceId, DWORD kind, HINSTANCE module,
                     const char* text, const char* caption, UINT buttons) {
    return VantleMessageBoxEx(owner, code, deviceId, kind, module, text, caption, buttons, nullptr,
                              0);
}

int VantleMessageBoxIndirectEx(const VANTLEMSGREQUEST* request, const char* source, int line) {
    // The size is checked before any other field is read, because a record of another layout would
    // be misread. 0 is not the number of any button, so callers can tell it from an answer.
    if (!request || request->cbSize != sizeof(VANTLEMSGREQUEST))
        return 0;
    return runBox(specFromRequest(*request, source, line));
}

int MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    BoxDescription s;
    s.type = BoxType::Plain;
    s.owner = owner;
    s.buttons = type;
    // No module is given, so a string number cannot be looked up here and shows as the missing
    // text.
    s.text = textFromArgument(0, text);
    s.caption = textFromArgument(0, caption);
    return runBox(s);
}

HWND VantleStatusDialogIndirectEx(const VANTLEMSGREQUEST* request, const char* source, int line) {
    if (!request || request->cbSize != sizeof(VANTLEMSGREQUEST))
        return 0;
    BoxDescription s = specFromRequest(*request, source, line);
    s.type = BoxType::Status;
    // Status dialogs take their buttons from the two labels, not from a button set; dwKind remains
    // in s.kind.
    s.buttons = 0;
    s.button1 = textFromId(s.module, request->idButton1);
    s.button2 = textFromId(s.module, request->idButton2);
    s.notify = request->hwndNotify;
    s.notifyMessage = request->notifyMessage;

    StatusEntry entry{s, nullptr, false};
    HWND hwnd = 0;
    if (auto mode = scriptedMode()) {
        hwnd = makeScriptedStatusWindow(s);
        entry.scripted = true;
        appendTranscript(*mode, transcriptLine("status-open", s, std::nullopt) +
                                    " dialog=" + std::to_string(hwnd));
        // The script's press stands for the user's click. With "status 8758 button 12" the notify
        // window gets wParam 12, the second button. The message is posted, not sent, so a caller
        // on the same thread has the returned handle before it handles the press.
        if (int button = scriptedPress(*mode, s); button && hwnd && s.notify) {
            appendTranscript(*mode, transcriptLine("status-press", s, button));
            PostMessage(s.notify, s.notifyMessage, static_cast<WPARAM>(button),
                        static_cast<LPARAM>(hwnd));
        }
    } else if (canShowWindows()) {
        auto* dialog = new StatusDialog(s, ownerWidget(s.owner));
        hwnd = dialog->hwnd();
        // Without a window handle the caller could never address the dialog again, so it is
        // deleted rather than shown.
        if (!hwnd) {
            delete dialog;
            return 0;
        }
        entry.dialog = dialog;
        dialog->show();
    } else {
        tellUnshown(s, std::nullopt);
        return 0;
    }
    if (!hwnd)
        return 0;
    std::lock_guard lock(gStatusMutex);
    // Assignment replaces an entry left behind by an earlier dialog whose handle number has been
    // used again.
    statusTable()[hwnd] = std::move(entry);
    return hwnd;
}

// The stored description is updated too, so that later transcript lines carry the new text. Widget
// and description are copied under the lock and used after it.
BOOL VantleStatusDialogSetMessage(HWND dialog, const char* text) {
    QPointer<StatusDialog> widget;
    BoxDescription spec;
    {
        std::lock_guard lock(gStatusMutex);
        auto it = statusTable().find(dialog);
        if (it == statusTable().end())
            return FALSE;
        it->second.spec.text = textFromArgument(it->second.spec.module, text);
        spec = it->second.spec;
        widget = it->second.dialog;
    }
    if (widget)
        widget->setText(spec.text.text);
    else if (auto mode = scriptedMode())
        appendTranscript(*mode, transcriptLine("status-text", spec, std::nullopt));
    return TRUE;
}

BOOL VantleStatusDialogEnableButtons(HWND dialog, BOOL enable) {
    QPointer<StatusDialog> widget;
    {
        std::lock_guard lock(gStatusMutex);
        auto it = statusTable().find(dialog);
        if (it == statusTable().end())
            return FALSE;
        widget = it->second.dialog;
    }
    // A scripted dialog has no widget: the call then changes nothing, but still succeeds because
    // the handle is known.
    if (widget)
        widget->enableButtons(enable != FALSE);
    return TRUE;
}

BOOL VantleStatusDialogDestroy(HWND dialog) {
    StatusEntry entry;
    {
        std::lock_guard lock(gStatusMutex);
        auto it = statusTable().find(dialog);
        if (it == statusTable().end())
            return FALSE;
        // The entry leaves the table before the window goes, so a call made during the
        // destruction, or a second destroy, gets FALSE.
        entry = std::move(it->second);
        statusTable().erase(it);
    }
    if (entry.dialog) {
        delete entry.dialog.data();
    } else if (entry.scripted) {
        if (auto mode = scriptedMode())
            appendTranscript(*mode, transcriptLine("status-destroy", entry.spec, std::nullopt));
        DestroyWindow(dialog);
    }
    return TRUE;
}

int DidYouKnowDialog(HINSTANCE module, UINT textId, HWND owner, UINT kind, const char* key,
                     const char* iniFile) {
    BoxDescription s;
    s.type = BoxType::Hint;
    s.owner = owner;
    s.kind = kind;
    s.module = module;
    s.text = textFromId(module, textId);
    s.key = key ? key : "";
    const std::string ini = iniFile ? iniFile : "";
    // Comes before scripted mode on purpose: a switched-off hint uses up no scripted answer, and
    // its transcript line ends in "shown=no".
    if (hintSwitchedOff(s.key, ini)) {
        if (auto mode = scriptedMode())
            appendTranscript(*mode, transcriptLine("hint", s, IDCANCEL) + " shown=no");
        return IDCANCEL;
    }
    // On these two paths there is no check box, so the stored choice stays as it is.
    if (scriptedMode() || !canShowWindows())
        return runBox(s);
    HintDialog dialog(s, ownerWidget(owner));
    const int answer = dialog.exec();
    // The choice counts whatever the answer was, also when the hint was closed with Escape.
    if (dialog.dontShowAgain())
        switchHintOff(s.key, ini);
    return answer;
}

DWORD VantleMsgText(const char* text) {
    return tokenFor(text);
}

BOOL VantleMsgSetScript(const char* scriptPath, const char* transcriptPath) {
    setScriptedMode(scriptPath, transcriptPath);
    return TRUE;
}

void VantleMsgSetTextExpander(VANTLEMSGEXPANDPROC proc) {
    setExpander(proc);
}

void VantleMsgSetHelpHandler(VANTLEMSGHELPPROC proc) {
    gHelp.store(proc);
}

}  // extern "C"
