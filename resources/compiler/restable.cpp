/*
 * Reads line-based resource tables into a flat list of items and renders parts of what it gathered
 * as C++ text. readTable() lets the current section decide how a line becomes an item: strings are
 * unescaped, images converted, data files copied, and menu lines collected until their section
 * ends. Included tables add to the same TableResult. An error adds a message and reading goes on,
 * so one run reports many faults and the items are complete only when there are no errors.
 * namedIdHeader() and stringTable() work on the finished result.
 */
#include "restable.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace pelx::res {
namespace fs = std::filesystem;
namespace {

// Returns a view into the caller's text, which has to outlive it. Dropping the carriage return
// lets tables with CR LF line ends work.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Nine digits at most keep the value at 999999999 or less, so it cannot overflow 32 bits. On
// failure *id is left as it was.
bool parseId(std::string_view s, uint32_t* id) {
    if (s.empty() || s.size() > 9)
        return false;
    uint32_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + static_cast<uint32_t>(c - '0');
    }
    *id = v;
    return true;
}

// An unreadable file gives a null image, which readTable() reports.
QImage readImage(const fs::path& path) {
    QImage img(QString::fromStdString(path.string()));
    return img;
}

std::vector<uint8_t> dibOf(const QImage& img) {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "BMP");
    if (bytes.size() <= 14)
        return {};
    return {bytes.begin() + 14, bytes.end()};  // drop the file header
}

std::vector<uint8_t> pngOf(const QImage& img) {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return {bytes.begin(), bytes.end()};
}

struct MenuBuilder {
    std::vector<uint8_t> data;
    // Popups still open. It has to be 0 when the menu section ends.
    int depth = 0;
    // Appends the fixed record and then the text without a terminator, so a reader needs
    // textLength to find the next record. Text beyond 65535 bytes is cut, and the copy uses the
    // cut length so that both agree.
    void add(uint8_t kind, uint8_t flags, uint32_t id, std::string_view text) {
        ResMenuRecord r{kind, flags, static_cast<uint16_t>(std::min<size_t>(text.size(), 0xFFFF)),
                        id};
        const auto* p = reinterpret_cast<const uint8_t*>(&r);
        data.insert(data.end(), p, p + sizeof r);
        data.insert(data.end(), text.begin(), text.begin() + r.textLength);
    }
};

// Takes the number of a Sec value in readTable(): 1 strings, 3 bitmaps, 4 icons, 5 cursors, and 6
// data by default. Reordering that enum would give names the wrong type. Menu lines never get
// here.
uint32_t typeOf(int section) {
    switch (section) {
        case 1:
            return PELX_RT_STRING;
        case 3:
            return PELX_RT_BITMAP;
        case 4:
            return PELX_RT_ICON;
        case 5:
            return PELX_RT_CURSOR;
        default:
            return PELX_RT_RCDATA;
    }
}

bool identifier(std::string_view s) {
    if (s.empty() || (s.front() >= '0' && s.front() <= '9'))
        return false;
    for (char c : s)
        if (!(c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
              (c >= 'A' && c <= 'Z')))
            return false;
    return true;
}

// A template because the section enum is local to readTable() and the error reporter is a lambda
// there. On false the error is already reported and the caller skips the line.
template <class Section, class Error>
bool addName(TableResult& result, std::string_view name, uint32_t id, bool numbered, Section sec,
             const Error& error) {
    if (!numbered) {
        error("only a numbered resource takes a name");
        return false;
    }
    if (!identifier(name)) {
        error("\"" + std::string(name) + "\" is not a name for the code");
        return false;
    }
    // Names become constants in one namespace, so they must differ across all tables and resource
    // types.
    for (const NamedId& n : result.names)
        if (n.name == name) {
            error("the name " + std::string(name) + " is given twice");
            return false;
        }
    result.names.push_back({std::string(name), id, typeOf(static_cast<int>(sec))});
    return true;
}

std::string cString(const std::vector<uint8_t>& bytes) {
    std::string out = "\"";
    for (uint8_t b : bytes) {
        if (b == '\\' || b == '"') {
            out += '\\';
            out += static_cast<char>(b);
        } else if (b == '\n') {
            out += "\\n";
        } else if (b < 0x20 || b == 0x7F) {
            char oct[5];
            // Three octal digits end the escape, so a digit that follows stays text: byte 1 and
            // then the character 2 give \0012. The buffer holds the backslash, three digits and
            // the NUL.
            std::snprintf(oct, sizeof oct, "\\%03o", b);
            out += oct;
        } else {
            // Bytes from 0x80 up pass unchanged, which keeps UTF-8 text readable in the output.
            out += static_cast<char>(b);
        }
    }
    return out + "\"";
}

}  // namespace

