#pragma once
// The shared objects a client sets while it works: bit 0x08 of "ActiveUI"
// (scan dialog or scan start in progress), bit 0x02 of "ActiveTask" (upload
// running); and the feeder state "ADFState".

#include "pelsci03.h"
#include "pelx/scanrecords.h"

namespace pelx::scan {

constexpr LONG kActiveUIBit = 0x08;
constexpr LONG kActiveTaskBit = 0x02;
constexpr LONG kFeederUnknown = 99;

void markUIActive(ScanClientRecord& record);
// Clears the bit, ends the registration. Nothing when the client holds none.
void markUIInactive(ScanClientRecord& record);
void markTaskActive(ScanClientRecord& record);
void markTaskInactive(ScanClientRecord& record);

// By handle (nothing for an invalid one).
void markUIActive(HSCANCLIENT client);
void markUIInactive(HSCANCLIENT client);

// "ADFState" of the client's device: 2 or 3 mean more paper waits; 99 when it
// cannot be read.
LONG readFeederState(const ScanClientRecord* record);

}  // namespace pelx::scan
