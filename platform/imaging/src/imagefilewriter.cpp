// Multi-page files written in one pass: page 1 is encoded in memory, later
// pages are appended to a temporary file beside the target, which is renamed
// over the target when the caller commits.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <string>

#include "formatregistry.h"
#include "pelx/imaging/imagefile.h"
#include "pelx/imaging/kitresult.h"
#include "savedepth.h"

namespace fs = std::filesystem;

namespace pelx::imaging {

using namespace detail;

// Work runs in one of two ways. With inPlace set, file is the target and appender adds to it
// directly; otherwise file is the temporary one named by temp, and the target stays untouched
// until commit() renames over it.
struct ImageFileWriter::State {
    fs::path target;
    fs::path temp;
    FileHandle file;  // the temporary file
    SaveOptions options;
    bool began = false;
    int32_t pages = 0;
    std::vector<uint8_t> first;  // page 1 until a second page or the commit
    std::unique_ptr<PageAppender> appender;
    bool inPlace = false;  // appending to the target itself (taken back unless committed)

    // Used for the temporary file, where rewriting is allowed and flushing each page is not needed
    // because commit() flushes the whole file once. Success without an appender means that the
    // file cannot take another page.
    int openAppender() {
        const FormatEntry* entry = entryForSave(options.format);
        if (!entry->appender)
            return kErrSinglePageFormat;
        int rc = entry->appender(file, AppendMode{.sync = false, .mayRewrite = true}, appender);
        if (rc == kSuccess && !appender)
            rc = kErrInvalidParameter;  // no room for another page
        return rc;
    }

