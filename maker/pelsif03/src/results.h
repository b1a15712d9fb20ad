#pragma once
// The results that travel as lParam of the dialogs' message: a 32-bit handle
// per result, read once. Handles are never reused within a process, so a
// stale one is always refused. Unread results are bounded: the oldest goes
// when too many pile up (a scan window that died before reading).

#include <optional>

#include "choices.h"
#include "pelsif03.h"

namespace pelx::sif {

LPARAM storeResult(DialogKind kind, const ScanUISettings& settings);
// The result when `handle` names an unread one of this kind; it is then gone.
std::optional<ScanUISettings> takeResult(LPARAM handle, DialogKind kind);
void dropResult(LPARAM handle);

}  // namespace pelx::sif
