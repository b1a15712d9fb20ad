#pragma once
// The exports of the help-link module (libpeltap03.so): help topics opened in
// the desktop's browser from the product's help pages.

#include "pelx/wintypes.h"

extern "C" {
// Opens the page of a help topic for a device, over an owner window. 1 when
// the page was handed to the browser, 0 otherwise.
int QUIRLLinkEx(UINT topic, DWORD deviceId, HWND owner);
// Whether a help topic has a page of its own: 1 when it has, 0 when it would
// fall back to the contents.
int QUIRLPreLinkTestLinkEx(LONG topic, LONG deviceId);
// QUIRLLinkEx without an owner window.
int QUIRLLink(UINT topic, DWORD deviceId);
}

using QuirlLinkExProc = int (*)(UINT topic, DWORD deviceId, HWND owner);
using QuirlPreLinkTestProc = int (*)(LONG topic, LONG deviceId);
