#pragma once
// The end of a modeless option dialog at the client's scan window.

#include "pelx/scanrecords.h"

namespace pelx::scan {

// Message 0x40B: OK applies the result and tells the client code 1, Cancel
// marks the dialog cancelled and tells it code 2; other codes do nothing.
LRESULT onOptionDialogClosed(ScanClientRecord& record, WPARAM code, LPARAM result);

}  // namespace pelx::scan
