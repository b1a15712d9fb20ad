/*
 * Stores fax phone books as text files, one name and number per line with a tab between, and hands
 * out numbers to registered clients. Loading and saving work on whole books and share one number
 * check and one line layout. The client set is separate from the books and has its own lock.
 */
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <set>

#include "pelabp03.h"
#include "pelx/sessiondir.h"

namespace pelx::abp {
namespace {

// A tab or line end inside a field would split the entry when it is read back.
std::string clean(std::string s) {
    std::replace_if(
        s.begin(), s.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
    return s;
}

}  // namespace

std::filesystem::path bookPath(DWORD deviceId) {
    return dataRoot() / ("phonebook-" + std::to_string(deviceId) + ".txt");
}

// A file that can't be opened gives an empty book.
std::vector<Entry> loadBook(const std::filesystem::path& file) {
    std::vector<Entry> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        const auto tab = line.find('\t');
        if (tab == std::string::npos || tab == 0)
            continue;
        // Splits at the first tab; a further one stays in the number, which then fails the check.
        Entry e{line.substr(0, tab), line.substr(tab + 1)};
        // Lines ending in CR LF leave a CR here, which would make the number invalid.
        if (!e.fax.empty() && e.fax.back() == '\r')
            e.fax.pop_back();
        if (isFaxNumber(e.fax))
            out.push_back(std::move(e));
    }
    return out;
}

bool saveBook(const std::filesystem::path& file, const std::vector<Entry>& entries) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    // The process number keeps two processes from writing the same temporary file.
    const auto tmp = std::filesystem::path(file.string() + ".tmp" + std::to_string(getpid()));
    {
        std::ofstream out(tmp, std::ios::trunc);
        for (const Entry& e : entries)
            out << clean(e.name) << '\t' << clean(e.fax) << '\n';
        // Catches a failed open as well as a failed write, before the old book is touched.
        if (!out.flush())
            return false;
    }
    // The stream is closed by now, and the rename swaps the complete file in one step.
    std::filesystem::rename(tmp, file, ec);
    return !ec;
}

// A digit is required, so "" and "+-" are refused.
bool isFaxNumber(const std::string& n) {
    bool digit = false;
    for (char c : n) {
        if (c >= '0' && c <= '9')
            digit = true;
        else if (std::string_view(" +-()*#,").find(c) == std::string_view::npos)
            return false;
    }
    return digit;
}

}  // namespace pelx::abp

namespace {
std::mutex g_lock;
std::set<DWORD> g_clients;
// Starts at 1 because 0 tells the caller that registration was refused.
DWORD g_next = 1;
}  // namespace

extern "C" {

DWORD abpRegisterClient(const char* name) {
    if (!name || !*name)
        return 0;
    std::lock_guard lock(g_lock);
    const DWORD id = g_next++;
    g_clients.insert(id);
    return id;
}

LONG abpUnregisterClient(DWORD client) {
    std::lock_guard lock(g_lock);
    return g_clients.erase(client) ? 1 : -1;
}

bool abpKnownClient(DWORD client) {
    std::lock_guard lock(g_lock);
    return g_clients.count(client) > 0;
}

}  // extern "C"
