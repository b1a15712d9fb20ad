/*
 * Draws the synthetic pages the tests feed in, looks at finished PDFs through the command-line
 * tools and measures how far two images differ. Each look goes through runTool, which starts a
 * process and returns its standard output: the page count and sizes are parsed from that text,
 * while the two image helpers let the tool write a PNG into workDir and load it back. A failed run
 * comes back as a plain value, -1 or an empty result, so the caller has to check what it got.
 */
#include "pdftools.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStringList>

#include <cmath>
#include <regex>
#include <sstream>

#include "pelx/imaging/convert.h"
#include "pelx/imaging/fileio.h"
#include "pelx/imaging/kitresult.h"
#include "pelx/imaging/paint.h"

namespace pelx::imaging::pdftest {
namespace {

// The weights are thousandths that add up to 1000, so white gives 255 and pure red 255 * 299 /
// 1000 = 76.
int brightness(uint32_t rgb) {
    return int((((rgb >> 16) & 0xff) * 299 + ((rgb >> 8) & 0xff) * 587 + (rgb & 0xff) * 114) /
               1000);
}

}  // namespace

ImageRecord makeTextPage(int32_t width, int32_t height, int bitsPerPixel, int32_t dpi) {
    QImage canvas(width, height, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        // The painter lives in its own block so that it has finished before the canvas is read
        // below.
        QPainter p(&canvas);
        QFont font("DejaVu Sans");
        font.setPixelSize(std::max(8, dpi / 6));
        p.setFont(font);
        p.setPen(QColor(20, 20, 20));
        const int line = dpi / 3;
        // dpi must be at least 3, or the step is 0 and y stands still. A page shorter than dpi
        // gets no lines and stays white.
        for (int y = dpi / 2, n = 0; y < height - dpi / 2; y += line, ++n)
            p.drawText(dpi / 3, y, QStringLiteral("Line %1 of the quick brown fox").arg(n));
    }
    ImageRecord image;
    fromQImage(canvas, image, 24);
    if (bitsPerPixel == 8)
        convertToGrey8(image);
    if (bitsPerPixel == 1)
        convertToBlackWhite(image, 128);
    image.xResolution = image.yResolution = dpi;
    return image;
}

ImageRecord makePhotoPage(int32_t width, int32_t height, int32_t dpi) {
    ImageRecord image;
    allocateImage(image, width, height, 24);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = image.scanLine(y);
        for (int32_t x = 0; x < width; ++x) {
            // Bytes run blue, green, red. Red grows to the right, green downwards, and blue waves
            // between 28 and 228.
            row[x * 3 + 2] = uint8_t(255 * x / width);
            row[x * 3 + 1] = uint8_t(255 * y / height);
            row[x * 3] = uint8_t(128 + 100 * std::sin((x + y) / 40.0));
        }
    }
    image.xResolution = image.yResolution = dpi;
    return image;
}

std::string runTool(const std::string& program, const std::vector<std::string>& args, int* status) {
    QStringList list;
    for (const auto& a : args)
        list << QString::fromStdString(a);
    QProcess process;
    process.start(QString::fromStdString(program), list);
    // False after two minutes, and also when the program could not be started; both give status
    // -1.
    if (!process.waitForFinished(120000)) {
        if (status)
            *status = -1;
        return {};
    }
    // A crash has no usable exit code, so it is reported as -1 and a caller's test for 0 covers
    // it.
    if (status)
        *status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return process.readAllStandardOutput().toStdString();
}

bool havePdfTools() {
    int status = -1;
    runTool("pdfinfo", {"-v"}, &status);
    return status == 0;
}

int pdfPageCount(const std::filesystem::path& pdf) {
    int status = -1;
    const std::string out = runTool("pdfinfo", {pdf.string()}, &status);
    std::smatch m;
    if (status != 0 || !std::regex_search(out, m, std::regex("Pages:\\s+(\\d+)")))
        return -1;
    return std::stoi(m[1]);
}

std::vector<PdfPageSize> pdfPageSizes(const std::filesystem::path& pdf) {
    // The page range makes pdfinfo print one numbered size line per page, which is what the
    // pattern looks for.
    const std::string out = runTool("pdfinfo", {"-f", "1", "-l", "9999", pdf.string()});
    std::vector<PdfPageSize> sizes;
    const std::regex size("Page\\s+\\d+ size:\\s+([0-9.]+) x ([0-9.]+) pts");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), size); it != std::sregex_iterator();
         ++it)
        sizes.push_back({std::stod((*it)[1]), std::stod((*it)[2])});
    return sizes;
}

ImageRecord renderWithPdftoppm(const std::filesystem::path& pdf, int page, int dpi,
                               const std::filesystem::path& workDir) {
    // With -singlefile the tool writes exactly prefix.png. A second render of the same page
    // replaces that file, which does no harm because the first has already been loaded.
    const std::filesystem::path prefix = workDir / ("page" + std::to_string(page));
    int status = -1;
    runTool("pdftoppm",
            {"-png", "-r", std::to_string(dpi), "-f", std::to_string(page), "-l",
             std::to_string(page), "-singlefile", pdf.string(), prefix.string()},
            &status);
    ImageRecord image;
    if (status != 0 || loadFile(prefix.string() + ".png", image) != kSuccess)
        return {};
    return image;
}

ImageRecord extractWithPdfimages(const std::filesystem::path& pdf, int page,
                                 const std::filesystem::path& workDir) {
    const std::filesystem::path prefix = workDir / ("image" + std::to_string(page));
    int status = -1;
    runTool("pdfimages",
            {"-png", "-f", std::to_string(page), "-l", std::to_string(page), pdf.string(),
             prefix.string()},
            &status);
    ImageRecord image;
    // pdfimages numbers its output from 000, so this is the first image of the page.
    if (status != 0 || loadFile(prefix.string() + "-000.png", image) != kSuccess)
        return {};
    return image;
}

double differingShare(const ImageRecord& a, const ImageRecord& b, int tolerance, double* mean) {
    // An empty record from a failed render also ends here. *mean is not written in this case.
    if (a.width != b.width || a.height != b.height || a.width == 0)
        return 1.0;
    uint64_t differing = 0, total = 0;
    for (int32_t y = 0; y < a.height; ++y)
        for (int32_t x = 0; x < a.width; ++x) {
            // Both pixels are read as RGB, so the two images may differ in depth.
            const int d = std::abs(brightness(pixelRgb(a, x, y)) - brightness(pixelRgb(b, x, y)));
            total += uint64_t(d);
            if (d > tolerance)
                ++differing;
        }
    const double pixels = double(a.width) * double(a.height);
    if (mean)
        *mean = double(total) / pixels;
    return double(differing) / pixels;
}

}  // namespace pelx::imaging::pdftest
