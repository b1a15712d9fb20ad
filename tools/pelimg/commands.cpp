#include "commands.h"

#include <charconv>
#include <optional>
#include <ostream>

#include "pelx/imaging.h"

namespace pelx::pelimg {

using namespace pelx::imaging;

namespace {

constexpr int kExitKit = 1;
constexpr int kExitUsage = 2;

const char kUsage[] =
    "usage: pelimg info FILE\n"
    "       pelimg convert IN OUT --format CODE [--bpp N] [--page N] [--quality Q] [--append]\n"
    "       pelimg formats\n"
    "convert writes page N of IN (every page when --page is not given and the format\n"
    "holds several); --append adds the pages after those already in OUT.\n";

std::optional<int> number(const std::string& text) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

int kitFailure(std::ostream& err, const std::string& what, int code) {
    err << "pelimg: " << what << ": " << kitResultText(code) << " (kit result " << code << ")\n";
    return kExitKit;
}

int info(const std::string& file, std::ostream& out, std::ostream& err) {
    FileInfo first;
    int rc = fileInfo(file, first, 1);
    if (rc != kSuccess) return kitFailure(err, file, rc);
    out << "file " << file << "\n"
        << "format " << first.format << (first.multiPagePcx ? " (DCX)" : "") << "\n"
        << "pages " << first.pageCount << "\n";
    for (int32_t page = 1; page <= first.pageCount; ++page) {
        FileInfo p;
        rc = page == 1 ? (p = first, kSuccess) : fileInfo(file, p, page);
        if (rc != kSuccess) return kitFailure(err, file + " page " + std::to_string(page), rc);
        out << "page " << page << ": " << p.width << " x " << p.height << ", " << p.bitsPerPixel
            << " bpp, " << p.xResolution << " x " << p.yResolution << " dpi";
        if (p.compression) out << ", compression " << p.compression;
        out << "\n";
    }
    return 0;
}

int formats(std::ostream& out) {
    for (const auto& f : fileFormatTable()) {
        out << f.code << "\t" << f.name;
        if (!f.depths.empty()) {
            out << "\t";
            for (size_t i = 0; i < f.depths.size(); ++i) out << (i ? "," : "") << f.depths[i];
            out << " bpp" << (f.multiPage ? ", pages" : "");
        }
        out << "\n";
    }
    return 0;
}

int convert(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::vector<std::string> files;
    std::optional<int> format, bpp, page, quality;
    bool append = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::optional<int>& into) {
            if (i + 1 >= args.size() || !(into = number(args[i + 1]))) return false;
            ++i;
            return true;
        };
        bool ok = true;
        if (a == "--format") ok = value(format);
        else if (a == "--bpp") ok = value(bpp);
        else if (a == "--page") ok = value(page);
        else if (a == "--quality") ok = value(quality);
        else if (a == "--append") append = true;
        else if (!a.empty() && a[0] == '-') ok = false;
        else files.push_back(a);
        if (!ok) {
            err << "pelimg: bad option " << a << "\n" << kUsage;
            return kExitUsage;
        }
    }
    if (files.size() != 2 || !format) {
        err << kUsage;
        return kExitUsage;
    }
    const std::string& in = files[0];
    const std::string& outFile = files[1];
    const FileFormatInfo* target = fileFormatInfo(*format);

    int32_t inPages = 0;
    int rc = pageCount(in, inPages);
    if (rc != kSuccess) return kitFailure(err, in, rc);
    int32_t first = page.value_or(1), last = page.value_or(inPages);
    if (first < 1 || first > inPages) return kitFailure(err, in, kErrPageNotFound);
    if (!target || !target->multiPage) last = first;
    if (!page && last < inPages)
        err << "pelimg: the format holds one page; only page " << first << " is written\n";

    int32_t outPage = 1;
    if (append) {
        int32_t existing = 0;
        rc = pageCount(outFile, existing);
        if (rc == kSuccess)
            outPage = existing + 1;
        else if (rc != kErrFileNotFound)
            return kitFailure(err, outFile, rc);
    }
    for (int32_t p = first; p <= last; ++p, ++outPage) {
        ImageRecord image;
        rc = loadFile(in, image, {.page = p});
        if (rc != kSuccess) return kitFailure(err, in + " page " + std::to_string(p), rc);
        SaveOptions options{.format = *format,
                            .bitsPerPixel = bpp.value_or(0),
                            .quality = quality.value_or(target ? target->defaultQuality : 0),
                            .page = outPage};
        rc = saveFile(outFile, image, options);
        if (rc != kSuccess) return kitFailure(err, outFile, rc);
    }
    out << "wrote " << (last - first + 1) << " page(s) to " << outFile << "\n";
    return 0;
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) {
        err << kUsage;
        return kExitUsage;
    }
    if (args[0] == "info" && args.size() == 2) return info(args[1], out, err);
    if (args[0] == "convert") return convert(args, out, err);
    if (args[0] == "formats" && args.size() == 1) return formats(out);
    err << kUsage;
    return kExitUsage;
}

}  // namespace pelx::pelimg
