#pragma once
// An image file opened once, its pages read on demand: the viewer's
// documents keep one open and load the page on screen; pelimg lists every
// page from it. A TIFF file's first directory is found at opening and the
// others once, when a later page or the page count is first asked for; a
// page is read by going to its directory and reading only its strips; a DCX
// file's page table is read once.
//
// ImageFileWriter writes a multi-page file in one pass, to a temporary file
// beside the target that replaces it only when every page was written.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "pelx/imaging/fileio.h"
#include "pelx/imaging/imagerecord.h"

namespace pelx::imaging {

class ImageFile {
public:
    ImageFile();
    ~ImageFile();
    ImageFile(ImageFile&&) noexcept;
    ImageFile& operator=(ImageFile&&) noexcept;

    // Opens a file and keeps it open; a kit result. What the file holds is
    // read only when asked for.
    int open(const std::filesystem::path& file);
    // The same over a packed file in memory, which must outlive this object.
    int openMemory(std::span<const uint8_t> bytes);
    bool isOpen() const;

    int32_t pageCount() const;  // 0 when not open
    // Facts of one page (1-based), as fileInfo gives them.
    int info(int32_t page, FileInfo& info) const;
    // Facts of every page, in one pass over the file.
    int allPages(std::vector<FileInfo>& pages) const;
    // Loads options.page into image (freed first), as loadFile does.
    int load(ImageRecord& image, const LoadOptions& options = {}) const;

    // Bytes read from the file since it was opened (a page load reads that
    // page's own data only).
    uint64_t bytesRead() const;

private:
    struct State;
    std::unique_ptr<State> d_;
};

class ImageFileWriter {
public:
    explicit ImageFileWriter(std::filesystem::path target);
    // Without commit() the target stays as it was and the temporary file goes.
    ~ImageFileWriter();
    ImageFileWriter(const ImageFileWriter&) = delete;
    ImageFileWriter& operator=(const ImageFileWriter&) = delete;

    // Starts the file with options' format, depth and quality (options.page is
    // not used). append: the pages already in the target come first (none
    // when it does not exist).
    int begin(const SaveOptions& options, bool append = false);
    // Adds the next page; a format that holds one page refuses a second.
    int add(const ImageRecord& image);
    int32_t pageCount() const;
    // Puts the file in place of the target.
    int commit();

private:
    struct State;
    std::unique_ptr<State> d_;
};

}  // namespace pelx::imaging
