#pragma once
// One ini file held as its lines, so that a rewrite keeps every line it does
// not change exactly as it was (comments, blank lines, lines it does not
// understand, spacing, line endings, a byte-order mark).

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pelx::profile {

class IniDocument {
public:
    static IniDocument parse(std::string_view bytes);
    std::string serialize() const;

    // The trimmed value of the first `key` in the first `section` (quotes
    // kept), or nullptr when there is none or it is a line without '='.
    const std::string* value(std::string_view section, std::string_view key) const;
    bool hasSection(std::string_view section) const;
    // Every section header in file order, duplicates included.
    std::vector<std::string> sectionNames() const;
    // Distinct keys that have a value, spelled as they first appear.
    std::vector<std::string> keyNames(std::string_view section) const;
    // The entries of the section as "key=value" (or "key" for a line without
    // '=').
    std::vector<std::string> sectionEntries(std::string_view section) const;

    // Each returns whether the document changed. A new key goes after the
    // section's last line; a delete removes the first match only.
    bool setValue(std::string_view section, std::string_view key, std::string_view value);
    bool deleteKey(std::string_view section, std::string_view key);
    bool deleteSection(std::string_view section);
    bool replaceSection(std::string_view section, const std::vector<std::string>& lines);

private:
    enum class Kind { Blank, Comment, Header, Entry, Unknown };
    struct Line {
        std::string raw;  // as in the file, without the '\n' (a '\r' stays)
        Kind kind = Kind::Unknown;
        std::string name;  // section name for a header, key for an entry
        std::string value;
        bool hasValue = false;
    };
    struct Section {
        std::string name;
        size_t header = 0;                                   // index of the header line
        size_t end = 0;                                      // one past its last line
        std::vector<size_t> entries;                         // entry lines in file order
        std::unordered_map<std::string, size_t> firstEntry;  // folded key -> line
    };

    static Line classify(std::string raw);
    Line makeLine(std::string text) const;
    void reindex();
    const Section* find(std::string_view section) const;
    size_t insertionPoint(const Section& s) const;

    std::vector<Line> lines_;
    std::vector<Section> sections_;
    std::unordered_map<std::string, size_t> firstSection_;  // folded name -> sections_
    bool bom_ = false;
    bool crlf_ = false;
};

// The blanks trimmed from names and values: a line's own end never holds '\n'.
inline constexpr std::string_view kIniBlanks = " \t\r\v\f";

}  // namespace pelx::profile
