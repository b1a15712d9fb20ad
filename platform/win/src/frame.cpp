/*
 * Turns a FrameHeader into its 48 wire bytes and back, and tells which messages must stay inside
 * one process. encodeHeader and decodeHeader share one fixed layout, so an offset changed in one
 * must change in the other. Fields are built byte by byte with shifts, which keeps the format
 * independent of host byte order and struct padding. carriesPointer is separate: messages.cpp asks
 * it both before sending to another process and after receiving from one.
 */
#include "frame.h"

#include "pelx/win/messages.h"

namespace pelx::win::detail {

namespace {
void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
// Lowest byte first: 0x4D575850 is stored as 50 58 57 4D.
void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
void put64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
uint16_t get16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
uint32_t get32(const uint8_t* p) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(p[i]) << (8 * i);
    return v;
}
uint64_t get64(const uint8_t* p) {
    uint64_t v = 0;
    // The cast comes before the shift because a promoted byte is only an int, too narrow for
    // shifts up to 56.
    for (int i = 0; i < 8; ++i)
        v |= uint64_t(p[i]) << (8 * i);
    return v;
}
}  // namespace

std::array<uint8_t, kFrameHeaderSize> encodeHeader(const FrameHeader& h) {
    std::array<uint8_t, kFrameHeaderSize> b{};
    put32(&b[0], h.magic);
    put16(&b[4], h.version);
    put16(&b[6], static_cast<uint16_t>(h.kind));
    put32(&b[8], h.length);
    put32(&b[12], h.hwnd);
    put32(&b[16], h.message);
    put32(&b[20], h.flags);
    put64(&b[24], h.wParam);
    put64(&b[32], h.lParam);
    put64(&b[40], h.seq);
    return b;
}

std::optional<FrameHeader> decodeHeader(std::span<const uint8_t, kFrameHeaderSize> b,
                                        DecodeError* error) {
    auto fail = [&](DecodeError e) -> std::optional<FrameHeader> {
        if (error)
            *error = e;
        return std::nullopt;
    };
    FrameHeader h;
    h.magic = get32(&b[0]);
    if (h.magic != kFrameMagic)
        return fail(DecodeError::BadMagic);
    h.version = get16(&b[4]);
    if (h.version != kFrameVersion)
        return fail(DecodeError::BadVersion);
    const uint16_t kind = get16(&b[6]);
    // Must span the FrameKind values, since the cast below accepts any number; a new kind needs a
    // wider bound.
    if (kind < 1 || kind > 5)
        return fail(DecodeError::BadKind);
    h.kind = static_cast<FrameKind>(kind);
    h.length = get32(&b[8]);
    // 4194304 bytes pass, 4194305 fail.
    if (h.length > kMaxPayload)
        return fail(DecodeError::TooLarge);
    h.hwnd = get32(&b[12]);
    h.message = get32(&b[16]);
    h.flags = get32(&b[20]);
    h.wParam = get64(&b[24]);
    h.lParam = get64(&b[32]);
    h.seq = get64(&b[40]);
    if (error)
        *error = DecodeError::None;
    return h;
}

bool carriesPointer(UINT message, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
        case WM_NCCREATE:
        case WM_SETTEXT:
        case WM_GETTEXT:
        case WM_GETMINMAXINFO:
        case WM_WINDOWPOSCHANGING:
        case WM_WINDOWPOSCHANGED:
        case WM_NCCALCSIZE:
        case WM_DRAWITEM:
        case WM_MEASUREITEM:
        case WM_DELETEITEM:
        case WM_COMPAREITEM:
        case WM_NOTIFY:
        case WM_HELP:
        case WM_STYLECHANGING:
        case WM_STYLECHANGED:
        case WM_MOVING:
        case WM_SIZING:
        case WM_MDICREATE:
        case WM_SETTINGCHANGE:
        case WM_DEVMODECHANGE:
        case WM_DEVICECHANGE:
        case WM_DROPFILES:
            return true;
        case WM_TIMER:
            return lParam != 0;  // a TIMERPROC
        // A pointer message missing from the list would reach another process as a meaningless
        // address.
        default:
            return false;
    }
}

}  // namespace pelx::win::detail