std::string namedIdHeader(const std::vector<NamedId>& names, const std::string& ns,
                          const std::string& source) {
    std::string out = "// Made by pelrescomp from " + source +
                      ": the names of its resource IDs. Edit the table, not this file.\n"
                      "#pragma once\n\n#include <cstdint>\n\nnamespace " +
                      ns + " {\n\n";
    for (const NamedId& n : names)
        out += "inline constexpr std::uint32_t " + n.name + " = " + std::to_string(n.id) + ";\n";
    return out + "\n}  // namespace " + ns + "\n";
}

std::string stringTable(const std::vector<ResItem>& items, uint32_t first, uint32_t last,
                        const std::string& source) {
    std::string out = "// Made by pelrescomp from " + source + ": strings " +
                      std::to_string(first) + " to " + std::to_string(last) + ".\n";
    // Rows keep the order of the items and are not sorted; both ends of the range are included. A
    // row looks like {101, "Open"}, and is meant to stand inside an initialiser.
    for (const ResItem& item : items)
        if (item.type == PELX_RT_STRING && item.id >= first && item.id <= last)
            out += "{" + std::to_string(item.id) + ", " + cString(item.data) + "},\n";
    return out;
}

std::string unescapeValue(std::string_view raw) {
    std::string_view s = trim(raw);
    // Trimming comes first, so blanks at either end of a value survive only inside quotes.
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
        s = s.substr(1, s.size() - 2);
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept.
        if (s[i] != '\\' || i + 1 == s.size()) {
            out.push_back(s[i]);
            continue;
        }
        const char c = s[++i];
        out.push_back(c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c);
    }
    return out;
}

