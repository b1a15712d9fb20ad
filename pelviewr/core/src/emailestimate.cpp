/*
 * Turns the text of a format choice into save settings, and finds out how many bytes a page takes
 * by really saving it under a temporary name and reading the size. The two functions share no
 * state. The caller's PageSaver does the writing, and the temporary file is removed whether or not
 * the save worked.
 */
#include "pelx/viewer/emailestimate.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

#include "pelx/viewer/doctypes.h"

namespace pelx::viewer {

// The text is lowered first, so "TIF" and "tif" match alike. The first match in the order of the
// tests wins, and a text that matches none returns EmailFormat as constructed.
EmailFormat emailFormatFor(const std::string& itemText) {
    std::string t = itemText;
    std::transform(t.begin(), t.end(), t.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    EmailFormat f;
    auto has = [&](const char* s) { return t.find(s) != std::string::npos; };
    if (has("bmp")) {
        f.type = f.saveFormat = kTypeBmp;
    } else if (has("dcx")) {
        f.type = kTypeMultiPcx;
        f.saveFormat = kTypePcx;
    } else if (has("fpx")) {
        f.type = f.saveFormat = kTypeFpx;
    } else if (has("gif")) {
        f.type = f.saveFormat = kTypeGif;
        f.bitsPerPixel = 8;
    } else if (has("jpg")) {
        f.type = f.saveFormat = kTypeJpeg;
        f.quality = 25;
    } else if (has("pcx")) {
        f.type = f.saveFormat = kTypePcx;
    } else if (has("tif")) {
        f.type = f.saveFormat = kTypeTiff;
    } else if (has("pdf")) {
        f.type = f.saveFormat = kTypePdf;
    }
    return f;
}

std::optional<uint64_t> estimateSavedSize(const std::filesystem::path& folder,
                                          const std::string& extension, const PageSaver& save) {
    const std::string suffix = extension.empty() ? std::string() : "." + extension;
    // The suffix stands after the X's, so mkstemps must be told its length to find them.
    std::string pattern = (folder / ("~size-XXXXXX" + suffix)).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkstemps opens with O_CREAT | O_EXCL: an existing file is never taken.
    const int fd = mkstemps(name.data(), static_cast<int>(suffix.size()));
    if (fd < 0)
        return std::nullopt;
    // Closed at once, as just the name is passed on to save.
    close(fd);
    const std::filesystem::path file(name.data());
    std::optional<uint64_t> size;
    if (save(file) == 1) {
        std::error_code ec;
        const auto n = std::filesystem::file_size(file, ec);
        if (!ec)
            size = n;
    }
    std::error_code ec;
    std::filesystem::remove(file, ec);
    return size;
}

}  // namespace pelx::viewer
