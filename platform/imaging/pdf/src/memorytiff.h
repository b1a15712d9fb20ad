#pragma once
// libtiff over bytes in memory, for coding G4 strips without a file.

#include <tiffio.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace pelx::imaging::pdf {

struct TiffCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// The buffer must outlive the handle. mode "r" or "w".
struct MemoryTiff {
    std::vector<uint8_t>* bytes = nullptr;
    uint64_t position = 0;
};
TiffHandle openMemoryTiff(MemoryTiff& stream, const char* mode);

// A file opened with libtiff's messages kept quiet (callers report through
// kit results) and a cap on single allocations against lying headers.
TiffHandle openFileTiff(const char* path, const char* mode);

}  // namespace pelx::imaging::pdf
