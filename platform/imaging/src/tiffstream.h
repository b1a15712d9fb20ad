#pragma once
// libtiff over bytes in memory: read-only over a span, or read-write over a
// growing vector, with the kit's allocation limit and libtiff's messages
// routed to the kit's logging category.

#include <tiffio.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "filehandle.h"

namespace pelx::imaging::detail {

class TiffStream {
public:
    explicit TiffStream(std::span<const uint8_t> bytes) : readOnly_(bytes) {}
    explicit TiffStream(std::vector<uint8_t>& bytes) : buffer_(&bytes) {}
    // Read-only over a file read where libtiff asks, or over memory.
    explicit TiffStream(const Source& source) : source_(&source) {}

    // mode as for TIFFOpen ("r", "w", "r+", "a"). Null on failure.
    TIFF* open(const char* mode);
    // Opens with libtiff's usual limits and messages over any client procs.
    static TIFF* openClient(const char* name, const char* mode, thandle_t handle,
                            TIFFReadWriteProc read, TIFFReadWriteProc write, TIFFSeekProc seek,
                            TIFFSizeProc size);

    const uint8_t* data() const { return buffer_ ? buffer_->data() : readOnly_.data(); }
    uint64_t size() const {
        return source_ ? source_->size() : buffer_ ? buffer_->size() : readOnly_.size();
    }

private:
    static tmsize_t readProc(thandle_t, void*, tmsize_t);
    static tmsize_t writeProc(thandle_t, void*, tmsize_t);
    static toff_t seekProc(thandle_t, toff_t, int);
    static int closeProc(thandle_t);
    static toff_t sizeProc(thandle_t);
    static int mapProc(thandle_t, void**, toff_t*);
    static void unmapProc(thandle_t, void*, toff_t);

    std::span<const uint8_t> readOnly_;
    std::vector<uint8_t>* buffer_ = nullptr;
    const Source* source_ = nullptr;
    uint64_t pos_ = 0;
};

struct TiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

}  // namespace pelx::imaging::detail
