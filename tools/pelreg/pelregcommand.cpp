/*
 * Carries out the pelreg commands, which read, write, list, delete and export registry data below
 * HKEY_LOCAL_MACHINE. run() parses the options, picks the command and hands the remaining words to
 * its function, which checks them before it touches the registry. Results go to one stream and
 * messages to the other, and what each function returns is the exit code. Failed registry calls go
 * through reportStatus, which turns the status into a message and a code. cmdSet turns text into
 * the stored bytes of a type, and printData turns such bytes back into text.
 */
#include "pelregcommand.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "pelx/atomicfile.h"
#include "pelx/registry.h"
#include "pelx/text.h"
#include "toolcommandline.h"

namespace pelx::pelreg {
namespace {

// In a raw string a backslash stands for itself and the line breaks are part of the text.
constexpr const char* kUsageText = R"(usage:
  pelreg get KEY [VALUE]              print a value's data (without VALUE: the default value)
  pelreg set KEY VALUE [--type TYPE] DATA...
                                      set a value, creating the key when missing
  pelreg list KEY                     list the sub keys (ending in \) and the values of a key
  pelreg delete KEY [VALUE]           delete a value; without VALUE the key and all below it
  pelreg export                       print the registry file
)";

constexpr const char* kNotesText =
    R"(KEY is a path below HKEY_LOCAL_MACHINE, for example SOFTWARE\Vantle\pelx; a
leading HKEY_LOCAL_MACHINE\ or HKLM\ is accepted. VALUE "" is the default
(unnamed) value.

TYPE and DATA:
  sz      text (the default type)
  expand  text with %NAME% references, stored unexpanded
  multi   one argument per string (none for an empty list)
  dword   a number, decimal or 0x hexadecimal (0 to 4294967295)
  binary  hex bytes: "01 02 ff", "0102ff" or "01,02,ff"

Exit codes: 0 done, 1 key or value not found, 2 wrong usage,
3 the registry could not be read or written.
)";

// Returns the exit code, so a caller can report and leave in one statement.
int usageError(std::ostream& err, const std::string& message) {
    err << "pelreg: " << message << "\n"
        << "Try 'pelreg --help'.\n";
    return kUsage;
}

// Drops a leading "HKEY_LOCAL_MACHINE\" or "HKLM\".
std::string keyBelowRoot(const std::string& key) {
    // The name must match as a whole, in any case: "hklm\SOFTWARE" becomes "SOFTWARE", while
    // "HKLMX\a" stays as it is because no separator follows the root name.
    for (std::string_view root : {"HKEY_LOCAL_MACHINE", "HKLM"}) {
        if (key.size() < root.size() ||
            !equalsNoCase(std::string_view(key).substr(0, root.size()), root))
            continue;
        // The root name alone gives an empty path, which stands for the root key itself.
        if (key.size() == root.size())
            return {};
        if (key[root.size()] == '\\' || key[root.size()] == '/')
            return key.substr(root.size() + 1);
    }
    return key;
}

// Expects a failing status; success would be reported as an access error. A missing key or value
// gives kNotFound and a bad name counts as wrong usage.
int reportStatus(std::ostream& err, LONG status, const std::string& what) {
    if (status == ERROR_FILE_NOT_FOUND) {
        err << "pelreg: " << what << " not found\n";
        return kNotFound;
    }
    if (status == ERROR_INVALID_PARAMETER) {
        err << "pelreg: " << what << ": invalid name\n";
        return kUsage;
    }
    // The remaining errors concern the file behind the registry, so the messages name it. Shifting
    // a byte count by 20 gives MiB: 67108864 >> 20 is 64.
    const std::string file = registry::registryPath().string();
    if (status == ERROR_ACCESS_DENIED)
        err << "pelreg: permission denied: the registry " << file
            << " cannot be read, or is read-only\n";
    else if (status == ERROR_FILE_TOO_LARGE)
        err << "pelreg: the registry " << file << " is larger than "
            << (kMaxSettingsFileBytes >> 20) << " MiB; it is not read or written\n";
    else
        err << "pelreg: cannot access the registry " << file << " (error " << status << ")\n";
    return kFailed;
}

