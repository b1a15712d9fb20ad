/*
 * Collects pages as encoded images with optional recognised words and turns them into one PDF
 * document. Adding a page encodes it at once and appends it to the page list only on success. The
 * whole file is built in memory from that list, and the disk is touched only when it is saved.
 * Object numbers are computed from page and font indexes beforehand, so an object can refer to one
 * that is written later. Converting an image file feeds its pages one by one through the same
 * adding methods and saves at the end.
 */
#include "pelx/imaging/pdfwriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <string_view>

#include "codedpagesource.h"
#include "pageencoding.h"
#include "pelx/atomicfile.h"
#include "pelx/imaging/convert.h"
#include "pelx/imaging/fileio.h"
#include "pelx/imaging/kitresult.h"
#include "textlayer.h"

namespace pelx::imaging {
namespace {

using pdf::number;

// Object numbers: the fixed objects first, three for each page, then two for
// each text font.
constexpr int kCatalog = 1, kPages = 2, kInfo = 3, kEmptyGlyph = 4, kFirstPage = 5;
// Page i owns three consecutive numbers: page, content and image, so page 0 has 5, 6 and 7 and
// page 1 has 8, 9 and 10. Called with the page count, it gives the first number after the last
// page, where the fonts start.
int pageObject(std::size_t i) {
    return kFirstPage + int(i) * 3;
}
int contentObject(std::size_t i) {
    return pageObject(i) + 1;
}
int imageObject(std::size_t i) {
    return pageObject(i) + 2;
}

// Every coding other than G4 and Jpeg is written as Flate, so a new coding needs its own case
// here.
const char* filterName(PdfCoding c) {
    switch (c) {
        case PdfCoding::G4:
            return "/CCITTFaxDecode";
        case PdfCoding::Jpeg:
            return "/DCTDecode";
        default:
            return "/FlateDecode";
    }
}

std::string ref(int object) {
    return std::to_string(object) + " 0 R";
}

// The resolutions a page is laid out at: its own (300 dpi when it gives
// none), changed alike on both axes where needed to give a page size readers
// accept, 3 to 14400 points a side.
std::pair<int32_t, int32_t> layoutDpi(const PdfWriter::Page& p) {
    double x = p.xResolution > 0 ? p.xResolution : kPdfDefaultResolution;
    double y = p.yResolution > 0 ? p.yResolution : kPdfDefaultResolution;
    // A side of n pixels measures n * 72 / dpi points, so 14400 points at most means n / 200 dpi
    // at least: 30000 pixels need 150 dpi. Rounding up here keeps the limit intact through the
    // final rounding.
    const double lowX = std::ceil(p.width * 72.0 / 14400),
                 lowY = std::ceil(p.height * 72.0 / 14400);
    // At least 3 points a side means at most 24 dpi for each pixel: 10 pixels allow 240 dpi.
    const double highX = p.width * 24.0, highY = p.height * 24.0;
    const double grow = std::max({1.0, lowX / x, lowY / y});
    x *= grow, y *= grow;
    // One factor for both axes keeps the proportions: 10 by 10 pixels at 300 dpi gives 0.8, so 240
    // dpi each way and a page of 3 by 3 points.
    const double shrink = std::min({1.0, highX / x, highY / y});
    x *= shrink, y *= shrink;
    // A page too long one way and too thin the other keeps the upper limit.
    x = std::min(std::max(x, lowX), highX), y = std::min(std::max(y, lowY), highY);
    return {int32_t(std::max(1.0, std::round(x))), int32_t(std::max(1.0, std::round(y)))};
}

class Serializer {
public:
    void begin(int object) {
        // The table is indexed by object number, so objects may be written in any order. Every
        // number up to the highest must have been begun before finish(), which lists them all as
        // in use.
        if (std::size_t(object) >= offsets_.size())
            offsets_.resize(std::size_t(object) + 1);
        // Taken before the header is added, because the cross-reference table must point at the
        // object number itself.
        offsets_[std::size_t(object)] = out_.size();
        add(std::to_string(object) + " 0 obj\n");
    }
    void object(int object, const std::string& body) {
        begin(object);
        add(body + "\nendobj\n");
    }
    // The dictionary entries come without their brackets and may be empty. /Length counts the data
    // alone, not the line break before endstream.
    void stream(int object, const std::string& dict, std::string_view data) {
        begin(object);
        add("<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n");
        add(data);
        add("\nendstream\nendobj\n");
    }
    void add(std::string_view s) { out_.insert(out_.end(), s.begin(), s.end()); }

