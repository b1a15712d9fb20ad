// Another program at the device: sets one device object and ends.
//   sheets_devicepanel OBJECT TYPE VALUE   (TYPE 4: VALUE is the text;
//                                           TYPE 5: VALUE is hex bytes)

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pelvdi03.h"

// Encodes the value by its type, registers as a client of its own, writes the one object and
// prints the library's status. It exits with 2 for a wrong argument count, 3 when registration
// fails, 1 for a negative status and 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 4)
        return 2;
    const auto object = static_cast<DWORD>(std::strtoul(argv[1], nullptr, 10));
    const auto type = static_cast<WORD>(std::strtoul(argv[2], nullptr, 10));
    const std::string value = argv[3];
    std::vector<uint8_t> bytes;
    if (type == VDI_TYPE_TEXT) {
        bytes.assign(value.begin(), value.end());
    } else if (type == VDI_TYPE_BYTES) {
        // Takes whole pairs of digits only: "0A1" gives the single byte 0x0A.
        for (size_t i = 0; i + 1 < value.size(); i += 2)
            bytes.push_back(static_cast<uint8_t>(std::stoul(value.substr(i, 2), nullptr, 16)));
    } else {
        // Base 0 accepts decimal and 0x forms alike.
        const long n = std::strtol(value.c_str(), nullptr, 0);
        const size_t width = (type == VDI_TYPE_ENUM || type == VDI_TYPE_COLLECTION) ? 2 : 4;
        // Low byte first: 300 as an enum becomes 0x2C, 0x01.
        for (size_t i = 0; i < width; ++i)
            bytes.push_back(static_cast<uint8_t>(static_cast<unsigned long>(n) >> (8 * i)));
    }
    const HVDICLIENT client = vdiRegisterClient("device panel", 0);
    if (!client || !vdiDOXRegister(client, 0, 0))
        return 3;
    const LONG r = vdiDOXSetObjectValue(client, object, bytes.data(), type,
                                        static_cast<DWORD>(bytes.size()), nullptr, 0, nullptr);
    vdiUnregisterClient(client);
    std::printf("%ld\n", static_cast<long>(r));
    return r < 0 ? 1 : 0;
}