std::string quoted(const std::string& name) {
    return "\"" + name + "\"";
}

// An empty key is the root and is shown without a trailing backslash.
std::string describeKey(const std::string& key) {
    return "key " + quoted("HKEY_LOCAL_MACHINE" + (key.empty() ? "" : "\\" + key));
}

std::string describeValue(const std::string& key, const std::string& value) {
    return (value.empty() ? std::string("default value") : "value " + quoted(value)) + " of " +
           describeKey(key);
}

// Closes the key on each way out of a command, early returns included. A key that was not opened
// stays null and is left alone. Do not copy it, as both copies would close the same handle.
struct OpenKey {
    HKEY key = nullptr;
    ~OpenKey() {
        if (key)
            RegCloseKey(key);
    }
};

// Accepts plain digits or 0x with hex digits and nothing else: no sign, no blanks, no trailing
// text.
std::optional<DWORD> parseDword(const std::string& text) {
    if (text.empty())
        return std::nullopt;
    uint64_t v = 0;
    // "0x" without digits does not enter here; the decimal loop below refuses it at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        // Ten characters are the prefix and eight digits, at most 0xFFFFFFFF, so the loop needs no
        // overflow check. Extra leading zeros are refused as well.
        if (text.size() > 10)
            return std::nullopt;
        for (size_t i = 2; i < text.size(); ++i) {
            const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
            int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
            if (d < 0)
                return std::nullopt;
            // For "0x1F" v goes from 0 to 1 and then to 1 * 16 + 15 = 31.
            v = v * 16 + static_cast<unsigned>(d);
        }
        return static_cast<DWORD>(v);
    }
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + static_cast<unsigned>(c - '0');
        // Tested after each digit, so v never comes near the 64-bit limit however long the text
        // is. 4294967295 passes and 4294967296 fails on its last digit.
        if (v > 0xFFFFFFFFull)
            return std::nullopt;
    }
    return static_cast<DWORD>(v);
}

