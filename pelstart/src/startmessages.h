#pragma once
// The start window's messages, timers and names: other programs find the
// window by class and title and talk to it with these numbers.

#include <cstdint>

#include "pelx/win/winapi.h"

namespace pelx::start {

inline constexpr const char* kClassName = "PELStartClass";
inline constexpr const char* kWindowTitle = "PELStartWindow";
inline constexpr const char* kClientName = "PELSTART";

// The window's own messages.
inline constexpr UINT SWM_QUIT = WM_USER + 1001;  // 2025
inline constexpr UINT SWM_SHUTDOWN_EVENT = WM_USER + 1002;
inline constexpr UINT SWM_DEVICECONNECT_EVENT = WM_USER + 1003;
inline constexpr UINT SWM_REQUEST_SHUTDOWN = WM_USER + 1004;
inline constexpr UINT SWM_SOFTWAREENABLE_EVENT = WM_USER + 1005;
inline constexpr UINT SWM_COPY_UPLOAD_NOTIFY = WM_USER + 1006;
inline constexpr UINT SWM_COPY_DOWNLOAD_NOTIFY = WM_USER + 1007;
inline constexpr UINT SWM_DOX_NOTIFY = WM_USER + 1008;
inline constexpr UINT SWM_SHOW_PROMPT = WM_USER + 1009;
inline constexpr UINT SWM_INIT = WM_USER + 1010;  // 2034

// Requests: word parameter the requester's window, long the reply message.
inline constexpr UINT SWM_FAX_ADF = WM_USER + 2000;  // 3024
inline constexpr UINT SWM_FAX_QUICKNOTE = WM_USER + 2001;
inline constexpr UINT SWM_COPY = WM_USER + 2002;
inline constexpr UINT SWM_PING = WM_USER + 2003;
inline constexpr UINT SWM_SCAN = WM_USER + 2004;
inline constexpr UINT SWM_SCAN_UI_DONE = WM_USER + 2005;
inline constexpr UINT SWM_ABOUT = WM_USER + 2006;
inline constexpr UINT SWM_CLOSE_PROMPT = WM_USER + 2007;
inline constexpr UINT SWM_MINIMIZE_PROMPT = WM_USER + 2008;
inline constexpr UINT SWM_VIEWER_READY = WM_USER + 2009;  // 3033
inline constexpr UINT SWM_SCAN_CANCEL = WM_USER + 2010;
inline constexpr UINT SWM_SCAN_DELIVER = WM_USER + 2011;
inline constexpr UINT SWM_EMAIL_SCAN = WM_USER + 2012;  // 3036

// Messages of the auto-prompt window the start window sends.
inline constexpr UINT APM_DESTROY = 3026;
inline constexpr UINT APM_SHOWN_ON_DEMAND = 3031;

// Wait timers of the scan hand-off.
inline constexpr uintptr_t kDeliverTimer = 150;
inline constexpr uintptr_t kCancelTimer = 151;
inline constexpr UINT kWaitTickMs = 100;
inline constexpr LONG kWaitLimit = 300000;  // counted in ticks of 100

// The data the viewer gets with WM_COPYDATA.
inline constexpr ULONG_PTR kCopyDataScan = 1;
inline constexpr ULONG_PTR kCopyDataCancel = 0;

}  // namespace pelx::start
