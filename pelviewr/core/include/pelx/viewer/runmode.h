#pragma once
// The viewer's six run modes and what each one decides at start.

#include <cstdint>

namespace pelx::viewer {

enum RunMode : int {
    kModeScanStart = 0,    // -s: scan a page into a new document at start
    kModeCoverEditor = 1,  // -c: cover-page editor
    kModeFaxPreview = 2,   // -v: preview of a scanned fax
    kModeViewer = 3,       // no switch
    kModeClientGiven = 4,  // -w: scan with the caller's scan client
    kModeEmail = 5,        // -e: scan for e-mail
};

// Resource ID of the document templates (menu, icon, document strings).
uint32_t templateResourceId(int mode, bool puOption);
// Whether the thumbnail template is made.
inline bool makesThumbnailTemplate(int mode) {
    return mode != kModeEmail;
}
// Modes that scan at once into a new document.
inline bool isScanStart(int mode) {
    return mode == kModeScanStart || mode == kModeEmail;
}

// The kinds of new document a File New builds.
enum NewDocKind : int {
    kNewBlank = 0,
    kNewCapture = 1,
    kNewCopy = 3,
    kNewScanClient = 4,
    kNewBlank5 = 5,
    kNewScanAtStart = 6,
    kNewCoverTemplate = 7,
};

}  // namespace pelx::viewer
