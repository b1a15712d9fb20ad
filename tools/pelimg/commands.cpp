/*
 * Carries out the info, convert and formats commands through the imaging kit. run picks the
 * command; convert reads its own options, opens the input and then either hands the pages to
 * convertToPdf or copies them one by one from ImageFile to ImageFileWriter. Both ways finish with
 * a separate step, save or commit, which a failing page never reaches. Kit errors that end a
 * command go through kitFailure and give 1; mistakes in the words print the usage text and give 2.
 */
#include "commands.h"

#include <charconv>
#include <optional>
#include <ostream>

#include "pelx/imaging.h"
#include "pelx/imaging/pdfwriter.h"

namespace pelx::pelimg {

using namespace pelx::imaging;

namespace {

constexpr int kExitKit = 1;
constexpr int kExitUsage = 2;

const char kUsage[] =
    "usage: pelimg info FILE\n"
    "       pelimg convert IN OUT --format CODE [--bpp N] [--page N] [--quality Q] [--append]\n"
    "       pelimg convert IN OUT --format pdf [--page N]\n"
    "       pelimg formats\n"
    "convert writes page N of IN (every page when --page is not given and the format\n"
    "holds several); --append adds the pages after those already in OUT. A PDF holds\n"
    "every page at its own size and depth; JPEG and G4 pages go in without recoding.\n";

// Empty unless the whole text is a number: "10x" and "" fail. "-3" passes, so ranges are left to
// the code that uses the value.
std::optional<int> number(const std::string& text) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Returns the exit code, so that callers can report and leave in one statement.
int kitFailure(std::ostream& err, const std::string& what, int code) {
    err << "pelimg: " << what << ": " << kitResultText(code) << " (kit result " << code << ")\n";
    return kExitKit;
}

int info(const std::string& file, std::ostream& out, std::ostream& err) {
    ImageFile image;
    int rc = image.open(file);
    if (rc != kSuccess)
        return kitFailure(err, file, rc);
    std::vector<FileInfo> pages;
    // allPages can fail and still deliver the pages before the bad one. Only an empty list ends
    // the command here; otherwise rc is kept until the good pages are printed.
    rc = image.allPages(pages);
    if (pages.empty())
        return kitFailure(err, file, rc);
    const FileInfo& first = pages.front();
    out << "file " << file << "\n"
        << "format " << first.format << (first.multiPagePcx ? " (DCX)" : "") << "\n"
        << "pages " << image.pageCount() << "\n";
    for (const FileInfo& p : pages) {
        if (p.width == 0)
            break;  // the page that failed, reported below
        out << "page " << p.page << ": " << p.width << " x " << p.height << ", " << p.bitsPerPixel
            << " bpp, " << p.xResolution << " x " << p.yResolution << " dpi";
        if (p.compression)
            out << ", compression " << p.compression;
        out << "\n";
    }
    if (rc != kSuccess) {
        size_t bad = 0;
        // Finds the first page without a width. For widths 30, 0 the loop stops at 1 and the
        // message names page 2. When no entry has width 0, bad equals the size of the list and the
        // message names the page after the last one.
        while (bad < pages.size() && pages[bad].width != 0)
            ++bad;
        return kitFailure(err, file + " page " + std::to_string(bad + 1), rc);
    }
    return 0;
}

int formats(std::ostream& out) {
    for (const auto& f : fileFormatTable()) {
        out << f.code << "\t" << f.name;
        // Formats without a list of depths show only code and name. Depths 1, 4 and 8 would be
        // printed as "1,4,8 bpp".
        if (!f.depths.empty()) {
            out << "\t";
            for (size_t i = 0; i < f.depths.size(); ++i)
                out << (i ? "," : "") << f.depths[i];
            out << " bpp" << (f.multiPage ? ", pages" : "");
        }
        out << "\n";
    }
    return 0;
}

// Pages first..last of an open file into a PDF, each page's coded data taken
// as it is where a PDF can carry it.
int convertToPdf(const std::string& in, const ImageFile& input, int32_t first, int32_t last,
                 const std::string& outFile, std::ostream& out, std::ostream& err) {
    // The writer learns the output's name only in save(), after every page has been added.
    PdfWriter pdf;
    for (int32_t p = first; p <= last; ++p) {
        CodedImage coded;
        // A failure here is not an error of the command: it means that the coded data cannot be
        // taken over, and the page is decoded and added as an image instead. Only when load fails
        // too is the page reported.
        int rc = readCodedPage(in, p, coded);
        if (rc == kSuccess) {
            rc = pdf.addCodedPage(std::move(coded));
        } else {
            ImageRecord image;
            rc = input.load(image, {.page = p});
            if (rc != kSuccess)
                return kitFailure(err, in + " page " + std::to_string(p), rc);
            rc = pdf.addPage(image);
        }
        if (rc != kSuccess)
            return kitFailure(err, outFile, rc);
    }
    const int rc = pdf.save(outFile);
    if (rc != kSuccess)
        return kitFailure(err, outFile, rc);
    out << "wrote " << pdf.pageCount() << " page(s) to " << outFile << "\n";
    return 0;
}

int convert(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::vector<std::string> files;
    std::optional<int> format, bpp, page, quality;
    bool append = false, pdf = false;
    // Starts at 1, as args[0] is the word "convert".
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the word after the option as its number and steps i over it, so that the loop does
        // not meet it again as a file name. Fails when the word is missing or no number.
        auto value = [&](std::optional<int>& into) {
            if (i + 1 >= args.size() || !(into = number(args[i + 1])))
                return false;
            ++i;
            return true;
        };
        bool ok = true;
        // Tested before the numeric form, in which "pdf" would fail as a number. A --format at the
        // very end goes to that form and fails there.
        if (a == "--format" && i + 1 < args.size() && args[i + 1] == "pdf") {
            pdf = true;
            ++i;
        } else if (a == "--format")
            ok = value(format);
        else if (a == "--bpp")
            ok = value(bpp);
        else if (a == "--page")
            ok = value(page);
        else if (a == "--quality")
            ok = value(quality);
        else if (a == "--append")
            append = true;
        else if (!a.empty() && a[0] == '-')
            ok = false;
        else
            files.push_back(a);
        // Also reached by an unknown word that starts with a dash, so a file of such a name has to
        // be given with a path, as in ./-x.png.
        if (!ok) {
            err << "pelimg: bad option " << a << "\n" << kUsage;
            return kExitUsage;
        }
    }
    // After this check format has a value whenever pdf is false, which the *format below depends
    // on.
    if (files.size() != 2 || (!format && !pdf) || (pdf && (append || bpp || quality))) {
        err << kUsage;
        return kExitUsage;
    }
    const std::string& in = files[0];
    const std::string& outFile = files[1];
    const FileFormatInfo* target = pdf ? nullptr : fileFormatInfo(*format);

