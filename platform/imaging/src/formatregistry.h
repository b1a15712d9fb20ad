#pragma once
// The kit's file formats, each one entry: how it is recognised, how an open
// file's pages are read, which format numbers it saves and how, and how a
// page is added at the end of an existing file. Each entry lives beside its
// codec; formatregistry.cpp lists them in the order they are recognised.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "filehandle.h"
#include "pelx/imaging/fileio.h"
#include "pelx/imaging/imagerecord.h"
#include "progressrange.h"

namespace pelx::imaging::detail {

using Bytes = std::span<const uint8_t>;

// The pages of one open file.
class PageSource {
public:
    virtual ~PageSource() = default;
    virtual int32_t pageCount() const = 0;
    // True when the file has page `page` (1-based); a source that finds its
    // pages as it goes answers without finding them all.
    virtual bool hasPage(int32_t page) const { return page >= 1 && page <= pageCount(); }
    // Header facts of page (1..pageCount): format, size, depth, resolution.
    virtual int info(int32_t page, FileInfo& info) = 0;
    // Decodes page (1..pageCount) into a fresh record.
    virtual int load(int32_t page, ImageRecord& image, const ProgressRange& progress) = 0;
};

struct SaveRequest {
    int32_t format = 0;
    int32_t quality = 0;
    int32_t page = 1;
    bool dcxByName = false;  // the target's name ends in ".dcx"
    bool bmpTopDown = false;
    Bytes existing;  // page > 1: the file whose first page - 1 pages are kept
};

// Adds pages after the last page of a file open for writing. The new page's
// bytes go after the file's end and only then is the link to them (TIFF's
// previous next-directory offset, DCX's page table entry) written, so a
// failure, or a crash, leaves the pages that were there readable; on failure
// the file is cut back to its old length.
class PageAppender {
public:
    virtual ~PageAppender() = default;
    // image is at the depth the format saves.
    virtual int append(const ImageRecord& image, const SaveRequest& request,
                       const ProgressRange& progress) = 0;
    virtual int32_t pageCount() const = 0;
    // Takes back every page this appender added: the link to the first goes,
    // then the file is cut to its old length.
    virtual int rollback() = 0;
};

// How an appender may treat the file it is given.
struct AppendMode {
    bool sync = true;         // flush the page before linking it (a user's file)
    bool mayRewrite = false;  // a private temporary file: it may be rewritten into
                              // a form that pages can be appended to
};

struct FormatEntry {
    int32_t detected;               // the format number recognition answers
    bool multiPage;                 // files may hold several pages
    bool (*recognise)(Bytes head);  // head: the file's first kHeadBytes (or fewer)
    // Opens the pages over `source`, which outlives the result. Null: a
    // format the kit recognises but cannot read.
    int (*open)(const Source& source, std::unique_ptr<PageSource>& pages);
    std::span<const int32_t> saves;  // format numbers this entry writes
    int (*encode)(const ImageRecord& image, const SaveRequest& request, std::vector<uint8_t>& out,
                  const ProgressRange& progress);
    // For an existing file; kErrUnsupportedFormat when it is of another
    // format, success with no appender when pages must be added by rewriting
    // it. Null: pages are always added by rewriting.
    int (*appender)(FileHandle& file, AppendMode mode, std::unique_ptr<PageAppender>& appender);
};

inline constexpr size_t kHeadBytes = 0x808;

// The entry that recognises `head`; nullptr when none does.
const FormatEntry* entryForHead(Bytes head);
// The entry that writes format number `format`; nullptr when none does.
const FormatEntry* entryForSave(int32_t format);

// The entries, one per codec file.
extern const FormatEntry kBmpEntry, kPcxEntry, kDcxEntry, kTiffEntry, kJpegEntry, kPngEntry,
    kGifEntry, kFpxEntry, kPhotoCdEntry;

// Helpers for entries of single-page formats: the whole file is read, then
// info and decode work on its bytes.
int openSinglePage(const Source& source, int (*info)(Bytes, FileInfo&),
                   int (*decode)(Bytes, ImageRecord&, const ProgressRange&),
                   std::unique_ptr<PageSource>& pages);

}  // namespace pelx::imaging::detail
