#pragma once
// A device client of its own for service actions, connected to the first
// device while it exists. A failed connection is reported once; its actions
// are then skipped.

#include <optional>

#include "pelx/wintypes.h"

namespace pelx::device {

class ServiceConnection {
public:
    ServiceConnection();
    ~ServiceConnection();
    ServiceConnection(const ServiceConnection&) = delete;
    ServiceConnection& operator=(const ServiceConnection&) = delete;

    bool connected() const { return connected_; }
    // Empty when not connected or not read.
    std::optional<LONG> readParameter(DWORD number) const;
    void setParameter(DWORD number, LONG value) const;

private:
    DWORD client_ = 0;
    bool connected_ = false;
};

}  // namespace pelx::device
