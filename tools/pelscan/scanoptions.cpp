/*
 * Turns the argument list into an Options value, or into an error text and no value. parseOptions
 * starts from defaultParameters and walks the arguments once from left to right, overwriting
 * single fields, so a repeated option keeps its last value. Numbers go through parseInt and are
 * then held against the option's own range or list. Only after the last argument are the data type
 * and compression fitted to the bit depth. The first wrong argument ends the parse, and nothing
 * read before it is returned.
 */
#include "scanoptions.h"

#include <algorithm>
#include <charconv>

namespace pelx::pelscan {
namespace {

// Accepts a text only if the whole of it is one decimal int. "3x" parses as 3 but leaves ptr at
// the x, so it is refused; a leading plus or blank and a number too large for int are refused as
// well. A minus sign is allowed, so callers check the lower bound themselves.
std::optional<int> parseInt(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || text.empty())
        return std::nullopt;
    return value;
}

constexpr int kResolutions[] = {75, 100, 150, 200, 300, 600, 1200};

}  // namespace

ScnParameters defaultParameters() {
    // The braces zero the fields that are not set below, so none reaches the scan uninitialised.
    ScnParameters p{};
    p.XResolution = p.YResolution = 300;
    p.BitsPerPixel = 24;
    p.DataType = 6;
    p.Compression = 4;
    p.Contrast = 50;
    p.Scale = 100;
    p.OcrScan = 0;
    p.CropMode = 2;
    p.ScanMode = 0;
    return p;
}

// *error is written only on failure and must not be null then. --help does not stop the loop, so a
// wrong argument after it still fails the parse.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string* error) {
    Options o;
    o.parameters = defaultParameters();
    auto fail = [&](const std::string& why) -> std::optional<Options> {
        *error = why;
        return std::nullopt;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument and moves i past it, so the loop does not read it again as an
        // option. It does not look at the text: "--contrast -1" yields "-1" and fails on the
        // range, not as a missing value. Null means the option came last. The reference a stays on
        // the option, so messages still name it.
        auto value = [&]() -> const std::string* {
            return i + 1 < args.size() ? &args[++i] : nullptr;
        };
        if (a == "-h" || a == "--help") {
            o.help = true;
        } else if (a == "--ocr") {
            o.parameters.OcrScan = 1;
        } else if (a == "--no-progress") {
            o.progress = false;
        } else if (a == "--no-open") {
            o.openDocument = false;
        } else if (a == "--dialog") {
            o.dialog = true;
        } else if (a == "--resolution" || a == "--mode" || a == "--contrast" || a == "--crop" ||
                   a == "--device" || a == "--output" || a == "--timeout") {
            const std::string* v = value();
            if (!v)
                return fail(a + " needs a value");
            if (a == "--resolution") {
                const auto dpi = parseInt(*v);
                if (!dpi || std::find(std::begin(kResolutions), std::end(kResolutions), *dpi) ==
                                std::end(kResolutions))
                    return fail("--resolution takes 75, 100, 150, 200, 300, 600 or 1200, not " +
                                *v);
                o.parameters.XResolution = o.parameters.YResolution = *dpi;
            } else if (a == "--mode") {
                if (*v == "bw")
                    o.parameters.BitsPerPixel = 1;
                else if (*v == "grey" || *v == "gray")
                    o.parameters.BitsPerPixel = 8;
                else if (*v == "colour" || *v == "color")
                    o.parameters.BitsPerPixel = 24;
                else
                    return fail("--mode takes bw, grey or colour, not " + *v);
            } else if (a == "--contrast") {
                const auto c = parseInt(*v);
                if (!c || *c < 0 || *c > 100)
                    return fail("--contrast takes 0 to 100, not " + *v);
                o.parameters.Contrast = *c;
            } else if (a == "--crop") {
                const auto c = parseInt(*v);
                if (!c || *c < 0 || *c > 2)
                    return fail("--crop takes 0, 1 or 2, not " + *v);
                o.parameters.CropMode = *c;
            } else if (a == "--device") {
                // rfind from position 0 matches only at the start, and size 5 is the bare prefix:
                // "sane:" is refused, "sane:x" passes. An empty value is refused too, so an empty
                // device means the option was not given.
                if (*v != "sim" && (v->rfind("sane:", 0) != 0 || v->size() == 5))
                    return fail("--device takes sim or sane:DEVICE, not " + *v);
                o.device = *v;
            } else if (a == "--output") {
                if (v->empty())
                    return fail("--output needs a directory");
                o.outputDir = *v;
            } else {
                const auto t = parseInt(*v);
                if (!t || *t < 1)
                    return fail("--timeout takes a number of seconds above 0, not " + *v);
                o.timeoutSeconds = *t;
            }
        } else {
            return fail("unknown argument " + a);
        }
    }
    ScnParameters& p = o.parameters;
    // Done after the loop so that the three fields agree wherever --mode stood. With bw the depth
    // is 1, which gives data type 5 and compression 0; with grey (8) or colour (24) it is data
    // type 6 and the default compression stays.
    p.DataType = p.BitsPerPixel == 1 ? 5 : 6;
    if (p.BitsPerPixel == 1)
        p.Compression = 0;
    return o;
}

const char* usageText() {
    return "usage: pelscan [OPTION]...\n"
           "Scans the pages in the device's feeder and prints the path of each page file.\n"
           "\n"
           "  --resolution DPI    75, 100, 150, 200, 300 (default), 600 or 1200\n"
           "  --mode MODE         bw, grey or colour (default)\n"
           "  --contrast N        0 to 100 (default 50)\n"
           "  --crop N            0 crop and straighten, 1 crop, 2 as scanned (default)\n"
           "  --ocr               scan every page of the feeder for text recognition, then\n"
           "                      recognise the text and print the document's path last\n"
           "  --no-open           with --ocr: do not open the document on the desktop\n"
           "  --dialog            choose the settings in the scan dialog (they replace the\n"
           "                      options above); Cancel ends with status 6\n"
           "  --device DEVICE     sim or sane:NAME (default: the installed default device);\n"
           "                      a SANE scanner named for the first time is installed as\n"
           "                      a device of its own\n"
           "  --output DIR        where the page files go (default: the image directory)\n"
           "  --timeout SECONDS   longest time for the scan, from its start (default 300)\n"
           "  --no-progress       no progress line on standard error\n"
           "\n"
           "Exit status: 0 scanned, 2 wrong usage, 3 product not installed, 4 device not\n"
           "reachable, 5 scan not started, 6 cancelled, 7 no page, 8 time-out, 9 page file\n"
           "not kept, 10 text recognition failed, 11 feeder empty, 12 device busy, 13 device\n"
           "off-line or disconnected, 14 paper jam, 15 other device failure, 1 other failure.\n";
}

}  // namespace pelx::pelscan
