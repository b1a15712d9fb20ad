#pragma once
// What the copy dialog's choices become for the device, and which end
// statuses of a copy session count as a normal end or as worth a box.

#include "pelsif03.h"
#include "pelx/wintypes.h"

namespace pelx::start::copy {

struct CopyParameters {
    WORD level = 0;   // darkness 0..100
    WORD size = 100;  // percent
    WORD count = 1;   // copies
    DWORD first = 0;
    WORD layout = 0;
    DWORD list = 0;
    DWORD extra = 0;
};

CopyParameters copyParameters(const CopyOptions& options);

// The low 16 bits of a status, read as a signed number.
int lowStatus(LONG status);
// A session end that is no failure: low bits 0, or the early stop of an
// upload whose rows were kept.
bool isNormalEnd(LONG status);
// Statuses whose failure the user is told about with the device's text.
bool showsErrorBox(LONG status);

}  // namespace pelx::start::copy
