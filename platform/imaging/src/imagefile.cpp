// Open files and their pages, through the format registry.

#include "pelx/imaging/imagefile.h"

#include <new>

#include "formatregistry.h"
#include "pelx/imaging/convert.h"
#include "pelx/imaging/kitresult.h"

namespace pelx::imaging {

using namespace detail;

// The members are declared in the order they are built: the source is made over the file handle,
// and the pages are made over the source. Destruction runs in reverse, which matters because a
// page source may keep a reference to the source, as DcxSource does. Keeping the state on the heap
// leaves those addresses unchanged when an ImageFile is moved.
struct ImageFile::State {
    FileHandle file;
    std::unique_ptr<Source> source;
    const FormatEntry* entry = nullptr;
    std::unique_ptr<PageSource> pages;

    // Needs source to be set. The entry is chosen from the first bytes of the data, not from a
    // file name, and an entry that has no open function counts as an unsupported format.
    int openPages() {
        uint8_t head[kHeadBytes];
        size_t got = 0;
        int rc = source->readAt(0, head, sizeof head, &got);
        if (rc != kSuccess)
            return rc;
        entry = entryForHead(Bytes(head, got));
        if (!entry || !entry->open)
            return kErrUnsupportedFormat;
        return entry->open(*source, pages);
    }
};

ImageFile::ImageFile() = default;
ImageFile::~ImageFile() = default;
ImageFile::ImageFile(ImageFile&&) noexcept = default;
ImageFile& ImageFile::operator=(ImageFile&&) noexcept = default;

// The new state is built aside and installed only when the file and its pages have opened. On
// failure the previously open file is dropped too, so isOpen() then tells the result of the last
// attempt.
int ImageFile::open(const std::filesystem::path& file) {
    try {
        auto state = std::make_unique<State>();
        int rc = state->file.open(file);
        if (rc != kSuccess)
            return d_.reset(), rc;
        state->source = std::make_unique<Source>(state->file);
        if ((rc = state->openPages()) != kSuccess)
            return d_.reset(), rc;
        d_ = std::move(state);
        return kSuccess;
    } catch (const std::bad_alloc&) {
        d_.reset();
        return kErrNoMemory;
    }
}

int ImageFile::openMemory(std::span<const uint8_t> bytes) {
    try {
        auto state = std::make_unique<State>();
        state->source = std::make_unique<Source>(bytes);
        int rc = state->openPages();
        if (rc != kSuccess)
            return d_.reset(), rc;
        d_ = std::move(state);
        return kSuccess;
    } catch (const std::bad_alloc&) {
        d_.reset();
        return kErrNoMemory;
    }
}

bool ImageFile::isOpen() const {
    return d_ != nullptr;
}

int32_t ImageFile::pageCount() const {
    return d_ ? d_->pages->pageCount() : 0;
}

uint64_t ImageFile::bytesRead() const {
    return d_ ? d_->source->bytesRead() : 0;
}

// Pages count from 1. The record is reset first, and file size and page count are filled in before
// the page is checked, so a caller gets them even with kErrPageNotFound.
int ImageFile::info(int32_t page, FileInfo& info) const {
    info = FileInfo{};
    info.page = page;
    if (!d_)
        return kErrInvalidParameter;
    info.fileSize = d_->source->size();
    info.pageCount = pageCount();
    if (page < 1 || page > info.pageCount)
        return kErrPageNotFound;
    try {
        return d_->pages->info(page, info);
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
}

// Stops at the first page that fails; the list then keeps its full length, with later entries
// still at their defaults. Without an open file the count is 0, so the list stays empty and the
// last line reports the error.
int ImageFile::allPages(std::vector<FileInfo>& pages) const {
    pages.clear();
    try {
        pages.resize(size_t(pageCount()));
        for (int32_t page = 1; page <= pageCount(); ++page) {
            int rc = info(page, pages[size_t(page - 1)]);
            if (rc != kSuccess)
                return rc;
        }
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
    return d_ ? kSuccess : kErrInvalidParameter;
}

// The old pixels are freed before anything is checked, so a failed load leaves the image without
// them. Decoding goes into a local record that is moved out only at the end, so a half-decoded
// page does not reach the caller.
int ImageFile::load(ImageRecord& image, const LoadOptions& options) const {
    freeImage(image);
    if (!d_)
        return kErrInvalidParameter;
    const int32_t page = options.page;
    // A page number below 1 is a bad argument for a single-page format but a missing page for a
    // multi-page one.
    if (!d_->pages->hasPage(page))
        return page < 1 && !d_->entry->multiPage ? kErrInvalidParameter : kErrPageNotFound;
    ImageRecord record;
    int rc;
    const ProgressRange progress;
    try {
        rc = progress.begin();
        if (rc == kSuccess)
            rc = d_->pages->load(page, record, progress);
        // A requested depth of 0 keeps the page's own. Asking for 8 on a 24-bit page builds an
        // optimised palette, while 16 and above convert as true colour.
        if (rc == kSuccess && options.bitsPerPixel && options.bitsPerPixel != record.bitsPerPixel)
            rc = convertColors(
                record, options.bitsPerPixel,
                options.bitsPerPixel > 8 ? kConvertTrueColour : kConvertOptimizedPalette);
        // Decoders that run in one call (Qt's) can only be stopped here.
        if (rc == kSuccess)
            rc = progress.end();
    } catch (const std::bad_alloc&) {
        rc = kErrNoMemory;
    }
    if (rc != kSuccess)
        return rc;
    if (record.xResolution <= 0)
        record.xResolution = options.defaultXResolution;
    if (record.yResolution <= 0)
        record.yResolution = options.defaultYResolution;
    image = std::move(record);
    return kSuccess;
}

}  // namespace pelx::imaging
