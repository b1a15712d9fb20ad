// The scan option dialogs: initial values, results, the settings kept in the
// device ini's "SCAN" section, and the dialog exports.

#include "pelx/optiondialog.h"

#include <string>

#include "activity.h"
#include "clientstate.h"
#include "dialogclosed.h"
#include "logging.h"
#include "notify.h"
#include "pelx/profile.h"

namespace pelx::scan {
namespace {

// Turns a device's ini settings into the starting values of an option dialog, and the dialog's
// answer back into ini keys and scan parameters. The path is initialSettings, the dialog, then
// storeSettings and applySettings. A modeless dialog reports to the client's scan window, which
// passes the answer to onOptionDialogClosed; runModalTwainDialog does the whole round in one call.
// The client record, reached through RecordLock, holds the open dialog and the window to notify.
// The chosen values are saved only for nMode 3; other modes save just the DYK answers.
constexpr const char* kSection = "SCAN";
constexpr DWORD kUsageCounter = 21;
// The ini and the dialogs hold the index, not the dpi, so the order must stay: initialSettings
// tests for 5 and 6, which are 600 and 1200 here.
constexpr LONG kResolutions[] = {75, 100, 150, 200, 300, 600, 1200};
constexpr int kResolution150 = 2;
constexpr LONG kMissing = -1;

// A key of "SCAN"; a missing key, and a stored -1 unless `keepMinusOne`,
// give `def`.
int readKey(const std::string& ini, const char* key, int def, bool keepMinusOne = false) {
    if (ini.empty())
        return def;
    // kMissing is the fallback, so a -1 coming back means either no such key or a key that holds
    // -1.
    const int v = static_cast<int>(GetPrivateProfileInt(kSection, key, kMissing, ini.c_str()));
    if (v != kMissing)
        return v;
    if (!keepMinusOne)
        return def;
    // -1 both for "missing" and for a stored -1: tell them apart.
    char buf[2];
    // Only the presence of text matters, so two bytes are enough: one character and the
    // terminator. A stored "-1" is cut to "-", the count is 1, and -1 is returned.
    return GetPrivateProfileString(kSection, key, nullptr, buf, sizeof buf, ini.c_str()) > 0
               ? static_cast<int>(kMissing)
               : def;
}

// A failed write is logged and not passed on, so storeSettings goes on with its remaining keys.
void writeKey(const std::string& ini, const char* key, int value) {
    if (!WritePrivateProfileString(kSection, key, std::to_string(value).c_str(), ini.c_str()))
        qCWarning(lcScan) << "cannot write" << key << "to" << ini.c_str();
}

// An empty result stands for "no ini": readKey then gives its defaults and storeSettings writes
// nothing. It comes back for a record without a device client and for a failed name query.
std::string deviceIniOf(const ScanClientRecord& r) {
    char buf[kPathChars + 1];
    if (!r.deviceClient || vdiGetDevIniFileName(r.deviceClient, buf, sizeof buf) <= 0)
        return {};
    // Ends the text even if the name filled the whole buffer.
    buf[sizeof buf - 1] = '\0';
    return buf;
}

DialogKind kindOf(const ScanClientRecord& r) {
    return r.twainClient ? DialogKind::Twain : DialogKind::Scan;
}

// The result of a modeless dialog applied to the client's record: false when
// it cannot be read.
bool applyModelessResult(ScanClientRecord& r, LPARAM result) {
    ScanUISettings s{};
    const int read = r.twainClient ? GetTwainUIParams(result, &s) : GetScanParams(result, &s);
    if (read != SIF_OK) {
        qCWarning(lcScan) << "the option dialog's result cannot be read:" << read;
        return false;
    }
    // An empty path does not stop the answer from being applied: storing is skipped, and
    // compressionLevels gives its built-in levels.
    const std::string ini = deviceIniOf(r);
    if (!ini.empty())
        storeSettings(ini, s, kindOf(r));
    if (s.nMode == 3)
        vdiDevUpdatePCCounter(r.deviceId, kUsageCounter, 1);
    // The mode is kept in the record as the dialog gave it, whereas applySettings translates it to
    // another numbering for ScanMode.
    r.uiMode = static_cast<SHORT>(s.nMode);
    applySettings(s, compressionLevels(ini), false, r.parameters);
    return true;
}

// IsWindow guards against a handle whose window is already gone. The field is cleared in either
// case, so a record never points at the old dialog afterwards.
void closeDialog(ScanClientRecord& r) {
    if (r.optionDialog && IsWindow(r.optionDialog))
        DestroyWindow(r.optionDialog);
    r.optionDialog = 0;
}

}  // namespace

ScanUISettings initialSettings(const std::string& ini, DialogKind kind) {
    ScanUISettings s{};
    // With no stored keys the values lead through applySettings to contrast 50, 24 bits, 150 dpi,
    // the medium compression level and CropMode 2.
    s.nContrast = readKey(ini, "CustomContrast", 2);
    s.nColor = readKey(ini, "CustomBitdepth", 2);
    s.nResolution = readKey(ini, "CustomRes", kResolution150);
    // Here a stored -1 is a real choice and must survive the reading: applySettings turns it into
    // Compression 0, while a missing key means 1, the medium level.
    s.nCompression = readKey(ini, "CustomCompress", 1, true);
    s.nCrop = readKey(ini, "CustomCropStraight", 2);
    s.nNoEnlgDYK = readKey(ini, "CustomNoEnlgDYK", 0);
    s.nNo600DYK = readKey(ini, "CustomNo600DYK", 0);
    s.nNo1200DYK = readKey(ini, "CustomNo1200DYK", 0);
    if (kind == DialogKind::Scan) {
        s.nNoOcrDYK = readKey(ini, "CustomNoOcrDYK", 0);
        s.nNo300DYK = readKey(ini, "CustomNo300DYK", 0);
    } else if (s.nResolution == 5 || s.nResolution == 6) {
        // A TWAIN application gets the enlarged resolutions only when asked.
        s.nResolution = kResolution150;
    }
    return s;
}

CompressionLevels compressionLevels(const std::string& ini) {
    // The struct's own initial values serve as the defaults for missing keys.
    CompressionLevels c;
    c.high = readKey(ini, "CompressHi", c.high);
    c.medium = readKey(ini, "CompressMed", c.medium);
    c.low = readKey(ini, "CompressLo", c.low);
    return c;
}

void applySettings(const ScanUISettings& s, const CompressionLevels& levels, bool modalTwain,
                   ScnParameters& p) {
    p.OcrScan = s.nOcrScan;
    // The index can come from a hand-edited ini or from a dialog, so it is checked before it is
    // used: 4 gives 300 dpi from the table, and 7 or -1 give 300 as the fallback.
    const bool known =
        s.nResolution >= 0 && s.nResolution < static_cast<int>(std::size(kResolutions));
    p.XResolution = p.YResolution = known ? kResolutions[s.nResolution] : 300;
    // Five steps of 25, from 0 to 100. Step 2 and any unknown value share the default of 50.
    switch (s.nContrast) {
        case 0:
            p.Contrast = 0;
            break;
        case 1:
            p.Contrast = 25;
            break;
        case 3:
            p.Contrast = 75;
            break;
        case 4:
            p.Contrast = 100;
            break;
        default:
            p.Contrast = 50;
            break;
    }
    // 0 gives 1 bit, 1 gives 8 bits, and any other value gives 24. DataType separates the 1-bit
    // case from the two others.
    if (s.nColor == 0) {
        p.BitsPerPixel = 1;
        p.DataType = 5;
    } else {
        p.BitsPerPixel = s.nColor == 1 ? 8 : 24;
        p.DataType = 6;
    }
    // Depends on BitsPerPixel being set above. One-bit scans ignore the chosen level.
    if (p.BitsPerPixel == 1) {
        p.Compression = 0;
    } else {
        switch (s.nCompression) {
            case 0:
                p.Compression = levels.high;
                break;
            case 1:
                p.Compression = levels.medium;
                break;
            case 2:
                p.Compression = levels.low;
                break;
            default:
                p.Compression = 0;
                break;
        }
    }
    p.Scale = 100;
    p.CropMode = s.nCrop == 0 ? 0 : s.nCrop == 1 ? 1 : 2;
    // For the modal TWAIN dialog a 1-bit scan is raised to at least 150 dpi: index 0 (75) and
    // index 1 (100) both become 150. The return leaves ScanMode as it was.
    if (modalTwain) {
        if (p.BitsPerPixel == 1 && p.XResolution < 150)
            p.XResolution = p.YResolution = 150;
        return;
    }
    // The dialog's numbering differs from the parameter's: 0 becomes 2, 1 stays 1, 2 becomes 3,
    // and the rest, mode 3 included, become 0.
    switch (s.nMode) {
        case 0:
            p.ScanMode = 2;
            break;
        case 1:
            p.ScanMode = 1;
            break;
        case 2:
            p.ScanMode = 3;
            break;
        default:
            p.ScanMode = 0;
            break;
    }
}

void storeSettings(const std::string& ini, const ScanUISettings& s, DialogKind kind) {
    if (ini.empty())
        return;
    writeKey(ini, "CustomNoEnlgDYK", s.nNoEnlgDYK);
    if (kind == DialogKind::Scan) {
        writeKey(ini, "CustomNoOcrDYK", s.nNoOcrDYK);
        writeKey(ini, "CustomNo300DYK", s.nNo300DYK);
    }
    // The TWAIN dialogs show the 600 and 1200 dpi hints too: their answers
    // are kept whichever dialog gave them.
    writeKey(ini, "CustomNo600DYK", s.nNo600DYK);
    writeKey(ini, "CustomNo1200DYK", s.nNo1200DYK);
    // The DYK answers above are kept for any mode. The values below are written for mode 3 only,
    // so choosing another mode does not overwrite what the user saved earlier.
    if (s.nMode != 3)
        return;
    writeKey(ini, "CustomContrast", s.nContrast);
    writeKey(ini, "CustomBitdepth", s.nColor);
    writeKey(ini, "CustomRes", s.nResolution);
    writeKey(ini, "CustomCompress", s.nCompression);
    writeKey(ini, "CustomCropStraight", s.nCrop);
}

// Reached from ScanWndProc with the record already locked. A cancel is remembered in uiCancelled,
// which ScnCloseUserInfc reads later; a code other than OK or cancel changes nothing.
LRESULT onOptionDialogClosed(ScanClientRecord& r, WPARAM code, LPARAM result) {
    if (code == SIF_RESULT_OK) {
        // The client hears of the OK even when the result could not be read.
        applyModelessResult(r, result);
        postUntilPosted(r.notifyWindow, r.notifyMessage, SCN_NOTIFY_UI_OK, 0);
    } else if (code == SIF_RESULT_CANCEL) {
        r.uiCancelled = 1;
        postUntilPosted(r.notifyWindow, r.notifyMessage, SCN_NOTIFY_UI_CANCEL, 0);
    }
    return 0;
}

int runModalTwainDialog(HSCANCLIENT client, HWND parent) {
    // What the dialog and the later storing need is copied out of the record here, because the
    // lock ends with the inner block.
    ScanUISettings s{};
    std::string ini;
    BOOL native600 = FALSE;
    DWORD deviceId = 0;
    {
        RecordLock r(client);
        if (!r)
            return SIF_MODAL_FAILED;
        ini = deviceIniOf(*r);
        native600 = r->native600 ? TRUE : FALSE;
        deviceId = r->deviceId;
    }
    s = initialSettings(ini, DialogKind::Twain);
    // The record is not held while the dialog's own loop runs.
    const int answer = DisplayModalTwainUI(parent, &s, native600, deviceId);
    RecordLock r(client);
    // The client may have been unregistered while the dialog was open. The user's answer is still
    // returned, but nothing is stored or applied.
    if (!r)
        return answer;
    r->optionDialog = 0;
    if (answer == SIF_MODAL_OK) {
        storeSettings(ini, s, DialogKind::Twain);
        r->uiMode = static_cast<SHORT>(s.nMode);
        applySettings(s, compressionLevels(ini), true, r->parameters);
    } else if (answer == SIF_MODAL_CANCEL) {
        markUIInactive(*r);
    }
    return answer;
}

HWND openModelessTwainDialog(HSCANCLIENT client, HWND parent, HWND notifyWindow) {
    RecordLock r(client);
    if (!r)
        return 0;
    // Taken before the old dialog is closed, from the ini alone, so unsaved entries in that dialog
    // are not carried over.
    const ScanUISettings s = initialSettings(deviceIniOf(*r), DialogKind::Twain);
    closeDialog(*r);
    const HWND dialog = DisplayModelessTwainUI(parent, r->scanWindow, WM_SCANUI_CLOSED, &s,
                                               r->native600 ? TRUE : FALSE, r->deviceId);
    // On failure the record has no dialog, since closeDialog cleared it, and the earlier notify
    // target stays in place.
    if (!dialog)
        return 0;
    r->optionDialog = dialog;
    r->notifyWindow = notifyWindow;
    r->notifyMessage = kTwainUINotify;
    // Clears a cancel left by an earlier dialog, which would otherwise make ScnCloseUserInfc mark
    // the UI inactive.
    r->uiCancelled = 0;
    return dialog;
}

}  // namespace pelx::scan

