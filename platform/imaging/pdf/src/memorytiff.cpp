/*
 * Lets libtiff work on a byte vector as if it were a file, and opens real files with the same
 * settings. The callbacks get the MemoryTiff as their handle and share its position, which reads,
 * writes and seeks move.
 */
#include "memorytiff.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

namespace pelx::imaging::pdf {
namespace {

MemoryTiff& self(thandle_t h) {
    return *static_cast<MemoryTiff*>(h);
}

tmsize_t readProc(thandle_t h, void* buf, tmsize_t size) {
    MemoryTiff& s = self(h);
    // At or past the end nothing is left and the read returns 0.
    const uint64_t have = s.position < s.bytes->size() ? s.bytes->size() - s.position : 0;
    const uint64_t n = std::min<uint64_t>(have, uint64_t(size));
    if (n)
        std::memcpy(buf, s.bytes->data() + s.position, n);
    s.position += n;
    return tmsize_t(n);
}

tmsize_t writeProc(thandle_t h, void* buf, tmsize_t size) {
    MemoryTiff& s = self(h);
    const uint64_t end = s.position + uint64_t(size);
    // Writing after a seek past the end fills the gap with zeros.
    if (end > s.bytes->size())
        s.bytes->resize(end);
    std::memcpy(s.bytes->data() + s.position, buf, std::size_t(size));
    s.position = end;
    return size;
}

toff_t seekProc(thandle_t h, toff_t off, int whence) {
    MemoryTiff& s = self(h);
    const int64_t base = whence == SEEK_CUR   ? int64_t(s.position)
                         : whence == SEEK_END ? int64_t(s.bytes->size())
                                              : 0;
    // Offsets arrive unsigned; the cast turns a wrapped negative one back into a step backwards.
    const int64_t to = base + int64_t(off);
    if (to < 0)
        return toff_t(-1);
    s.position = uint64_t(to);
    return s.position;
}

int closeProc(thandle_t) {
    return 0;
}
toff_t sizeProc(thandle_t h) {
    return self(h).bytes->size();
}
int mapProc(thandle_t, void**, toff_t*) {
    // Zero means no mapping, so libtiff uses readProc.
    return 0;
}
void unmapProc(thandle_t, void*, toff_t) {}

int quiet(TIFF*, void*, const char*, const char*, va_list) {
    // Nonzero marks the message as handled, which keeps it from libtiff's global handlers.
    return 1;
}

struct Options {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    Options() {
        TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(512) * 1024 * 1024);
        TIFFOpenOptionsSetErrorHandlerExtR(options, quiet, nullptr);
        TIFFOpenOptionsSetWarningHandlerExtR(options, quiet, nullptr);
    }
    ~Options() { TIFFOpenOptionsFree(options); }
};

}  // namespace

TiffHandle openMemoryTiff(MemoryTiff& stream, const char* mode) {
    // The options are only needed during the open call and are freed on return.
    Options o;
    stream.position = 0;
    return TiffHandle(TIFFClientOpenExt("memory", mode, &stream, readProc, writeProc, seekProc,
                                        closeProc, sizeProc, mapProc, unmapProc, o.options));
}

TiffHandle openFileTiff(const char* path, const char* mode) {
    Options o;
    return TiffHandle(TIFFOpenExt(path, mode, o.options));
}

}  // namespace pelx::imaging::pdf
