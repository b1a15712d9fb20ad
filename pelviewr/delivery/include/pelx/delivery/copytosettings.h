#pragma once
// The copy-to settings of the viewer's settings file, read afresh at every
// use: excluded and included programs, the recently used programs and their
// letter list, the delivery method and the waits per program, ready scripts.

#include <string>
#include <string_view>
#include <vector>

namespace pelx::delivery {

inline constexpr const char* kExcludeSection = "COPYTO.Exclude";
inline constexpr const char* kIncludeSection = "COPYTO.Include";
inline constexpr const char* kMruSection = "COPYTO.MRUApp";
inline constexpr const char* kMethodSection = "COPYTO.Method";
inline constexpr const char* kWaitSection = "COPYTO.WaitTime";
inline constexpr const char* kBrowseSection = "COPYTO.Browse";

// The file name of a program path without its extension (from the last
// dot), every space an underscore: "/opt/My App.bin" -> "My_App".
std::string programNameKey(std::string_view path);

// At most five distinct letters A-E in their order; anything else dropped.
std::string sanitizeMruList(std::string_view raw);

// The letter a used program goes under and the new list: its own letter
// when `existingLetter` is one, else the first free one, else the list's
// last (least recently used).
struct MruUpdate {
    char letter;
    std::string list;
    bool writePath;  // the letter was not holding this program yet
};
MruUpdate updateMru(std::string_view list, char existingLetter);

struct WaitTimes {
    int pasteWaitSeconds = 10;
    int launchAddMs = 0;
    int launchWaitSeconds = 20;
};

class CopyToSettings {
public:
    explicit CopyToSettings(std::string iniPath) : ini_(std::move(iniPath)) {}
    const std::string& iniPath() const { return ini_; }

    bool isExcluded(std::string_view programPath) const;
    // "COPYTO.Include" in key order, each resolved to an existing program;
    // unresolvable ones are left out.
    std::vector<std::string> includedPrograms() const;
    std::string mruList() const;
    // Recently used programs in list order whose files exist.
    std::vector<std::string> recentPrograms() const;
    void recordUsedProgram(const std::string& programPath) const;

    int method(std::string_view programPath) const;  // 1, 2, 3 or -1 (automatic)
    WaitTimes waitTimes() const;
    int programWaitMs(std::string_view programPath) const;
    std::string readyScript(std::string_view programPath) const;  // at most 127 characters

private:
    std::string read(const char* section, const std::string& key) const;
    std::string ini_;
};

// A program named in the settings or by a user: an existing file (made
// absolute), a desktop entry id ("editor" or "editor.desktop") whose Exec
// program is found, or a name on PATH. Empty when none.
std::string resolveProgram(std::string_view nameOrPath);

// Case-blind comparison of two program paths (canonical paths).
bool samePath(std::string_view a, std::string_view b);

}  // namespace pelx::delivery
