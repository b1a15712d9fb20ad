/*
 * Turns one peldevice command line into one call on the device and reports the outcome as text and
 * an exit code. runDeviceCommand first answers an empty line and a request for help, then walks an
 * if chain that matches the command word and its number of arguments. A branch leaves its success
 * in ok, its failure text in error and its confirmation in done; the end of the function prints
 * them in one place. Branches therefore return early only for mistakes in the words, which add the
 * usage text.
 */
#include "devicecommand.h"

#include <charconv>
#include <filesystem>
#include <ostream>

#include "pelx/vdi/devicecontrol.h"

namespace pelx::tools {
namespace {

// Succeeds only when from_chars used the whole text: "-267" gives -267, while "5s", "", "+5" and "
// 5" fail, because from_chars skips neither blanks nor a plus sign. A number too large for long
// fails through ec. After false, *out must not be used: "5s" has already stored 5 there.
bool parseInt(const std::string& text, long* out) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, *out);
    return ec == std::errc() && p == end;
}

}  // namespace

std::string deviceUsage() {
    return "usage: peldevice COMMAND\n"
           "  load FILE...               put the pages of picture files in the feeder, in order\n"
           "  load --sample NAME         put a sample page in the feeder (letter, form, photo)\n"
           "  empty                      take all paper out of the feeder\n"
           "  online | offline           switch the device on- or off-line\n"
           "  connect | disconnect       plug or unplug the device's cable\n"
           "  status                     show the device's state\n"
           "  speed MILLISECONDS         how long the device takes for one page\n"
           "  fault busy SECONDS         the device is busy (object 158 = 0x80000)\n"
           "  fault upload-error STATUS  uploads end with STATUS, for example -267\n"
           "  fault cancel               uploads are stopped at the device\n"
           "  fault lose-connection      the connection breaks\n"
           "  fault clear                clear all faults and connect again\n"
           "  use sim | use sane:DEVICE [NAME=VALUE;...]\n"
           "                             choose the default device (with scanner options)\n";
}

int runDeviceCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // Returns the exit code, so that a branch can report the mistake and leave in one statement.
    auto usage = [&](const std::string& why) {
        err << "peldevice: " << why << "\n" << deviceUsage();
        return kExitUsage;
    };
    if (args.empty())
        return usage("no command");
    const std::string& cmd = args[0];
    if (cmd == "--help" || cmd == "-h" || cmd == "help") {
        out << deviceUsage();
        return kExitOk;
    }
    // Made after the help check, so help and an empty line are answered without a device object.
    vdi::DeviceControl device;
    std::string error;
    bool ok = false;
    std::string done;
    // Counts the command word too: arity(2) means the command and one argument.
    auto arity = [&](size_t n) { return args.size() == n; };

    if (cmd == "load") {
        if (args.size() == 3 && args[1] == "--sample") {
            ok = device.loadSample(args[2], &error);
        } else if (args.size() >= 2 && args[1] != "--sample") {
            // The files keep their order on the command line, which is the order of the sheets.
            std::vector<std::filesystem::path> files(args.begin() + 1, args.end());
            ok = device.load(files, &error);
        } else {
            return usage("load takes files, or --sample and a name");
        }
        // The count is read back from the device, as a picture file can hold several pages and the
        // number of arguments would then be wrong.
        if (ok)
            done = "feeder: " + std::to_string(device.feederCount()) + " sheet(s)";
    } else if (cmd == "empty" && arity(1)) {
        ok = device.empty(&error);
        // Set before success is known; the end of the function drops it when ok is false.
        done = "feeder emptied";
    } else if ((cmd == "online" || cmd == "offline") && arity(1)) {
        ok = device.setOnline(cmd == "online", &error);
        done = "device " + cmd;
    } else if ((cmd == "connect" || cmd == "disconnect") && arity(1)) {
        ok = device.setConnected(cmd == "connect", &error);
        done = cmd == "connect" ? "device connected" : "device disconnected";
    } else if (cmd == "status" && arity(1)) {
        const std::string report = device.report(&error);
        // An empty report is the sign of failure. done stays empty here, so nothing follows the
        // report.
        ok = !report.empty();
        if (ok)
            out << report;
    } else if (cmd == "speed" && arity(2)) {
        long ms = 0;
        if (!parseInt(args[1], &ms))
            return usage("speed takes a number of milliseconds");
        ok = device.setPageTime(static_cast<int>(ms), &error);
        done = "a page takes " + args[1] + " ms";
    } else if (cmd == "use" && (arity(2) || arity(3))) {
        // Without the third word the scanner options are passed as an empty string.
        ok = vdi::useDevice(args[1], &error, arity(3) ? args[2] : std::string());
        done = "default device: " + args[1];
    } else if (cmd == "fault" && args.size() >= 2) {
        const std::string& what = args[1];
        long n = 0;
        if (what == "busy" && arity(3)) {
            if (!parseInt(args[2], &n))
                return usage("fault busy takes a number of seconds");
            ok = device.faultBusy(static_cast<int>(n), &error);
        } else if (what == "upload-error" && arity(3)) {
            if (!parseInt(args[2], &n))
                return usage("fault upload-error takes a status, for example -267");
            ok = device.faultUploadError(static_cast<LONG>(n), &error);
        } else if (what == "cancel" && arity(2)) {
            ok = device.faultCancel(&error);
        } else if (what == "lose-connection" && arity(2)) {
            ok = device.faultLoseConnection(&error);
        } else if (what == "clear" && arity(2)) {
            ok = device.clearFaults(&error);
        } else {
            return usage("unknown fault \"" + what + "\"");
        }
        done = "fault " + what + (ok ? " set" : "");
        if (what == "clear")
            done = "faults cleared";
    } else {
        // A known command with too many or too few words, such as "online now", matches no branch
        // and ends here too, hence the two halves of the message.
        return usage("unknown command \"" + cmd + "\" or wrong arguments");
    }
    if (!ok) {
        err << "peldevice: " << error << "\n";
        return kExitFailed;
    }
    if (!done.empty())
        out << done << "\n";
    return kExitOk;
}

}  // namespace pelx::tools
