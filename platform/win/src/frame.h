#pragma once
// The frames that carry messages between the processes of the session over
// their sockets: a fixed 48-byte little-endian header, then `length` bytes.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "pelx/wintypes.h"

namespace pelx::win::detail {

constexpr uint32_t kFrameMagic = 0x4D575850;  // "PXWM"
constexpr uint16_t kFrameVersion = 1;
constexpr size_t kFrameHeaderSize = 48;
constexpr uint32_t kMaxPayload = 4u << 20;  // largest WM_COPYDATA block

enum class FrameKind : uint16_t {
    Post = 1,    // hwnd, message, wParam, lParam
    Send = 2,    // as Post, answered by Reply with the same seq; WM_COPYDATA carries its block
    Reply = 3,   // message = ReplyStatus, lParam = result
    Call = 4,    // message = CallOp on hwnd, answered by Reply
    Notify = 5,  // as Send, never answered
};

enum class ReplyStatus : uint32_t { Ok = 0, NoWindow = 1, Refused = 2 };

enum class CallOp : uint32_t { Show = 1, Enable = 2, SetText = 3 };

// WM_COPYDATA across processes: wParam is the sender's window, lParam the
// block's dwData; the block itself is the payload.
struct FrameHeader {
    uint32_t magic = kFrameMagic;
    uint16_t version = kFrameVersion;
    FrameKind kind = FrameKind::Post;
    uint32_t length = 0;
    HWND hwnd = 0;
    uint32_t message = 0;
    uint32_t flags = 0;
    uint64_t wParam = 0;
    uint64_t lParam = 0;
    uint64_t seq = 0;
};

std::array<uint8_t, kFrameHeaderSize> encodeHeader(const FrameHeader& h);

enum class DecodeError { None, BadMagic, BadVersion, BadKind, TooLarge };

// Reads a header; on error the stream cannot be trusted any further.
std::optional<FrameHeader> decodeHeader(std::span<const uint8_t, kFrameHeaderSize> bytes,
                                        DecodeError* error);

// Messages whose parameters are pointers (or handles of memory) in the
// sending process: never carried to another process. WM_COPYDATA is
// marshalled and not listed here.
bool carriesPointer(UINT message, LPARAM lParam);

}  // namespace pelx::win::detail
