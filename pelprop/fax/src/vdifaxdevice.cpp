/*
 * Implements FaxDevice on top of the VDI calls for one client number.
 */
#include "pelvdi03.h"
#include "pelx/fax/faxdevice.h"

namespace pelx::fax {
namespace {

// A zero client is never passed to VDI: info then answers 0, parameter calls answer -1 and leave
// the value untouched, and the ini name is empty.
class VdiFaxDevice : public FaxDevice {
public:
    explicit VdiFaxDevice(DWORD client) : client_(client) {}
    LONG info(int item) override { return client_ ? vdiDevGetInfo(client_, item) : 0; }
    LONG getParam(DWORD number, LONG* value) override {
        return client_ ? vdiParmGetInt(client_, number, value) : -1;
    }
    LONG setParam(DWORD number, LONG value) override {
        return client_ ? vdiParmSetInt(client_, number, value) : -1;
    }
    std::string productIni() override {
        char buf[1024] = {};
        // A negative result counts as failure and is reported as an empty name.
        if (!client_ || vdiGetProdIniFileName(client_, buf, sizeof buf) < 0)
            return {};
        return buf;
    }

private:
    DWORD client_;
};

}  // namespace

std::unique_ptr<FaxDevice> makeVdiFaxDevice(DWORD client) {
    return std::make_unique<VdiFaxDevice>(client);
}

}  // namespace pelx::fax
