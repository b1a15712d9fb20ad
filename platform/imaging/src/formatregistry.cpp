// The formats in the order they are recognised: those with a magic number
// first, PCX (a weak signature) last.

#include "formatregistry.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "pelx/imaging/kitresult.h"

namespace pelx::imaging {
namespace detail {
namespace {

// The first entry that accepts the head wins. An entry left out here is neither recognised nor
// found for saving.
constexpr std::array<const FormatEntry*, 9> kEntries{
    &kDcxEntry, &kBmpEntry, &kTiffEntry,    &kJpegEntry, &kPngEntry,
    &kGifEntry, &kFpxEntry, &kPhotoCdEntry, &kPcxEntry,
};

// The length test comes first, so a file shorter than the mark just fails to match. With `at`
// 0x800 and 7 bytes the head needs 2055 bytes, which kHeadBytes (2056) covers.
bool startsWith(Bytes head, const char* magic, size_t n, size_t at = 0) {
    return head.size() >= at + n && std::memcmp(head.data() + at, magic, n) == 0;
}

class SinglePage : public PageSource {
public:
    SinglePage(FileBytes holder, Bytes bytes, int (*info)(Bytes, FileInfo&),
               int (*decode)(Bytes, ImageRecord&, const ProgressRange&))
        : holder_(std::move(holder)), bytes_(bytes), info_(info), decode_(decode) {}
    int32_t pageCount() const override { return 1; }
    // The page argument is ignored, since a valid one can only be 1.
    int info(int32_t, FileInfo& info) override { return info_(bytes_, info); }
    int load(int32_t, ImageRecord& image, const ProgressRange& progress) override {
        return decode_(bytes_, image, progress);
    }

private:
    // Owns the bytes when they came from a file and stays empty for a source in memory, which
    // bytes_ then points into directly.
    FileBytes holder_;
    Bytes bytes_;
    int (*info_)(Bytes, FileInfo&);
    int (*decode_)(Bytes, ImageRecord&, const ProgressRange&);
};

}  // namespace

// Known, not readable: Flashpix (an OLE compound file) and Photo CD.
const FormatEntry kFpxEntry{
    kFormatFpx, false, [](Bytes h) { return startsWith(h, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8); },
    nullptr,    {},    nullptr,
    nullptr};
const FormatEntry kPhotoCdEntry{
    kFormatPhotoCd, false,  [](Bytes h) { return startsWith(h, "PCD_IPI", 7, 0x800); }, nullptr, {},
    nullptr,        nullptr};

const FormatEntry* entryForHead(Bytes head) {
    for (const FormatEntry* e : kEntries)
        if (e->recognise(head))
            return e;
    return nullptr;
}

// Entries with an empty `saves`, such as Flashpix and Photo CD, never match, so their null encode
// is not reached this way.
const FormatEntry* entryForSave(int32_t format) {
    for (const FormatEntry* e : kEntries)
        if (std::find(e->saves.begin(), e->saves.end(), format) != e->saves.end())
            return e;
    return nullptr;
}

int openSinglePage(const Source& source, int (*info)(Bytes, FileInfo&),
                   int (*decode)(Bytes, ImageRecord&, const ProgressRange&),
                   std::unique_ptr<PageSource>& pages) {
    FileBytes holder;
    Bytes bytes;
    int rc = source.view(0, source.size(), holder, bytes);
    if (rc != kSuccess)
        return rc;
    // Moving the holder hands over its heap buffer without relocating it, so `bytes` stays valid.
    // The content is not parsed yet: a damaged file fails at info or load.
    pages = std::make_unique<SinglePage>(std::move(holder), bytes, info, decode);
    return kSuccess;
}

}  // namespace detail

int32_t detectFormat(std::span<const uint8_t> head) {
    const detail::FormatEntry* e = detail::entryForHead(head);
    return e ? e->detected : kFormatUnknown;
}

}  // namespace pelx::imaging
