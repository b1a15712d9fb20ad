/*
 * Prepares both ends of a fax scan: the fixed-size request that names the file and the export to
 * call back, and afterwards the argument list that passes the same file and the caller's text to
 * the viewer. newFaxFile() supplies the file in between. Input that does not fit gives an empty
 * result instead of being cut.
 */
#include "pelx/prop/faxscanrequest.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "pelx/process.h"
#include "pelx/utils/modulelaunch.h"

namespace pelx::prop {
namespace {

// The longest text that fits has N - 1 characters, leaving room for the terminator; a longer one
// leaves the field untouched.
template <size_t N>
bool putText(char (&field)[N], const std::string& text) {
    if (text.size() >= N)
        return false;
    std::memcpy(field, text.c_str(), text.size() + 1);
    return true;
}

}  // namespace

std::optional<VDIFAXSCANREQUEST> makeFaxScanRequest(const char* text, const std::string& module,
                                                    const std::string& faxFile) {
    VDIFAXSCANREQUEST r{};
    r.dwText = text ? vdiTextToken(text) : 0;
    const size_t length = text ? std::strlen(text) + 1 : 0;
    // The length counts the terminator: "abc" gives 4, an empty text 1, a null pointer 0. It is
    // capped at 65535, the most a WORD holds.
    r.wTextLength = length > 0xFFFF ? 0xFFFF : static_cast<WORD>(length);
    if (!putText(r.szModule, module) || !putText(r.szExport, kFinishExport) ||
        !putText(r.szFile, faxFile))
        return std::nullopt;
    r.wFormat = 11;
    r.wValue634 = 24;
    r.wBitsPerPixel = 1;
    r.wResolution = 200;
    r.wContrast = 50;
    return r;
}

std::string newFaxFile() {
    std::error_code ec;
    auto dir = std::filesystem::temp_directory_path(ec);
    if (ec)
        dir = "/tmp";
    std::string name = (dir / "SFFXXXXXX").string();
    // Replaces the six X's in place and creates the file in the same step, so no other process can
    // take the name first. The file stays behind after the close.
    const int fd = mkstemp(name.data());
    if (fd < 0)
        return {};
    close(fd);
    return name;
}

std::optional<std::vector<std::string>> finishViewerArguments(const std::string& pattern,
                                                              const std::string& faxFile,
                                                              const std::string& text) {
    std::vector<std::string> words = splitWindowsCommandLine(pattern, false);
    const std::string* fill[] = {&faxFile, &text};
    int used = 0;
    size_t total = 0;
    for (std::string& w : words) {
        // The pattern is already split, so a value with spaces stays one argument. The search
        // resumes behind the inserted value, so a "%s" inside it is not filled. The words -f, %s,
        // -t, %s with "/tmp/SFF1" and "a b" stay four words, and total is 3 + 10 + 3 + 4 = 20.
        for (size_t at = w.find("%s"); at != std::string::npos; at = w.find("%s", at)) {
            if (used == 2)
                return std::nullopt;
            const std::string& value = *fill[used++];
            w.replace(at, 2, value);
            at += value.size();
        }
        total += w.size() + 1;
    }
    if (used != 2 || total > pelx::utils::kModuleCommandMax)
        return std::nullopt;
    return words;
}

}  // namespace pelx::prop
