/*
 * Lets libtiff read and write bytes held in memory, or read from a Source, through client
 * callbacks. open() passes the stream object itself as the client handle, and the read, write and
 * seek callbacks share its one position, pos_, so the object must stay in place and outlive the
 * TIFF handle. openClient() applies the same allocation limit and message routing for callers that
 * bring their own procs. Closing and unmapping do nothing, so the bytes stay with their owner.
 */
#include "tiffstream.h"

#include <QLoggingCategory>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "logging.h"
#include "pelx/imaging/imagerecord.h"
#include "pelx/imaging/kitresult.h"

namespace pelx::imaging::detail {
namespace {

// Returning 1 tells libtiff the message is dealt with, so its global handlers are not called as
// well. Text beyond 511 characters is cut off.
int logMessage(TIFF*, void*, const char* module, const char* fmt, va_list ap) {
    char text[512];
    std::vsnprintf(text, sizeof text, fmt, ap);
    qCDebug(lcImaging, "libtiff %s: %s", module ? module : "", text);
    return 1;
}

}  // namespace

TIFF* TiffStream::open(const char* mode) {
    pos_ = 0;
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options)
        return nullptr;
    // Caps any single libtiff allocation, so a tag that claims an enormous strip fails instead of
    // exhausting memory.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(kMaxImageBytes));
    TIFFOpenOptionsSetErrorHandlerExtR(options, logMessage, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, logMessage, nullptr);
    TIFF* tif = TIFFClientOpenExt("memory", mode, thandle_t(this), readProc, writeProc, seekProc,
                                  closeProc, sizeProc, mapProc, unmapProc, options);
    // libtiff copies the options while opening, so they are freed whether or not the open
    // succeeded.
    TIFFOpenOptionsFree(options);
    return tif;
}

namespace {
int noMap(thandle_t, void**, toff_t*) {
    return 0;
}
void noUnmap(thandle_t, void*, toff_t) {}
int noClose(thandle_t) {
    return 0;
}
}  // namespace

// The handle stays the caller's to close, since noClose leaves it alone. noMap returns 0, which
// makes libtiff go through the read and seek procs.
TIFF* TiffStream::openClient(const char* name, const char* mode, thandle_t handle,
                             TIFFReadWriteProc read, TIFFReadWriteProc write, TIFFSeekProc seek,
                             TIFFSizeProc size) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options)
        return nullptr;
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(kMaxImageBytes));
    TIFFOpenOptionsSetErrorHandlerExtR(options, logMessage, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, logMessage, nullptr);
    TIFF* tif = TIFFClientOpenExt(name, mode, handle, read, write, seek, noClose, size, noMap,
                                  noUnmap, options);
    TIFFOpenOptionsFree(options);
    return tif;
}

tmsize_t TiffStream::readProc(thandle_t h, void* buf, tmsize_t n) {
    auto* s = static_cast<TiffStream*>(h);
    // seekProc accepts positions past the end, so this test also keeps size() - pos_ below from
    // wrapping.
    if (n <= 0 || s->pos_ >= s->size())
        return 0;
    // Must come before the memcpy path, because data() knows only the vector and the span.
    if (s->source_) {
        size_t got = 0;
        if (s->source_->readAt(s->pos_, buf, size_t(n), &got) != kSuccess)
            return -1;
        s->pos_ += got;
        return tmsize_t(got);
    }
    uint64_t count = std::min<uint64_t>(uint64_t(n), s->size() - s->pos_);
    std::memcpy(buf, s->data() + s->pos_, size_t(count));
    s->pos_ += count;
    return tmsize_t(count);
}

tmsize_t TiffStream::writeProc(thandle_t h, void* buf, tmsize_t n) {
    auto* s = static_cast<TiffStream*>(h);
    if (!s->buffer_ || n < 0)
        return -1;  // read-only
    uint64_t end = s->pos_ + uint64_t(n);
    if (end > kMaxImageBytes * 2)
        return -1;
    try {
        auto* bytes = static_cast<const uint8_t*>(buf);
        std::vector<uint8_t>& v = *s->buffer_;
        if (s->pos_ == v.size()) {
            v.insert(v.end(), bytes, bytes + n);  // appending: the common case
        } else {
            // A write after a seek past the end fills the gap with zeros. With 100 bytes held,
            // position 120 and n = 10, the vector grows to 130 and bytes 100 to 119 are zero.
            if (end > v.size())
                v.resize(size_t(end));
            std::memcpy(v.data() + s->pos_, bytes, size_t(n));
        }
    } catch (const std::bad_alloc&) {
        return -1;
    }
    s->pos_ = end;
    return n;
}

toff_t TiffStream::seekProc(thandle_t h, toff_t off, int whence) {
    auto* s = static_cast<TiffStream*>(h);
    uint64_t base = whence == SEEK_CUR ? s->pos_ : whence == SEEK_END ? s->size() : 0;
    uint64_t target = base + off;  // toff_t is unsigned: negative offsets wrap as intended
    // Also refuses a seek before the start: offset -20 from position 10 wraps to nearly 2^64. From
    // position 100 it gives 80 and passes.
    if (target > kMaxImageBytes * 2)
        return toff_t(-1);
    s->pos_ = target;
    return s->pos_;
}

int TiffStream::closeProc(thandle_t) {
    return 0;
}

toff_t TiffStream::sizeProc(thandle_t h) {
    return static_cast<TiffStream*>(h)->size();
}

int TiffStream::mapProc(thandle_t h, void** base, toff_t* size) {
    auto* s = static_cast<TiffStream*>(h);
    if (s->buffer_)
        return 0;  // a growing buffer moves; no mapping
    if (s->source_) {
        if (!s->source_->inMemory())
            return 0;  // a file is read where libtiff asks
        *base = const_cast<uint8_t*>(s->source_->memory().data());
        *size = s->source_->size();
        return 1;
    }
    *base = const_cast<uint8_t*>(s->readOnly_.data());
    *size = s->readOnly_.size();
    return 1;
}

void TiffStream::unmapProc(thandle_t, void*, toff_t) {}

}  // namespace pelx::imaging::detail
