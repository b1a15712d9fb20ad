/*
 * Opens a PDF through Poppler and renders its pages to image records. Opening checks the file,
 * reads the resolutions recorded in the document information and picks the render settings from
 * them; rendering a page then looks up its resolution, checks the resulting size, draws it and
 * stores it at the shallowest depth that loses nothing. The document and its list of resolutions
 * are shared state that open replaces together, so open must succeed before a page can be asked
 * for. The free functions at the end do both steps for a single call.
 */
#include "pelx/imaging/pdfreader.h"

#include <poppler-qt6.h>

#include <QImage>
#include <QString>
#include <QStringList>

#include <fstream>
#include <new>
#include <vector>

#include "pelx/imaging/kitresult.h"
#include "pelx/imaging/paint.h"

namespace pelx::imaging {
namespace {

// The resolutions our writer records, one "XxY" a page.
std::vector<std::pair<int32_t, int32_t>> recordedResolutions(const Poppler::Document& doc) {
    // The list is all or nothing: one malformed item, or a count that differs from the number of
    // pages, gives an empty list and so the default resolution for the whole document. "204x196
    // 300x300" in a two-page document gives (204, 196) and (300, 300).
    std::vector<std::pair<int32_t, int32_t>> list;
    const QStringList items = doc.info(QStringLiteral("PageResolutions")).split(u' ');
    for (const QString& item : items) {
        const QStringList xy = item.split(u'x');
        bool okX = false, okY = false;
        const int x = xy.size() == 2 ? xy[0].toInt(&okX) : 0;
        const int y = xy.size() == 2 ? xy[1].toInt(&okY) : 0;
        // Text without the two-number form ends here too, as okX and okY then stay false.
        if (!okX || !okY || x < 10 || y < 10 || x > 2400 || y > 2400)
            return {};
        list.emplace_back(x, y);
    }
    if (int(list.size()) != doc.numPages())
        return {};
    return list;
}

bool startsLikePdf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    char head[1024] = {};
    in.read(head, sizeof head);
    // The mark may stand anywhere in the first 1024 bytes, not just at the start. A shorter file
    // makes the read fail, but gcount still says how much of the buffer is filled.
    return std::string_view(head, std::size_t(in.gcount())).find("%PDF-") != std::string_view::npos;
}

// The shallowest depth that shows the rendered page as it is.
int depthOf(const QImage& page) {
    bool onlyBlackWhite = true;
    for (int y = 0; y < page.height(); ++y) {
        // Rows are read as 32-bit pixels, so the image must be in a 32-bit format; loadPage
        // converts it first.
        const auto* row = reinterpret_cast<const QRgb*>(page.constScanLine(y));
        for (int x = 0; x < page.width(); ++x) {
            const QRgb c = row[x];
            // One coloured pixel settles the answer, while 1 or 8 needs the whole page to be seen.
            if (qRed(c) != qGreen(c) || qGreen(c) != qBlue(c))
                return 24;
            if (qRed(c) != 0 && qRed(c) != 255)
                onlyBlackWhite = false;
        }
    }
    return onlyBlackWhite ? 1 : 8;
}

}  // namespace

struct PdfReader::Impl {
    std::unique_ptr<Poppler::Document> doc;
    std::vector<std::pair<int32_t, int32_t>> resolutions;
};

PdfReader::PdfReader() : impl_(std::make_unique<Impl>()) {}
PdfReader::~PdfReader() = default;

int PdfReader::open(const std::filesystem::path& file) {
    // The old document goes first, so after a failed open the reader holds none and pageCount
    // gives 0.
    impl_->doc.reset();
    impl_->resolutions.clear();
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return kErrFileNotFound;
    if (!startsLikePdf(file))
        return kErrFileCorrupt;
    try {
        auto doc = Poppler::Document::load(QString::fromStdString(file.string()));
        if (!doc)
            return kErrFileCorrupt;
        // Poppler does hand back a document that needs a password, only locked, so this has to be
        // asked separately.
        if (doc->isLocked())
            return kErrFileRead;
        if (doc->numPages() < 1)
            return kErrFileCorrupt;
        impl_->resolutions = recordedResolutions(*doc);
        // A page that is one image shown at its own resolution maps pixel to
        // pixel; smoothing would only blur it (and turn a fax page grey).
        const bool smooth = impl_->resolutions.empty();
        doc->setRenderHint(Poppler::Document::Antialiasing, smooth);
        doc->setRenderHint(Poppler::Document::TextAntialiasing, smooth);
        if (!smooth)
            doc->setRenderBackend(Poppler::Document::QPainterBackend);
        impl_->doc = std::move(doc);
        return kSuccess;
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
}

int32_t PdfReader::pageCount() const {
    return impl_->doc ? impl_->doc->numPages() : 0;
}

int PdfReader::pageResolution(int32_t page, int32_t& xDpi, int32_t& yDpi) const {
    if (!impl_->doc)
        return kErrNoImage;
    // The range check also guards the index below: a list that isn't empty has exactly one entry a
    // page.
    if (page < 1 || page > pageCount())
        return kErrPageNotFound;
    xDpi = yDpi = kPdfRenderResolution;
    if (!impl_->resolutions.empty())
        std::tie(xDpi, yDpi) = impl_->resolutions[std::size_t(page - 1)];
    return kSuccess;
}

int PdfReader::loadPage(int32_t page, ImageRecord& image) const {
    int32_t xDpi = 0, yDpi = 0;
    if (int r = pageResolution(page, xDpi, yDpi); r != kSuccess)
        return r;
    try {
        // Poppler counts pages from 0, the kit from 1.
        std::unique_ptr<Poppler::Page> p(impl_->doc->page(page - 1));
        if (!p)
            return kErrFileCorrupt;
        // Refuse sizes beyond the kit's limits before rendering them.
        const QSizeF points = p->pageSizeF();
        // Page sizes are in points, 72 to the inch: 595 points at 300 dpi make about 2479 pixels.
        // The factor 4 below is the bytes of a rendered 32-bit pixel.
        const double w = points.width() * xDpi / 72.0, h = points.height() * yDpi / 72.0;
        if (w < 1 || h < 1 || w > kMaxImageDimension || h > kMaxImageDimension ||
            w * h * 4 > double(kMaxImageBytes))
            return kErrImageTooLarge;
        const QImage rendered = p->renderToImage(xDpi, yDpi).convertToFormat(QImage::Format_RGB32);
        if (rendered.isNull())
            return kErrFileCorrupt;
        // Built aside and moved over at the end, so `image` keeps its content when a step fails.
        ImageRecord result;
        if (int r = fromQImage(rendered, result, depthOf(rendered)); r != kSuccess)
            return r;
        result.xResolution = xDpi;
        result.yResolution = yDpi;
        image = std::move(result);
        return kSuccess;
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
}

int pdfPageCount(const std::filesystem::path& file, int32_t& pages) {
    PdfReader reader;
    if (int r = reader.open(file); r != kSuccess)
        return r;
    pages = reader.pageCount();
    return kSuccess;
}

// Opens and parses the document anew on each call; for many pages, one PdfReader kept open saves
// that work.
int loadPdfPage(const std::filesystem::path& file, int32_t page, ImageRecord& image) {
    PdfReader reader;
    if (int r = reader.open(file); r != kSuccess)
        return r;
    return reader.loadPage(page, image);
}

}  // namespace pelx::imaging
