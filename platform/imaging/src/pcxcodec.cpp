// PCX pages (128-byte header, run-length encoded scan lines of 1 to 4
// planes, an optional 256-colour table at the end) and DCX containers (a
// magic number and a table of up to 1023 page offsets).

#include <unistd.h>

#include <algorithm>
#include <new>

#include "bytes.h"
#include "codecs.h"
#include "formatregistry.h"
#include "pelx/imaging/kitresult.h"
#include "pixelops.h"

namespace pelx::imaging::detail {
namespace {

constexpr size_t kHeaderSize = 128;
constexpr uint32_t kDcxMagic = 987654321;
constexpr size_t kDcxTableEntries = 1024;  // 1023 pages and a terminating 0

// bytesPerLine counts one plane, and outBpp is the depth of the decoded image. egaPalette is a
// view into the file bytes, so the header must not outlive them.
struct PcxHeader {
    int version = 0;
    int encoding = 0;
    int bitsPerPlane = 0;
    int planes = 0;
    int64_t width = 0;
    int64_t height = 0;
    int32_t xDpi = 0;
    int32_t yDpi = 0;
    size_t bytesPerLine = 0;
    int outBpp = 0;
    std::span<const uint8_t> egaPalette;
};

// Reads nothing past the header, so it works on a full page as well as on the 128 bytes that
// DcxSource::info() fetches. The checks here are what lets decodePage() index its lines without
// testing each access.
int parseHeader(Bytes file, PcxHeader& h) {
    ByteReader r(file);
    if (r.u8() != 0x0A)
        return kErrFileCorrupt;
    h.version = r.u8();
    h.encoding = r.u8();
    h.bitsPerPlane = r.u8();
    int xmin = r.u16(), ymin = r.u16(), xmax = r.u16(), ymax = r.u16();
    h.xDpi = r.u16();
    h.yDpi = r.u16();
    h.egaPalette = r.take(48);
    r.u8();
    h.planes = r.u8();
    h.bytesPerLine = r.u16();
    // The reader's state is tested once after all fields, before any value is relied on.
    if (!r.ok() || file.size() < kHeaderSize)
        return kErrFileCorrupt;
    if (h.encoding > 1)
        return kErrUnsupportedCompression;
    if (xmax < xmin || ymax < ymin)
        return kErrInvalidImageSize;
    // The corners are inclusive: 0 to 639 makes a width of 640.
    h.width = int64_t(xmax) - xmin + 1;
    h.height = int64_t(ymax) - ymin + 1;
    // One-bit planes are combined into 4-bit indexes, and 2-bit pixels are widened to 4. A fourth
    // 8-bit plane is accepted, but the decoder uses only the first three.
    const int bpl = h.bitsPerPlane, planes = h.planes;
    if (bpl == 1 && planes == 1)
        h.outBpp = 1;
    else if ((bpl == 1 && planes >= 2 && planes <= 4) || (bpl == 2 && planes == 1) ||
             (bpl == 4 && planes == 1))
        h.outBpp = 4;
    else if (bpl == 8 && planes == 1)
        h.outBpp = 8;
    else if (bpl == 8 && (planes == 3 || planes == 4))
        h.outBpp = 24;
    else
        return kErrUnsupportedDepth;
    if (h.width > kMaxImageDimension || h.height > kMaxImageDimension ||
        bytesPerLineFor(h.width, h.outBpp) * uint64_t(h.height) > kMaxImageBytes)
        return kErrImageTooLarge;
    // Each plane's line must hold the full width, or unpacking would read beyond it. A width of
    // 100 at 1 bit needs at least 13 bytes, since 12 hold only 96 pixels.
    if (uint64_t(h.bytesPerLine) * 8 < uint64_t(h.width) * uint64_t(bpl))
        return kErrFileCorrupt;
    return kSuccess;
}

void fillInfo(const PcxHeader& h, FileInfo& info) {
    info.format = kFormatPcx;
    info.width = int32_t(h.width);
    info.height = int32_t(h.height);
    info.bitsPerPixel = h.outBpp;
    info.xResolution = h.xDpi;
    info.yResolution = h.yDpi;
}

// Reads the 16-entry header palette; an all-zero one means the default.
void headerPalette(const PcxHeader& h, ImageRecord& image) {
    // When the palette is left unread, the default colours set by allocateImage() stay.
    bool any = std::any_of(h.egaPalette.begin(), h.egaPalette.end(), [](uint8_t b) { return b; });
    if (!any)
        return;
    // Pixels of 2 bits can reach only the first four entries. The file stores red, green, blue;
    // the record's entries start with blue.
    int n = h.bitsPerPlane == 2 ? 4 : 16;
    for (int i = 0; i < n; ++i)
        image.palette[size_t(i)] = {h.egaPalette[size_t(i) * 3 + 2],
                                    h.egaPalette[size_t(i) * 3 + 1], h.egaPalette[size_t(i) * 3],
                                    0};
}

// 1 bit: bit 1 is white unless the header palette says otherwise. A header
// palette whose first two entries are equal (all zero in many writers) says
// nothing.
void monoPalette(const PcxHeader& h, ImageRecord& image) {
    const auto entry = [&](size_t i) {
        return PaletteEntry{h.egaPalette[i * 3 + 2], h.egaPalette[i * 3 + 1], h.egaPalette[i * 3],
                            0};
    };
    const PaletteEntry zero = entry(0), one = entry(1);
    if (zero == one) {
        image.palette[0] = {0, 0, 0, 0};
        image.palette[1] = {255, 255, 255, 0};
    } else {
        image.palette[0] = zero;
        image.palette[1] = one;
    }
}

// Checks the header and the data length, sets up the image and its palette, then expands one line
// of all planes at a time and repacks it into the image row. On a failure during the lines the
// image keeps what was decoded so far, and the caller has to discard it.
int decodePage(Bytes file, ImageRecord& image, const ProgressRange& progress) {
    PcxHeader h;
    int rc = parseHeader(file, h);
    if (rc != kSuccess)
        return rc;
    size_t dataEnd = file.size();
    bool tailPalette = false;
    // The colour table is 768 bytes after a 0x0C marker. It is cut off the data so that it cannot
    // be read as pixels, and the size test keeps the marker from being looked for inside the
    // header.
    if (h.outBpp == 8 && file.size() >= kHeaderSize + 769 && file[file.size() - 769] == 0x0C) {
        dataEnd = file.size() - 769;
        tailPalette = true;
    }
    Bytes data = file.subspan(kHeaderSize, dataEnd - kHeaderSize);
    const size_t lineBytes = h.bytesPerLine * size_t(h.planes);
    // A run codes at most 63 bytes in 2: a shorter stream cannot fill the page.
    const uint64_t needed = uint64_t(lineBytes) * uint64_t(h.height);
    // Tested before the image is allocated, so a tiny file cannot ask for a huge buffer. For 8000
    // bytes of lines, 100 encoded bytes yield at most (50 + 1) * 63 = 3213, so the file is
    // refused.
    const uint64_t possible = h.encoding ? (uint64_t(data.size()) / 2 + 1) * 63 : data.size();
    if (needed > possible)
        return kErrFileCorrupt;

    rc = allocateImage(image, int32_t(h.width), int32_t(h.height), h.outBpp);
    if (rc != kSuccess)
        return rc;
    image.xResolution = h.xDpi;
    image.yResolution = h.yDpi;
    if (h.outBpp == 1) {
        monoPalette(h, image);
    } else if (h.outBpp == 4) {
        headerPalette(h, image);
    } else if (h.outBpp == 8 && tailPalette) {
        // Without this table an 8-bit image keeps the grey palette from allocateImage().
        const uint8_t* p = file.data() + file.size() - 768;
        for (size_t i = 0; i < 256; ++i)
            image.palette[i] = {p[i * 3 + 2], p[i * 3 + 1], p[i * 3], 0};
    }

    std::vector<uint8_t> line(lineBytes);
    size_t in = 0;
    uint8_t runValue = 0;
    size_t runLeft = 0;  // runs may cross line ends in files of careless writers
    for (int64_t y = 0; y < h.height; ++y) {
        if (progressDue(y) && (rc = progress.step(uint64_t(y), uint64_t(h.height))) < 0)
            return rc;
        for (size_t o = 0; o < lineBytes;) {
            // What is left of a run is used up before the next byte is read, and a run longer than
            // the line carries over into the next one.
            if (runLeft) {
                size_t n = std::min(runLeft, lineBytes - o);
                std::fill_n(line.begin() + long(o), n, runValue);
                o += n;
                runLeft -= n;
                continue;
            }
            if (in >= data.size())
                return kErrFileCorrupt;
            uint8_t b = data[in++];
            // Two set top bits mark a run and the low six give its length: 0xC5 0x07 stands for
            // five bytes of 0x07. A length of 0 takes its two bytes and produces nothing. With
            // encoding 0 every byte is plain data.
            if (h.encoding && (b & 0xC0) == 0xC0) {
                if (in >= data.size())
                    return kErrFileCorrupt;
                runLeft = b & 0x3F;
                runValue = data[in++];
            } else {
                line[o++] = b;
            }
        }
        uint8_t* out = image.scanLine(int32_t(y));
        const auto w = int32_t(h.width);
        const size_t bpl = h.bytesPerLine;
        switch (h.outBpp) {
            case 1:
            case 8:
                // The file's line and the image row may be padded differently, so the shorter
                // length limits the copy.
                std::copy_n(line.begin(), std::min(bpl, size_t(image.bytesPerLine)), out);
                break;
            case 24:
                // The line holds all red bytes, then all green, then all blue; the image stores
                // each pixel as blue, green, red.
                for (int32_t x = 0; x < w; ++x) {
                    out[x * 3 + 2] = line[size_t(x)];
                    out[x * 3 + 1] = line[bpl + size_t(x)];
                    out[x * 3] = line[2 * bpl + size_t(x)];
                }
                break;
            case 4:
                for (int32_t x = 0; x < w; ++x) {
                    uint8_t v = 0;
                    if (h.bitsPerPlane == 1) {
                        // Plane p supplies bit p of the index: set bits in planes 0 and 2 give 1 +
                        // 4 = 5.
                        for (int p = 0; p < h.planes; ++p)
                            v |= uint8_t(indexAt(line.data() + size_t(p) * bpl, x, 1) << p);
                    } else if (h.bitsPerPlane == 2) {
                        // The leftmost pixel is in the top bits. Pixel 5 is in byte 1, shifted
                        // down by 6 - 2 = 4.
                        v = (line[size_t(x) / 4] >> (6 - 2 * (x & 3))) & 3;
                    } else {
                        v = indexAt(line.data(), x, 4);
                    }
                    setIndex(out, x, 4, v);
                }
                break;
        }
    }
    return kSuccess;
}

// Called once per plane line, so runs end with the line. Single bytes from 0xC0 up must be written
// as runs of one, because a reader would take them for a run mark: 7, 7, 7, 0xC1 becomes 0xC3 7
// 0xC1 0xC1.
void encodeRun(std::vector<uint8_t>& out, const uint8_t* p, size_t n) {
    size_t i = 0;
    while (i < n) {
        size_t run = 1;
        while (i + run < n && run < 63 && p[i + run] == p[i])
            ++run;
        if (run > 1 || (p[i] & 0xC0) == 0xC0)
            out.push_back(uint8_t(0xC0 | run));
        out.push_back(p[i]);
        i += run;
    }
}

}  // namespace

bool isDcx(Bytes file) {
    ByteReader r(file);
    return r.u32() == kDcxMagic && r.ok();
}

// The returned pages are views into file, which must outlive them. The table need not be sorted,
// so a page ends at the next larger offset: 4100, 9000 and 6000 in a file of 10000 bytes give
// pages of 1900, 1000 and 3000 bytes.
int dcxPages(Bytes file, std::vector<Bytes>& pages) {
    pages.clear();
    ByteReader r(file);
    if (r.u32() != kDcxMagic)
        return kErrFileCorrupt;
    std::vector<uint32_t> offsets;
    while (offsets.size() < kDcxTableEntries - 1) {
        uint32_t off = r.u32();
        if (!r.ok() || off == 0)
            break;
        // The magic number and one table entry take 8 bytes, so no page can start earlier.
        if (off < 8 || off >= file.size())
            return kErrFileCorrupt;
        offsets.push_back(off);
    }
    if (offsets.empty())
        return kErrFileCorrupt;
    for (uint32_t off : offsets) {
        size_t end = file.size();
        for (uint32_t other : offsets)
            if (other > off)
                end = std::min<size_t>(end, other);
        pages.push_back(file.subspan(off, end - off));
    }
    return kSuccess;
}

// Writes a full-size table whatever the page count, so the first page starts at byte 4100 and
// pages can be added later without moving the others. The pages must not be views into out, which
// is cleared first.
int dcxBuild(const std::vector<Bytes>& pages, std::vector<uint8_t>& out) {
    if (pages.empty() || pages.size() > kDcxTableEntries - 1)
        return kErrInvalidParameter;
    out.clear();
    try {
        ByteWriter w(out);
        w.u32(kDcxMagic);
        uint64_t offset = 4 + 4 * kDcxTableEntries;
        for (Bytes page : pages) {
            if (offset > UINT32_MAX)
                return kErrImageTooLarge;
            w.u32(uint32_t(offset));
            offset += page.size();
        }
        // Fills the unused entries; at least one is left, and its 0 ends the table.
        w.zeros(4 * (kDcxTableEntries - pages.size()));
        for (Bytes page : pages)
            w.bytes(page);
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
    return kSuccess;
}

int pcxInfo(Bytes file, FileInfo& info) {
    PcxHeader h;
    int rc = parseHeader(file, h);
    if (rc != kSuccess)
        return rc;
    fillInfo(h, info);
    return kSuccess;
}

int pcxDecode(Bytes file, ImageRecord& image, const ProgressRange& progress) {
    return decodePage(file, image, progress);
}

// Writes the header, then each row plane by plane, then the colour table for 8-bit images. Depths
// 16 and 32 are refused, so callers convert first. After a failure or a cancel, out holds a
// partial page.
int pcxEncode(const ImageRecord& image, std::vector<uint8_t>& out, const ProgressRange& progress) {
    if (!image.allocated())
        return kErrNoImage;
    const int bpp = image.bitsPerPixel;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24)
        return kErrUnsupportedDepth;
    const int32_t w = image.width;
    const int planes = bpp == 4 ? 4 : bpp == 24 ? 3 : 1;
    const int bitsPerPlane = (bpp == 8 || bpp == 24) ? 8 : 1;
    size_t bpl = bitsPerPlane == 8 ? size_t(w) : (size_t(w) + 7) / 8;
    // A 1-bit line of 17 pixels needs 3 bytes and is stored as 4.
    bpl += bpl & 1;  // lines are an even number of bytes
    // 1 bit: bits 1 = black under a header palette of white, black. Readers
    // that follow the header and those that take bit 1 as black both show it
    // right. Flip when our index 1 is the lighter one.
    bool invert = false;
    if (bpp == 1) {
        const PaletteEntry &a = image.palette[0], &b = image.palette[1];
        invert = luminance(a.red, a.green, a.blue) < luminance(b.red, b.green, b.blue);
    }
    out.clear();
    try {
        out.reserve(kHeaderSize + size_t(image.bytesPerLine) * size_t(image.height) / 2);
        ByteWriter wr(out);
        wr.u8(0x0A);
        wr.u8(5);
        wr.u8(1);
        wr.u8(uint8_t(bitsPerPlane));
        wr.u16(0);
        wr.u16(0);
        // The last column and row are stored, not the counts, since the corners are inclusive.
        wr.u16(uint16_t(w - 1));
        wr.u16(uint16_t(image.height - 1));
        wr.u16(uint16_t(std::clamp(image.xResolution, 0, 65535)));
        wr.u16(uint16_t(std::clamp(image.yResolution, 0, 65535)));
        for (int i = 0; i < 16; ++i) {
            PaletteEntry e{};
            if (bpp == 1)
                e = i == 0 ? PaletteEntry{255, 255, 255, 0} : PaletteEntry{};
            else if (bpp == 4 && i < image.colors)
                e = image.palette[size_t(i)];
            wr.u8(e.red);
            wr.u8(e.green);
            wr.u8(e.blue);
        }
        wr.u8(0);
        wr.u8(uint8_t(planes));
        wr.u16(uint16_t(bpl));
        // The word after the line length is 2 when all colours in use are grey, otherwise 1;
        // depths other than 8 get 1.
        bool grey = bpp == 8;
        for (int i = 0; i < image.colors && grey; ++i) {
            const PaletteEntry& e = image.palette[size_t(i)];
            grey = e.red == e.green && e.green == e.blue;
        }
        wr.u16(grey ? 2 : 1);
        wr.u16(0);
        wr.u16(0);
        // Pads to exactly 128 bytes, where decodePage() expects the pixel data to begin.
        wr.zeros(kHeaderSize - out.size());

        std::vector<uint8_t> plane(bpl);
        int rc;
        for (int32_t y = 0; y < image.height; ++y) {
            if (progressDue(y) && (rc = progress.step(uint64_t(y), uint64_t(image.height))) < 0)
                return rc;
            const uint8_t* row = image.scanLine(y);
            for (int p = 0; p < planes; ++p) {
                // Clearing the buffer for each plane keeps bits of the previous one out; the 4-bit
                // case sets single bits in it.
                std::fill(plane.begin(), plane.end(), 0);
                if (bpp == 1) {
                    for (size_t i = 0; i < (size_t(w) + 7) / 8; ++i)
                        plane[i] = invert ? uint8_t(~row[i]) : row[i];
                } else if (bpp == 8) {
                    std::copy_n(row, w, plane.begin());
                } else if (bpp == 24) {
                    // Planes go out as red, green, blue, while the row has blue first: plane 0
                    // reads offset 2 and plane 2 reads offset 0.
                    for (int32_t x = 0; x < w; ++x)
                        plane[size_t(x)] = row[x * 3 + (2 - p)];
                } else {
                    for (int32_t x = 0; x < w; ++x)
                        setIndex(plane.data(), x, 1, uint8_t((indexAt(row, x, 4) >> p) & 1));
                }
                encodeRun(out, plane.data(), bpl);
            }
        }
        if (bpp == 8) {
            out.push_back(0x0C);
            for (size_t i = 0; i < 256; ++i) {
                // The table must have all 256 entries to be found by its distance from the end, so
                // unused ones are written as black.
                const PaletteEntry e = int(i) < image.colors ? image.palette[i] : PaletteEntry{};
                out.push_back(e.red);
                out.push_back(e.green);
                out.push_back(e.blue);
            }
        }
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
    return kSuccess;
}

namespace {

constexpr int32_t kPcxSaves[] = {kFormatPcx, kFormatDcx, kFormatMultiPagePcx};
constexpr size_t kDcxTableBytes = 4 + 4 * kDcxTableEntries;

// A DCX file's page offsets, read once; the end of each page is the next
// larger offset or the end of the file.
int readDcxTable(const Source& source, std::vector<uint64_t>& starts, std::vector<uint64_t>& ends) {
    // A file may be shorter than a full table. The reader sees only the bytes obtained, and
    // running out of them ends the list just as a 0 does.
    uint8_t table[kDcxTableBytes];
    size_t got = 0;
    int rc = source.readAt(0, table, sizeof table, &got);
    if (rc != kSuccess)
        return rc;
    ByteReader r(Bytes(table, got));
    if (r.u32() != kDcxMagic)
        return kErrFileCorrupt;
    starts.clear();
    while (starts.size() < kDcxTableEntries - 1) {
        uint32_t off = r.u32();
        if (!r.ok() || off == 0)
            break;
        if (off < 8 || off >= source.size())
            return kErrFileCorrupt;
        starts.push_back(off);
    }
    if (starts.empty())
        return kErrFileCorrupt;
    std::vector<uint64_t> sorted = starts;
    std::sort(sorted.begin(), sorted.end());
    ends.clear();
    for (uint64_t off : starts) {
        // Looks for a strictly larger offset, so entries naming the same page get the same end
        // instead of an empty page.
        auto next = std::upper_bound(sorted.begin(), sorted.end(), off);
        ends.push_back(next == sorted.end() ? source.size() : *next);
    }
    return kSuccess;
}

// Serves pages out of a DCX file through the offsets read by open(), which must succeed first. The
// page numbers given to info() and load() must lie between 1 and pageCount(), as they index the
// tables unchecked. The source is held by reference and must outlive this object.
class DcxSource : public PageSource {
public:
    explicit DcxSource(const Source& source) : source_(source) {}
    int open() { return readDcxTable(source_, starts_, ends_); }
    int32_t pageCount() const override { return int32_t(starts_.size()); }
    int info(int32_t page, FileInfo& info) override {
        const size_t i = size_t(page - 1);
        FileBytes holder;
        Bytes header;
        // Fetches at most the 128 header bytes, so listing a long file does not read its pixels.
        int rc = source_.view(starts_[i], std::min<uint64_t>(kHeaderSize, ends_[i] - starts_[i]),
                              holder, header);
        if (rc != kSuccess)
            return rc;
        rc = pcxInfo(header, info);
        info.multiPagePcx = true;
        return rc;
    }
    int load(int32_t page, ImageRecord& image, const ProgressRange& progress) override {
        const size_t i = size_t(page - 1);
        FileBytes holder;
        Bytes bytes;
        int rc = source_.view(starts_[i], ends_[i] - starts_[i], holder, bytes);
        if (rc != kSuccess)
            return rc;
        return pcxDecode(bytes, image, progress);
    }

private:
    const Source& source_;
    std::vector<uint64_t> starts_, ends_;
};

// Writes the page after the file's end, then its entry in the page table.
class DcxAppender : public PageAppender {
public:
    // Remembers the page count and size at opening, which are the state rollback() returns to.
    DcxAppender(FileHandle& file, bool sync, int32_t pages)
        : file_(file), sync_(sync), pages_(pages), firstPages_(pages), firstSize_(file.size()) {}
    int32_t pageCount() const override { return pages_; }

    // Zeroes the added table entries before cutting the file, so the table does not point past the
    // end if the work stops in between. The object's own count and the handle's size change only
    // when all of that has worked.
    int rollback() override {
        const std::vector<uint8_t> none(4 * size_t(pages_ - firstPages_), 0);
        int rc = writeAt(file_.fd(), 4 + 4 * uint64_t(firstPages_), none);
        if (rc == kSuccess && sync_ && ::fdatasync(file_.fd()) != 0)
            rc = kErrFileWrite;
        if (rc == kSuccess && ::ftruncate(file_.fd(), off_t(firstSize_)) != 0)
            rc = kErrFileWrite;
        if (rc == kSuccess) {
            file_.setSize(firstSize_);
            pages_ = firstPages_;
        }
        return rc;
    }
    // The page is encoded in memory first, so encoding errors leave the file alone. Its bytes are
    // written, and flushed if asked, before the table entry; an interruption between the two
    // leaves unused bytes at the end but a valid list of pages.
    int append(const ImageRecord& image, const SaveRequest&,
               const ProgressRange& progress) override {
        // The last table entry must remain 0 to end the list, so 1023 pages is the limit.
        if (pages_ >= int32_t(kDcxTableEntries) - 1)
            return kErrInvalidParameter;
        std::vector<uint8_t> page;
        int rc = pcxEncode(image, page, progress);
        if (rc == kSuccess)
            rc = progress.end();  // the last chance to stop before the file changes
        if (rc != kSuccess)
            return rc;
        const uint64_t at = file_.size();
        // Table entries are 32-bit offsets, so the file may not grow beyond what they can express.
        if (at + page.size() > UINT32_MAX)
            return kErrImageTooLarge;
        std::vector<uint8_t> entry;
        ByteWriter(entry).u32(uint32_t(at));
        rc = writeAt(file_.fd(), at, page);
        if (rc == kSuccess && sync_ && ::fdatasync(file_.fd()) != 0)
            rc = kErrFileWrite;
        // The entries follow the 4-byte magic number: with two pages present, the third page's
        // entry is at byte 12.
        if (rc == kSuccess)
            rc = writeAt(file_.fd(), 4 + 4 * uint64_t(pages_), entry);
        if (rc == kSuccess && sync_ && ::fdatasync(file_.fd()) != 0)
            rc = kErrFileWrite;
        // Unlinks the page and cuts the file back to its former length. The handle's size and the
        // count were not yet raised, so the next append starts from the same place.
        if (rc != kSuccess) {
            const uint8_t none[4] = {0, 0, 0, 0};
            (void)writeAt(file_.fd(), 4 + 4 * uint64_t(pages_), none);
            (void)::ftruncate(file_.fd(), off_t(at));
            return rc;
        }
        file_.setSize(at + page.size());
        ++pages_;
        return kSuccess;
    }

private:
    FileHandle& file_;
    bool sync_;
    int32_t pages_;
    int32_t firstPages_;  // as the file was: for rollback()
    uint64_t firstSize_;
};

// A plain PCX, or a DCX whose table has no room, rewritten as a DCX of ours.
int rewriteAsDcx(FileHandle& file, int32_t kind) {
    // The page views point into bytes, which therefore has to live until dcxBuild() has copied
    // them. The whole new file is assembled in memory before the old contents are overwritten.
    FileBytes bytes;
    int rc = file.read(0, file.size(), bytes);
    if (rc != kSuccess)
        return rc;
    std::vector<Bytes> pages;
    if (kind == kFormatPcx)
        pages.push_back(bytes.span());
    else if ((rc = dcxPages(bytes.span(), pages)) != kSuccess)
        return rc;
    std::vector<uint8_t> dcx;
    if ((rc = dcxBuild(pages, dcx)) != kSuccess)
        return rc;
    if ((rc = writeAt(file.fd(), 0, dcx)) != kSuccess)
        return rc;
    // The new file may be shorter than the old one, and leftover bytes would count as part of the
    // last page.
    if (::ftruncate(file.fd(), off_t(dcx.size())) != 0)
        return kErrFileWrite;
    file.setSize(dcx.size());
    return kSuccess;
}

// Success with no appender set means that the file cannot be extended as it stands: it needs a
// rewrite that mode forbids, or its table is full. ImageFileWriter::begin() relies on this to fall
// back to a copy.
int openDcxAppender(FileHandle& file, AppendMode mode, std::unique_ptr<PageAppender>& appender) {
    uint8_t head[kHeaderSize] = {};
    size_t got = 0;
    int rc = file.readAt(0, head, sizeof head, &got);
    if (rc != kSuccess)
        return rc;
    const int32_t kind = detectFormat(Bytes(head, got));
    if (kind != kFormatDcx && kind != kFormatPcx)
        return kErrUnsupportedFormat;
    if (kind == kFormatPcx) {
        if (!mode.mayRewrite)
            return kSuccess;
        if ((rc = rewriteAsDcx(file, kind)) != kSuccess)
            return rc;
    }
    std::vector<uint64_t> starts, ends;
    if ((rc = readDcxTable(Source(file), starts, ends)) != kSuccess)
        return rc;
    // The table must have room for the new entry and the 0 that ends it
    // before the first page; other writers' tables may be shorter.
    auto roomy = [&] {
        const uint64_t first = *std::min_element(starts.begin(), starts.end());
        // With three pages, the magic number, three entries, the new one and the closing 0 take 24
        // bytes, so the first page must start at byte 24 or later.
        return starts.size() + 1 < kDcxTableEntries && 4 + 4 * (starts.size() + 2) <= first;
    };
    if (!roomy()) {
        // A full table cannot be helped by a rewrite, as the format has no more entries.
        if (!mode.mayRewrite || starts.size() + 1 >= kDcxTableEntries)
            return kSuccess;
        if ((rc = rewriteAsDcx(file, kFormatDcx)) != kSuccess)
            return rc;
        // The rewrite moved the pages, so the old offsets no longer apply.
        if ((rc = readDcxTable(Source(file), starts, ends)) != kSuccess)
            return rc;
    }
    appender = std::make_unique<DcxAppender>(file, mode.sync, int32_t(starts.size()));
    return kSuccess;
}

// PCX for format 1 page 1 (unless the name says DCX), DCX otherwise.
int encodePcxFamily(const ImageRecord& image, const SaveRequest& r, std::vector<uint8_t>& out,
                    const ProgressRange& progress) {
    std::vector<uint8_t> page;
    int rc = pcxEncode(image, page, progress);
    if (rc != kSuccess)
        return rc;
    // A plain PCX can hold only one page, so a later page number forces the container, as do the
    // DCX formats and the file name.
    const bool dcx = r.format != kFormatPcx || r.page > 1 || r.dcxByName;
    if (!dcx) {
        out = std::move(page);
        return kSuccess;
    }
    std::vector<Bytes> pages;
    if (r.page > 1) {
        const int32_t kind = detectFormat(r.existing);
        if (kind == kFormatDcx) {
            if ((rc = dcxPages(r.existing, pages)) != kSuccess)
                return rc;
        } else if (kind == kFormatPcx) {
            pages.push_back(r.existing);
        } else {
            return kErrUnsupportedFormat;
        }
        if (pages.size() < size_t(r.page - 1))
            return kErrPageNotFound;
        // Keeps the pages before the new one and drops the rest: saving page 3 into a file of five
        // leaves the first two followed by the new page.
        pages.resize(size_t(r.page - 1));
    }
    pages.push_back(page);
    return dcxBuild(pages, out);
}

}  // namespace

// The test needs all 128 header bytes and checks the version and encoding as well as the first
// byte, since one byte alone would match many other files.
const FormatEntry kPcxEntry{
    kFormatPcx,
    false,
    [](Bytes h) { return h.size() >= 128 && h[0] == 0x0A && h[1] <= 5 && h[1] != 1 && h[2] <= 1; },
    [](const Source& source, std::unique_ptr<PageSource>& pages) {
        return openSinglePage(source, pcxInfo, pcxDecode, pages);
    },
    {},  // saved by the DCX entry, which chooses PCX or DCX
    nullptr,
    nullptr,
};

// The test string is the magic number in little-endian byte order. The page source is handed over
// only after its table has been read, so a failed open leaves pages untouched.
const FormatEntry kDcxEntry{
    kFormatDcx,
    true,
    [](Bytes h) { return hasMagic(h, "\xB1\x68\xDE\x3A", 4); },
    [](const Source& source, std::unique_ptr<PageSource>& pages) {
        auto dcx = std::make_unique<DcxSource>(source);
        int rc = dcx->open();
        if (rc == kSuccess)
            pages = std::move(dcx);
        return rc;
    },
    kPcxSaves,
    encodePcxFamily,
    openDcxAppender,
};

}  // namespace pelx::imaging::detail
