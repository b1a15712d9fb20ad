/*
 * Loads the windows module from the directory of the binary that holds this code and keeps the
 * function table its entry returns. The load is tried once per process; after a failure later
 * callers get null without another try.
 */
#include "uiseam.h"

#include <mutex>
#include <optional>

#include "internal.h"
#include "pelx/module.h"

namespace pelx::vdi {

const UiFunctions* uiFunctions() {
    static std::once_flag once;
    static std::optional<Module> module;
    static const UiFunctions* table = nullptr;
    std::call_once(once, [] {
        // The address of a function in this library tells which file it was loaded from.
        const auto self = modulePathOf(reinterpret_cast<const void*>(&uiFunctions));
        const auto path =
            (self ? self->parent_path() : std::filesystem::path()) / "libpelvdi03_ui.so";
        std::string error;
        module = Module::load(path, &error);
        if (!module) {
            qCWarning(lcVdi) << "no device windows:" << error.c_str();
            return;
        }
        using Entry = const UiFunctions* (*)();
        if (const auto entry = module->function<Entry>(kUiEntry, &error))
            table = entry();
        else
            qCWarning(lcVdi) << "no device windows:" << error.c_str();
    });
    return table;
}

}  // namespace pelx::vdi