using namespace pelx::scan;

extern "C" {

HWND ScnDisplayUserInfc(HSCANCLIENT client, HWND notifyWindow, HWND owner, UINT notifyMessage) {
    RecordLock r(client);
    if (!r)
        return 0;
    const ScanUISettings s = initialSettings(deviceIniOf(*r), DialogKind::Scan);
    // A dialog still open from before (hidden after its OK) goes first.
    closeDialog(*r);
    const HWND dialog =
        DisplayModelessScanUI(owner, r->scanWindow, WM_SCANUI_CLOSED, &s, ScnIsOcrAvail(),
                              r->native600 ? TRUE : FALSE, r->deviceId);
    if (!dialog)
        return 0;
    r->optionDialog = dialog;
    r->notifyWindow = notifyWindow;
    r->notifyMessage = notifyMessage;
    r->uiCancelled = 0;
    // Done last, so that a dialog that could not be opened does not leave the client marked as
    // active.
    markUIActive(*r);
    return dialog;
}

SHORT ScnCloseUserInfc(HSCANCLIENT client) {
    RecordLock r(client);
    if (!r)
        return SCN_ERR_HANDLE;
    SHORT result = SCN_OK;
    if (r->optionDialog && IsWindow(r->optionDialog)) {
        // The handle is kept when the window cannot be destroyed, so a later call can try again.
        if (DestroyWindow(r->optionDialog))
            r->optionDialog = 0;
        else
            result = SCN_ERR_COMPONENT;
    } else {
        r->optionDialog = 0;
        result = SCN_ERR_NO_DIALOG;
    }
    // Runs whatever the result above, even with no dialog left. After an OK the mark is not
    // touched here.
    if (r->uiCancelled)
        markUIInactive(*r);
    return result;
}

}  // extern "C"