// Joins the digits of all arguments before pairing them, so separators may stand anywhere: "01 0"
// and "2,ff" give the bytes 1, 2 and 255. Text without digits gives an empty list, which is not an
// error.
std::optional<std::vector<BYTE>> parseHexBytes(const std::vector<std::string>& args) {
    std::string digits;
    for (const auto& a : args)
        for (char c : a) {
            if (c == ' ' || c == ',' || c == ':' || c == '\t')
                continue;
            if (!std::isxdigit(static_cast<unsigned char>(c)))
                return std::nullopt;
            digits += c;
        }
    // An odd count leaves half a byte, and nothing tells which digit is missing.
    if (digits.size() % 2)
        return std::nullopt;
    std::vector<BYTE> bytes;
    // Only hex digits got this far, so stoul cannot throw.
    for (size_t i = 0; i < digits.size(); i += 2)
        bytes.push_back(static_cast<BYTE>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

void printData(std::ostream& out, DWORD type, const std::vector<BYTE>& data) {
    const char* text = reinterpret_cast<const char*>(data.data());
    // Prints up to the first NUL. The length is limited to the data because a stored string need
    // not end in one. Empty data falls through to the last branch and gives an empty line.
    if ((type == REG_SZ || type == REG_EXPAND_SZ) && !data.empty()) {
        out << std::string(text, strnlen(text, data.size())) << "\n";
    } else if (type == REG_MULTI_SZ) {
        // One line per string, up to the empty string that ends the list or the end of the data.
        // For "a\0b\0\0" i takes the values 0, 2 and 4 and stops there; an empty list prints
        // nothing.
        for (size_t i = 0; i < data.size() && data[i] != 0;) {
            const size_t len = strnlen(text + i, data.size() - i);
            out << std::string(text + i, len) << "\n";
            // Steps over the NUL. If the last string has none, i ends one past the size and the
            // loop condition stops it.
            i += len + 1;
        }
    } else if (type == REG_DWORD && data.size() == 4) {
        // The lowest byte comes first: 2c 01 00 00 is 44 + 256 = 300. The top byte is widened
        // before its shift, since from 0x80 on it would not fit a signed int.
        out << (data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<DWORD>(data[3]) << 24))
            << "\n";
    } else {
        // Takes binary data, the types not handled above and a REG_DWORD that is not four bytes
        // long, so odd data is still shown.
        static constexpr char kDigits[] = "0123456789abcdef";
        std::string line;
        for (BYTE b : data) {
            if (!line.empty())
                line += ' ';
            line += kDigits[b >> 4];
            line += kDigits[b & 0xF];
        }
        out << line << "\n";
    }
}

int cmdGet(const std::vector<std::string>& pos, std::ostream& out, std::ostream& err) {
    if (pos.empty() || pos.size() > 2)
        return usageError(err, "get takes KEY [VALUE]");
    const std::string key = keyBelowRoot(pos[0]);
    // Leaving VALUE out and giving "" both mean the default value here.
    const std::string value = pos.size() > 1 ? pos[1] : "";
    OpenKey k;
    if (LONG s = RegOpenKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &k.key))
        return reportStatus(err, s, describeKey(key));
    DWORD type = 0, size = 0;
    std::vector<BYTE> data;
    LONG s;
    // Another process may grow the value between the two calls.
    do {
        // Called without a buffer to learn the size; the second call then fetches that many bytes.
        // When the value has grown in between, the loop asks for the size again.
        s = RegQueryValueEx(k.key, value.c_str(), nullptr, &type, nullptr, &size);
        if (s != ERROR_SUCCESS)
            break;
        data.resize(size);
        s = RegQueryValueEx(k.key, value.c_str(), nullptr, &type, data.data(), &size);
    } while (s == ERROR_MORE_DATA);
    if (s != ERROR_SUCCESS)
        return reportStatus(err, s, describeValue(key, value));
    // The value may also have shrunk, so the buffer is cut to what the second call delivered.
    data.resize(size);
    printData(out, type, data);
    return kOk;
}

// Checks and converts DATA completely before it opens the key, so a usage error neither creates a
// key nor changes a value.
int cmdSet(const std::vector<std::string>& pos, const std::string& typeName, std::ostream& err) {
    if (pos.size() < 2)
        return usageError(err, "set takes KEY VALUE [--type TYPE] DATA...");
    const std::string key = keyBelowRoot(pos[0]);
    const std::string& value = pos[1];
    const std::vector<std::string> data(pos.begin() + 2, pos.end());
    DWORD type;
    std::vector<BYTE> bytes;
    if (typeName == "sz" || typeName == "expand") {
        if (data.size() != 1)
            return usageError(err, "a " + typeName + " value takes one DATA");
        type = typeName == "sz" ? REG_SZ : REG_EXPAND_SZ;
        // The closing NUL is part of the stored data, so "abc" takes four bytes.
        bytes.assign(data[0].begin(), data[0].end());
        bytes.push_back(0);
    } else if (typeName == "dword") {
        if (data.size() != 1)
            return usageError(err, "a dword value takes one DATA");
        auto n = parseDword(data[0]);
        if (!n)
            return usageError(err, "not a number from 0 to 4294967295: " + data[0]);
        type = REG_DWORD;
        // Lowest byte first, as printData reads it: 300 is stored as 2c 01 00 00.
        bytes = {static_cast<BYTE>(*n), static_cast<BYTE>(*n >> 8), static_cast<BYTE>(*n >> 16),
                 static_cast<BYTE>(*n >> 24)};
    } else if (typeName == "binary") {
        if (data.empty())
            return usageError(err, "a binary value takes hex bytes (\"\" for none)");
        // An argument "" holds no digits and gives a value of zero bytes, while no DATA at all was
        // refused above.
        auto b = parseHexBytes(data);
        if (!b)
            return usageError(err, "not hex bytes: " + data[0]);
        type = REG_BINARY;
        bytes = std::move(*b);
    } else if (typeName == "multi") {
        type = REG_MULTI_SZ;
        for (const auto& s : data) {
            // An empty string would end the list early.
            if (s.empty())
                return usageError(err, "a multi value cannot hold an empty string");
            bytes.insert(bytes.end(), s.begin(), s.end());
            bytes.push_back(0);
        }
        // Ends the list after the NUL of the last string: "a" and "b" become a 0 b 0 0, five
        // bytes. An empty list has no such string, so it gets a second NUL and is stored as two.
        bytes.push_back(0);
        if (data.empty())
            bytes.push_back(0);
    } else {
        return usageError(err,
                          "unknown type '" + typeName + "' (sz, expand, multi, dword, binary)");
    }
    OpenKey k;
    if (LONG s = RegCreateKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                                &k.key, nullptr))
        return reportStatus(err, s, describeKey(key));
    if (LONG s = RegSetValueEx(k.key, value.c_str(), 0, type, bytes.data(),
                               static_cast<DWORD>(bytes.size())))
        return reportStatus(err, s, describeValue(key, value));
    return kOk;
}

