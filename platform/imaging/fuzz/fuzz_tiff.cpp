// TIFF pages, and an existing TIFF file that a new page is added to.

#include <sys/mman.h>
#include <unistd.h>

#include "codecs.h"
#include "formatregistry.h"
#include "fuzzlimits.h"

using namespace pelx::imaging;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    FileInfo info;
    if (detail::tiffInfo(bytes, info, 1) != kSuccess)
        return 0;
    const int32_t pages = std::min(info.pageCount, 3);
    for (int32_t page = 1; page <= pages; ++page) {
        FileInfo pageInfo;
        if (detail::tiffInfo(bytes, pageInfo, page) != kSuccess || !fuzz::worthDecoding(pageInfo))
            continue;
        ImageRecord image;
        detail::tiffDecode(bytes, page, image, {});
    }
    // Appending and replacing pages edits the existing directories.
    ImageRecord small;
    allocateImage(small, 8, 8, 1);
    std::vector<uint8_t> out;
    detail::tiffEncode(small, kFormatTiffG4, 0, 2, bytes, out, {});
    // A page added at the end of the file in place, then taken back.
    int fd = memfd_create("fuzz", MFD_CLOEXEC);
    if (fd >= 0 && write(fd, data, size) == ssize_t(size)) {
        detail::FileHandle file;
        std::unique_ptr<detail::PageAppender> appender;
        if (file.adopt(fd) == kSuccess &&
            detail::kTiffEntry.appender(file, {.sync = false, .mayRewrite = false}, appender) ==
                kSuccess &&
            appender &&
            appender->append(small, {.format = kFormatTiffG4, .page = 2}, {}) == kSuccess)
            appender->rollback();
    } else if (fd >= 0) {
        close(fd);
    }
    return 0;
}
