// The annotation file reader: any bytes are refused or read whole, and what is
// read writes back to bytes that read again to the same records.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "annformat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pelx::ann::Document document;
    std::string error;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (!pelx::ann::parse(bytes, &document, &error))
        return 0;
    const std::string again = pelx::ann::serialize(document);
    pelx::ann::Document second;
    if (!pelx::ann::parse(again, &second, &error))
        std::abort();
    if (second.records.size() != document.records.size())
        std::abort();
    if (pelx::ann::serialize(second) != again)
        std::abort();
    return 0;
}
