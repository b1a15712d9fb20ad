#pragma once
// Handing a file to the desktop's mail program: "xdg-email --attach FILE",
// started by argument vector, so that no character of the path is ever read
// by a shell.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace pelx::viewer::mail {

// The argument vector for attaching `file` to a new mail.
std::vector<std::string> mailProgramArguments(const std::filesystem::path& file);

enum class HandOffResult {
    HandedOver,  // the program took the file (or is still busy opening the mail)
    NoProgram,   // the hand-off program is not on the path or cannot start
    Failed,      // it ended with an error: no mail program is configured
};

// Starts the hand-off program and waits up to `wait` for it to end (pumping
// the caller's messages meanwhile): a mail program that keeps running is
// taken as handed over and reaped later.
HandOffResult handToMailProgram(const std::filesystem::path& file,
                                std::chrono::milliseconds wait = std::chrono::seconds(10));

}  // namespace pelx::viewer::mail
