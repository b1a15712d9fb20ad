/*
 * Looks up a page address by key in the product's ini file and hands it to the desktop. Reading
 * and judging are separate steps: the lookup returns whatever text is stored, and the address
 * check stands between it and the launch.
 */
#include "pelx/prop/webpages.h"

#include <cctype>

#include "pelx/config/prodconfig.h"
#include "pelx/process.h"

namespace pelx::prop {

bool isWebAddress(std::string_view v) {
    std::string lower;
    for (char c : v.substr(0, 8))
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string_view rest;
    if (lower.rfind("https://", 0) == 0)
        rest = v.substr(8);
    else if (lower.rfind("http://", 0) == 0)
        rest = v.substr(7);
    else
        return false;
    // A host, and nothing that a command line or terminal could read.
    if (rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#')
        return false;
    for (char c : rest)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F)
            return false;
    return true;
}

std::optional<std::string> webPageAddress(const std::string& productIni, const char* key) {
    if (productIni.empty() || !key)
        return std::nullopt;
    char value[256] = {};
    if (GetIniString("WebPages", key, value, sizeof value, productIni.c_str(),
                     INI_FLAGS_EXPANDED) <= 0)
        return std::nullopt;
    return std::string(value);
}

bool openWebPage(const std::string& productIni, const char* key) {
    const auto address = webPageAddress(productIni, key);
    if (!address || !isWebAddress(*address))
        return false;
    // True means that the opener was started, not that a page was shown.
    return openWithDesktop(*address).started();
}

}  // namespace pelx::prop
