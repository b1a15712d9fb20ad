/*
 * Resolves the three forms of a caller's text (string number, pointer, token) to a Text, with
 * macros expanded on the way. Tokens exist because a 32-bit record field cannot hold a 64-bit
 * pointer: tokenFor() stores a copy of the text and textFromField() finds it again by number. The
 * token table is shared by all threads under its mutex and only grows, which keeps tokens valid.
 */
#include "msgtext.h"

#include <atomic>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace pelx::msg {
namespace {

// Far above the string numbers (below 0x10000), so a field's value alone tells which it is. The
// first text gets 0x40000000, the second 0x40000001, which tokenText() turns back into index 1.
constexpr DWORD kTokenBase = 0x40000000;
constexpr const char* kMissing = "???";

std::atomic<VANTLEMSGEXPANDPROC> gExpander{nullptr};

struct TokenTable {
    std::mutex mutex;
    std::unordered_map<std::string, DWORD> byText;
    std::vector<std::string> texts;
};
// Never deleted, so calls made while the process is shutting down still find the table.
TokenTable& tokens() {
    static TokenTable* t = new TokenTable;
    return *t;
}

bool tokenText(DWORD token, std::string* out) {
    if (token < kTokenBase)
        return false;
    TokenTable& t = tokens();
    std::lock_guard lock(t.mutex);
    const DWORD index = token - kTokenBase;
    if (index >= t.texts.size())
        return false;
    *out = t.texts[index];
    return true;
}

}  // namespace

std::string expandMacros(const std::string& text) {
    VANTLEMSGEXPANDPROC proc = gExpander.load();
    if (!proc || text.find('$') == std::string::npos)
        return text;
    std::string out(4096, '\0');
    if (!proc(text.c_str(), out.data(), static_cast<int>(out.size())))
        return text;
    // Cuts the 4096-byte buffer at the terminator the expander wrote; otherwise the padding zeros
    // would stay in the text.
    out.resize(std::char_traits<char>::length(out.c_str()));
    return out;
}

void setExpander(VANTLEMSGEXPANDPROC proc) {
    gExpander.store(proc);
}

Text textFromId(HINSTANCE module, DWORD id) {
    Text t;
    if (id == 0)
        return t;
    t.id = id;
    t.given = true;
    auto s = module ? pelx::res::loadString(module, id) : std::nullopt;
    // A missing string still counts as given and keeps its number, so script rules can match it.
    t.text = s ? expandMacros(*s) : kMissing;
    return t;
}

Text textFromArgument(HINSTANCE module, const char* arg) {
    const auto value = reinterpret_cast<uintptr_t>(arg);
    if (value == 0)
        return {};
    if (value < 0x10000)
        return textFromId(module, static_cast<DWORD>(value));
    Text t;
    t.given = true;
    t.text = expandMacros(arg);
    return t;
}

Text textFromField(HINSTANCE module, DWORD field) {
    if (field == 0)
        return {};
    if (field < 0x10000)
        return textFromId(module, field);
    Text t;
    t.given = true;
    std::string s;
    // Macros are expanded on each use, not when the token is made, so an expander set later still
    // applies.
    t.text = tokenText(field, &s) ? expandMacros(s) : kMissing;
    return t;
}

DWORD tokenFor(const char* text) {
    if (!text)
        return 0;
    TokenTable& t = tokens();
    std::lock_guard lock(t.mutex);
    auto [it, inserted] = t.byText.try_emplace(text, 0);
    if (inserted) {
        it->second = kTokenBase + static_cast<DWORD>(t.texts.size());
        t.texts.emplace_back(text);
    }
    return it->second;
}

}  // namespace pelx::msg
