#include "copyparameters.h"

#include <algorithm>
#include <cstdint>

#include "pelvdi03.h"

namespace pelx::start::copy {
namespace {

template <std::size_t N>
DWORD pick(const DWORD (&table)[N], int32_t index) {
    // An index out of range takes the nearest end rather than reading past
    // the table.
    return table[std::clamp<int32_t>(index, 0, static_cast<int32_t>(N) - 1)];
}

}  // namespace

CopyParameters copyParameters(const CopyOptions& o) {
    static constexpr DWORD kLevels[] = {0, 25, 50, 75, 100};
    static constexpr DWORD kReversed[] = {2, 1, 0};
    static constexpr DWORD kLists[] = {0, 2, 3, 5, 6, 7, 8};
    CopyParameters p;
    p.level = static_cast<WORD>(pick(kLevels, o.nContrast));
    p.size = static_cast<WORD>(o.nSize);
    p.count = static_cast<WORD>(o.nCopies);
    p.first = pick(kReversed, o.nQuality);
    p.layout = static_cast<WORD>(pick(kReversed, o.nLayout));
    p.list = pick(kLists, o.nPaper);
    p.extra = static_cast<DWORD>(o.nExtra);
    return p;
}

int lowStatus(LONG status) {
    return static_cast<int16_t>(static_cast<uint32_t>(status) & 0xFFFFu);
}

bool isNormalEnd(LONG status) {
    return lowStatus(status) == 0 || status == VDI_E_SHORT_PAGE;
}

bool showsErrorBox(LONG status) {
    const int s = lowStatus(status);
    if ((s >= -1924 && s <= -1917) || (s >= -1915 && s <= -1913) || (s >= -1910 && s <= -1908))
        return true;
    // Any other failure is told too: a copy that silently does not happen
    // leaves the user waiting at the device. Stops the user asked for are not.
    switch (status) {
        case VDI_E_SHORT_PAGE:
        case VDI_E_CANCELLED_AT_DEVICE:
        case VDI_E_ABORTED:
        case VDI_E_CANCELLED_BY_RECEIVER:
            return false;
        default:
            return s < 0;
    }
}

}  // namespace pelx::start::copy
