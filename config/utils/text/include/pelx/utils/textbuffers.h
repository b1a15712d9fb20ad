#pragma once
// Small buffer helpers shared by every deliverable.

#include <cstddef>
#include <functional>
#include <string>

#include "pelx/wintypes.h"

namespace pelx::utils {

// Whether [p, p + size) lies in memory this process may write.
bool isWritableRange(const void* p, std::size_t size);

// Where the tester diagnostics go (caption, text). The default shows a
// message box when a widget application runs, else writes to standard error.
using DiagnosticSink = std::function<void(const std::string& caption, const std::string& text)>;
void setDiagnosticSink(DiagnosticSink sink);
void showDiagnostic(const std::string& caption, const std::string& text);

// Reads the tester switches of "PELTEST.INI" again (they are read once).
void reloadTesterSwitches();

}  // namespace pelx::utils

// The pointer, or null when it is not writable for `size` bytes. With the
// tester switch "ValidateBuffer" set, a bad buffer is reported in a box that
// names the calling operation.
void* ValidateBuffer(void* pointer, std::size_t size, const char* operation);

// Copies at most size - 1 characters and always terminates (when size >= 1);
// a null source gives an empty text.
void CopyTextBounded(char* destination, const char* source, std::size_t size);
// Copies `count` bytes and a terminating zero: destination holds count + 1.
void CopyBytesTerminated(const void* source, char* destination, std::size_t count);
// Reverses the order of the bytes in place.
void ReverseBytes(void* buffer, std::size_t length);
// Copies the text with one "?" for each multi-byte (UTF-8) character; stops at
// the end of the text or after `count` source bytes, and always terminates:
// destination holds count + 1. A character cut by the count becomes one "?"
// and nothing past the count is read.
void ToSingleByteText(const char* source, char* destination, std::size_t count);
