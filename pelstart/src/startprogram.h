#pragma once
// The start program from its command line to the end of its message loop.

#include <chrono>
#include <functional>
#include <string>

#include "pelx/resmodule.h"
#include "pelx/win/winapi.h"

namespace pelx::start {

enum class StartOption { None, Shutdown, ShowPrompt };

// "-x" or "-a" as the whole command line (case ignored); anything else None.
StartOption parseCommandLine(const std::string& commandLine);
std::string joinArguments(int argc, char** argv);

// "-x": sets "ShutdownRequest" and waits, dispatching messages, until this
// is its only holder or `limit` has passed. False when the limit ran out.
bool requestShutdownAndWait(std::chrono::milliseconds limit);
// How long "-x" waits for the other programs: PELX_SHUTDOWN_WAIT_MS, else 30 s.
std::chrono::milliseconds shutdownWaitLimit();

// Runs the program; `started` is called with the start window once it
// exists (the tray icon hangs on it). The exit code.
int runStartProgram(const std::string& commandLine,
                    const std::function<void(HWND window, HINSTANCE resModule)>& started = {});

}  // namespace pelx::start
