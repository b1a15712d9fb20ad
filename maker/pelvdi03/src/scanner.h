#pragma once
// The seam under the SANE device: an open scanner with named options and
// frames of lines. The real one talks to libsane; tests put a fake in place.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pelx/wintypes.h"

namespace pelx::vdi {

struct FrameParameters {
    bool rgb = false;  // three samples per pixel, else one
    int depth = 8;     // bits per sample: 1, 8 or 16
    int bytesPerLine = 0;
    int pixelsPerLine = 0;
    int lines = -1;  // -1 when the scanner does not know before the end
};

enum class OptionUnit { None, Pixel, Millimetre, Dpi, Other };

class Scanner {
public:
    virtual ~Scanner() = default;
    // Sets an option from text ("Gray", "100", "219.5", "yes"): numbers are
    // put into the option's range and step, a word list takes the nearest
    // word, a string list is matched ignoring case. VDI_OK or a status.
    virtual LONG set(const std::string& name, const std::string& value) = 0;
    // True for an active option of that name.
    virtual bool has(const std::string& name) = 0;
    virtual std::vector<std::string> choices(const std::string& name) = 0;
    virtual bool range(const std::string& name, double* lowest, double* highest) = 0;
    virtual OptionUnit unit(const std::string& name) = 0;
    // The option's current value as a number (booleans 0 or 1).
    virtual std::optional<double> number(const std::string& name) = 0;

    // Starts a frame. VDI_E_NO_PAPER when the feeder is empty.
    virtual LONG start() = 0;
    virtual LONG parameters(FrameParameters* out) = 0;
    // Up to `size` bytes into buffer: VDI_OK with *got bytes, 1 at the end of
    // the frame, or a negative status.
    virtual LONG read(uint8_t* buffer, int size, int* got) = 0;
    // Ends the frame or the scan; may be called from another thread.
    virtual void cancel() = 0;
};

class ScannerBackend {
public:
    virtual ~ScannerBackend() = default;
    virtual std::unique_ptr<Scanner> open(const std::string& device, LONG* status) = 0;
};

// The backend in use: libsane unless a test put another in place.
ScannerBackend& scannerBackend();
// Puts a backend in place (null: back to libsane); answers the one before.
ScannerBackend* setScannerBackend(ScannerBackend* backend);

// A SANE status as the library's status (SANE_STATUS_EOF gives 1).
LONG fromSaneStatus(int saneStatus);

}  // namespace pelx::vdi