    ImageFile input;
    int rc = input.open(in);
    if (rc != kSuccess)
        return kitFailure(err, in, rc);
    const int32_t inPages = input.pageCount();
    // For an input of three pages this gives 1 to 3, or 2 to 2 with --page 2. Checking first is
    // enough, because last is either the same number or the page count.
    int32_t first = page.value_or(1), last = page.value_or(inPages);
    if (first < 1 || first > inPages)
        return kitFailure(err, in, kErrPageNotFound);
    if (pdf)
        return convertToPdf(in, input, first, last, outFile, out, err);
    // A format that holds one page, or a code without a table entry, gets only the first page of
    // the range.
    if (!target || !target->multiPage)
        last = first;
    // Said only when the user did not choose the page. It goes to err, so that out keeps just the
    // result line, and the exit code is not changed by it.
    if (!page && last < inPages)
        err << "pelimg: the format holds one page; only page " << first << " is written\n";

    // Every page into a temporary file that replaces OUT only when all were written.
    ImageFileWriter writer(outFile);
    // Without --bpp the depth is passed as 0; without --quality the format's own default from the
    // table is used.
    SaveOptions options{.format = *format,
                        .bitsPerPixel = bpp.value_or(0),
                        .quality = quality.value_or(target ? target->defaultQuality : 0)};
    rc = writer.begin(options, append);
    if (rc != kSuccess)
        return kitFailure(err, outFile, rc);
    // The image lives for one pass, so only one decoded page is held by this loop at a time.
    for (int32_t p = first; p <= last; ++p) {
        ImageRecord image;
        rc = input.load(image, {.page = p});
        if (rc != kSuccess)
            return kitFailure(err, in + " page " + std::to_string(p), rc);
        rc = writer.add(image);
        if (rc != kSuccess)
            return kitFailure(err, outFile, rc);
    }
    rc = writer.commit();
    if (rc != kSuccess)
        return kitFailure(err, outFile, rc);
    // Counts the pages of this run: with --append, those already in OUT are not included.
    out << "wrote " << (last - first + 1) << " page(s) to " << outFile << "\n";
    return 0;
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) {
        err << kUsage;
        return kExitUsage;
    }
    if (args[0] == "info" && args.size() == 2)
        return info(args[1], out, err);
    // No word count is checked here, since convert judges its own words. The other two commands
    // with extra words fall through to the usage text.
    if (args[0] == "convert")
        return convert(args, out, err);
    if (args[0] == "formats" && args.size() == 1)
        return formats(out);
    err << kUsage;
    return kExitUsage;
}

}  // namespace pelx::pelimg
