// The user's OCR language and output format in the product ini, and whether
// an engine is installed.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "internal.h"
#include "pelx/config/prodconfig.h"
#include "pelx/config/regconfig.h"
#include "pelx/profile.h"
#include "pelx/registry.h"
#include "pelx/textbuffer.h"

namespace pelx::ocr {
namespace {

// The size check must precede the cast, since a negative int would turn into a huge std::size_t.
SHORT copyOut(const std::string& text, char* buffer, int size) {
    if (size < 1)
        return 0;
    return static_cast<SHORT>(pelx::copyText(text, buffer, static_cast<std::size_t>(size)));
}

}  // namespace

SHORT getOcrLanguage(DWORD deviceClient, char* buffer, int size) {
    // Filled in before the ini is looked up, so the buffer holds a usable language even when 0 is
    // returned. runReadiris relies on this, as it ignores the return value.
    copyOut("1", buffer, size);
    if (!buffer || size < 1)
        return 0;
    const auto ini = detail::productIni(deviceClient);
    if (!ini)
        return 0;
    std::string number = profile::readString(*ini, "OCR", "Ocr Language", "NONE");
    // Derived once and stored: an installation language of "deu" gives "2", which later calls then
    // read from the ini.
    if (number == "NONE" || number.empty()) {
        char language[11] = {};
        GetRegString(REGSEC_ENV, 0, "Language", language, sizeof language);
        language[sizeof language - 1] = '\0';
        number = languageNumberFor(language);
        profile::writeString(*ini, "OCR", "Ocr Language", number);
    }
    // Never below 1, so that 0 keeps its meaning of an unknown ini even if the buffer has room for
    // the terminator alone.
    return std::max<SHORT>(1, copyOut(number, buffer, size));
}

SHORT setOcrLanguage(DWORD deviceClient, int languageNumber) {
    const auto ini = detail::productIni(deviceClient);
    // An unknown ini and a failed write give the same code. The number is stored as given, without
    // a check against the language table.
    if (!ini || !profile::writeString(*ini, "OCR", "Ocr Language", std::to_string(languageNumber)))
        return kIniUnavailable;
    return kOk;
}

SHORT getOcrWordProcessor(DWORD deviceClient) {
    const auto ini = detail::productIni(deviceClient);
    if (!ini)
        return 3;
    // Read here rather than through resolveTextFormat, which would hide that the value was
    // missing. With no default in "oplimit.ini" the first call answers 3 and writes "28"; the next
    // call answers 0.
    const std::string format = profile::readString(*ini, "OCR", "Text Format", "NONE");
    if (format != "NONE" && !format.empty())
        return wordProcessorChoice(format);
    // Missing: the default is written for later calls; this one answers
    // "other or unknown".
    detail::resolveTextFormat(*ini);
    return 3;
}

SHORT setOcrWordProcessor(DWORD deviceClient, int choice) {
    const auto ini = detail::productIni(deviceClient);
    if (!ini || !profile::writeString(*ini, "OCR", "Text Format", textFormatForChoice(choice)))
        return kIniUnavailable;
    return kOk;
}

BOOL isOcrAvailable() {
    BOOL available = FALSE;
    if (const auto program = registry::readString(kReadirisAppPathKey, "")) {
        // The registry entry alone does not count; the program file it names must open for
        // reading.
        if (FILE* f = std::fopen(program->c_str(), "rb")) {
            std::fclose(f);
            available = TRUE;
        }
    }
    // Replaces the server's result instead of adding to it, because doOcr sends a Chinese
    // installation to its own engine only.
    if (IsChinese())
        available = detail::wintoneFolder().empty() ? FALSE : TRUE;
    if (IsKorean()) {
        char dir[MODULE_PATH_MAX] = {};
        GetProfileString(kArmiSection, kArmiDirKey, "", dir, sizeof dir);
        if (*dir)
            available = TRUE;
    }
    return available;
}

}  // namespace pelx::ocr
