#pragma once
// The recent-file list: the last N files opened or saved, newest first,
// kept in a section of an ini file ("File1" ... "FileN"), shown as the menu
// commands firstCommand ... firstCommand + N - 1.

#include <string>
#include <vector>

class CRecentFileList {
public:
    CRecentFileList(unsigned firstCommand, std::string section, std::string entryFormat = "File%d",
                    size_t size = 4);

    // Puts the path first; an entry naming the same file (the same canonical
    // path, or equal without regard to case) is moved, not repeated.
    void Add(const std::string& path);
    void Remove(size_t index);
    size_t GetSize() const { return size_; }
    size_t GetCount() const { return files_.size(); }
    const std::string& operator[](size_t index) const { return files_.at(index); }

    // The text of menu item `index`: "&1 name" with the file name only.
    std::string MenuText(size_t index) const;
    unsigned FirstCommand() const { return first_; }
    // The list's index of a command, or -1.
    int IndexOfCommand(unsigned command) const;

    // Reads and writes the entries through the profile functions.
    void ReadList(const std::string& iniFile);
    bool WriteList(const std::string& iniFile) const;

private:
    std::string entryName(size_t i) const;

    unsigned first_;
    std::string section_;
    std::string format_;
    size_t size_;
    std::vector<std::string> files_;
};
