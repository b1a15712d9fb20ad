// Texts of every status the library returns, in one table.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>

#include "internal.h"
#include "pelvdi03.h"
#include "pelx/textbuffer.h"

namespace pelx::vdi {
namespace {

// Pairs a status with its text. The text points to a string literal, so it lives as long as the
// program and nobody frees it.
struct StatusText {
    LONG status;
    const char* text;
};

// Searched from the top, and the first match wins: a second entry for the same status would never
// be shown. The order is otherwise free, so entries can be grouped by topic. A status added to the
// library needs an entry here, or users see just its number. Success and the cached-value warning
// are listed beside the errors, so having a text does not mean that a status is a failure.
constexpr StatusText kTexts[] = {
    {VDI_OK, "The operation succeeded."},
    {VDI_E_INVALID_CLIENT, "The device client is not registered in this program."},
    {VDI_E_INVALID_ARGUMENT, "An argument is missing or out of range."},
    {VDI_E_BUFFER_TOO_SMALL, "The buffer is too small for the value."},
    {VDI_E_INVALID_SESSION, "The session does not belong to this program or has ended."},
    {VDI_E_NO_DEVICE, "No device is installed under that number."},
    {VDI_E_NO_PORT, "No device is connected to that port."},
    {VDI_E_STATE_IO, "The device's settings could not be read or saved."},
    {VDI_E_SEQUENCE, "The session is not ready for this step."},
    {VDI_E_RECORD_LENGTH, "The request has the wrong length."},
    {VDI_E_PATH_TOO_LONG, "A name or path is too long for its field."},
    {VDI_E_DOX_NOT_REGISTERED, "The program has not opened access to the device settings."},
    {VDI_E_UNKNOWN_OBJECT, "The device has no such setting."},
    {VDI_E_OBJECT_TYPE, "The value has the wrong type or length for this setting."},
    {VDI_E_READ_ONLY, "This setting can only be read."},
    {VDI_E_UNKNOWN_PARAMETER, "The device has no such parameter."},
    {VDI_E_UNKNOWN_REQUEST, "The device does not know this request."},
    {VDI_E_LAUNCH_FAILED, "The program or document could not be opened."},
    {VDI_E_UNSUPPORTED_FORMAT, "The device cannot write pages in this file format."},
    {VDI_E_FILE_WRITE, "The page file could not be written."},
    {VDI_E_NO_MEMORY, "There is not enough memory for the page."},
    {VDI_E_BAD_VALUE, "The device does not accept this value."},
    {VDI_E_NOT_SUPPORTED, "The device does not report this."},
    {VDI_E_NO_WINDOW, "The window for the device's notices does not exist."},
    {VDI_E_OFFLINE, "The device is off-line."},
    {VDI_E_NOT_CONNECTED, "The device is not connected."},
    {VDI_E_CONNECTION_LOST, "The connection to the device was lost."},
    {VDI_E_PORT_TEST, "The device did not answer on its port."},
    {VDI_E_SCANNER_OPEN, "The scanner could not be opened."},
    {VDI_E_SCANNER_IO, "The scanner reported an error while scanning."},
    {VDI_E_SCANNER_OPTION, "The scanner does not accept these scan settings."},
    {VDI_E_NO_PAPER, "There is no paper in the feeder."},
    {VDI_E_BUSY, "The device is busy."},
    {VDI_W_CACHED, "The device is off-line; the last known value was used."},
    {VDI_E_CANCELLED_AT_DEVICE, "The scan was stopped at the device."},
    {VDI_E_ABORTED, "The scan was stopped."},
    {VDI_E_CANCELLED_BY_RECEIVER, "The scan was cancelled by the program receiving it."},
    {VDI_E_SHORT_PAGE, "The scan was stopped early; the part received was kept."},
    {VDI_E_DEVICE_NOT_RESPONDING, "The device does not respond."},
    {VDI_E_MEMORY_FULL, "The device's memory is full."},
    {VDI_E_TONER_OUT, "The printer is out of ink."},
    {VDI_E_PRINTER_JAM, "Paper is jammed in the printer."},
    {VDI_E_PRINTER_PAPER_OUT, "The printer is out of paper."},
    {VDI_E_COVER_OPEN, "The device's cover is open."},
    {VDI_E_NO_DOCUMENT, "There is no document in the feeder."},
    {VDI_E_FEEDER_JAM, "Paper is jammed in the document feeder."},
    {VDI_E_SCAN_FAILED, "The device could not scan the document."},
    {VDI_E_SCAN_TIMEOUT, "The scan took too long and was stopped."},
    {VDI_E_SCAN_LAMP, "The scanner lamp failed."},
    {VDI_E_PRINT_FAILED, "The device could not print the copy."},
    {VDI_E_PRINTER_OFFLINE,
     "No printer can take the copy: the device's printer is off-line or not set up, and the "
     "desktop has no default printer. Set up a printer and copy again."},
    {VDI_E_PRINTER_TIMEOUT, "The printer did not answer in time."},
};

}  // namespace

// Returns null for a status without an entry, which lets a caller tell a known status from an
// unknown one. Use describeStatus() where some text is needed in every case.
const char* statusText(LONG status) {
    for (const auto& t : kTexts)
        if (t.status == status)
            return t.text;
    return nullptr;
}

// Falls back to a sentence with the number in it, so the result is not empty for an unlisted
// status: if -9999 has no entry, it gives "Unknown device status -9999."
std::string describeStatus(LONG status) {
    if (const char* t = statusText(status))
        return t;
    return "Unknown device status " + std::to_string(status) + ".";
}

}  // namespace pelx::vdi

// The C entry point to the same texts. An unlisted status is not an error here: the caller
// receives the fallback sentence. VDI_E_INVALID_ARGUMENT concerns the buffer alone, not the status
// asked about.
extern "C" LONG vdiGetErrorString(LONG status, char* buffer, int size) {
    const std::string text = pelx::vdi::describeStatus(status);
    // Zero and negative sizes must stop here, because the cast below would turn -1 into a huge
    // unsigned length and the copy would no longer be bounded by the real buffer.
    if (!buffer || size <= 0)
        return VDI_E_INVALID_ARGUMENT;
    return static_cast<LONG>(pelx::copyText(text, buffer, static_cast<size_t>(size)));
}
