#pragma once
// Records of the scan interface library that live in the shared area
// "PELXSAPI" or are handed to the device-interface library. Their byte layout
// is fixed (little-endian, 32-bit handles); every process of the session reads
// the same bytes.

#include <cstddef>
#include <cstdint>

#include "pelsci03.h"

namespace pelx::scan {

constexpr std::size_t kPathChars = 260;
constexpr std::size_t kErrorTextChars = 256;

// One client's state: one 1020-byte block of the shared area. Pointer fields
// cannot be shared between 64-bit processes: the peek function, peek data and
// memory image are kept in a table of the client's own process (clientstate.h),
// and their 32-bit slots here stay 0.
struct ScanClientRecord {
    DWORD deviceClient;               //   0 vdiRegisterClient handle
    DWORD uploadSession;              //   4 vdiUpDnCreate handle, 0 when none
    char imageFilePath[kPathChars];   //   8 file of the current page
    LONG twainClient;                 // 268 registered as "TwainSession"
    HWND scanWindow;                  // 272
    SHORT sessionState;               // 276 0 idle, 2 upload triggered
    WORD pad0;                        // 278
    ScnParameters parameters;         // 280
    SHORT uiMode;                     // 320 mode chosen in the option dialog
    WORD pad1;                        // 322
    LONG native600;                   // 324 device scans natively at 600 dpi
    HWND optionDialog;                // 328
    HWND notifyWindow;                // 332
    UINT notifyMessage;               // 336
    SHORT notifyMask;                 // 340
    WORD pad2;                        // 342
    LONG uiCancelled;                 // 344
    DWORD peekFunctionSlot;           // 348 always 0 (see above)
    LONG sessionMode;                 // 352
    DWORD peekDataSlot;               // 356 always 0
    char ocrTextFormat[kPathChars];   // 360
    LONG firstPage;                   // 620 N of the scan's first "pelx" N file, 0 none
    LONG lastPage;                    // 624 N of its last file, 0 none
    DWORD deviceId;                   // 628 vdiDevGetInfo item 10
    DWORD activeUIObject;             // 632 "ActiveUI" registration, 0 none
    DWORD activeTaskObject;           // 636 "ActiveTask" registration, 0 none
    LONG errorShown;                  // 640 one error box per scan
    HWND statusDialog;                // 644 upload-error status dialog
    LONG resultFlag;                  // 648 set by WM_SCAN_RESULT
    LONG resultValue;                 // 652
    char errorText[kErrorTextChars];  // 656 text of the last upload error
    DWORD memoryImageSlot;            // 912 always 0
    BYTE reserved[1020 - 916];        // 916 spare room of the block, zero
};
static_assert(sizeof(ScanClientRecord) == 1020);
static_assert(offsetof(ScanClientRecord, parameters) == 280);
static_assert(offsetof(ScanClientRecord, ocrTextFormat) == 360);
static_assert(offsetof(ScanClientRecord, errorText) == 656);
static_assert(offsetof(ScanClientRecord, memoryImageSlot) == 912);

#pragma pack(push, 1)
// Header of a client list block; the entries follow at offset 26.
struct ClientListHeader {
    WORD count;
    WORD capacity;
    WORD entrySize;
    char name[20];
};
struct ClientListEntry {
    DWORD client;
    char name[40];
    DWORD module;     // always 0 here
    DWORD yieldProc;  // 0 when none
    DWORD yieldArg;
};
#pragma pack(pop)
static_assert(sizeof(ClientListHeader) == 26);
static_assert(sizeof(ClientListEntry) == 56);
constexpr WORD kListGrowth = 5;
constexpr DWORD listBlockSize(WORD capacity) {
    return sizeof(ClientListHeader) + DWORD{capacity} * sizeof(ClientListEntry);
}
static_assert(listBlockSize(kListGrowth) == 306);

// The scan parameter record (VDISCANPARMS, 24 bytes) and the upload
// configuration record (VDIUPLOADCFG, 286 bytes) are the device-interface
// library's.
static_assert(sizeof(VDISCANPARMS) == 24);
static_assert(sizeof(VDIUPLOADCFG) == 286);

}  // namespace pelx::scan
