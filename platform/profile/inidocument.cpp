/*
 * Splits ini text into classified lines and answers lookups and edits on them. Each line keeps its
 * raw text beside the name and value read from it, and an index by line number records the
 * sections and the first entry of each key. A lookup goes from folded section name to folded key
 * to line. An edit changes the line list and then rebuilds the index, so section pointers and line
 * numbers taken before it are stale afterwards. Serializing joins the raw texts and does not
 * consult the parsed fields.
 */
#include "inidocument.h"

#include <algorithm>
#include <unordered_set>

#include "pelx/text.h"

namespace pelx::profile {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::string_view withoutCr(std::string_view raw) {
    if (!raw.empty() && raw.back() == '\r')
        raw.remove_suffix(1);
    return raw;
}

}  // namespace

IniDocument IniDocument::parse(std::string_view bytes) {
    IniDocument doc;
    if (bytes.substr(0, kBom.size()) == kBom) {
        doc.bom_ = true;
        bytes.remove_prefix(kBom.size());
    }
    // The first line end alone decides the style given to new lines: "a=1\r\nb=2\n" makes crlf_
    // true, though the second line keeps its bare '\n'.
    if (size_t nl = bytes.find('\n'); nl != std::string_view::npos)
        doc.crlf_ = nl > 0 && bytes[nl - 1] == '\r';
    doc.lines_.reserve(static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
    while (!bytes.empty()) {
        size_t nl = bytes.find('\n');
        std::string_view raw = bytes.substr(0, nl);
        doc.lines_.push_back(classify(std::string(raw)));
        // A last line without '\n' gives npos, and taking all the remaining bytes ends the loop.
        // Text that ends in '\n' leaves nothing over, so no extra blank line is added.
        bytes.remove_prefix(nl == std::string_view::npos ? bytes.size() : nl + 1);
    }
    doc.reindex();
    return doc;
}

std::string IniDocument::serialize() const {
    std::string out;
    if (bom_)
        out += kBom;
    for (const Line& line : lines_) {
        out += line.raw;
        // The last line gets its '\n' as well, so a file that ended without one gains it when
        // rewritten.
        out += '\n';
    }
    return out;
}

// The order of the tests matters: a ';' or '[' at the start wins over an '=' further on, so ";a=1"
// is a comment and not an entry.
IniDocument::Line IniDocument::classify(std::string raw) {
    Line line;
    std::string_view text = trim(withoutCr(raw), kIniBlanks);
    if (text.empty()) {
        line.kind = Kind::Blank;
    } else if (text.front() == ';') {
        line.kind = Kind::Comment;
    } else if (text.front() == '[') {
        // A header without its ']' still names a section, as the original parser read it.
        line.kind = Kind::Header;
        std::string_view name = text.substr(1);
        // Whatever follows the ']' is ignored but stays in raw: "[ Video ] x" gives the name
        // "Video". With no ']' the find gives npos and the whole rest is the name.
        name = name.substr(0, name.find(']'));
        line.name = std::string(trim(name, kIniBlanks));
    } else if (size_t eq = text.find('='); eq != std::string_view::npos) {
        // The first '=' splits the line, so "a=b=c" has key "a" and value "b=c". A line such as
        // "=x" has no key and becomes Unknown, kept in the file but left out of the index.
        std::string_view key = trim(text.substr(0, eq), kIniBlanks);
        if (key.empty()) {
            line.kind = Kind::Unknown;
        } else {
            line.kind = Kind::Entry;
            line.name = std::string(key);
            line.value = std::string(trim(text.substr(eq + 1), kIniBlanks));
            line.hasValue = true;
        }
    } else {
        line.kind = Kind::Entry;
        line.name = std::string(text);
    }
    // Moved only now, because text is a view into raw; name and value are already copies of their
    // own.
    line.raw = std::move(raw);
    return line;
}

// Going through classify gives a new line the same fields that parsing its text would give. The
// '\r' is added here, and serialize adds the '\n'.
IniDocument::Line IniDocument::makeLine(std::string text) const {
    if (crlf_)
        text += '\r';
    return classify(std::move(text));
}

// Must follow every change to lines_, since the index holds line numbers. For "[A]", "x=1", "[B]",
// "y=2" section A has header 0 and end 2, and B has header 2 and end 4.
void IniDocument::reindex() {
    sections_.clear();
    firstSection_.clear();
    for (size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        if (line.kind == Kind::Header) {
            if (!sections_.empty())
                sections_.back().end = i;
            // emplace does nothing when the name is already there, which is what makes the first
            // of several equal sections win; the same holds for keys in firstEntry.
            firstSection_.emplace(toLowerAscii(line.name), sections_.size());
            sections_.push_back(Section{line.name, i, lines_.size(), {}, {}});
        } else if (line.kind == Kind::Entry && !sections_.empty()) {
            // Entries above the first header belong to no section: kept, never read.
            Section& s = sections_.back();
            s.entries.push_back(i);
            s.firstEntry.emplace(toLowerAscii(line.name), i);
        }
    }
}

const IniDocument::Section* IniDocument::find(std::string_view section) const {
    auto it = firstSection_.find(toLowerAscii(section));
    return it == firstSection_.end() ? nullptr : &sections_[it->second];
}

// Gives the line after the last one that is neither blank nor a comment. With the header at 0, an
// entry at 1, a comment at 2 and a blank at 3 the result is 2; a section without entries gives the
// line after its header.
size_t IniDocument::insertionPoint(const Section& s) const {
    size_t at = s.header + 1;
    for (size_t i = s.header + 1; i < s.end; ++i)
        if (lines_[i].kind != Kind::Blank && lines_[i].kind != Kind::Comment)
            at = i + 1;
    return at;
}

const std::string* IniDocument::value(std::string_view section, std::string_view key) const {
    const Section* s = find(section);
    if (!s)
        return nullptr;
    auto it = s->firstEntry.find(toLowerAscii(key));
    // A first match without '=' ends the search, so a later copy that has a value stays hidden.
    if (it == s->firstEntry.end() || !lines_[it->second].hasValue)
        return nullptr;
    return &lines_[it->second].value;
}

bool IniDocument::hasSection(std::string_view section) const {
    return find(section) != nullptr;
}

std::vector<std::string> IniDocument::sectionNames() const {
    // Every header as it stands, duplicates too: only reads and writes pick the first.
    std::vector<std::string> names;
    for (const Section& s : sections_)
        // An empty name would end a NUL-separated list early.
        if (!s.name.empty())
            names.push_back(s.name);
    return names;
}

std::vector<std::string> IniDocument::keyNames(std::string_view section) const {
    std::vector<std::string> names;
    const Section* s = find(section);
    if (!s)
        return names;
    std::unordered_set<std::string> seen;
    for (size_t i : s->entries)
        // A key without '=' has no value: it is not listed (though it still
        // hides a later copy from reads).
        if (seen.insert(toLowerAscii(lines_[i].name)).second && lines_[i].hasValue)
            names.push_back(lines_[i].name);
    return names;
}

std::vector<std::string> IniDocument::sectionEntries(std::string_view section) const {
    std::vector<std::string> entries;
    const Section* s = find(section);
    if (!s)
        return entries;
    for (size_t i : s->entries) {
        const Line& line = lines_[i];
        // Rebuilt from the parsed parts: "a = 1" comes out as "a=1", with any quotes still on the
        // value. Repeated keys are all listed, unlike in keyNames.
        entries.push_back(line.hasValue ? line.name + "=" + line.value : line.name);
    }
    return entries;
}

bool IniDocument::setValue(std::string_view section, std::string_view key, std::string_view value) {
    const Section* s = find(section);
    std::string text = std::string(key) + "=" + std::string(value);
    if (!s) {
        lines_.push_back(makeLine("[" + std::string(section) + "]"));
        lines_.push_back(makeLine(std::move(text)));
    } else if (auto it = s->firstEntry.find(toLowerAscii(key)); it != s->firstEntry.end()) {
        // An equal value reports no change, which spares the caller a rewrite. A key that stood
        // without '=' is replaced by a full "key=value" line.
        Line& line = lines_[it->second];
        if (line.hasValue && line.value == value)
            return false;
        // Keep the key as the file spells it.
        line = makeLine(line.name + "=" + std::string(value));
    } else {
        // After the section's last line, even a comment or blank line ending it.
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(s->end),
                      makeLine(std::move(text)));
    }
    reindex();
    return true;
}