// Prints the sub keys first and then the values, both in the order in which the registry
// enumerates them.
int cmdList(const std::vector<std::string>& pos, std::ostream& out, std::ostream& err) {
    if (pos.size() != 1)
        return usageError(err, "list takes KEY");
    const std::string key = keyBelowRoot(pos[0]);
    OpenKey k;
    if (LONG s = RegOpenKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &k.key))
        return reportStatus(err, s, describeKey(key));
    // Shared by both loops; a longer name makes it grow.
    std::vector<char> name(256);
    for (DWORD i = 0;; ++i) {
        // On input cch is the room in the buffer and on output the length of the name, so it is
        // set anew in each round.
        DWORD cch = static_cast<DWORD>(name.size());
        LONG s = RegEnumKeyEx(k.key, i, name.data(), &cch, nullptr, nullptr, nullptr, nullptr);
        if (s == ERROR_MORE_DATA) {
            name.resize(cch);
            // Undoes the loop's ++i so that the same index is tried again. At index 0 the unsigned
            // counter wraps around and comes back to 0.
            --i;
            continue;
        }
        if (s == ERROR_NO_MORE_ITEMS)
            break;
        if (s != ERROR_SUCCESS)
            return reportStatus(err, s, describeKey(key));
        // The backslash at the end tells a sub key from a value.
        out << std::string(name.data(), cch) << "\\\n";
    }
    for (DWORD i = 0;; ++i) {
        DWORD cch = static_cast<DWORD>(name.size());
        registry::Value v;
        DWORD size = 0;
        // Fetches the name, the type and the size of the data; the data itself needs a second call
        // with a buffer of that size.
        LONG s = RegEnumValue(k.key, i, name.data(), &cch, nullptr, &v.type, nullptr, &size);
        if (s == ERROR_SUCCESS) {
            v.data.resize(size);
            // The first call left the length of the name here. Passed on as the room in the
            // buffer, it would make the second call fail for lack of space.
            cch = static_cast<DWORD>(name.size());
            s = RegEnumValue(k.key, i, name.data(), &cch, nullptr, &v.type, v.data.data(), &size);
        }
        if (s == ERROR_MORE_DATA) {  // a longer name, or the value grew meanwhile
            // The same status can mean that the data grew. The name buffer then stays as it is,
            // and the retry asks for the new size.
            if (cch > name.size())
                name.resize(cch);
            --i;
            continue;
        }
        if (s == ERROR_NO_MORE_ITEMS)
            break;
        if (s != ERROR_SUCCESS)
            return reportStatus(err, s, describeKey(key));
        v.data.resize(size);
        out << registry::formatEntry(std::string(name.data(), cch), v) << "\n";
    }
    return kOk;
}

