/*
 * Carries text between fixed-size C buffers and strings without cutting it: a text that does not
 * fit is refused with a status.
 */
#include <cstring>

#include "internal.h"
#include "pelvdi03.h"
#include "pelx/textbuffer.h"

Q_LOGGING_CATEGORY(lcVdi, "pelx.vdi", QtWarningMsg)

namespace pelx::vdi {

// A field filled to its end without a zero is refused and out stays untouched.
bool fieldText(const char* field, size_t size, std::string* out) {
    const void* end = std::memchr(field, '\0', size);
    if (!end)
        return false;
    out->assign(field, static_cast<const char*>(end));
    return true;
}

LONG copyOut(std::string_view text, char* buffer, int size) {
    if (!buffer || size <= 0)
        return VDI_E_INVALID_ARGUMENT;
    if (!copyWhole(text, buffer, static_cast<size_t>(size)))
        return VDI_E_BUFFER_TOO_SMALL;
    return static_cast<LONG>(text.size());
}

}  // namespace pelx::vdi
