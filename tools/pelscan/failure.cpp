/*
 * Maps a device status to an exit code and a sentence for the user. Statuses that call for the
 * same action share a case; empty feeder, busy and jam say what to do next, the others quote the
 * device's text and number.
 */
#include "failure.h"

#include "pelvdi03.h"
#include "scanoptions.h"

namespace pelx::pelscan {

FailureReport reportFailure(LONG status, const std::string& deviceText) {
    const std::string said = deviceText + " (" + std::to_string(status) + ")";
    switch (status) {
        case VDI_E_NO_PAPER:
        case VDI_E_NO_DOCUMENT:
            return {kExitNoPaper,
                    "the feeder is empty: put the pages in the feeder and scan again"};
        case VDI_E_BUSY:
            return {kExitBusy,
                    "the device stayed busy with another job: scan again when it has finished"};
        case VDI_E_OFFLINE:
            return {kExitOffline, "the device went off-line during the scan: " + said};
        case VDI_E_NOT_CONNECTED:
        case VDI_E_CONNECTION_LOST:
        case VDI_E_DEVICE_NOT_RESPONDING:
            return {kExitOffline, "the connection to the device broke during the scan: " + said};
        case VDI_E_FEEDER_JAM:
            return {kExitJammed,
                    "the paper jammed in the feeder: clear the jam, put the page back and scan "
                    "again"};
        case VDI_E_CANCELLED_AT_DEVICE:
        case VDI_E_ABORTED:
        case VDI_E_CANCELLED_BY_RECEIVER:
            return {kExitCancelled, "the scan was cancelled: " + said};
        // Catches all statuses not listed. The start of a scan treats this exit code as "no
        // particular reason" and prints its own message instead.
        default:
            return {kExitDeviceFailed, "the device could not scan the page: " + said};
    }
}

}  // namespace pelx::pelscan
