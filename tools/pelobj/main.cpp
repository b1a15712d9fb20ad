// pelobj: reads, sets and watches a shared object from the command line, as
// the components outside the programs do (paper in the feeder sets
// "UITrigger" to 1).

#include <signal.h>

#include <QCoreApplication>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "pelelo03.h"
#include "pelx/config/regconfig.h"
#include "pelx/sharedobjects.h"
#include "pelx/win/pump.h"
#include "pelx/win/winapi.h"
#include "toolcommandline.h"

namespace {

// Lies above WM_USER (0x0400), in the range that window classes may use for their own messages.
constexpr UINT kChangeMessage = 0x0400 + 100;
// Set by the signal handler and polled by waitForInterrupt. The handler does nothing but store the
// flag, because little else is allowed inside one.
std::atomic<bool> gInterrupted{false};

void onSignal(int) {
    gInterrupted = true;
}

// Built on the first call and kept, so usage() reaches the same object to which main added its
// options.
pelx::tools::ToolCommandLine& commandLine() {
    static pelx::tools::ToolCommandLine line(
        "pelobj",
        "usage: pelobj get NAME [--device ID]\n"
        "       pelobj set NAME VALUE [--device ID] [--hold]\n"
        "       pelobj watch NAME [--device ID]\n"
        "       pelobj list\n",
        "Without --device the product's default device is meant. --hold keeps\n"
        "holding the object (so its value stays) until interrupted.\n");
    return line;
}

int usage() {
    std::fputs(commandLine().help().c_str(), stderr);
    return 2;
}

// Base 0 lets the prefix choose the notation: "10" is 10, "0x10" is 16 and "010" is 8. The whole
// text must be used up, so "5x" is refused.
std::optional<long> parseNumber(const std::string& text) {
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would make
    // a good number fail.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 0);
    // Empty text needs its own test: strtol stops at once on the final NUL, which looks like a
    // complete number.
    if (text.empty() || *end != '\0' || errno == ERANGE)
        return std::nullopt;
    return v;
}

struct Options {
    std::string command;
    std::string name;
    std::optional<long> value;
    std::optional<long> device;
    bool hold = false;
};

// Checks the number of words for each command, so main can rely on a name for get, set and watch
// and on a value for set.
std::optional<Options> parse(const pelx::tools::ToolCommandLine& line) {
    Options o;
    // The assignment runs only when --device was given. An empty result then means a bad number,
    // while a device left empty later selects the default one.
    if (line.isSet("device") && !(o.device = parseNumber(line.value("device"))))
        return std::nullopt;
    o.hold = line.isSet("hold");
    const std::vector<std::string>& words = line.positional();
    if (words.empty())
        return std::nullopt;
    o.command = words[0];
    if (o.command == "list")
        return words.size() == 1 ? std::optional(o) : std::nullopt;
    if (words.size() < 2)
        return std::nullopt;
    o.name = words[1];
    if (o.command == "set") {
        if (words.size() != 3 || !(o.value = parseNumber(words[2])))
            return std::nullopt;
    } else if ((o.command != "get" && o.command != "watch") || words.size() != 2) {
        return std::nullopt;
    }
    return o;
}

// Called from the message pump in waitForInterrupt, once for each change message the trap posted;
// lParam carries the object's value.
LRESULT watchProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kChangeMessage) {
        // The cast to LONG keeps the low 32 bits with their sign, so 0xFFFFFFFF prints as -1; the
        // cast to long then matches %ld.
        std::printf("%ld\n", static_cast<long>(static_cast<LONG>(lParam)));
        // Output into a pipe is buffered in blocks, so without the flush a reader would not see a
        // change when it happens.
        std::fflush(stdout);
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Pumps messages while it waits, which is what lets watchProc run during a watch.
void waitForInterrupt() {
    pelx::win::pumpUntil([] { return gInterrupted.load(); }, std::chrono::milliseconds(-1),
                         std::chrono::milliseconds(100));
}

}  // namespace

