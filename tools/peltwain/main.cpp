// peltwain: lists the TWAIN sources and scans through one of them, as a
// Linux TWAIN application does, writing each page as BMP or TIFF.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "twainapp.h"

namespace {

using pelx::twainapp::CapAnswer;
using pelx::twainapp::Page;
using pelx::twainapp::Session;

void usage() {
    std::puts(
        "usage: peltwain list\n"
        "       peltwain scan [options] OUTPUT.bmp|OUTPUT.tif\n"
        "  --source NAME       the first source whose product name contains NAME\n"
        "                      (default: the product's scanner)\n"
        "  --resolution DPI    75, 100, 150, 200, 300, 600 or 1200 (default 300)\n"
        "  --mode bw|grey|colour  (default colour)\n"
        "  --memory            memory transfer in strips (default: native)\n"
        "  --buffer BYTES      memory buffer size (default: the source's preferred)\n"
        "  --count N           pages to transfer at most (default: all)\n"
        "  --ui                show the source's own dialog\n"
        "  --dsm LIBRARY       the source manager (default libtwaindsm.so.2)\n"
        "Further pages go to OUTPUT-2, OUTPUT-3 ... Sources are read from\n"
        "$PELX_TWAIN_DIR when set, else the manager's folder.");
}

// TWAIN strings are arrays of fixed size, so the length is bounded by the array in case the source
// left no terminating zero.
std::string name(const TW_STR32& s) {
    return std::string(s, strnlen(s, sizeof(TW_STR32)));
}

// Puts the page number before the extension, counting from 2 for the second file: index 0 of
// "scan.tif" stays "scan.tif" and index 1 becomes "scan-2.tif". The ending is kept, so each page
// is written in the same format as the first.
std::string pagePath(const std::string& output, std::size_t index) {
    if (index == 0)
        return output;
    const auto dot = output.rfind('.');
    const std::string stem = dot == std::string::npos ? output : output.substr(0, dot);
    const std::string ext = dot == std::string::npos ? "" : output.substr(dot);
    return stem + "-" + std::to_string(index + 1) + ext;
}

// The size is tested first because s.size() - n would wrap around for a string shorter than the
// tail. The comparison is case-sensitive, so "A.BMP" does not end with ".bmp".
bool endsWith(const std::string& s, const char* tail) {
    const std::size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// Returns 1 for a refusal and 0 otherwise, so that main can add the results up and the user sees
// every refused setting in one run.
int report(const CapAnswer& a, const char* what) {
    if (a.rc == TWRC_SUCCESS)
        return 0;
    std::fprintf(stderr, "peltwain: the source refused %s (condition %u)\n", what, a.condition);
    return 1;
}

}  // namespace

// Follows the order TWAIN demands: open the manager, open a source, negotiate its capabilities,
// enable it, transfer, close. The exit status is 0 when a page was written or the sources were
// listed, 1 on failure, 2 for wrong usage and 3 when the user cancelled.
int main(int argc, char** argv) {
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
        usage();
        return argc < 2 ? 2 : 0;
    }
    const std::string command = argv[1];
    std::string source = "Scanner";
    std::string dsm = "libtwaindsm.so.2";
    std::string output;
    int resolution = 300;
    TW_UINT16 pixelType = TWPT_RGB;
    bool memory = false;
    bool ui = false;
    // Zero stands for no --buffer given, and -1 below for no --count given.
    unsigned long buffer = 0;
    int count = -1;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option at the very end has no value and matches none of the branches that need one,
        // so "peltwain scan a.bmp --count" is reported as an unknown argument.
        const bool value = i + 1 < argc;
        if (arg == "--source" && value)
            source = argv[++i];
        else if (arg == "--resolution" && value)
            resolution = std::atoi(argv[++i]);
        else if (arg == "--mode" && value) {
            const std::string m = argv[++i];
            if (m == "bw")
                pixelType = TWPT_BW;
            else if (m == "grey" || m == "gray")
                pixelType = TWPT_GRAY;
            else if (m == "colour" || m == "color")
                pixelType = TWPT_RGB;
            else {
                std::fprintf(stderr, "peltwain: unknown mode %s\n", m.c_str());
                return 2;
            }
        } else if (arg == "--memory")
            memory = true;
        else if (arg == "--buffer" && value)
            buffer = std::strtoul(argv[++i], nullptr, 10);
        else if (arg == "--count" && value)
            count = std::atoi(argv[++i]);
        else if (arg == "--ui")
            ui = true;
        else if (arg == "--dsm" && value)
            dsm = argv[++i];
        else if (arg[0] != '-' && output.empty())
            output = arg;
        else {
            // A second output name also lands here, because the branch above takes a name only
            // while none is set.
            std::fprintf(stderr, "peltwain: unknown argument %s\n", arg.c_str());
            usage();
            return 2;
        }
    }
    if (command != "list" && command != "scan") {
        usage();
        return 2;
    }
    // Catches a missing output name too, since an empty string has none of these endings. It comes
    // before the manager is opened, so a mistyped name costs no scan.
    if (command == "scan" && !endsWith(output, ".bmp") && !endsWith(output, ".tif") &&
        !endsWith(output, ".tiff")) {
        std::fprintf(stderr, "peltwain: give an output file ending in .bmp or .tif\n");
        return 2;
    }

    Session session;
    std::string error;
    // Needed for both commands, as the list of sources also comes from the manager.
    if (!session.openManager(dsm, "peltwain", &error)) {
        std::fprintf(stderr, "peltwain: the source manager cannot be opened: %s\n", error.c_str());
        return 1;
    }
    if (command == "list") {
        for (const TW_IDENTITY& id : session.sources())
            std::printf("%s\t%s\t%s\t%u.%u\n", name(id.ProductName).c_str(),
                        name(id.Manufacturer).c_str(), name(id.ProductFamily).c_str(),
                        id.ProtocolMajor, id.ProtocolMinor);
        return 0;
    }
    if (!session.openSource(source, &error)) {
        std::fprintf(stderr, "peltwain: %s\n", error.c_str());
        return 1;
    }
    // The capabilities are set between opening and enabling the source, the state in which TWAIN
    // lets an application negotiate them.
    int refused = report(session.setOne(ICAP_PIXELTYPE, TWTY_UINT16, pixelType), "the mode");
    // A resolution is a TW_FIX32, a whole part and a fraction of 16 bits each, so the number is
    // packed into that form first.
    refused +=
        report(session.setOne(ICAP_XRESOLUTION, TWTY_FIX32, pelx::twainapp::fix32Bits(resolution)),
               "the resolution");
    refused +=
        report(session.setOne(ICAP_XFERMECH, TWTY_UINT16, memory ? TWSX_MEMORY : TWSX_NATIVE),
               "the transfer mechanism");
    // Without --count, or with zero or a negative number, the capability is left alone and no
    // limit is asked for.
    if (count > 0)
        refused += report(session.setOne(CAP_XFERCOUNT, TWTY_INT16, static_cast<TW_UINT32>(count)),
                          "the page count");
    // Nothing is scanned unless the source took every setting, so the pages cannot come out in
    // another mode or resolution than was asked for.
    if (refused)
        return 1;
    const TW_UINT16 ready = session.enable(ui, {}, 600000);
    // The source answers with a message: ready to transfer, or a request to close, which is taken
    // as the user cancelling. Anything else counts as a failure.
    if (ready != MSG_XFERREADY) {
        std::fprintf(stderr, "peltwain: %s\n",
                     ready == MSG_CLOSEDSREQ ? "cancelled" : "the source did not get ready");
        return ready == MSG_CLOSEDSREQ ? 3 : 1;
    }
    // The pages are all collected before the first is written, and each carries its own result.
    // The buffer size matters only for memory transfer.
    const std::vector<Page> pages =
        memory ? session.transferMemory({}, static_cast<std::uint32_t>(buffer))
               : session.transferNative();
    int written = 0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const Page& p = pages[i];
        // A failed page is reported and skipped, and the others are still written. The message
        // counts the pages as transferred, starting at 1.
        if (p.rc != TWRC_XFERDONE) {
            std::fprintf(stderr, "peltwain: page %zu failed (result %u, condition %u)\n", i + 1,
                         p.rc, p.condition);
            continue;
        }
        // The name depends on the files written, not on the page's place, so a failure leaves no
        // gap. If the second of three pages fails, the third goes to OUTPUT-2.
        const std::string path = pagePath(output, static_cast<std::size_t>(written));
        // The ending was checked at the start, so whatever is not .bmp here is .tif or .tiff.
        const bool ok = endsWith(path, ".bmp") ? pelx::twainapp::writeBmp(p, path, &error)
                                               : pelx::twainapp::writeTiff(p, path, &error);
        // A file that cannot be written ends the run, unlike a failed transfer. The files written
        // before it stay.
        if (!ok) {
            std::fprintf(stderr, "peltwain: %s\n", error.c_str());
            return 1;
        }
        ++written;
        // One line with tabs between its fields for each file, so scripts can read it. Only the
        // whole part of the resolution is printed.
        std::printf("%s\t%d x %d\t%d bits\t%d dpi\t%s\n", path.c_str(), p.info.ImageWidth,
                    p.info.ImageLength, p.info.BitsPerPixel, p.info.XResolution.Whole,
                    p.native ? "native" : "memory");
    }
    session.close();
    // One written page is enough for status 0, so failures of single pages show only on stderr.
    return written > 0 ? 0 : 1;
}
