/*
 * Copies text, or a list of strings, into buffers of a fixed size and leaves the result
 * NUL-terminated; a null buffer or a size of zero is not touched.
 */
#include "pelx/textbuffer.h"

#include <algorithm>
#include <cstring>

namespace pelx {
namespace {

bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Steps back while the first byte left out is a UTF-8 continuation byte. For "aöb" with room 2,
// text[2] is 0xB6, so n drops to 1, where 0xC3 starts the character and stops the loop.
size_t cutLength(std::string_view text, size_t room, CutAt cut) {
    size_t n = std::min(text.size(), room);
    if (cut == CutAt::Character)
        while (n > 0 && n < text.size() && isContinuation(text[n]))
            --n;
    return n;
}

}  // namespace

size_t copyText(std::string_view text, char* buf, size_t size, CutAt cut) {
    if (!buf || size == 0)
        return 0;
    const size_t n = cutLength(text, size - 1, cut);
    // memmove: a caller may hand in text that lives in its own buffer.
    std::memmove(buf, text.data(), n);
    buf[n] = '\0';
    return n;
}

size_t copyField(std::string_view text, char* field, size_t size, CutAt cut) {
    const size_t n = copyText(text, field, size, cut);
    if (field && size > n)
        std::memset(field + n, 0, size - n);
    return n;
}

bool copyWhole(std::string_view text, char* buf, size_t size) {
    if (!buf || size == 0)
        return false;
    if (text.size() >= size) {
        buf[0] = '\0';
        return false;
    }
    std::memmove(buf, text.data(), text.size());
    buf[text.size()] = '\0';
    return true;
}

size_t copyList(const std::vector<std::string>& items, char* buf, size_t size) {
    if (!buf || size == 0)
        return 0;
    std::string joined;
    for (const std::string& item : items) {
        joined += item;
        joined += '\0';
    }
    // Strictly less: eight joined bytes and the final NUL in a buffer of nine take the cut path
    // and return 7.
    if (joined.size() + 1 < size) {
        std::memcpy(buf, joined.data(), joined.size());
        buf[joined.size()] = '\0';
        // An empty list still ends in two NULs; size is at least 2 here.
        if (joined.empty())
            buf[1] = '\0';
        return joined.size();
    }
    if (size < 2) {
        buf[0] = '\0';
        return 0;
    }
    std::memcpy(buf, joined.data(), size - 2);
    buf[size - 2] = '\0';
    buf[size - 1] = '\0';
    return size - 2;
}

}  // namespace pelx