    // Moves the buffer out, so the serializer is used up afterwards.
    std::vector<uint8_t> finish() {
        const std::size_t xref = out_.size();
        add("xref\n0 " + std::to_string(offsets_.size()) + "\n0000000000 65535 f \n");
        char entry[24];
        for (std::size_t i = 1; i < offsets_.size(); ++i) {
            // Each entry must be exactly 20 bytes long, hence the space before the line break.
            std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offsets_[i]);
            add(entry);
        }
        add("trailer\n<< /Size " + std::to_string(offsets_.size()) + " /Root " + ref(kCatalog) +
            " /Info " + ref(kInfo) + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n");
        return std::move(out_);
    }

private:
    std::vector<uint8_t> out_;
    // Slot 0 is the free entry that heads the cross-reference table; it also makes the table's
    // size the highest number plus one, as /Size requires.
    std::vector<std::size_t> offsets_{0};
};

}  // namespace

int PdfWriter::addPage(const ImageRecord& image, PdfCoding coding,
                       std::span<const PdfTextWord> words, int32_t jpegQuality) {
    if (!image.allocated())
        return kErrNoImage;
    if (image.width <= 0 || image.height <= 0)
        return kErrInvalidImageSize;
    try {
        Page page;
        // The order of the tests matters: 1-bit images go to G4 and colour images of up to 8 bits
        // to Flate before the photo test is reached, so only grey or deeper images are ever judged
        // by it.
        if (coding == PdfCoding::Automatic)
            coding = image.bitsPerPixel == 1                          ? PdfCoding::G4
                     : image.bitsPerPixel <= 8 && !isGreyScale(image) ? PdfCoding::Flate
                     : pdf::looksLikePhoto(image)                     ? PdfCoding::Jpeg
                                                                      : PdfCoding::Flate;
        // Stays the result when the coding matches none of the branches below.
        int r = kErrInvalidParameter;
        if (coding == PdfCoding::G4 && image.bitsPerPixel != 1) {
            // The caller's image is const, so the reduction to black and white works on a copy.
            ImageRecord bw;
            r = copyImage(bw, image);
            if (r == kSuccess)
                r = convertToBlackWhite(bw);
            if (r == kSuccess)
                r = pdf::encodeG4(bw, page);
        } else if (coding == PdfCoding::G4) {
            r = pdf::encodeG4(image, page);
        } else if (coding == PdfCoding::Jpeg) {
            r = pdf::encodeJpeg(image, jpegQuality, page);
        } else if (coding == PdfCoding::Flate) {
            r = pdf::encodeFlate(image, page);
        }
        if (r != kSuccess)
            return r;
        page.words.assign(words.begin(), words.end());
        // Reached only after the encoding succeeded; a failed call leaves the document as it was.
        pages_.push_back(std::move(page));
        return kSuccess;
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
}

int PdfWriter::addCodedPage(CodedImage coded, std::span<const PdfTextWord> words) {
    try {
        Page page;
        if (int r = pdf::pageFromCoded(std::move(coded), page); r != kSuccess)
            return r;
        page.words.assign(words.begin(), words.end());
        pages_.push_back(std::move(page));
        return kSuccess;
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
}

std::vector<uint8_t> PdfWriter::toBytes() const {
    Serializer s;
    // The comment's high bytes mark the file as binary for transfer programs.
    s.add("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    s.object(kCatalog, "<< /Type /Catalog /Pages " + ref(kPages) + " >>");
    std::string kids;
    for (std::size_t i = 0; i < pages_.size(); ++i)
        kids += ref(pageObject(i)) + " ";
    s.object(kPages, "<< /Type /Pages /Kids [" + kids + "] /Count " +
                         std::to_string(pages_.size()) + " >>");
    // The words of all pages are collected before any page is written, because the page
    // dictionaries name the fonts and the text layers need the final codes.
    pdf::TextFonts fonts;
    for (const Page& p : pages_)
        for (const PdfTextWord& w : p.words)
            fonts.add(w.text);
    const int firstFont = pageObject(pages_.size());
    std::string fontResources;
    for (std::size_t f = 0; f < fonts.fontCount(); ++f)
        fontResources += " /" + pdf::fontName(f) + " " + ref(firstFont + 2 * int(f));
    // Each page's image resolution, so that a reader of ours opens the pages
    // at the pixels they were written with.
    std::string resolutions;
    for (const Page& p : pages_) {
        const auto [x, y] = layoutDpi(p);
        resolutions += std::to_string(x) + "x" + std::to_string(y) + " ";
    }
    if (!resolutions.empty())
        resolutions.pop_back();
    s.object(kInfo, "<< /Producer (pelx imaging) /PageResolutions (" + resolutions + ") >>");
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        const Page& p = pages_[i];
        const auto [xDpi, yDpi] = layoutDpi(p);
        // Uses the same resolutions as /PageResolutions, so size and pixels agree: 1700 by 1100
        // pixels at 200 by 100 dpi make a page of 612 by 792 points.
        const double w = p.width * 72.0 / xDpi, h = p.height * 72.0 / yDpi;
        const bool text = !p.words.empty();
        s.object(pageObject(i),
                 "<< /Type /Page /Parent " + ref(kPages) + " /MediaBox [0 0 " + number(w) + " " +
                     number(h) + "] /Resources << /XObject << /Im0 " + ref(imageObject(i)) + " >>" +
                     (text && !fontResources.empty() ? " /Font <<" + fontResources + " >>"
                                                     : std::string()) +
                     " >> /Contents " + ref(contentObject(i)) + " >>");
        // An image fills the unit square, so the matrix stretches it to the whole page. The q and
        // Q pair keeps that matrix away from the text that follows.
        const std::string content = "q " + number(w) + " 0 0 " + number(h) + " 0 0 cm /Im0 Do Q\n" +
                                    pdf::textLayer(p, fonts, xDpi, yDpi, h);
        s.stream(contentObject(i), "", content);
        std::string dict = "/Type /XObject /Subtype /Image /Width " + std::to_string(p.width) +
                           " /Height " + std::to_string(p.height) + " /ColorSpace " +
                           p.colourSpace + " /BitsPerComponent " +
                           std::to_string(p.bitsPerComponent) + " /Filter " + filterName(p.coding);
        if (!p.decodeParms.empty())
            dict += " /DecodeParms " + p.decodeParms;
        s.stream(imageObject(i), dict,
                 std::string_view(reinterpret_cast<const char*>(p.data.data()), p.data.size()));
    }
    // Written even without text, so that every object number is in use.
    s.stream(kEmptyGlyph, "", pdf::emptyGlyph());
    for (std::size_t f = 0; f < fonts.fontCount(); ++f) {
        const int font = firstFont + 2 * int(f);
        s.object(font, fonts.fontDictionary(f, kEmptyGlyph, font + 1));
        s.stream(font + 1, "", fonts.toUnicode(f));
    }
    return s.finish();
}

int PdfWriter::save(const std::filesystem::path& file) const {
    if (pages_.empty())
        return kErrNoImage;
    try {
        const std::vector<uint8_t> bytes = toBytes();
        std::string error;
        if (!writeFileAtomically(
                file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                &error)) {
            // Tells a missing folder (kErrFileCreate) from a write that failed in an existing one
            // (kErrFileWrite). A bare file name has no parent path and is looked up in the current
            // folder.
            std::error_code ec;
            const auto dir = file.parent_path().empty() ? "." : file.parent_path();
            return std::filesystem::is_directory(dir, ec) ? kErrFileWrite : kErrFileCreate;
        }
        return kSuccess;
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
}

int writePdfFromFile(const std::filesystem::path& in, const std::filesystem::path& out,
                     const std::function<int(int percent)>& progress) {
    int32_t pages = 0;
    if (int r = pageCount(in, pages); r != kSuccess)
        return r;
    PdfWriter writer;
    pdf::CodedPageSource source(in);
    for (int32_t page = 1; page <= pages; ++page) {
        CodedImage coded;
        // Coded data is taken over as it is where the source can supply it; any failure to read it
        // falls back to decoding the page and encoding it anew.
        int r = source.read(page, coded);
        if (r == kSuccess) {
            r = writer.addCodedPage(std::move(coded));
        } else {
            ImageRecord image;
            LoadOptions options;
            options.page = page;
            r = loadFile(in, image, options);
            if (r == kSuccess)
                r = writer.addPage(image);
        }
        if (r != kSuccess)
            return r;
        if (progress) {
            // A negative answer ends the conversion and becomes its result, before anything is
            // written. Page 1 of 3 reports 33, and 100 is reported before the file is saved.
            if (const int answer = progress(int(int64_t(page) * 100 / pages)); answer < 0)
                return answer;
        }
    }
    return writer.save(out);
}

}  // namespace pelx::imaging
