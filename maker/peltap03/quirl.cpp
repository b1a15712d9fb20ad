// The help-link module: help topics as pages in the desktop's browser.

#include "helppages.h"
#include "pelx/process.h"
#include "pelx/utils/quirlexports.h"

#include "peltap03_export.h"

#define PELX_EXPORT PELTAP03_EXPORT

extern "C" PELX_EXPORT int QUIRLLinkEx(UINT topic, DWORD /*deviceId*/, HWND /*owner*/) {
    const auto page = pelx::quirl::findHelpPage(pelx::quirl::helpDirectory(), topic);
    if (!page)
        return 0;
    // The 1 tells that the opener was started, not that a page was shown.
    return pelx::openWithDesktop(page->url()).started() ? 1 : 0;
}

extern "C" PELX_EXPORT int QUIRLPreLinkTestLinkEx(LONG topic, LONG /*deviceId*/) {
    // Turned away before the cast, which would make a negative topic a large unsigned number.
    if (topic <= 0)
        return 0;
    const auto page =
        pelx::quirl::findHelpPage(pelx::quirl::helpDirectory(), static_cast<UINT>(topic));
    // The contents page counts as 0 here, although QUIRLLinkEx would open it for the same topic.
    return page && page->ownPage ? 1 : 0;
}

extern "C" PELX_EXPORT int QUIRLLink(UINT topic, DWORD deviceId) {
    return QUIRLLinkEx(topic, deviceId, 0);
}
