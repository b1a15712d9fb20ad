// Taking a page's coded bytes out of a file, for embedding without
// recompressing.

#include <fstream>
#include <iterator>

#include "codedpagesource.h"
#include "memorytiff.h"
#include "pageencoding.h"
#include "pelx/imaging/fileio.h"
#include "pelx/imaging/kitresult.h"

namespace pelx::imaging {
namespace {

// Rounds to whole dots per inch: 80 per centimetre is 203.2 and becomes 203. A missing or negative
// value becomes 0, which means no resolution given. Units other than centimetres are taken as
// inches.
int32_t dotsPerInch(float value, uint16_t unit) {
    if (value <= 0)
        return 0;
    return int32_t((unit == RESUNIT_CENTIMETER ? value * 2.54f : value) + 0.5f);
}

// The page the handle is on, as coded bytes.
int readTiffG4(pdf::TiffHandle& t, CodedImage& coded) {
    // TIFFGetField leaves a variable alone when the tag is absent, so these initial values serve
    // as the defaults. A compression of 0 then fails the G4 test below.
    uint16_t compression = 0, bits = 1, samples = 1, photometric = PHOTOMETRIC_MINISWHITE;
    uint16_t fill = FILLORDER_MSB2LSB, orientation = ORIENTATION_TOPLEFT, unit = RESUNIT_INCH;
    uint32_t width = 0, height = 0, options = 0;
    float xres = 0, yres = 0;
    TIFFGetField(t.get(), TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(t.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(t.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(t.get(), TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(t.get(), TIFFTAG_FILLORDER, &fill);
    TIFFGetFieldDefaulted(t.get(), TIFFTAG_ORIENTATION, &orientation);
    TIFFGetField(t.get(), TIFFTAG_GROUP4OPTIONS, &options);
    TIFFGetField(t.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(t.get(), TIFFTAG_IMAGELENGTH, &height);
    // Only what a PDF reader decodes the same way: one strip, top-down,
    // no uncompressed-mode escapes.
    if (compression != COMPRESSION_CCITTFAX4 || bits != 1 || samples != 1 || TIFFIsTiled(t.get()) ||
        TIFFNumberOfStrips(t.get()) != 1 || orientation != ORIENTATION_TOPLEFT ||
        (options & GROUP4OPT_UNCOMPRESSED) ||
        (photometric != PHOTOMETRIC_MINISWHITE && photometric != PHOTOMETRIC_MINISBLACK))
        return kErrUnsupportedCompression;
    // Both sizes are checked while still unsigned, so the casts to int32_t further down can't
    // overflow.
    if (width == 0 || height == 0 || width > uint32_t(kMaxImageDimension) ||
        height > uint32_t(kMaxImageDimension))
        return kErrFileCorrupt;
    // The count comes from the file, so it is bounded before it sizes the buffer. libtiff owns the
    // array it points to.
    uint64_t* counts = nullptr;
    if (!TIFFGetField(t.get(), TIFFTAG_STRIPBYTECOUNTS, &counts) || !counts || counts[0] == 0 ||
        counts[0] > kMaxImageBytes)
        return kErrFileCorrupt;
    coded.bytes.resize(std::size_t(counts[0]));
    const tmsize_t got = TIFFReadRawStrip(t.get(), 0, coded.bytes.data(), tmsize_t(counts[0]));
    if (got <= 0)
        return kErrFileCorrupt;
    // Fewer bytes than the header promised may have been read; the rest of the buffer is cut off.
    coded.bytes.resize(std::size_t(got));
    // A raw read returns the bytes as stored, without undoing the fill order. A PDF expects the
    // first pixel's code in the highest bit, so strips stored the other way round are turned: 0x01
    // becomes 0x80.
    if (fill == FILLORDER_LSB2MSB)
        TIFFReverseBits(coded.bytes.data(), got);
    TIFFGetField(t.get(), TIFFTAG_XRESOLUTION, &xres);
    TIFFGetField(t.get(), TIFFTAG_YRESOLUTION, &yres);
    TIFFGetFieldDefaulted(t.get(), TIFFTAG_RESOLUTIONUNIT, &unit);
    coded.coding = PdfCoding::G4;
    coded.width = int32_t(width);
    coded.height = int32_t(height);
    coded.components = 1;
    coded.xResolution = dotsPerInch(xres, unit);
    coded.yResolution = dotsPerInch(yres, unit);
    // The coded bits are left as they are; only this flag tells the PDF page which value is black.
    coded.minIsBlack = photometric == PHOTOMETRIC_MINISBLACK;
    return kSuccess;
}

int readJpeg(const std::filesystem::path& file, std::vector<uint8_t> bytes, CodedImage& coded) {
    // A header that can't be parsed is a corrupt file, while one that parses but has, say, four
    // components is merely unsupported, which sends the caller to decoding the image.
    const std::optional<pdf::JpegFrame> frame = pdf::parseJpegHeader(bytes);
    if (!frame)
        return kErrFileCorrupt;
    if (!frame->embeddable())
        return kErrUnsupportedCompression;
    coded.width = frame->width;
    coded.height = frame->height;
    coded.components = frame->components;
    FileInfo info;
    // The resolution is optional: when the file information can't be read, both values stay 0 and
    // the page is still taken.
    if (fileInfo(file, info) == kSuccess) {
        coded.xResolution = info.xResolution;
        coded.yResolution = info.yResolution;
    }
    coded.coding = PdfCoding::Jpeg;
    coded.bytes = std::move(bytes);
    return kSuccess;
}

}  // namespace

namespace pdf {

CodedPageSource::CodedPageSource(std::filesystem::path file) : file_(std::move(file)) {}
CodedPageSource::~CodedPageSource() = default;

int CodedPageSource::read(int32_t page, CodedImage& coded) {
    // Cleared first, so that early returns never leave the bytes of an earlier page in `coded`.
    coded = CodedImage{};
    if (page < 1)
        return kErrInvalidParameter;
    // The file is examined on the first call with a valid page number. The outcome is kept in
    // probe_, so a file of the wrong kind is turned down on later calls without being opened
    // again.
    if (!probed_) {
        probed_ = true;
        std::error_code ec;
        if (!std::filesystem::exists(file_, ec))
            return probe_ = kErrFileNotFound;
        std::ifstream in(file_, std::ios::binary);
        uint8_t head[4] = {};
        in.read(reinterpret_cast<char*>(head), 4);
        // A file of under 4 bytes is simply neither format. One that can't be opened reads nothing
        // and doesn't reach its end, so it counts as a read error.
        if (!in)
            return probe_ = in.gcount() < 4 && in.eof() ? kErrUnsupportedCompression : kErrFileRead;
        jpeg_ = head[0] == 0xFF && head[1] == 0xD8;
        const bool tiff = (head[0] == 'I' && head[1] == 'I' && head[2] == 42 && head[3] == 0) ||
                          (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && head[3] == 42);
        if (!jpeg_ && !tiff)
            return probe_ = kErrUnsupportedCompression;
        if (tiff) {
            // libtiff opens a file on its first directory, hence directory_ starts at 1.
            tiff_ = openFileTiff(file_.c_str(), "r");
            if (!tiff_)
                return probe_ = kErrFileRead;
            directory_ = 1;
        }
        probe_ = kSuccess;
    }
    if (probe_ != kSuccess)
        return probe_;
    if (jpeg_) {
        // A JPEG file holds one page, so any other number is refused before the file is read.
        if (page != 1)
            return kErrSinglePageFormat;
        // The size is checked before the whole file is taken into memory.
        std::error_code ec;
        const auto size = std::filesystem::file_size(file_, ec);
        if (ec || size > kMaxImageBytes)
            return kErrFileRead;
        std::ifstream in(file_, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
        const int r = readJpeg(file_, std::move(bytes), coded);
        if (r != kSuccess)
            coded = CodedImage{};
        return r;
    }
    // Pages read in order step to the next directory instead of counting
    // from the first again.
    if (page == directory_ + 1 && TIFFReadDirectory(tiff_.get())) {
        directory_ = page;
    } else if (page != directory_) {
        if (!TIFFSetDirectory(tiff_.get(), tdir_t(page - 1))) {
            directory_ = 0;
            return kErrPageNotFound;
        }
        directory_ = page;
    }
    const int r = readTiffG4(tiff_, coded);
    // readTiffG4 may fail after it has sized or filled the buffer, so the partial result is
    // dropped.
    if (r != kSuccess)
        coded = CodedImage{};
    return r;
}

}  // namespace pdf

int readCodedPage(const std::filesystem::path& file, int32_t page, CodedImage& coded) {
    // Each call makes a new source and so opens the file again; a CodedPageSource kept by the
    // caller avoids that for a run of pages.
    return pdf::CodedPageSource(file).read(page, coded);
}

}  // namespace pelx::imaging
