/*
 * Stores scanned pages under names that are not taken yet, either by moving a page file or by
 * writing a bitmap from memory. Both ways build the name from the local time and page number and
 * try up to 1000 suffixes. A name is claimed by an operation that fails if it exists, so two runs
 * in the same second do not overwrite each other.
 */
#include "pagekeeper.h"

#include <cstdint>
#include <cstring>
#include <ctime>
#include <fstream>
#include <system_error>

#include "pelx/fileservices.h"

namespace fs = std::filesystem;

namespace pelx::pelscan {
namespace {

std::string stamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local);
    return buf;
}

// Attempt 1 gives the plain name, attempt 2 adds "-2" before the extension.
fs::path candidate(const fs::path& dir, const std::string& base, int attempt,
                   const std::string& ext) {
    std::string name = base;
    if (attempt > 1)
        name += "-" + std::to_string(attempt);
    return dir / (name + ext);
}

// Moves `file` to a name that is free (never over an existing file).
bool moveToFree(const fs::path& file, const fs::path& target) {
    std::error_code ec;
    // A hard link fails when the target exists, whereas a rename would silently replace it. The
    // old name is removed only once the new one is there.
    fs::create_hard_link(file, target, ec);
    if (!ec) {
        fs::remove(file, ec);
        return true;
    }
    if (ec == std::errc::file_exists)
        return false;
    // Another file system, or no links there: copy, never overwriting.
    if (!fs::copy_file(file, target, fs::copy_options::none, ec))
        return false;
    fs::remove(file, ec);
    return true;
}

// Reads byte by byte, so neither the alignment of the data nor the byte order of the machine
// matters.
uint32_t le32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint16_t le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

void put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

std::optional<fs::path> keepPage(const fs::path& file, const fs::path& dir, int page,
                                 std::string* error) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    const std::string base = "scan-" + stamp() + "-" + std::to_string(page);
    for (int attempt = 1; attempt <= 1000; ++attempt) {
        const fs::path target = candidate(dir, base, attempt, file.extension().string());
        if (fs::exists(target, ec))
            continue;
        if (moveToFree(file, target))
            return target;
        // moveToFree also returns false when another process took the name since the check above.
        // If the target exists now, the next suffix is tried; if not, the move itself failed and
        // more names would not help.
        if (!fs::exists(target, ec)) {
            *error = "cannot keep " + file.string() + " in " + dir.string();
            return std::nullopt;
        }
    }
    *error = "no free name for the page in " + dir.string();
    return std::nullopt;
}

std::optional<fs::path> keepMemoryImage(const void* dib, const fs::path& dir, int page,
                                        std::string* error) {
    const auto* h = static_cast<const uint8_t*>(dib);
    const uint32_t headerSize = le32(h);
    const auto width = static_cast<int32_t>(le32(h + 4));
    const auto height = static_cast<int32_t>(le32(h + 8));
    const uint16_t bits = le16(h + 14);
    const uint32_t compression = le32(h + 16);
    const uint32_t used = le32(h + 32);
    const bool bitsOk =
        bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    // Refuses odd headers before any size is computed from them. A negative height is allowed: it
    // marks a bitmap stored from the top row down.
    if (headerSize < 40 || headerSize > 1024 || width <= 0 || width > 100000 || height == 0 ||
        height < -100000 || height > 100000 || !bitsOk || (compression != 0 && compression != 3) ||
        used > 256) {
        *error = "the image handed over is not a bitmap";
        return std::nullopt;
    }
    // With compression 3 a 40-byte header is followed by three 4-byte colour masks; larger headers
    // hold them inside.
    const uint32_t masks = compression == 3 && headerSize == 40 ? 12 : 0;
    // Up to 8 bits, a count of 0 means the full table: 8 bits give 256 entries of 4 bytes.
    const uint32_t colours = bits <= 8 ? (used ? used : 1u << bits) : used;
    // Rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 = 8 words, so
    // 32 bytes.
    const uint64_t stride = (uint64_t(width) * bits + 31) / 32 * 4;
    const uint64_t body = uint64_t{headerSize} + masks + colours * 4 +
                          stride * uint64_t(height < 0 ? -height : height);

    std::string bytes = "BM";
    put32(bytes, static_cast<uint32_t>(14 + body));
    put32(bytes, 0);
    // Where the pixels start: a full 8-bit table after a 40-byte header gives 14 + 40 + 1024 =
    // 1078.
    put32(bytes, 14 + headerSize + masks + colours * 4);
    bytes.append(static_cast<const char*>(dib), body);

    std::error_code ec;
    fs::create_directories(dir, ec);
    const std::string base = "scan-" + stamp() + "-" + std::to_string(page);
    for (int attempt = 1; attempt <= 1000; ++attempt) {
        const fs::path target = candidate(dir, base, attempt, ".bmp");
        // Creates the file empty to claim the name; the stream below then reopens it and writes
        // the contents.
        const CreateResult made = createNewFile(target);
        if (made == CreateResult::AlreadyExists)
            continue;
        if (made == CreateResult::Failed)
            break;
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (out.flush())
            return target;
        break;
    }
    *error = "cannot write the page into " + dir.string();
    return std::nullopt;
}

}  // namespace pelx::pelscan
