/*
 * Prints a file by running lp on a named queue, and reads and rewrites that queue's options in an
 * lpoptions text file. Printing answers with WinExec-style codes, so a caller can tell a missing
 * file from a type that is not printed or a job that failed. Storing builds on reading: the
 * options already in the file are loaded first, the new ones are laid over them, and the result
 * goes back as a single line for the queue.
 */
#include "pelx/prop/printjob.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "pelx/process.h"

namespace pelx::prop {
namespace {

std::string lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// Case is ignored, so "DEST office" matches the queue "Office". The size test comes first because
// blank and one-word lines have no w[1].
bool isDestLine(const std::vector<std::string>& w, const std::string& queue) {
    return w.size() >= 2 && (lower(w[0]) == "dest" || lower(w[0]) == "default") &&
           lower(w[1]) == lower(queue);
}

}  // namespace

bool printSystemReads(const std::filesystem::path& file) {
    static const char* const known[] = {".pdf",  ".ps",  ".txt", ".text", ".jpg",
                                        ".jpeg", ".png", ".gif", ".tif",  ".tiff",
                                        ".bmp",  ".pnm", ".pbm", ".pgm",  ".ppm"};
    const std::string ext = lower(file.extension().string());
    return std::find(std::begin(known), std::end(known), ext) != std::end(known);
}

UINT printOnQueue(const std::string& queue, const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return winexec::kFileNotFound;
    if (!printSystemReads(file) || queue.empty())
        return winexec::kNoAssociation;
    // Each element is an argument of its own, so spaces in the path need no quoting, and "--"
    // keeps a name that starts with a dash from being read as an option.
    const std::vector<std::string> argv{"lp", "-d", queue, "--", file.string()};
    const SpawnResult started = spawnProcess(argv);
    if (!started.started())
        return winexec::kNoAssociation;
    const ProcessExit exit = waitForProcess(started.pid, std::chrono::seconds(30));
    return exit.status == ProcessExit::Status::Exited && exit.code == 0 ? winexec::kStarted
                                                                        : winexec::kOutOfResources;
}

std::filesystem::path userQueueDefaultsFile() {
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : "/tmp") / ".cups" / "lpoptions";
}

std::map<std::string, std::string> queueDefaults(const std::filesystem::path& file,
                                                 const std::string& queue) {
    std::map<std::string, std::string> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        const auto w = words(line);
        if (!isDestLine(w, queue))
            continue;
        for (size_t i = 2; i < w.size(); ++i) {
            // "media=a4" splits at 5 into media and a4. A bare word has no "=", so substr(0, npos)
            // takes it whole and its value is empty. A key met again replaces the earlier value.
            const auto eq = w[i].find('=');
            out[w[i].substr(0, eq)] = eq == std::string::npos ? "" : w[i].substr(eq + 1);
        }
    }
    return out;
}

bool storeQueueDefaults(const std::filesystem::path& file, const std::string& queue,
                        const std::map<std::string, std::string>& options) {
    if (queue.empty() || queue.find_first_of(" \t\r\n/#") != std::string::npos)
        return false;
    auto merged = queueDefaults(file, queue);
    for (const auto& [k, v] : options) {
        // Reading splits on whitespace, so a value with a space would come back as extra options.
        // Nothing has been written yet, so returning here leaves the file as it was.
        if (k.empty() || (k + v).find_first_of(" \t\r\n") != std::string::npos)
            return false;
        merged[k] = v;
    }
    std::vector<std::string> lines;
    bool isDefault = false;
    {
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);) {
            const auto w = words(line);
            // The queue's old lines are dropped because merged already holds their options; one
            // Default among them keeps the queue the default. Other lines are copied unchanged.
            if (isDestLine(w, queue)) {
                isDefault = isDefault || lower(w[0]) == "default";
                continue;
            }
            lines.push_back(line);
        }
    }
    std::string dest = isDefault ? "Default " : "Dest ";
    dest += queue;
    for (const auto& [k, v] : merged)
        dest += " " + k + (v.empty() ? "" : "=" + v);
    lines.push_back(dest);

    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    // The temporary file lies beside the target so that the rename stays within one directory and
    // readers don't meet a half-written file. The process ID keeps two processes from using the
    // same name.
    const std::filesystem::path tmp = file.string() + ".tmp" + std::to_string(getpid());
    {
        std::ofstream out(tmp, std::ios::trunc);
        for (const auto& l : lines)
            out << l << '\n';
        if (!out.flush())
            return false;
    }
    std::filesystem::rename(tmp, file, ec);
    if (ec)
        std::filesystem::remove(tmp, ec);
    return !ec;
}

}  // namespace pelx::prop