bool IniDocument::deleteKey(std::string_view section, std::string_view key) {
    // The first match only: a later duplicate then shows through.
    const Section* s = find(section);
    if (!s)
        return false;
    auto it = s->firstEntry.find(toLowerAscii(key));
    if (it == s->firstEntry.end())
        return false;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(it->second));
    reindex();
    return true;
}

bool IniDocument::deleteSection(std::string_view section) {
    // The first match only: a later duplicate then shows through.
    const Section* s = find(section);
    if (!s)
        return false;
    // The range ends at the next header, so comments and blank lines that close the section go
    // with it.
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(s->header),
                 lines_.begin() + static_cast<std::ptrdiff_t>(s->end));
    reindex();
    return true;
}

bool IniDocument::replaceSection(std::string_view section, const std::vector<std::string>& lines) {
    std::vector<Line> fresh;
    for (const std::string& text : lines)
        fresh.push_back(makeLine(text));
    size_t at;
    if (const Section* s = find(section)) {
        // Blank lines and comments after the last entry usually introduce the
        // next section: they stay.
        at = s->header + 1;
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(at),
                     lines_.begin() + static_cast<std::ptrdiff_t>(insertionPoint(*s)));
    } else {
        lines_.push_back(makeLine("[" + std::string(section) + "]"));
        at = lines_.size();
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), fresh.begin(), fresh.end());
    reindex();
    return true;
}

}  // namespace pelx::profile
