#pragma once
// A TWAIN client: its 784-byte record in the shared area, listed in the TWAIN
// client list as "twainclient", and what stays in the application's process
// (pointers: the memory image, the last memory strip).

#include <cstddef>

#include "pelsci03.h"
#include "pelx/twain/twaintypes.h"

namespace pelx::twain {

using HTWAINCLIENT = DWORD;

constexpr std::size_t kTwainPathChars = 260;
constexpr int kResolutionSlots = 7;
constexpr LONG kDefaultMemSize = 31200;
constexpr LONG kMaxMemSize = 4000000;

struct TwainClientRecord {
    TW_IDENTITY appIdentity;  //   0 copied from the origin at open
    TW_IDENTITY srcIdentity;  // 156 as the source manager passed it (with its Id)
    HWND parentWindow;        // 312
    LONG state;               // 316 4 to 7
    SHORT conditionCode;      // 320
    WORD xferMech;            // 322
    WORD xferMechIndex;
    WORD units;
    WORD unitsIndex;
    WORD pixelType;
    WORD pixelTypeIndex;
    WORD bitDepth;
    WORD pixelFlavor;
    WORD pixelFlavorIndex;
    WORD contrast;  // 0..100
    WORD contrastIndex;
    TW_FIX32 resolution;                        // 344
    WORD resolutionCount;                       // 348
    WORD pad0;                                  // 350
    TW_FIX32 resolutionList[kResolutionSlots];  // 352
    SHORT xferCount;                            // 380
    WORD pad1;                                  // 382
    HWND hiddenWindow;                          // 384
    HSCANCLIENT scanClient;                     // 388
    HWND modelessUI;                            // 392
    SHORT uiShown;                              // 396
    SHORT mayNotify;
    SHORT cancelled;
    SHORT scanDone;
    SHORT scanSuccess;
    SHORT sessionMode;  // also CAP_INDICATORS
    SHORT pendingXfer;
    SHORT allowDisable;  // 410
    SHORT modalUI;
    SHORT allow5InPxfer;
    SHORT invertGrayscale;
    SHORT physicalHeight;             // 418 -1: ask the device
    SHORT physicalWidth;              // 420
    char imageFile[kTwainPathChars];  // 422
    WORD pad2;                        // 682
    LONG imageBitDepth;               // 684
    LONG memMinSize;                  // 688
    LONG memPreferredSize;            // 692
    DWORD createSessionObject;        // 696
    DWORD memoryImageSlot;            // 700 always 0 (the pointer stays local)
    SHORT pageAcquired;               // 704
    SHORT lastStrip;                  // 706
    BYTE reserved[784 - 708];
};
static_assert(sizeof(TwainClientRecord) == 784);
static_assert(offsetof(TwainClientRecord, srcIdentity) == 156);
static_assert(offsetof(TwainClientRecord, resolutionList) == 352);
static_assert(offsetof(TwainClientRecord, imageFile) == 422);
static_assert(offsetof(TwainClientRecord, pageAcquired) == 704);

// Locks a TWAIN client's record for one scope; empty for a handle that is
// no such record.
class TwainLock {
public:
    explicit TwainLock(HTWAINCLIENT client);
    ~TwainLock();
    TwainLock(const TwainLock&) = delete;
    TwainLock& operator=(const TwainLock&) = delete;
    explicit operator bool() const { return record_ != nullptr; }
    TwainClientRecord* operator->() const { return record_; }
    TwainClientRecord& operator*() const { return *record_; }

private:
    HTWAINCLIENT client_;
    TwainClientRecord* record_ = nullptr;
};

// What the record cannot share: in-process pointers of a client.
struct LocalTwainState {
    void* memoryImage = nullptr;  // BMP in memory from the scan (file header first)
    TW_IMAGEMEMXFER lastStrip{};  // returned again after the last strip
};
LocalTwainState& localTwain(HTWAINCLIENT client);
void dropLocalTwain(HTWAINCLIENT client);

// The client whose application identity has this Id, or 0.
HTWAINCLIENT findTwainClient(const TW_IDENTITY* origin);

// Stores the condition code (when there is a client) and answers
// TWRC_FAILURE: every failure goes through here.
TW_UINT16 fail(HTWAINCLIENT client, TW_UINT16 conditionCode);

}  // namespace pelx::twain
