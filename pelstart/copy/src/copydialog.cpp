/*
 * Runs the copy options dialog as a message procedure over a table of open dialogs keyed by
 * window. WM_INITDIALOG creates a form from the caller's record, later messages become calls on
 * that form, and OK copies the form back into the record. The device's "ActiveUI" object carries a
 * bit from initialisation until the dialog ends. Ending and destroying are separate steps: the
 * entry remains after OK or Cancel so that the result can be read, and WM_DESTROY removes it.
 */
#include "copydialog.h"

#include <map>
#include <memory>

#include "pelmsg03.h"
#include "pelx/utils/helplink.h"

namespace pelx::start::copy {
namespace {

constexpr LONG kActiveUIBit = 0x10;
constexpr WORD kHelpButton = 9;
constexpr UINT kDialogTopic = 3000;
// The help topic of each control (WM_HELP), ending with 0.
constexpr DWORD kHelpTopics[] = {ids::kCountEdit,
                                 3010,
                                 ids::kLayout0,
                                 3016,
                                 ids::kLayout1,
                                 3014,
                                 ids::kLayout2,
                                 3012,
                                 ids::kFirst2,
                                 3034,
                                 ids::kFirst1,
                                 3036,
                                 ids::kFirst0,
                                 3038,
                                 ids::kList,
                                 3018,
                                 ids::kLevelSlider,
                                 3020,
                                 ids::kCheck,
                                 3040,
                                 ids::kSizeEdit,
                                 3030,
                                 ids::kSizeSlider,
                                 3028,
                                 IDOK,
                                 3006,
                                 ids::kSizePresets,
                                 3032,
                                 0,
                                 0};

// State of one dialog window. The record is borrowed and must stay valid until the dialog ends;
// the form is owned. The end value is 0 while open, then 1 for OK or 2 for Cancel, and once it is
// set the form takes no more input.
struct OpenDialog {
    CopyDialogRecord* record = nullptr;
    std::unique_ptr<CopyDialogForm> form;
    int end = 0;
};

std::map<HWND, OpenDialog>& dialogs() {
    static std::map<HWND, OpenDialog> map;
    return map;
}

// A failed read or a value of another type counts as 0, so the callers then start with no bits
// set.
LONG readInt(HOBJECT object) {
    WORD type = 0;
    LONG value = 0;
    if (ObjGetValue(object, &type, &value, sizeof value) < 0 || type != OBJ_TYPE_INT)
        return 0;
    return value;
}

void markActive(CopyDialogRecord& r) {
    const LONG id = vdiDevGetInfo(r.deviceClient, VDI_INFO_DEVICE_ID);
    r.activeUI = ObjRegisterObject("ActiveUI", id > 0 ? static_cast<DWORD>(id) : 0);
    // Reading, changing and writing back keeps the other bits of the value: 0x03 becomes 0x13 here
    // and 0x03 again in markInactive().
    if (r.activeUI)
        ObjSetValueInt(r.activeUI, readInt(r.activeUI) | kActiveUIBit, 0);
}

// The bit goes whichever way the dialog ends: after OK no dialog is open
// either, and no one else would take it back.
void markInactive(CopyDialogRecord& r) {
    if (!r.activeUI)
        return;
    ObjSetValueInt(r.activeUI, readInt(r.activeUI) & ~kActiveUIBit, 0);
    ObjUnregisterObject(r.activeUI);
    r.activeUI = 0;
}

void end(OpenDialog& d, int result) {
    // The first result stands, so the fields are collected and the bit taken back at most once.
    if (d.end)
        return;
    if (result == 1)
        d.form->collect(*d.record);
    markInactive(*d.record);
    d.end = result;
}

LRESULT initDialog(HWND dialog, CopyDialogRecord* record) {
    OpenDialog& d = dialogs()[dialog];
    d = OpenDialog{};
    if (!record || !record->deviceClient) {
        // Marked as ended while form and record are null; the check of end in CopyDialog keeps
        // later messages from reaching those pointers.
        d.end = 2;  // nothing to copy with
        return TRUE;
    }
    d.record = record;
    d.form = std::make_unique<CopyDialogForm>(*record);
    // These match what the form's constructor sets: preset 4 is 100 percent, and slider position
    // 50 plus 50 is 100 too. The record's sizeOffset has no part in the starting size.
    record->sizePercent = 100;
    record->sizePresetIndex = 4;
    record->listIndex = d.form->selection(ids::kList);
    record->sliderPosition = 50;
    markActive(*record);
    return TRUE;
}

DWORD deviceIdOf(const CopyDialogRecord& r) {
    const LONG id = r.deviceClient ? vdiDevGetInfo(r.deviceClient, VDI_INFO_DEVICE_ID) : 0;
    return id > 0 ? static_cast<DWORD>(id) : 0;
}

LRESULT command(HWND dialog, OpenDialog& d, WORD id, WORD code, LPARAM value) {
    CopyDialogForm& f = *d.form;
    switch (id) {
        case kHelpButton:
            if (code == kBnClicked)
                QuirlHelpTopic(dialog, deviceIdOf(*d.record), kDialogTopic);
            return TRUE;
        case IDOK:
        case IDCANCEL:
            // IDOK is 1 and IDCANCEL is 2, the same values the end field uses, so the id serves as
            // the result.
            end(d, id);
            return TRUE;
        case ids::kSizePresets:
            if (code == kCbnSelChange)
                f.choosePreset(static_cast<int>(value));
            return TRUE;
        case ids::kList:
            if (code == kCbnSelChange)
                f.chooseListItem(static_cast<int>(value));
            return TRUE;
        case ids::kSizeEdit:
            if (code == kEnChange)
                f.sizeEdited();
            else if (code == kEnKillFocus)
                f.sizeLeft();
            return TRUE;
        case ids::kCountEdit:
            if (code == kEnKillFocus)
                f.countLeft();
            return TRUE;
        default:
            if (code == kBnClicked)
                f.click(id);
            return code == kBnClicked ? TRUE : FALSE;
    }
}

}  // namespace

// Gives null once the dialog has ended, although the form exists until WM_DESTROY. The table owns
// the form, so a pointer from here must not be kept beyond that message.
CopyDialogForm* copyDialogForm(HWND dialog) {
    const auto it = dialogs().find(dialog);
    return it == dialogs().end() || it->second.end ? nullptr : it->second.form.get();
}

// Must be asked before WM_DESTROY is handled: that erases the entry, and the answer falls back to
// 0.
int copyDialogEnd(HWND dialog) {
    const auto it = dialogs().find(dialog);
    return it == dialogs().end() ? 0 : it->second.end;
}

}  // namespace pelx::start::copy

