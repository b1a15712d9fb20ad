#pragma once
// Helpers shared by the library's files.

#include <QLoggingCategory>
#include <string>
#include <string_view>

#include "pelx/wintypes.h"

Q_DECLARE_LOGGING_CATEGORY(lcVdi)

namespace pelx::vdi {

const char* statusText(LONG status);  // null for statuses the library never gives
std::string describeStatus(LONG status);

// The text of a fixed-size field: empty optional when no terminator lies
// within the field.
bool fieldText(const char* field, size_t size, std::string* out);

// Copies text into a caller's buffer with its terminator. The length, or
// VDI_E_BUFFER_TOO_SMALL when it does not fit (nothing cut).
LONG copyOut(std::string_view text, char* buffer, int size);

}  // namespace pelx::vdi
