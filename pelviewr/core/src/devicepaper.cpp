/*
 * Reads the paper-size object during a short-lived client registration and leaves its translation
 * to paperCodeFromDevice.
 */
#include "pelvdi03.h"
#include "pelx/viewer/printlayout.h"

namespace pelx::viewer {

int devicePaperCode() {
    const HVDICLIENT client = vdiRegisterClient(kFaxPrintClientName, 0);
    if (!client)
        return kPaperLetter;
    bool readOk = false;
    WORD type = 0;
    int32_t value = 0;
    // When this registration returns 0, readOk stays false and the result is letter, as after a
    // negative return from the read.
    if (vdiDOXRegister(client, 0, 0) != 0) {
        unsigned char buffer[4] = {};
        DWORD length = 0;
        readOk = vdiDOXGetObjectValue(client, VDI_OBJ_PAPER_SIZE, buffer, sizeof buffer, &type,
                                      &length) >= 0;
        // Numbers come little-endian.
        value = int32_t(buffer[0] | buffer[1] << 8 | buffer[2] << 16 | uint32_t(buffer[3]) << 24);
        vdiDOXUnRegister(client);
    }
    vdiUnregisterClient(client);
    return paperCodeFromDevice(readOk, type, value);
}

}  // namespace pelx::viewer
