#pragma once
// Driving an America Online client (versions 3.0 to 6.0) through its windows:
// it has no programming interface for attaching a file to a new mail, so the
// viewer opens the mail and its attachment dialog by clicking the client's
// buttons, types the path and confirms it.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "pelx/win/winapi.h"

namespace pelx::viewer::mail {

// Window classes and titles the client uses.
inline constexpr const char* kAolFrameClass = "AOL Frame25";
inline constexpr const char* kAolFrameTitle = "America  Online";  // two blanks
inline constexpr UINT kAolComposeCommand = 16434;                 // version 3.0's compose mail

struct AolOptions {
    // How long to wait for the client's start window.
    std::chrono::milliseconds delayTime{60000};
    std::chrono::milliseconds pollInterval{100};
    // Longest wait for the client to be idle after each step.
    std::chrono::milliseconds idleTimeout{5000};
};

// The client's program in its installation folder.
std::filesystem::path aolProgram(const std::string& installDirectory);

// True when the window belongs to a process running `program` (the same
// file, however it was named when started).
bool windowRunsProgram(HWND hwnd, const std::filesystem::path& program);

// The client's main window: a top-level "AOL Frame25" titled "America
// Online" whose process runs the installation's program; any other window of
// that name is not trusted with the path. 0 when none.
HWND findAolMainWindow(const std::filesystem::path& program);

// Starts the program and gives its main window (0 when none came).
using AolLauncher = std::function<HWND(const std::filesystem::path& program)>;
// The plain launcher: starts the program and waits up to `wait` for its main
// window.
HWND launchAolAndWait(const std::filesystem::path& program, std::chrono::milliseconds wait);

// Finds the main window (restored when minimised, else shown), or starts
// the client with `launch` when it is not running.
HWND bringUpAol(const std::filesystem::path& program, const AolLauncher& launch);

// Where the automation ended: Done when the path was typed and confirmed;
// otherwise the window that was missing.
enum class AolStep {
    Done,
    NoMdiClient,
    NoToolbar,
    NoMailButton,
    NoMailWindow,
    NoAttachButton,
    NoAttachmentList,
    NoFileDialog,
    NoOpenButton,
};

// Runs the procedure of client kind 2 (3.0), 3 (4.0), 4 (5.0) or 5 (6.0) on
// the main window with the file path.
AolStep runAolAutomation(HWND aolMain, int clientKind, const std::string& path,
                         const AolOptions& options = {});

}  // namespace pelx::viewer::mail
