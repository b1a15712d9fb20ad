/*
 * Keeps a bounded list of file paths, newest first, and ties each position to a menu text, a
 * command id and a profile entry. ReadList and WriteList get their keys from entryName, so what
 * one stores the other finds.
 */
#include "pelx/afx/recentfilelist.h"

#include <strings.h>
#include <cstdio>
#include <filesystem>

#include "pelx/profile.h"

namespace {
// Compares resolved paths first, so a relative path or a link matches its target, then falls back
// to comparing the text without regard to case. The error codes turn file system errors into that
// fallback instead of exceptions.
bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ec1, ec2;
    const auto ca = std::filesystem::weakly_canonical(a, ec1);
    const auto cb = std::filesystem::weakly_canonical(b, ec2);
    if (!ec1 && !ec2 && ca == cb)
        return true;
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}
}  // namespace

CRecentFileList::CRecentFileList(unsigned firstCommand, std::string section,
                                 std::string entryFormat, size_t size)
    : first_(firstCommand),
      section_(std::move(section)),
      format_(std::move(entryFormat)),
      size_(size) {}

void CRecentFileList::Add(const std::string& path) {
    if (path.empty() || size_ == 0)
        return;
    for (size_t i = 0; i < files_.size(); ++i)
        if (sameFile(files_[i], path)) {
            // Removing the old entry before inserting moves a known file to the front: with A, B,
            // C, adding C gives C, A, B.
            files_.erase(files_.begin() + static_cast<long>(i));
            break;
        }
    files_.insert(files_.begin(), path);
    if (files_.size() > size_)
        files_.resize(size_);
}

void CRecentFileList::Remove(size_t index) {
    if (index < files_.size())
        files_.erase(files_.begin() + static_cast<long>(index));
}

std::string CRecentFileList::MenuText(size_t index) const {
    if (index >= files_.size())
        return {};
    std::string name = std::filesystem::path(files_[index]).filename().string();
    std::string escaped;
    for (char c : name) {
        // A single ampersand would mark a shortcut key, so "R&D.txt" at index 0 becomes "&1
        // R&&D.txt".
        if (c == '&')
            escaped += '&';
        escaped += c;
    }
    return "&" + std::to_string(index + 1) + " " + escaped;
}

int CRecentFileList::IndexOfCommand(unsigned command) const {
    // The range follows size_, not the number of files held, so the index returned may have no
    // file.
    if (command < first_ || command >= first_ + size_)
        return -1;
    return static_cast<int>(command - first_);
}

std::string CRecentFileList::entryName(size_t i) const {
    char buf[64];
    // The format must take one int; entries count from 1.
    std::snprintf(buf, sizeof buf, format_.c_str(), static_cast<int>(i + 1));
    return buf;
}

void CRecentFileList::ReadList(const std::string& iniFile) {
    files_.clear();
    for (size_t i = 0; i < size_; ++i) {
        char buf[4096];
        GetPrivateProfileString(section_.c_str(), entryName(i).c_str(), "", buf, sizeof buf,
                                iniFile.c_str());
        // Empty entries are skipped, so later files close the gap.
        if (buf[0])
            files_.emplace_back(buf);
    }
}

bool CRecentFileList::WriteList(const std::string& iniFile) const {
    bool ok = true;
    for (size_t i = 0; i < size_; ++i) {
        const char* value = i < files_.size() ? files_[i].c_str() : nullptr;
        // The write stands before ok in the expression, so one failure does not keep the remaining
        // entries from being written.
        ok = WritePrivateProfileString(section_.c_str(), entryName(i).c_str(), value,
                                       iniFile.c_str()) &&
             ok;
    }
    return ok;
}