using namespace pelx::start::copy;

extern "C" __attribute__((visibility("default"))) LRESULT CopyDialog(HWND dialog, UINT message,
                                                                     WPARAM wParam, LPARAM lParam) {
    // The table, the strings and the form allocate and may throw; an exception becomes FALSE here
    // and does not pass into the caller.
    try {
        if (message == WM_INITDIALOG)
            return initDialog(dialog, reinterpret_cast<CopyDialogRecord*>(lParam));
        const auto it = dialogs().find(dialog);
        if (it == dialogs().end())
            return FALSE;
        OpenDialog& d = it->second;
        if (message == WM_DESTROY) {
            // A window destroyed without OK or Cancel counts as cancelled, which takes the
            // ActiveUI bit back. The erase comes last because d refers into the entry.
            if (!d.end && d.form)
                end(d, 2);
            dialogs().erase(it);
            return TRUE;
        }
        if (d.end)
            return FALSE;
        switch (message) {
            case WM_COMMAND:
                return command(dialog, d, LOWORD(wParam), HIWORD(wParam), lParam);
            case WM_HELP:
                // The long parameter is the help request (this process's own).
                QuirlHelpForControl(deviceIdOf(*d.record), kHelpTopics,
                                    reinterpret_cast<const HELPREQUEST*>(lParam));
                return TRUE;
            case WM_HSCROLL:
                if (lParam == ids::kSizeSlider)
                    d.form->moveSizeSlider(static_cast<int>(wParam));
                else if (lParam == ids::kLevelSlider)
                    d.form->moveLevelSlider(static_cast<int>(wParam));
                return TRUE;
            default:
                return FALSE;
        }
    } catch (...) {
        return FALSE;
    }
}

// The decorated name callers look the procedure up by. The linker keeps the
// part after '@' as a symbol version: "_CopyDialog", version "16".
__asm__(
    ".globl \"_CopyDialog@16\"\n"
    ".type \"_CopyDialog@16\", @function\n"
    ".set \"_CopyDialog@16\", CopyDialog\n");
