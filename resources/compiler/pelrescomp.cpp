// pelrescomp: builds a language resource module from plain-text tables.
//
//   pelrescomp --language ENU --output FILE [--depfile FILE]
//              [--header FILE --namespace NS] [--strings FILE --range FIRST-LAST] TABLE...
//
// --header writes the table's named IDs as C++ constants in namespace NS;
// --strings writes the strings FIRST to LAST as a C++ table of built-in texts.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "restable.h"

namespace {

// Writes beside the target and renames, so a reader never sees half a file.
bool writeFile(const std::string& path, const void* data, std::size_t size) {
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", tmp.c_str());
            return false;
        }
    }
    // The stream's scope has ended, so the file is closed by now, and the rename replaces an
    // existing target in one step.
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

bool writeText(const std::string& path, const std::string& text) {
    return writeFile(path, text.data(), text.size());
}

// Takes decimal FIRST-LAST: 100-199 passes, while 199-100, 100 and 100- fail. As a may not exceed
// b, the limit on b covers both. The outputs are written on success only.
bool parseRange(const std::string& s, uint32_t* first, uint32_t* last) {
    char* end = nullptr;
    const unsigned long a = std::strtoul(s.c_str(), &end, 10);
    if (end == s.c_str() || *end != '-')
        return false;
    const char* second = end + 1;
    const unsigned long b = std::strtoul(second, &end, 10);
    if (end == second || *end != '\0' || a > b || b > 0xFFFFFFFFul)
        return false;
    *first = static_cast<uint32_t>(a);
    *last = static_cast<uint32_t>(b);
    return true;
}

int usage() {
    std::fprintf(stderr,
                 "usage: pelrescomp --language LNG --output FILE [--depfile FILE]\n"
                 "       [--header FILE --namespace NS] [--strings FILE --range FIRST-LAST] "
                 "TABLE...\n");
    return 2;
}

}  // namespace

// Reads all tables before it writes the first output, so an error in a table leaves the files of
// an earlier run as they are.
int main(int argc, char** argv) {
    std::string language = "ENU", output, depfile, header, ns, strings, range;
    std::vector<std::string> tables;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Steps i past the value, so the loop does not take it for a table. An option at the end
        // of the line gets an empty string.
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        if (arg == "--language")
            language = value();
        else if (arg == "--output")
            output = value();
        else if (arg == "--depfile")
            depfile = value();
        else if (arg == "--header")
            header = value();
        else if (arg == "--namespace")
            ns = value();
        else if (arg == "--strings")
            strings = value();
        else if (arg == "--range")
            range = value();
        else
            tables.push_back(arg);
    }
    uint32_t first = 0, last = 0;
    // Header and namespace go together, as do strings and range: one without the other is refused.
    // The range is parsed here, as the last test.
    if (output.empty() || tables.empty() || header.empty() != ns.empty() ||
        strings.empty() != range.empty() || (!range.empty() && !parseRange(range, &first, &last)))
        return usage();
    pelx::res::TableResult result;
    // The tables share one result, so items follow the order of the command line and a name used
    // in two tables is an error.
    for (const auto& t : tables)
        pelx::res::readTable(t, result);
    for (const auto& e : result.errors)
        std::fprintf(stderr, "%s\n", e.c_str());
    if (!result.errors.empty())
        return 1;

    // File names without directories keep the generated text the same wherever the tables lie:
    // a/x.txt and b/y.txt give x.txt, y.txt.
    std::string source;
    for (const auto& t : tables)
        source += (source.empty() ? "" : ", ") + std::filesystem::path(t).filename().string();
    if (!header.empty() && !writeText(header, pelx::res::namedIdHeader(result.names, ns, source)))
        return 1;
    if (!strings.empty() &&
        !writeText(strings, pelx::res::stringTable(result.items, first, last, source)))
        return 1;

    // Moves the items away, so the string table above has to be made first; the inputs stay usable
    // for the dependency file.
    const auto bytes = pelx::res::buildResFile(std::move(result.items), language);
    if (!writeFile(output, bytes.data(), bytes.size()))
        return 1;
    // Written as a make rule in which the output depends on the tables, includes, images and data
    // files. A space in an input needs a backslash before it, or make would see two files.
    if (!depfile.empty()) {
        std::ofstream dep(depfile, std::ios::trunc);
        dep << output << ":";
        for (const auto& in : result.inputs) {
            std::string p = in.string();
            std::string escaped;
            for (char c : p) {
                if (c == ' ')
                    escaped += '\\';
                escaped += c;
            }
            dep << " \\\n  " << escaped;
        }
        dep << "\n";
    }
    return 0;
}