    // Does nothing once page 1 is on disk, so both add() and commit() can call it. The handle's
    // size is set by hand because an appender uses it as the place for the next page.
    int writeFirst() {
        if (first.empty())
            return kSuccess;
        int rc = writeAt(file.fd(), 0, first);
        if (rc != kSuccess)
            return rc;
        file.setSize(first.size());
        first = {};
        return kSuccess;
    }
};

ImageFileWriter::ImageFileWriter(fs::path target) : d_(std::make_unique<State>()) {
    d_->target = std::move(target);
}

// Takes back whatever was not committed. commit() clears temp after the rename and began after an
// in-place append, which is what keeps this from removing finished work.
ImageFileWriter::~ImageFileWriter() {
    if (!d_->temp.empty())
        ::unlink(d_->temp.c_str());
    if (d_->inPlace && d_->began && d_->appender)
        (void)d_->appender->rollback();
}

int32_t ImageFileWriter::pageCount() const {
    return d_->pages;
}

// May succeed once per writer until a commit. It chooses between a fresh temporary file, appending
// to the target itself, and appending to a temporary copy when the target would have to be
// rewritten first.
int ImageFileWriter::begin(const SaveOptions& options, bool append) {
    if (d_->began)
        return kErrInvalidParameter;
    SaveOptions check = options;
    // The format is checked here as for a first page; add() repeats the check with the real number
    // for later pages.
    check.page = 1;
    int rc = checkSaveFormat(check);
    if (rc != kSuccess)
        return rc;
    d_->options = check;
    struct stat st {};
    const bool exists = ::stat(d_->target.c_str(), &st) == 0;
    // Renaming would replace a read-only file: refuse as a plain write would.
    if (exists && (!S_ISREG(st.st_mode) || ::access(d_->target.c_str(), W_OK) != 0))
        return kErrFileCreate;
    if (append && exists) {
        // Pages are added at the end of the target, each linked only when
        // written; without a commit they are taken back.
        const FormatEntry* entry = entryForSave(options.format);
        if (!entry->appender)
            return kErrSinglePageFormat;
        if ((rc = d_->file.open(d_->target, true)) != kSuccess)
            return rc;
        if ((rc = entry->appender(d_->file, AppendMode{}, d_->appender)) != kSuccess)
            return rc;
        if (d_->appender) {
            d_->inPlace = d_->began = true;
            d_->pages = d_->appender->pageCount();
            return kSuccess;
        }
        // A file that must be rewritten first: a copy is, as a new file below.
        d_->file.close();
    }
    // The mask can be read only by setting it, so it is put back at once. mkstemp() creates a file
    // private to its owner, hence the explicit mode: a replaced target keeps its permission bits,
    // and a new file gets 0644 under a mask of 022.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const mode_t mode = exists ? (st.st_mode & 07777) : (0666 & ~mask);

    fs::path dir = d_->target.parent_path();
    if (dir.empty())
        dir = ".";
    // The temporary file lies in the target's own directory because rename() cannot cross file
    // systems. For scan.dcx the pattern is .scan.dcx.XXXXXX, and mkstemp() writes the real name
    // into the string.
    std::string name = (dir / ("." + d_->target.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(name.data());
    if (fd < 0)
        return writeFailure(errno);
    // Recorded right after creation so that the destructor removes the file whichever later step
    // fails.
    d_->temp = name;
    if ((rc = d_->file.adopt(fd)) != kSuccess)
        return rc;
    if (::fchmod(fd, mode) != 0)
        return kErrFileCreate;
    d_->began = true;
    if (!append || !exists)
        return kSuccess;

    // The pages already there, copied, then added to.
    FileHandle old;
    if ((rc = old.open(d_->target)) != kSuccess)
        return rc;
    FileBytes chunk;
    // Copies in pieces of at most 1 MiB. An empty piece ends the loop, which could not advance
    // otherwise.
    for (uint64_t at = 0; at < old.size(); at += chunk.size) {
        if ((rc = old.read(at, 1 << 20, chunk)) != kSuccess)
            return rc;
        if (chunk.size == 0)
            break;
        if ((rc = writeAt(fd, at, chunk.span())) != kSuccess)
            return rc;
    }
    d_->file.setSize(old.size());
    if ((rc = d_->openAppender()) != kSuccess)
        return rc;
    d_->pages = d_->appender->pageCount();
    return kSuccess;
}

// Page 1 of a new file is only encoded into memory. The second page writes it out and opens the
// appender, which takes that page and those after it. The count rises only after success, so a
// failed page's number is used again by the next call.
int ImageFileWriter::add(const ImageRecord& image) {
    if (!d_->began)
        return kErrInvalidParameter;
    try {
        SaveOptions options = d_->options;
        options.page = d_->pages + 1;
        int rc = d_->pages ? checkSaveFormat(options) : kSuccess;
        if (rc != kSuccess)
            return rc;
        PreparedSave prepared;
        if ((rc = prepareSave(image, options, prepared)) != kSuccess)
            return rc;
        SaveRequest request{.format = options.format,
                            .quality = options.quality,
                            .page = options.page,
                            .dcxByName = false,
                            .bmpTopDown = options.bmpTopDown,
                            .existing = {}};
        const ProgressRange total;
        if ((rc = total.begin()) != kSuccess)
            return rc;
        // When pages were copied from an existing target the appender is already open, so even the
        // first added page goes through it.
        if (d_->pages == 0 && !d_->appender) {
            std::string ext = d_->target.extension().string();
            for (char& c : ext)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            request.dcxByName = ext == ".dcx";
            std::vector<uint8_t> bytes;
            rc = prepared.entry->encode(*prepared.use, request, bytes, prepared.progress);
            // The progress range is ended before the bytes are kept, so a cancelled page is not
            // counted.
            if (rc == kSuccess)
                rc = prepared.progress.end();
            if (rc != kSuccess)
                return rc;
            d_->first = std::move(bytes);
        } else {
            if (!d_->appender) {
                if ((rc = d_->writeFirst()) != kSuccess)
                    return rc;
                if ((rc = d_->openAppender()) != kSuccess)
                    return rc;
            }
            if ((rc = d_->appender->append(*prepared.use, request, prepared.progress)) != kSuccess)
                return rc;
        }
        ++d_->pages;
        return kSuccess;
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
}

// Needs at least one page. For the temporary file the order is write, flush, rename, then flush
// the directory; a failure before the rename leaves the old target as it was.
int ImageFileWriter::commit() {
    if (!d_->began || d_->pages == 0)
        return kErrNoImage;
    if (d_->inPlace) {  // every page is already flushed and linked
        d_->began = false;
        return kSuccess;
    }
    try {
        int rc = d_->writeFirst();
        if (rc != kSuccess)
            return rc;
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
    // The data must reach the disk before the name changes, or a crash could leave the target's
    // name on incomplete contents.
    if (::fsync(d_->file.fd()) != 0)
        return kErrFileWrite;
    if (::rename(d_->temp.c_str(), d_->target.c_str()) != 0)
        return writeFailure(errno);
    // The temporary name no longer exists, and the destructor must not try to remove it.
    d_->temp.clear();
    // Make the rename itself durable.
    fs::path dir = d_->target.parent_path();
    int dirFd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    d_->began = false;
    return kSuccess;
}

}  // namespace pelx::imaging
