#pragma once
// Loading a shared module by path and finding its exports (the stand-in for
// LoadLibrary/GetProcAddress/FreeLibrary), and finding where a module lives.

#include <filesystem>
#include <optional>
#include <string>

namespace pelx {

class Module {
public:
    // Loads the module at `path` with all its symbols bound now. A name without
    // '/' is searched on the library path as the dynamic linker does. Empty on
    // failure, with a clear *error ("cannot load <path>: <reason>").
    static std::optional<Module> load(const std::filesystem::path& path,
                                      std::string* error = nullptr);

    Module(Module&& other) noexcept;
    Module& operator=(Module&& other) noexcept;
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;
    // Unloads the module (the loader counts loads of one module).
    ~Module();

    // The address of the export `name`, or null with *error naming the
    // missing export and the module.
    void* symbol(const char* name, std::string* error = nullptr) const;

    // The export `name` as a function pointer type F, or null.
    template <class F>
    F function(const char* name, std::string* error = nullptr) const {
        return reinterpret_cast<F>(symbol(name, error));
    }

    const std::filesystem::path& path() const { return path_; }
    void* handle() const { return handle_; }

private:
    Module(void* handle, std::filesystem::path path) : handle_(handle), path_(std::move(path)) {}
    void* handle_ = nullptr;
    std::filesystem::path path_;
};

// The file of the module (program or shared library) that holds `address`,
// e.g. of a function of the caller's own module: GetModuleFileName.
std::optional<std::filesystem::path> modulePathOf(const void* address);

// The running program's file.
std::optional<std::filesystem::path> executablePath();

}  // namespace pelx
