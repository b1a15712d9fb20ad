#pragma once
// The device clients and sessions of this process. Handles carry a part of
// the process ID, so a handle of another program is refused rather than
// mistaken for one of ours.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pelx/wintypes.h"

namespace pelx::vdi {

class Device;

struct Client {
    DWORD handle = 0;
    std::string name;
    DWORD flags = 0;
    std::shared_ptr<Device> device;
    bool doxRegistered = false;
    HWND doxWindow = 0;
    UINT doxMessage = 0;
};

std::shared_ptr<Client> newClient(const std::string& name, DWORD flags,
                                  std::shared_ptr<Device> device);
std::shared_ptr<Client> findClient(DWORD handle);
bool removeClient(DWORD handle);
std::vector<std::shared_ptr<Client>> allClients();

// Handle numbers: clients and sessions come from separate ranges.
DWORD nextClientHandle();
DWORD nextSessionHandle();

}  // namespace pelx::vdi
