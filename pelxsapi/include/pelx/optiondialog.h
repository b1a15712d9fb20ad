#pragma once
// The scan option dialogs as the scan library runs them: their initial
// values from the device ini's "SCAN" section, a dialog's result turned into
// scan parameters, and the two TWAIN dialogs' paths for the TWAIN data source.

#include <string>

#include "pelsci03.h"
#include "pelsif03.h"
#include "pelx/scanformats.h"

namespace pelx::scan {

enum class DialogKind {
    Scan,   // the modeless scan dialog (ScnDisplayUserInfc)
    Twain,  // the modal and the modeless TWAIN dialogs
};

// The initial values of a dialog. `deviceIni` empty: the device ini is not
// known and every value is its default. OcrScan and mode are 0.
PELSCI_CXX_API ScanUISettings initialSettings(const std::string& deviceIni, DialogKind kind);

// The device's compression factors for the high, medium and low choices.
struct CompressionLevels {
    LONG high = 39;
    LONG medium = 4;
    LONG low = 1;
};
PELSCI_CXX_API CompressionLevels compressionLevels(const std::string& deviceIni);

// Fills `parameters` from a dialog's result. The modal TWAIN dialog raises a
// black-and-white scan at 75 or 100 dpi to 150 dpi and keeps ScanMode.
// Indexes out of their range take the "anything else" value of each field.
PELSCI_CXX_API void applySettings(const ScanUISettings& settings, const CompressionLevels& levels,
                                  bool modalTwain, ScnParameters& parameters);

// Writes what the user chose back to "SCAN": the hints' "don't show again"
// (all five for the scan dialog; enlarged, 600 and 1200 for the TWAIN
// dialogs) and, for the custom mode, the five custom choices.
PELSCI_CXX_API void storeSettings(const std::string& deviceIni, const ScanUISettings& settings,
                                  DialogKind kind);

// The modal TWAIN dialog for the client: the dialog's result (1 OK, 2
// Cancel, -1 or 3 failure; -1 also for an invalid handle). On OK the
// client's parameters hold the choice.
PELSCI_CXX_API int runModalTwainDialog(HSCANCLIENT client, HWND parent);

// The modeless TWAIN dialog for the client, telling `notifyWindow` with
// kTwainUINotify (1 OK, 2 Cancel) how it ended. The dialog, 0 on failure.
constexpr UINT kTwainUINotify = 0x408;
PELSCI_CXX_API HWND openModelessTwainDialog(HSCANCLIENT client, HWND parent, HWND notifyWindow);

}  // namespace pelx::scan
