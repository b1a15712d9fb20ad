/*
 * Keeps a reference-counted table of names in a file of the session directory, so that separate
 * processes agree on the number of a name. Calls that need the table go through AtomTable::open,
 * which takes the lock and reads the file into memory; changes are made there and reach other
 * processes only through write(). The lock lives as long as the table object, so reading, changing
 * and writing form one step for everyone who uses it. Integer atoms are worked out from the name
 * or number alone and never touch the file. Entry pointers refer into the table's vector and must
 * not be used after an entry is added or removed.
 */
#include "pelx/atoms.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <vector>

#include "pelx/atomicfile.h"
#include "pelx/filelock.h"
#include "pelx/sessiondir.h"
#include "pelx/text.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace pelx {
namespace {

constexpr ATOM kFirstStringAtom = 0xC000;
constexpr ATOM kLastStringAtom = 0xFFFF;
constexpr size_t kMaxNameChars = 255;
constexpr std::string_view kHeader = "pelx atoms 1";

struct Entry {
    ATOM atom;
    unsigned refs;
    std::string name;
};

// Characters, not bytes: the continuation bytes of UTF-8 do not count.
size_t characterCount(std::string_view s) {
    // A UTF-8 continuation byte has 10 as its top two bits. "é" is C3 A9: C3 counts and A9 does
    // not, which gives one character.
    return static_cast<size_t>(std::count_if(
        s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool validName(std::string_view name) {
    // The limit is in characters, so a valid name can take more than 255 bytes.
    return !name.empty() && name.find('\0') == std::string_view::npos &&
           characterCount(name) <= kMaxNameChars;
}

// "#n" with n in 1..0xBFFF names the integer atom n; 0 when `name` is no such name.
ATOM integerAtom(std::string_view name) {
    if (name.size() < 2 || name[0] != '#')
        return 0;
    unsigned value = 0;
    auto [end, ec] = std::from_chars(name.data() + 1, name.data() + name.size(), value);
    // Parsing must use up the whole name, so "#12x" is refused here. "#49151" gives 0xBFFF, the
    // last integer atom, while "#49152" gives 0.
    if (ec != std::errc() || end != name.data() + name.size())
        return 0;
    return (value >= 1 && value < kFirstStringAtom) ? static_cast<ATOM>(value) : 0;
}

// Looks at the form only, not the range. "#0" and "#50000" pass, so callers answer them with
// integerAtom's 0 instead of storing them as strings; "#12x" fails and is an ordinary string name.
bool isIntegerAtomName(std::string_view name) {
    return name.size() >= 2 && name[0] == '#' &&
           std::all_of(name.begin() + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string escape(std::string_view name) {
    std::string out;
    // The unsigned type matters: as negative chars, UTF-8 bytes from 0x80 up would fall below 0x20
    // and be escaped.
    for (unsigned char c : name) {
        // Escaping control characters keeps a newline in a name from splitting its line in the
        // table, and escaping '%' itself lets unescape() tell a literal one from an escape.
        if (c == '%' || c < 0x20 || c == 0x7F) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::optional<std::string> unescape(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        unsigned value = 0;
        // Two digits must follow the '%'. In "a%4" the sign is at index 1 and 1 + 2 reaches the
        // size 3, so the text is refused.
        if (i + 2 >= text.size())
            return std::nullopt;
        auto [end, ec] = std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
        // Both characters must be hex digits: for "%4G" parsing stops after the 4 and the end does
        // not match.
        if (ec != std::errc() || end != text.data() + i + 3)
            return std::nullopt;
        out += static_cast<char>(value);
        i += 2;
    }
    return out;
}

// The session's table, read and written under its lock.
class AtomTable {
public:
    static std::optional<AtomTable> open() {
        auto dir = sessionSubdir("atoms");
        if (!dir)
            return std::nullopt;
        // The lock comes before the read. Otherwise another process could write in between, and
        // its change would be lost when this one writes its older copy back.
        auto lock = FileLock::acquire(*dir / "table.lock", 5000ms);
        if (!lock)
            return std::nullopt;
        AtomTable table(std::move(*lock), *dir / "table");
        table.read();
        return table;
    }

    Entry* find(std::string_view name) {
        for (Entry& e : entries_)
            if (equalsNoCase(e.name, name))
                return &e;
        return nullptr;
    }

    Entry* find(ATOM atom) {
        for (Entry& e : entries_)
            if (e.atom == atom)
                return &e;
        return nullptr;
    }

    // A new entry with the lowest free number; null when all are taken.
    Entry* add(std::string_view name) {
        // One flag for each of the 16384 string atoms. The index below stays in range because
        // read() drops numbers outside it. With 0xC000 and 0xC002 taken, the first free flag is 1
        // and the new atom 0xC001.
        std::vector<bool> used(kLastStringAtom - kFirstStringAtom + 1);
        for (const Entry& e : entries_)
            used[e.atom - kFirstStringAtom] = true;
        auto freeSlot = std::find(used.begin(), used.end(), false);
        if (freeSlot == used.end())
            return nullptr;
        ATOM atom = static_cast<ATOM>(kFirstStringAtom + (freeSlot - used.begin()));
        // The entry starts with no references. The caller must count one before write(), since
        // read() drops a line whose count is 0.
        entries_.push_back({atom, 0, std::string(name)});
        return &entries_.back();
    }

    void remove(const Entry* entry) {
        // Matches by address, so the pointer must come from this table, and it is no longer usable
        // afterwards.
        std::erase_if(entries_, [&](const Entry& e) { return &e == entry; });
    }

    bool write() const {
        std::string text(kHeader);
        text += '\n';
        for (const Entry& e : entries_) {
            char head[24];
            std::snprintf(head, sizeof head, "%04X %u ", e.atom, e.refs);
            text += head + escape(e.name) + '\n';
        }
        return writeFileAtomically(file_, text);
    }

private:
    AtomTable(FileLock lock, fs::path file) : lock_(std::move(lock)), file_(std::move(file)) {}

    // Lines that do not parse, and duplicates, are dropped: a damaged table
    // loses those atoms, never the rest.
    void read() {
        std::string text;
        // A missing file, like an unexpected first line, leaves the table empty and is not an
        // error.
        if (!readWholeFile(file_, &text))
            return;
        std::istringstream in(text);
        std::string line;
        if (!std::getline(in, line) || line != kHeader)
            return;
        while (std::getline(in, line)) {
            unsigned atom = 0, refs = 0;
            int consumed = 0;
            // sscanf does not count %n in its result, so 2 means that both numbers were read.
            if (std::sscanf(line.c_str(), "%4X %u %n", &atom, &refs, &consumed) != 2 ||
                consumed == 0)
                continue;
            auto name = unescape(std::string_view(line).substr(static_cast<size_t>(consumed)));
            // Entries already read are searched by number and by name, so the first of two
            // clashing lines is kept.
            if (atom < kFirstStringAtom || atom > kLastStringAtom || refs == 0 || !name ||
                !validName(*name) || find(static_cast<ATOM>(atom)) || find(*name))
                continue;
            entries_.push_back({static_cast<ATOM>(atom), refs, std::move(*name)});
        }
    }

    FileLock lock_;
    fs::path file_;
    std::vector<Entry> entries_;
};

}  // namespace

ATOM globalAddAtom(std::string_view name) {
    if (!validName(name))
        return 0;
    if (isIntegerAtomName(name))
        return integerAtom(name);
    auto table = AtomTable::open();
    if (!table)
        return 0;
    Entry* entry = table->find(name);
    if (!entry)
        entry = table->add(name);
    if (!entry)
        return 0;
    ++entry->refs;
    const ATOM atom = entry->atom;
    // When the write fails, the new reference exists only in this copy, so the caller must not be
    // given the atom.
    return table->write() ? atom : 0;
}

ATOM globalFindAtom(std::string_view name) {
    if (!validName(name))
        return 0;
    if (isIntegerAtomName(name))
        return integerAtom(name);
    auto table = AtomTable::open();
    if (!table)
        return 0;
    const Entry* entry = table->find(name);
    return entry ? entry->atom : 0;
}

std::optional<std::string> globalGetAtomName(ATOM atom) {
    if (atom == 0)
        return std::nullopt;
    // The name is rebuilt from the number, so an atom obtained as "#007" is named "#7".
    if (atom < kFirstStringAtom)
        return "#" + std::to_string(atom);
    auto table = AtomTable::open();
    if (!table)
        return std::nullopt;
    const Entry* entry = table->find(atom);
    if (!entry)
        return std::nullopt;
    return entry->name;
}

ATOM globalDeleteAtom(ATOM atom) {
    if (atom == 0)
        return atom;
    // Integer atoms have no count to drop, so deleting one succeeds at once.
    if (atom < kFirstStringAtom)
        return 0;
    auto table = AtomTable::open();
    if (!table)
        return atom;
    Entry* entry = table->find(atom);
    if (!entry)
        return atom;
    // The count is at least 1 here, because read() drops entries with 0, so the decrement cannot
    // wrap.
    if (--entry->refs == 0)
        table->remove(entry);
    return table->write() ? 0 : atom;
}

int globalDeleteAtomAll(std::string_view name) {
    if (!validName(name) || isIntegerAtomName(name))
        return 0;
    auto table = AtomTable::open();
    if (!table)
        return 0;
    Entry* entry = table->find(name);
    if (!entry)
        return 0;
    // Copied first, as the entry is gone after remove().
    const int refs = static_cast<int>(entry->refs);
    table->remove(entry);
    return table->write() ? refs : 0;
}

}  // namespace pelx
