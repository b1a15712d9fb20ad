/*
 * Turns the keys of one ini section into a SkinSet, or into a message about the first value that
 * does not fit. iniSkinSource wraps the section in three closures; readSkinSet pulls text through
 * them by way of Reader and hands it to the parse functions, which work on views and copy what
 * they keep into the result. A parser reports bad text only as nullopt; its caller adds the
 * wording with key and value. Calls share no state, and a partly read set is dropped on failure.
 */
#include "skindef.h"

#include <charconv>
#include <cstdlib>

#include "pelx/config/prodconfig.h"
#include "pelx/profile.h"
#include "pelx/resmodule.h"

namespace pelx::autoprompt {

namespace {

// These limits count characters without the terminating zero: the buffer that iniSkinSource reads
// into is kValueMax + 1 = 512 bytes, so a full value still fits the parsers' limit.
constexpr std::size_t kValueMax = 511;
constexpr std::size_t kModulePathMax = 519;
constexpr std::size_t kFunctionMax = 519;
constexpr std::size_t kArgumentMax = 255;
constexpr std::size_t kWindowOptionMax = 19;
constexpr std::size_t kMessageOptionMax = 239;

// A value ends at a tab or a line break.
std::string_view toLineEnd(std::string_view text) {
    // find_first_of gives npos, the largest size_t, when no such character occurs, so the minimum
    // then keeps the whole text.
    return text.substr(0, std::min(text.size(), text.find_first_of("\t\r\n")));
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

// Splits off the text before the next comma; false when there is no comma.
bool takeField(std::string_view& rest, std::string_view& field) {
    // Without a comma both arguments stay untouched. parseCommand relies on this: it then takes
    // what is left in rest as the last field.
    auto comma = rest.find(',');
    if (comma == std::string_view::npos)
        return false;
    field = trim(rest.substr(0, comma));
    rest.remove_prefix(comma + 1);
    return true;
}

// A run of separators counts as one, so "3, 0 0" gives three tokens and no empty ones. The views
// point into text, which must outlive them.
std::vector<std::string_view> numbers(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == ','))
            ++i;
        std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != ',')
            ++i;
        if (i > start)
            out.push_back(text.substr(start, i - start));
    }
    return out;
}

std::optional<int> toInt(std::string_view s) {
    int v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole token has to be a number: "12x", an empty token and a value beyond int all give
    // nullopt. from_chars skips no blanks, so callers trim first or pass tokens from numbers().
    if (ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return v;
}

}  // namespace

// skin must be 0 to 2. kNoSkin is 3 and would pick the literal's terminating zero, not a letter.
char skinPrefix(int skin) {
    return "FHV"[skin];
}

std::optional<ResourceRef> parseResourceRef(std::string_view text) {
    text = toLineEnd(text.substr(0, std::min(text.size(), kValueMax)));
    std::string_view kind;
    if (!takeField(text, kind) || (kind != "0" && kind != "1"))
        return std::nullopt;
    if (trim(text).empty())
        return std::nullopt;
    // The value keeps its blanks: "0, 12" stores " 12". The check below trims before converting,
    // and Reader::text uses atoi, which skips leading blanks.
    ResourceRef ref{kind == "0" ? 0 : 1, std::string(text)};
    if (ref.kind == 0 && !toInt(trim(text)))
        return std::nullopt;
    return ref;
}

std::optional<std::vector<QPoint>> parsePolygon(std::string_view text) {
    auto n = numbers(toLineEnd(text));
    if (n.empty())
        return std::nullopt;
    auto count = toInt(n[0]);
    // A count beyond the pairs given would read past the text.
    if (!count || *count < 3 || n.size() < 1 + 2 * static_cast<std::size_t>(*count))
        return std::nullopt;
    std::vector<QPoint> points;
    // Pair i sits behind the count, at tokens 1 + 2i and 2 + 2i. "3 0 0 10 0 0 10" has 7 tokens,
    // just enough for (0,0), (10,0) and (0,10); tokens after the last pair are ignored.
    for (int i = 0; i < *count; ++i) {
        auto x = toInt(n[1 + 2 * i]);
        auto y = toInt(n[2 + 2 * i]);
        if (!x || !y)
            return std::nullopt;
        points.emplace_back(*x, *y);
    }
    return points;
}

