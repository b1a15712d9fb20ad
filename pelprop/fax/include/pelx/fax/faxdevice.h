#pragma once
// What the fax pages reach beyond the device objects: information items,
// device-interface parameters and the product's settings file. One seam so
// that tests can give a device of their own.

#include <memory>
#include <string>

#include "pelx/wintypes.h"

namespace pelx::fax {

// Information items of the device.
constexpr int kInfoCanForward = 13, kInfoDialPrefix = 14, kInfoAutoRedial = 17, kInfoNoReduce = 21;
// Device-interface parameters of the pages.
constexpr DWORD kParmErrorCorrection = 154, kParmRedialCount = 143, kParmReduce = 160;

class FaxDevice {
public:
    virtual ~FaxDevice() = default;
    virtual LONG info(int item) = 0;
    // The status; *value set when it is not negative.
    virtual LONG getParam(DWORD number, LONG* value) = 0;
    virtual LONG setParam(DWORD number, LONG value) = 0;
    // The product's settings file.
    virtual std::string productIni() = 0;
};

// The real device of a client (0: every item 0, parameters fail).
std::unique_ptr<FaxDevice> makeVdiFaxDevice(DWORD client);

}  // namespace pelx::fax
