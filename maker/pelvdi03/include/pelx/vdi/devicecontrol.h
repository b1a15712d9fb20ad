#pragma once
// Driving the simulated device as a person at it would: paper into the
// feeder, on- and off-line, the cable, and faults for tests. Used by the
// peldevice tool and by tests; every change goes through the device's state
// file, so every program of the session sees it.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "pelx/wintypes.h"

namespace pelx::vdi {

class DeviceControl {
public:
    // The device with that ID; 0 is the default device.
    explicit DeviceControl(DWORD deviceId = 0);

    DWORD deviceId() const { return deviceId_; }

    // Puts the pages of the files into the feeder behind what is there, in
    // order (a multi-page file gives one sheet per page). The device keeps its
    // own copy of each file. Sets "UITrigger" to 1 as the paper sensor does.
    bool load(const std::vector<std::filesystem::path>& files, std::string* error);
    // A sample page shipped with the product ("letter", "form", "photo").
    bool loadSample(const std::string& name, std::string* error);
    // Takes all paper out ("UITrigger" 2).
    bool empty(std::string* error);

    bool setOnline(bool online, std::string* error);
    // The cable: sets "DeviceConnect" (1 connected, 2 disconnected).
    bool setConnected(bool connected, std::string* error);

    // Object 158 reads 0x80000 and uploads are refused with -780 for a while.
    bool faultBusy(int seconds, std::string* error);
    // Uploads end with this status (after part of the first page).
    bool faultUploadError(LONG status, std::string* error);
    // Uploads are stopped at the device (-1831) part way through a page.
    bool faultCancel(std::string* error);
    // The connection breaks: running uploads end with -1103, "DeviceConnect" 2.
    bool faultLoseConnection(std::string* error);
    // Clears every fault and connects again.
    bool clearFaults(std::string* error);

    // How long the device takes for one page, in milliseconds (10..60000).
    bool setPageTime(int milliseconds, std::string* error);

    // The device's state for people: several lines.
    std::string report(std::string* error = nullptr) const;
    // Sheets waiting in the feeder (negative when the state cannot be read).
    int feederCount() const;
    // The use counters the programs keep on the device (counter -> count);
    // none when the state cannot be read.
    std::optional<std::map<DWORD, LONG>> counters(std::string* error = nullptr) const;

    // The device as the desktop's printer: the CUPS queue its record names
    // (or that its driver gives), or, on the simulated device, empty with
    // `pdf` the file a job prints into (output/print<N>.pdf in its folder).
    struct PrintTarget {
        std::string queue;
        std::filesystem::path pdf;
    };
    bool printTarget(PrintTarget* target, std::string* error) const;
    // A job printed on the simulated device's print path: counts its pages
    // in the device's "pages printed".
    bool countPrinted(int pages, std::string* error);

private:
    DWORD deviceId_;
};

// Chooses the default device: "sim" or "sane:DEVICE". For a SANE scanner,
// `options` ("name=value;name=value") are set after the device's own
// settings on every scan (a test picture, a source, a scan area).
bool useDevice(const std::string& spec, std::string* error, const std::string& options = {});

// The folder of the sample pages shipped beside the library, and their names.
std::filesystem::path samplesDir();
std::vector<std::string> sampleNames();

}  // namespace pelx::vdi