void readTable(const fs::path& path, TableResult& result, int depth) {
    // Recorded before the file is opened, so a table that cannot be read is listed as an input
    // too.
    result.inputs.push_back(path);
    std::ifstream in(path);
    if (!in) {
        result.errors.push_back(path.string() + ": cannot read");
        return;
    }
    enum class Sec { None, Strings, Menu, Bitmaps, Icons, Cursors, Data } sec = Sec::None;
    MenuBuilder menu;
    uint32_t menuId = 0;
    // Turns the collected lines into one item and resets the builder. It runs at each heading and
    // at the end of the file, since a menu has no closing line of its own.
    auto finishMenu = [&] {
        if (sec == Sec::Menu)
            result.items.push_back({PELX_RT_MENU, menuId, {}, std::move(menu.data)});
        menu = {};
    };
    std::string line;
    int lineNo = 0;
    auto error = [&](const std::string& what) {
        result.errors.push_back(path.string() + ":" + std::to_string(lineNo) + ": " + what);
    };
    while (std::getline(in, line)) {
        ++lineNo;
        const std::string_view t = trim(line);
        if (t.empty() || t.front() == '#')
            continue;
        if (t.front() == '[') {
            if (sec == Sec::Menu && menu.depth != 0)
                error("menu has an open popup");
            // Has to come after the depth check, which it resets, and before the heading is
            // parsed, which may overwrite menuId while the old menu still needs it.
            finishMenu();
            const auto close = t.find(']');
            // For [icons] the bracket is at 6 and the name 5 long. Without a closing bracket the
            // rest of the line is the name.
            const std::string_view name =
                trim(t.substr(1, close == std::string_view::npos ? t.size() : close - 1));
            if (name == "strings")
                sec = Sec::Strings;
            else if (name == "bitmaps")
                sec = Sec::Bitmaps;
            else if (name == "icons")
                sec = Sec::Icons;
            else if (name == "cursors")
                sec = Sec::Cursors;
            else if (name == "data")
                sec = Sec::Data;
            else if (name.substr(0, 5) == "menu " && parseId(trim(name.substr(5)), &menuId))
                sec = Sec::Menu;
            else {
                error("unknown section");
                // The lines below an unknown heading are then reported too, rather than added to
                // the section before it.
                sec = Sec::None;
            }
            continue;
        }
        // Tested before the section, so it works in all of them. The path is relative to this
        // table. The included table starts outside a section, and this one keeps its own
        // afterwards. The depth limit also ends a table that includes itself.
        if (t.substr(0, 8) == "include ") {
            if (depth >= 8)
                error("includes nested too deeply");
            else
                readTable(path.parent_path() / std::string(trim(t.substr(8))), result, depth + 1);
            continue;
        }
        if (sec == Sec::Menu) {
            std::istringstream words{std::string(t)};
            std::string kind;
            words >> kind;
            if (kind == "separator") {
                menu.add(kMenuSeparator, 0, 0, {});
            } else if (kind == "end") {
                if (menu.depth == 0)
                    error("end without popup");
                else {
                    --menu.depth;
                    menu.add(kMenuEnd, 0, 0, {});
                }
            } else if (kind == "popup") {
                menu.add(kMenuPopup, 0, 0, unescapeValue(t.substr(5)));
                // The level is counted even after the error, so the matching end still balances.
                if (++menu.depth > kMenuDepthMax)
                    error("menu nested too deeply");
            } else if (kind == "command") {
                std::string idText;
                words >> idText;
                uint32_t id = 0;
                if (!parseId(idText, &id)) {
                    error("command needs a number");
                    continue;
                }
                uint8_t flags = 0;
                std::string rest;
                std::getline(words, rest);
                std::string_view r = trim(rest);
                // Takes the flags in either order: command 57 +checked +grayed Open sets both and
                // leaves Open as the text. A text that itself begins with such a word has to be
                // quoted.
                while (true) {
                    if (r.substr(0, 7) == "+grayed")
                        flags |= kMenuGrayed, r = trim(r.substr(7));
                    else if (r.substr(0, 8) == "+checked")
                        flags |= kMenuChecked, r = trim(r.substr(8));
                    else
                        break;
                }
                menu.add(kMenuCommand, flags, id, unescapeValue(r));
            } else {
                error("unknown menu line");
            }
            continue;
        }
        // Splits at the first equals sign, so the value may contain more of them.
        const auto eq = t.find('=');
        if (sec == Sec::None || eq == std::string_view::npos) {
            error("expected KEY = VALUE inside a section");
            continue;
        }
        std::string_view key = trim(t.substr(0, eq));
        const std::string_view value = t.substr(eq + 1);
        std::string_view idName;
        // The key may carry a name for the code: 101 IDS_OPEN = Open gives the key 101 and the
        // name IDS_OPEN.
        if (const auto space = key.find_first_of(" \t"); space != std::string_view::npos) {
            idName = trim(key.substr(space));
            key = key.substr(0, space);
        }
        ResItem item;
        // A key that is not a number becomes the item's own name instead, which strings do not
        // allow.
        const bool numbered = parseId(key, &item.id);
        if (!idName.empty() && !addName(result, idName, item.id, numbered, sec, error))
            continue;
        if (!numbered)
            item.name = std::string(key);
        if (sec == Sec::Strings) {
            if (!numbered) {
                error("string resources are numbered");
                continue;
            }
            item.type = PELX_RT_STRING;
            const std::string text = unescapeValue(value);
            item.data.assign(text.begin(), text.end());
            result.items.push_back(std::move(item));
            continue;
        }
        // The first word is the file, so its name cannot contain blanks; a cursor reads its
        // hotspot from the words after it.
        std::istringstream words{std::string(trim(value))};
        std::string file;
        words >> file;
        const fs::path filePath = path.parent_path() / file;
        // Recorded before reading, so the dependency list covers images and data files as well as
        // tables.
        result.inputs.push_back(filePath);
        if (sec == Sec::Data) {
            std::ifstream data(filePath, std::ios::binary);
            if (!data) {
                error("cannot read " + filePath.string());
                continue;
            }
            item.type = PELX_RT_RCDATA;
            item.data.assign(std::istreambuf_iterator<char>(data), {});
            result.items.push_back(std::move(item));
            continue;
        }
        const QImage img = readImage(filePath);
        if (img.isNull()) {
            error("cannot read image " + filePath.string());
            continue;
        }
        if (sec == Sec::Bitmaps) {
            item.type = PELX_RT_BITMAP;
            item.data = dibOf(img);
        } else if (sec == Sec::Icons) {
            item.type = PELX_RT_ICON;
            item.data = pngOf(img);
        } else {
            // A hotspot left out stays 0,0. The item is the small header followed by the PNG
            // bytes, so arrow.png 4 2 stores 4 and 2 and then the image.
            int hx = 0, hy = 0;
            words >> hx >> hy;
            item.type = PELX_RT_CURSOR;
            const ResCursorHeader h{static_cast<uint16_t>(hx), static_cast<uint16_t>(hy)};
            const auto* p = reinterpret_cast<const uint8_t*>(&h);
            item.data.assign(p, p + sizeof h);
            const auto png = pngOf(img);
            item.data.insert(item.data.end(), png.begin(), png.end());
        }
        result.items.push_back(std::move(item));
    }
    // The last section has no heading after it, so the check and the finishing are repeated here.
    if (sec == Sec::Menu && menu.depth != 0)
        error("menu has an open popup");
    finishMenu();
}

}  // namespace pelx::res
