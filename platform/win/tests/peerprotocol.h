#pragma once
// Messages between the tests and their helper program win_peer.

#include "pelx/win/messages.h"

namespace pelx::win::testing {

constexpr UINT kPeerReady = WM_USER + 1;  // posted to the parent: wParam the peer's window
constexpr UINT kPeerFlood = WM_USER + 2;  // posted: post lParam kPeerSeq messages to window wParam
constexpr UINT kPeerSeq = WM_USER + 3;    // posted: wParam the number, lParam the sender's window
constexpr UINT kPeerReport =
    WM_USER + 4;  // sent: how many kPeerSeq from window wParam arrived in order (-1: out of order)
constexpr UINT kPeerPingBack =
    WM_USER + 5;  // sent: send kPeerPing(lParam) to window wParam, answer its result + 1
constexpr UINT kPeerPing = WM_USER + 6;  // sent: answers lParam * 2
constexpr UINT kPeerGo =
    WM_USER + 7;  // posted: send kPeerPing(lParam) to window wParam, count answers
constexpr UINT kPeerGoCount = WM_USER + 8;  // sent: how many kPeerGo sends were answered right
constexpr UINT kPeerDie = WM_USER + 9;      // sent: the peer kills itself while handling it
constexpr UINT kPeerSleep = WM_USER + 10;   // sent: answers 1 after wParam milliseconds
// sent: lowers the descriptor limit and uses up every descriptor; answers how many it took
constexpr UINT kPeerUseAllFds = WM_USER + 11;
constexpr UINT kPeerFreeFds = WM_USER + 12;  // sent: gives them back

// WM_COPYDATA to the peer: it sends the block back to wParam with dwData + 1
// (while the first send still waits) and answers the sum of the bytes.

}  // namespace pelx::win::testing