std::optional<QPoint> parseLocation(std::string_view text) {
    auto n = numbers(toLineEnd(text));
    if (n.size() < 2)
        return std::nullopt;
    auto x = toInt(n[0]);
    auto y = toInt(n[1]);
    if (!x || !y)
        return std::nullopt;
    return QPoint(*x, *y);
}

std::optional<HotSpotCommand> parseCommand(std::string_view text) {
    text = toLineEnd(text.substr(0, std::min(text.size(), kValueMax)));
    std::string_view kind, key, flags;
    if (!takeField(text, kind) || (kind != "0" && kind != "1"))
        return std::nullopt;
    if (!takeField(text, key) || key.empty() || key.size() > kModulePathMax)
        return std::nullopt;
    HotSpotCommand c;
    c.moduleKey = key;
    if (kind == "0") {
        c.kind = HotSpotCommand::Kind::Function;
        std::string_view fn;
        bool hasMore = takeField(text, flags);
        if (!hasMore || flags.size() != 1 || flags[0] < '0' || flags[0] > '3')
            return std::nullopt;
        // The digit acts as two bits: 1 passes the window, 2 the argument, 3 both and 0 neither.
        c.passWindow = flags[0] == '1' || flags[0] == '3';
        c.passArgument = flags[0] == '2' || flags[0] == '3';
        if (c.passArgument) {
            // Only the first comma ends the function name, so "0,KEY,2,Run,a,b" gives function Run
            // and argument "a,b". The argument is not trimmed; without a comma it is empty.
            if (!takeField(text, fn)) {
                fn = trim(text);
                text = {};
            }
            if (text.size() > kArgumentMax)
                return std::nullopt;
            c.argument = text;
        } else {
            // With no argument to pass, the name ends at its first blank: "0,KEY,0,Run now" gives
            // Run.
            fn = trim(text);
            fn = fn.substr(0, std::min(fn.size(), fn.find(' ')));
        }
        if (fn.empty() || fn.size() > kFunctionMax)
            return std::nullopt;
        c.function = fn;
        return c;
    }
    c.kind = HotSpotCommand::Kind::Program;
    if (!takeField(text, flags)) {
        // "1,KEY,0" with no arguments at all.
        flags = trim(text);
        text = {};
    }
    if (flags.empty())
        return std::nullopt;
    // Anything but "0" turns the window on here, while the function form accepts only the digits 0
    // to 3.
    c.passWindow = flags != "0";
    if (c.passWindow) {
        // The window option needs a comma after it, but the message option may end the text.
        // "1,KEY,1,/w,/m,x y" gives /w, /m and the arguments "x y"; "1,KEY,1,/w" is refused.
        std::string_view windowOption, messageOption;
        if (!takeField(text, windowOption))
            return std::nullopt;
        if (!takeField(text, messageOption)) {
            messageOption = trim(text);
            text = {};
        }
        if (windowOption.size() > kWindowOptionMax || messageOption.size() > kMessageOptionMax)
            return std::nullopt;
        c.windowOption = windowOption;
        c.messageOption = messageOption;
    }
    if (text.size() > kFunctionMax)
        return std::nullopt;
    c.arguments = trim(text);
    return c;
}

namespace {

// Fetches values and remembers why a fetch failed. Whenever a method returns nullopt, error has
// been set by it or by the method it called, so callers can pass error on as it is.
struct Reader {
    const SkinSource& source;
    std::string error;

    std::optional<std::string> value(const std::string& key, bool expand) {
        auto v = expand ? source.expanded(key) : source.raw(key);
        if (!v)
            error = "the value " + key + " is missing";
        return v;
    }
    std::optional<ResourceRef> ref(const std::string& key, bool expand) {
        auto v = value(key, expand);
        if (!v)
            return std::nullopt;
        auto r = parseResourceRef(*v);
        if (!r)
            error = "the value " + key + " is not \"0,<number>\" or \"1,<text>\": " + *v;
        return r;
    }
    // The text a reference names: a string resource or the text itself.
    std::optional<std::string> text(const std::string& key) {
        auto r = ref(key, false);
        if (!r)
            return std::nullopt;
        if (r->kind == 1)
            return r->value;
        // The cast and atoi need no check of their own: parseResourceRef lets a kind 0 reference
        // through only if its value is an int.
        auto t = source.resourceText(static_cast<unsigned>(std::atoi(r->value.c_str())));
        if (!t)
            error = "the value " + key + " names string " + r->value + ", which is missing";
        return t;
    }
    std::optional<std::vector<QPoint>> polygon(const std::string& key) {
        auto t = text(key);
        if (!t)
            return std::nullopt;
        auto p = parsePolygon(*t);
        if (!p)
            error =
                "the value " + key + " is not a point count followed by as many x y pairs: " + *t;
        return p;
    }
};

}  // namespace

