/*
 * Expands names between dollar signs by passing over the whole text in rounds, so names inside a
 * looked-up value are found in the next round. Rounds end when one replaces nothing or the depth
 * is used up. Only then does a last pass turn each "$$" into "$"; done earlier, the single sign
 * could pair with a later one and be read as a name.
 */
#include "pelmfc03/macrostring.h"

bool CMacroString::HasMacros() const {
    const auto a = text_.find('$');
    return a != std::string::npos && text_.find('$', a + 1) != std::string::npos;
}

std::string CMacroString::Expand(const Lookup& lookup, int depth) const {
    std::string cur = text_;
    for (int round = 0; round < depth; ++round) {
        std::string out;
        bool changed = false;
        for (size_t i = 0; i < cur.size();) {
            if (cur[i] != '$') {
                out += cur[i++];
                continue;
            }
            const size_t end = cur.find('$', i + 1);
            if (end == std::string::npos) {
                out += cur.substr(i);
                break;
            }
            if (end == i + 1) {  // "$$": a dollar sign, kept for the last round
                out += "$$";
                i = end + 1;
                continue;
            }
            const std::string name = cur.substr(i + 1, end - i - 1);
            const bool word =
                name.find_first_not_of(
                    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_") ==
                std::string::npos;
            if (!word) {  // "costs $5 and $Name$": the first "$" is only a sign
                out += cur[i++];
                continue;
            }
            const auto value = lookup ? lookup(name) : std::nullopt;
            if (value) {
                out += *value;
                changed = true;
            } else {
                // An unknown name keeps both its signs and does not count as a change, so it
                // cannot cause another round.
                out += cur.substr(i, end - i + 1);
            }
            i = end + 1;
        }
        cur = std::move(out);
        if (!changed)
            break;
    }
    std::string result;
    for (size_t i = 0; i < cur.size(); ++i) {
        result += cur[i];
        if (cur[i] == '$' && i + 1 < cur.size() && cur[i + 1] == '$')
            ++i;
    }
    return result;
}
