#pragma once
// Copying text into a buffer the caller owns, by the rules the Windows-style
// calls promise. No helper ever writes past `size` bytes.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pelx {

// Where a cut may fall: at any byte, or only between UTF-8 characters so that
// a reader never meets half a character.
enum class CutAt { Byte, Character };

// At most size-1 bytes of `text`, then a NUL; answers the bytes copied.
// Nothing is written when `buf` is null or `size` is 0.
size_t copyText(std::string_view text, char* buf, size_t size, CutAt cut = CutAt::Byte);

// The same into a fixed field of a record, the rest of the field zeroed, so no
// earlier bytes travel with the record.
size_t copyField(std::string_view text, char* field, size_t size, CutAt cut = CutAt::Byte);

// The whole text and a NUL, or nothing: false when they do not fit, and then
// the buffer holds an empty text (when `size` > 0).
bool copyWhole(std::string_view text, char* buf, size_t size);

// A NUL-separated list ending in a second NUL. A list whose bytes and final
// NUL do not leave a byte to spare is cut: its first size-2 bytes and two
// NULs, answering size-2. Empty items are copied as they are.
size_t copyList(const std::vector<std::string>& items, char* buf, size_t size);

}  // namespace pelx
