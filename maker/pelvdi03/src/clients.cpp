/*
 * Keeps the clients of this process in one map from handle to shared Client and makes the handle
 * numbers. Each access to the map holds g_mutex, and lookups return shared pointers, so a client
 * that a call has found stays alive even if removeClient takes it out meanwhile.
 */
#include "clients.h"

#include <unistd.h>

#include <atomic>
#include <map>

namespace pelx::vdi {
namespace {

std::mutex g_mutex;
std::map<DWORD, std::shared_ptr<Client>> g_clients;
std::atomic<DWORD> g_clientCounter{0};
std::atomic<DWORD> g_sessionCounter{0};

DWORD processBits() {
    return (static_cast<DWORD>(::getpid()) & 0x3FF) << 20;
}

}  // namespace

DWORD nextClientHandle() {
    // Process bits reach no higher than bit 29, so bit 30 marks clients alone. In process 5 the
    // first client gets 0x40500001.
    return 0x40000000u | processBits() | ((++g_clientCounter) & 0xFFFFF);
}
DWORD nextSessionHandle() {
    return 0x20000000u | processBits() | ((++g_sessionCounter) & 0xFFFFF);
}

std::shared_ptr<Client> newClient(const std::string& name, DWORD flags,
                                  std::shared_ptr<Device> device) {
    auto c = std::make_shared<Client>();
    c->handle = nextClientHandle();
    c->name = name;
    c->flags = flags;
    c->device = std::move(device);
    std::lock_guard lk(g_mutex);
    g_clients[c->handle] = c;
    return c;
}

std::shared_ptr<Client> findClient(DWORD handle) {
    std::lock_guard lk(g_mutex);
    auto it = g_clients.find(handle);
    return it == g_clients.end() ? nullptr : it->second;
}

bool removeClient(DWORD handle) {
    std::lock_guard lk(g_mutex);
    return g_clients.erase(handle) > 0;
}

std::vector<std::shared_ptr<Client>> allClients() {
    std::lock_guard lk(g_mutex);
    std::vector<std::shared_ptr<Client>> out;
    for (auto& [h, c] : g_clients)
        out.push_back(c);
    return out;
}

}  // namespace pelx::vdi