int main(int argc, char** argv) {
    auto& line = commandLine();
    // Options have to be known before the command line is parsed.
    line.addOption({"device", "The device ID (default: the product's default device).", "ID"});
    line.addOption({"hold", "set: keep holding the object until interrupted."});
    switch (line.parse(std::vector<std::string>(argv + 1, argv + argc))) {
        case pelx::tools::ToolCommandLine::Parsed::Help:
            std::fputs(line.help().c_str(), stdout);
            return 0;
        case pelx::tools::ToolCommandLine::Parsed::Version:
            std::printf("%s\n", line.version().c_str());
            return 0;
        case pelx::tools::ToolCommandLine::Parsed::Bad:
            std::fprintf(stderr, "pelobj: %s\n", line.error().c_str());
            return usage();
        case pelx::tools::ToolCommandLine::Parsed::Run:
            break;
    }
    auto options = parse(line);
    if (!options)
        return usage();
    // Comes after the argument checks, so help and usage errors end without an application object.
    QCoreApplication app(argc, argv);
    // With these handlers a signal ends the wait instead of the process, and main still gets to
    // unregister the object.
    signal(SIGINT, onSignal);
    signal(SIGTERM, onSignal);

    // Done before anything is registered, so the list does not include a hold of this process.
    if (options->command == "list") {
        for (const auto& o : pelx::obj::listObjects())
            std::printf("%s device=%u value=%d holds=%d traps=%d\n", o.name.c_str(), o.deviceId,
                        o.value, o.holds, o.traps);
        return 0;
    }

    const DWORD device =
        options->device ? static_cast<DWORD>(*options->device) : GetDefaultDeviceID();
    HOBJECT object = ObjRegisterObject(options->name.c_str(), device);
    if (!object) {
        std::fprintf(stderr, "pelobj: cannot register \"%s\" for device %u\n",
                     options->name.c_str(), device);
        return 1;
    }
    int rc = 0;
    LONG value = 0;
    WORD type = 0;
    if (options->command == "get") {
        if (ObjGetValue(object, &type, &value, sizeof value) >= 0)
            std::printf("%d\n", value);
        else
            rc = 1;
    } else if (options->command == "set") {
        // The value is present, as parse refuses a set without one. With --hold the object stays
        // registered during the wait; otherwise it is given up right after the set.
        if (ObjSetValueInt(object, static_cast<LONG>(*options->value), 0) < 0)
            rc = 1;
        else if (options->hold)
            waitForInterrupt();
    } else {  // watch
        // The trap posts its messages to a window, so one of no size and without a visible style
        // is created to receive them.
        WNDCLASS wc{};
        wc.lpfnWndProc = watchProc;
        wc.lpszClassName = "PelObjWatch";
        RegisterClass(&wc);
        HWND window = CreateWindowEx(0, "PelObjWatch", "pelobj", 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
        if (!window || ObjSetTrapEventMsg(object, OBJ_TRAP_POST, window, kChangeMessage, 0) < 0) {
            std::fprintf(stderr, "pelobj: cannot watch \"%s\"\n", options->name.c_str());
            rc = 1;
        } else {
            // The trap is set before this first read, so a change in between is not lost, though
            // it may be printed twice. The other order would leave a gap.
            if (ObjGetValue(object, &type, &value, sizeof value) >= 0)
                std::printf("%d\n", value);
            std::fflush(stdout);
            waitForInterrupt();
            // Cleared before the window is destroyed, so that no trap is left pointing at a dead
            // window.
            ObjClearAllEvents(object);
        }
        if (window)
            DestroyWindow(window);
    }
    if (rc)
        std::fprintf(stderr, "pelobj: \"%s\" could not be used\n", options->name.c_str());
    // The commands share this exit, on success and on failure, so the object is given up either
    // way.
    ObjUnregisterObject(object);
    return rc;
}
