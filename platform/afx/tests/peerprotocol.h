#pragma once
// Messages between the modal-dialog test and afx_peer.

#include "pelx/win/messages.h"

namespace afxtest {
constexpr UINT kPeerReady = WM_USER + 100;   // wParam: the peer's window
constexpr UINT kPeerGo = WM_USER + 101;      // wParam: window to send kOpenModal to
constexpr UINT kOpenModal = WM_USER + 102;   // answered with the dialog's result
constexpr UINT kPeerResult = WM_USER + 103;  // wParam: what kOpenModal answered
constexpr UINT kPeerPing = WM_USER + 104;    // answers lParam * 2
}  // namespace afxtest
