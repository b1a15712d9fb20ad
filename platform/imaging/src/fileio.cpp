// Loading and saving through open files and the format registry, and the
// atomic replacement of a target file.

#include "pelx/imaging/fileio.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>

#include "codecs.h"
#include "formatregistry.h"
#include "pelx/atomicfile.h"
#include "pelx/imaging/imagefile.h"
#include "pelx/imaging/kitresult.h"
#include "pelx/text.h"
#include "savedepth.h"

namespace fs = std::filesystem;

namespace pelx::imaging {

using namespace detail;

namespace {

int writeReplacing(const fs::path& path, const std::vector<uint8_t>& bytes) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        // Renaming would replace a read-only file: refuse as a plain write would.
        if (!S_ISREG(st.st_mode) || ::access(path.c_str(), W_OK) != 0)
            return kErrFileCreate;
    }
    std::string error;
    errno = 0;
    std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (pelx::writeFileAtomically(path, view, &error))
        return kSuccess;
    return writeFailure(errno);
}

bool dcxByName(const fs::path& file) {
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".dcx";
}

int encode(const ImageRecord& image, const SaveOptions& options, bool byName, Bytes existing,
           std::vector<uint8_t>& out) {
    PreparedSave prepared;
    int rc = prepareSave(image, options, prepared);
    if (rc != kSuccess)
        return rc;
    const SaveRequest request{.format = options.format,
                              .quality = options.quality,
                              .page = options.page,
                              .dcxByName = byName,
                              .bmpTopDown = options.bmpTopDown,
                              .existing = existing};
    return prepared.entry->encode(*prepared.use, request, out, prepared.progress);
}

// Page N after the N - 1 pages of an existing file of the same format, added
// at its end. Answers kErrUnsupportedFormat when the file must be rewritten
// instead (another format, another page count, a table without room).
int appendInPlace(const fs::path& file, const ImageRecord& image, const SaveOptions& options) {
    const FormatEntry* entry = entryForSave(options.format);
    if (!entry || !entry->appender || !image.allocated())
        return kErrUnsupportedFormat;
    FileHandle handle;
    if (handle.open(file, true) != kSuccess)
        return kErrUnsupportedFormat;
    std::unique_ptr<PageAppender> appender;
    if (entry->appender(handle, AppendMode{}, appender) != kSuccess || !appender ||
        appender->pageCount() != options.page - 1)
        return kErrUnsupportedFormat;
    PreparedSave prepared;
    int rc = prepareSave(image, options, prepared);
    if (rc != kSuccess)
        return rc;
    if ((rc = ProgressRange().begin()) != kSuccess)
        return rc;
    SaveRequest request;
    request.format = options.format;
    request.quality = options.quality;
    request.page = options.page;
    return appender->append(*prepared.use, request, prepared.progress);
}

}  // namespace

int infoFromMemory(std::span<const uint8_t> bytes, FileInfo& info, int32_t page) {
    ImageFile file;
    int rc = file.openMemory(bytes);
    if (rc != kSuccess) {
        info = FileInfo{};
        info.fileSize = bytes.size();
        info.page = page;
        return rc;
    }
    return file.info(page, info);
}

int fileInfo(const fs::path& file, FileInfo& info, int32_t page) {
    ImageFile open;
    int rc = open.open(file);
    if (rc != kSuccess) {
        info = FileInfo{};
        return rc;
    }
    return open.info(page, info);
}

int pageCount(const fs::path& file, int32_t& pages) {
    ImageFile open;
    int rc = open.open(file);
    pages = rc == kSuccess ? open.pageCount() : 0;
    return rc;
}

int loadFromMemory(std::span<const uint8_t> bytes, ImageRecord& image, const LoadOptions& options) {
    freeImage(image);
    ImageFile file;
    int rc = file.openMemory(bytes);
    return rc == kSuccess ? file.load(image, options) : rc;
}

int loadFile(const fs::path& file, ImageRecord& image, const LoadOptions& options) {
    freeImage(image);
    ImageFile open;
    int rc = open.open(file);
    return rc == kSuccess ? open.load(image, options) : rc;
}

int saveToMemory(std::vector<uint8_t>& bytes, const ImageRecord& image,
                 const SaveOptions& options) {
    if (options.page != 1)
        return kErrInvalidParameter;
    try {
        return encode(image, options, false, {}, bytes);
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
}

int saveFile(const fs::path& file, const ImageRecord& image, const SaveOptions& options) {
    try {
        int rc = checkSaveFormat(options);
        if (rc != kSuccess)
            return rc;
        FileBytes existing;
        if (options.page > 1) {
            struct stat st {};
            if (::stat(file.c_str(), &st) == 0 &&
                (!S_ISREG(st.st_mode) || ::access(file.c_str(), W_OK) != 0))
                return kErrFileCreate;
            rc = appendInPlace(file, image, options);
            if (rc != kErrUnsupportedFormat)
                return rc;
            // Another page count or layout: the file is rewritten.
            FileHandle handle;
            rc = handle.open(file);
            if (rc == kSuccess)
                rc = handle.read(0, handle.size(), existing);
            if (rc != kSuccess)
                return rc == kErrFileNotFound ? kErrPageNotFound : rc;
        }
        std::vector<uint8_t> bytes;
        const ProgressRange progress;
        rc = progress.begin();
        if (rc == kSuccess)
            rc = encode(image, options, dcxByName(file), existing.span(), bytes);
        if (rc == kSuccess)
            rc = progress.end();  // the last chance to stop before the file changes
        if (rc != kSuccess)
            return rc;
        return writeReplacing(file, bytes);
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
}

int fromPackedDib(std::span<const uint8_t> dib, ImageRecord& image) {
    freeImage(image);
    ImageRecord record;
    int rc;
    try {
        rc = dibDecode(dib, record, ProgressRange());
    } catch (const std::bad_alloc&) {
        rc = kErrNoMemory;
    }
    if (rc == kSuccess)
        image = std::move(record);
    return rc;
}

int fromBitmap(std::span<const uint8_t> bytes, ImageRecord& image, int32_t* tableColours) {
    freeImage(image);
    if (tableColours)
        *tableColours = 0;
    ImageRecord record;
    int rc;
    try {
        rc = bitmapDecode(bytes, record, tableColours);
    } catch (const std::bad_alloc&) {
        rc = kErrNoMemory;
    }
    if (rc == kSuccess)
        image = std::move(record);
    return rc;
}

int toPackedDib(const ImageRecord& image, std::vector<uint8_t>& dib) {
    try {
        return dibEncode(image, dib);
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
}

}  // namespace pelx::imaging
