#pragma once
// Shared by the fuzz targets: pages whose header asks for more than a few
// megapixels are valid files, but decoding them only slows the fuzzer down.

#include <cstdint>

#include "pelx/imaging/fileio.h"

namespace pelx::imaging::fuzz {

inline bool worthDecoding(const FileInfo& info) {
    return uint64_t(info.width) * uint64_t(info.height) <= 4u * 1024 * 1024;
}

}  // namespace pelx::imaging::fuzz