SkinReadResult readSkinSet(const SkinSource& source) {
    Reader r{source, {}};
    SkinSet set;
    auto outline = r.polygon("FWindowRegion");
    if (!outline)
        return {std::nullopt, r.error};
    set.windowRegion = *outline;
    std::size_t total = 0;
    // The prefix letter selects the skin's keys, so the second hot spot of the floating skin has
    // its command in FHotSpotCommand2.
    for (int s = kFloating; s <= kVertical; ++s) {
        const std::string p(1, skinPrefix(s));
        SkinDef& skin = set.skins[s];
        auto bg = r.ref(p + "Background", true);
        if (!bg)
            return {std::nullopt, r.error};
        skin.background = *bg;
        auto countText = source.raw(p + "NumHotSpots");
        // A missing or non-numeric count reads as 0, which is no error for a single skin. The
        // message below can dereference countText because a count out of range can only come from
        // a value that was there.
        int count = countText ? std::atoi(countText->c_str()) : 0;
        if (count < 0 || count > 64)
            return {std::nullopt, p + "NumHotSpots is out of range: " + *countText};
        // Keys are numbered from 1, the vector from 0: the hot spot with key number n ends up at
        // index n - 1.
        for (int n = 1; n <= count; ++n) {
            const std::string i = std::to_string(n);
            HotSpotDef h;
            auto tip = r.ref(p + "HotSpotToolTip" + i, false);
            if (!tip)
                return {std::nullopt, r.error};
            h.toolTip = *tip;
            auto cmdText = r.value(p + "HotSpotCommand" + i, true);
            if (!cmdText)
                return {std::nullopt, r.error};
            auto cmd = parseCommand(*cmdText);
            if (!cmd)
                return {std::nullopt, "the value " + p + "HotSpotCommand" + i +
                                          " is not a command of kind 0 or 1: " + *cmdText};
            h.command = *cmd;
            auto hl = r.ref(p + "HotSpotHighlight" + i, true);
            if (!hl)
                return {std::nullopt, r.error};
            h.highlight = *hl;
            auto locText = r.text(p + "HotSpotDrawLoc" + i);
            if (!locText)
                return {std::nullopt, r.error};
            auto loc = parseLocation(*locText);
            if (!loc)
                return {std::nullopt, "the value " + p + "HotSpotDrawLoc" + i +
                                          " is not two numbers x y: " + *locText};
            h.drawLoc = *loc;
            auto poly = r.polygon(p + "HotSpotMouseCheck" + i);
            if (!poly)
                return {std::nullopt, r.error};
            h.mouseCheck = *poly;
            skin.hotSpots.push_back(std::move(h));
        }
        total += skin.hotSpots.size();
    }
    if (total == 0)
        return {std::nullopt, "none of the three skins has a hot spot"};
    return {std::move(set), {}};
}

SkinSource iniSkinSource(const std::string& iniPath, const std::string& section,
                         unsigned resModule) {
    SkinSource s;
    // The path and section are captured by value, and the three closures below copy this one, so
    // the source stays usable after the caller's strings are gone.
    auto read = [iniPath, section](const std::string& key,
                                   DWORD flags) -> std::optional<std::string> {
        char buf[kValueMax + 1] = {};
        // A value that is not there reads as the marker; an empty one as "".
        constexpr const char* kMissing = "\x01";
        GetPrivateProfileString(section.c_str(), key.c_str(), kMissing, buf, sizeof buf,
                                iniPath.c_str());
        if (std::string_view(buf) == kMissing)
            return std::nullopt;
        // Expansion happens in place, within the same 512 bytes. With flags 0 the text is returned
        // as read, which is what makes raw differ from expanded.
        if (flags)
            ExpandMacros(buf, sizeof buf, flags, IniMacroResolver,
                         const_cast<char*>(iniPath.c_str()));
        return std::string(buf);
    };
    s.raw = [read](const std::string& key) { return read(key, 0); };
    s.expanded = [read](const std::string& key) { return read(key, INI_EXPAND); };
    s.resourceText = [resModule](unsigned id) -> std::optional<std::string> {
        return pelx::res::loadString(resModule, id);
    };
    return s;
}

}  // namespace pelx::autoprompt
