/*
 * Checks that a buffer can be written before it is used, and copies, reverses and simplifies text
 * in buffers of limited size. ValidateBuffer asks isWritableRange, which tries a probe first and
 * falls back to the memory map; a failure is logged and, with the tester switch on, sent through
 * showDiagnostic. The sink and the cached switch are process-wide and have no lock here. The
 * copying functions below keep no state, and their callers must supply the stated room.
 */
#include "pelx/utils/textbuffers.h"

#include <sys/uio.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>

#include "pelx/profile.h"
#include "pelx/textbuffer.h"
#include "utilslog.h"
#include "writablerange.h"

namespace pelx::utils {

namespace {

DiagnosticSink& sink() {
    static DiagnosticSink s;
    return s;
}

// Empty means not read yet, which differs from a stored 0. reloadTesterSwitches returns it to that
// state.
std::optional<int>& validateSwitch() {
    static std::optional<int> value;
    return value;
}

int validateBufferSwitch() {
    auto& v = validateSwitch();
    if (!v)
        v = static_cast<int>(
            GetPrivateProfileInt("Tester Info", "ValidateBuffer", 0, "PELTEST.INI"));
    return *v;
}

}  // namespace

bool isWritableRange(const void* p, std::size_t size) {
    if (!p)
        return false;
    // An empty range touches no memory, so any pointer but null passes.
    if (size == 0)
        return true;
    const auto begin = reinterpret_cast<std::uintptr_t>(p);
    // Unsigned addition wraps, so a sum below `begin` means that the range runs past the end of
    // the address space.
    if (begin + size < begin)
        return false;
    const std::uintptr_t end = begin + size;
    // An empty result means that the probe could not decide, not that the memory is unwritable.
    if (const auto probed = writableByProbe(begin, end))
        return *probed;
    return writableInMaps(begin, end);
}

void setDiagnosticSink(DiagnosticSink s) {
    sink() = std::move(s);
}

void showDiagnostic(const std::string& caption, const std::string& text) {
    if (sink()) {
        sink()(caption, text);
        return;
    }
    // A message box needs a widget application. The cast gives null for a plain core application
    // and also when none exists, and the text then goes to standard error.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QMessageBox::critical(nullptr, QString::fromStdString(caption),
                              QString::fromStdString(text));
        return;
    }
    std::cerr << caption << ": " << text << '\n';
}

void reloadTesterSwitches() {
    validateSwitch().reset();
}

}  // namespace pelx::utils

void* ValidateBuffer(void* pointer, std::size_t size, const char* operation) {
    // A null pointer comes back without a log entry or a box; only other unwritable pointers are
    // reported.
    if (!pointer)
        return nullptr;
    if (pelx::utils::isWritableRange(pointer, size))
        return pointer;
    qCDebug(pelx::utils::lcUtils) << "unwritable buffer of" << size << "bytes in"
                                  << (operation ? operation : "");
    if (pelx::utils::validateBufferSwitch() > 0) {
        // The box names the operation and size only: addresses stay private.
        char text[160];
        // snprintf cuts a long operation name to fit the 160 bytes.
        std::snprintf(text, sizeof text, "Invalid pointer (%zu bytes) allocated in %25s", size,
                      operation ? operation : "");
        pelx::utils::showDiagnostic("Software Error", text);
    }
    return nullptr;
}

void CopyTextBounded(char* destination, const char* source, std::size_t size) {
    // strnlen: the source need not be terminated within the size.
    const std::string_view text(source ? source : "",
                                source && size ? strnlen(source, size - 1) : 0);
    // With size 0 the view is empty, because size - 1 would wrap to a huge length; copyText gets
    // the same 0.
    pelx::copyText(text, destination, size);
}

void CopyBytesTerminated(const void* source, char* destination, std::size_t count) {
    if (!destination)
        return;
    if (!source)
        count = 0;
    // memcpy may not be given a null pointer even for zero bytes, and a null source has just set
    // the count to 0.
    if (count)
        std::memcpy(destination, source, count);
    destination[count] = '\0';
}

void ReverseBytes(void* buffer, std::size_t length) {
    // Length 0 has to leave here, since length - 1 would wrap.
    if (!buffer || length < 2)
        return;
    auto* b = static_cast<unsigned char*>(buffer);
    for (std::size_t i = 0, j = length - 1; i < j; ++i, --j)
        std::swap(b[i], b[j]);
}

// Each step writes one byte for at least one byte read, so `out` cannot pass `in` and count + 1
// bytes are enough.
void ToSingleByteText(const char* source, char* destination, std::size_t count) {
    if (!destination)
        return;
    std::size_t in = 0, out = 0;
    if (source) {
        while (in < count && source[in] != '\0') {
            const auto c = static_cast<unsigned char>(source[in++]);
            if (c < 0x80) {
                destination[out++] = static_cast<char>(c);
                continue;
            }
            // The lead byte tells the length: 0xC3 gives 2, 0xE4 gives 3 and 0xF0 gives 4. A stray
            // partner byte such as 0x80 counts as a character of its own.
            const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            destination[out++] = '?';
            // The partner bytes are only read while inside the count.
            for (std::size_t k = 1; k < length && in < count; ++k) {
                // Partner bytes have the top bits 10. Anything else, the ending zero included, is
                // left for the outer loop, so 0xE4 followed by "a" gives "?a".
                if ((static_cast<unsigned char>(source[in]) & 0xC0) != 0x80)
                    break;
                ++in;
            }
        }
    }
    destination[out] = '\0';
}