// The number of words decides what goes: one deletes the key with all below it, two delete a
// single value. An explicit "" therefore deletes only the default value, and dropping it on the
// way here would delete the whole key.
int cmdDelete(const std::vector<std::string>& pos, std::ostream& err) {
    if (pos.empty() || pos.size() > 2)
        return usageError(err, "delete takes KEY [VALUE]");
    const std::string key = keyBelowRoot(pos[0]);
    if (pos.size() == 1) {
        // Stops an empty path and one made of separators only, so "HKLM", "HKLM\" and "\" are all
        // refused.
        if (key.find_first_not_of("\\/") == std::string::npos)
            return usageError(err, "HKEY_LOCAL_MACHINE itself cannot be deleted");
        if (LONG s = RegDeleteKey(HKEY_LOCAL_MACHINE, key.c_str()))
            return reportStatus(err, s, describeKey(key));
        return kOk;
    }
    OpenKey k;
    // Opens the key without creating it, so deleting a value from a missing key reports the key as
    // not found.
    if (LONG s = RegOpenKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_WRITE, &k.key))
        return reportStatus(err, s, describeKey(key));
    if (LONG s = RegDeleteValue(k.key, pos[1].c_str()))
        return reportStatus(err, s, describeValue(key, pos[1]));
    return kOk;
}

int cmdExport(const std::vector<std::string>& pos, std::ostream& out, std::ostream& err) {
    if (!pos.empty())
        return usageError(err, "export takes no arguments");
    auto text = registry::exportText();
    // An empty optional means the read failed; an empty text would still be printed as a success.
    if (!text) {
        err << "pelreg: cannot read the registry " << registry::registryPath().string() << "\n";
        return kFailed;
    }
    out << *text;
    return kOk;
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    tools::ToolCommandLine line("pelreg", kUsageText, kNotesText);
    line.addOption(
        {"type", "Type of the data of set: sz, expand, multi, dword or binary.", "TYPE"});
    // No arguments count as wrong usage, so the help goes to the error stream; asked for with
    // --help it goes to out with kOk.
    if (args.empty()) {
        err << line.help();
        return kUsage;
    }
    switch (line.parse(args)) {
        case tools::ToolCommandLine::Parsed::Help:
            out << line.help();
            return kOk;
        case tools::ToolCommandLine::Parsed::Version:
            out << line.version() << "\n";
            return kOk;
        case tools::ToolCommandLine::Parsed::Bad:
            return usageError(err, line.error());
        case tools::ToolCommandLine::Parsed::Run:
            break;
    }
    // Happens when only options were given, for example "--type sz" alone.
    if (line.positional().empty())
        return usageError(err, "no command given");
    const std::string command = line.positional()[0];
    if (command == "help") {
        out << line.help();
        return kOk;
    }
    const std::vector<std::string> pos(line.positional().begin() + 1, line.positional().end());
    // Keeps "not given" apart from "given as empty": without --type set uses sz, while an empty
    // type is refused by cmdSet as unknown.
    std::optional<std::string> type;
    if (line.isSet("type")) {
        // Refused instead of ignored, because the other commands have no use for a type.
        if (command != "set")
            return usageError(err, "--type applies to set only");
        type = line.value("type");
    }
    if (command == "get")
        return cmdGet(pos, out, err);
    if (command == "set")
        return cmdSet(pos, type.value_or("sz"), err);
    if (command == "list")
        return cmdList(pos, out, err);
    if (command == "delete")
        return cmdDelete(pos, err);
    if (command == "export")
        return cmdExport(pos, out, err);
    return usageError(err, "unknown command '" + command + "'");
}

}  // namespace pelx::pelreg
