/*
 * Loads shared objects through the dynamic loader, looks up their exports, and finds the file
 * behind an address or the running program. A Module owns one loader handle: load() obtains it, a
 * move hands it over, and the destructor closes it. Addresses from symbol() must therefore not be
 * used once their Module is gone.
 */
#include "pelx/module.h"

#include <dlfcn.h>
#include <link.h>

#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace pelx {
namespace {

// dlerror() reports a message once and then forgets it, so load() and symbol() clear old text
// before their call and read it here afterwards.
std::string lastDlError() {
    const char* text = ::dlerror();
    return text ? text : "unknown error";
}

}  // namespace

std::optional<Module> Module::load(const fs::path& path, std::string* error) {
    if (path.empty()) {
        if (error)
            *error = "cannot load a module: no path given";
        return std::nullopt;
    }
    ::dlerror();
    // RTLD_NOW makes unresolved functions fail here rather than at their first call; RTLD_LOCAL
    // keeps the exports out of the lookups of other modules.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (error)
            *error = "cannot load " + path.string() + ": " + lastDlError();
        return std::nullopt;
    }
    return Module(handle, path);
}

Module::Module(Module&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), path_(std::move(other.path_)) {}

Module& Module::operator=(Module&& other) noexcept {
    if (this != &other) {
        // The old handle must be closed before it is overwritten, or its module would stay loaded.
        if (handle_)
            ::dlclose(handle_);
        handle_ = std::exchange(other.handle_, nullptr);
        path_ = std::move(other.path_);
    }
    return *this;
}

Module::~Module() {
    if (handle_)
        ::dlclose(handle_);
}

void* Module::symbol(const char* name, std::string* error) const {
    if (!handle_ || !name || !*name) {
        if (error)
            *error = "no module or no export name given";
        return nullptr;
    }
    ::dlerror();
    void* address = ::dlsym(handle_, name);
    // An export whose address is null also counts as missing.
    if (!address) {
        if (error)
            *error =
                "the module " + path_.string() + " has no export " + name + ": " + lastDlError();
        return nullptr;
    }
    return address;
}

std::optional<fs::path> modulePathOf(const void* address) {
    Dl_info info{};
    link_map* map = nullptr;
    if (!address || ::dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0)
        return std::nullopt;
    // The loader lists the program itself with an empty name.
    if (!map || !map->l_name || !*map->l_name)
        return executablePath();
    std::error_code ec;
    fs::path canonical = fs::canonical(map->l_name, ec);
    // When the path cannot be resolved, the loader's own name for the module is returned as it is.
    return ec ? fs::path(map->l_name) : canonical;
}

std::optional<fs::path> executablePath() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return std::nullopt;
    return exe;
}

}  // namespace pelx
