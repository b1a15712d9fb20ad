/*
 * Turns each map entry into a string resource, packs them with buildResFile, writes the bytes out
 * and loads the result.
 */
#include "pelx/testing/resmodulebuilder.h"

#include <fstream>
#include <vector>

#include "pelx/resmodule.h"
#include "resformat.h"

namespace pelx::testing {

HINSTANCE loadStringModule(const std::filesystem::path& file,
                           const std::map<UINT, std::string>& strings) {
    std::vector<pelx::res::ResItem> items;
    for (const auto& [id, text] : strings) {
        pelx::res::ResItem item;
        item.type = PELX_RT_STRING;
        item.id = id;
        item.data.assign(text.begin(), text.end());
        items.push_back(std::move(item));
    }
    const auto bytes = pelx::res::buildResFile(std::move(items), "ENU");
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closed before the check so that a failed flush of the last bytes is seen too, and before the
    // load so that the whole file is there.
    out.close();
    if (!out)
        return 0;
    return LoadResModuleFile(file.c_str());
}

}  // namespace pelx::testing
