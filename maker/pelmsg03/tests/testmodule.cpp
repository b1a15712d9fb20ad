#include "testmodule.h"

#include <fstream>

#include "resformat.h"

namespace pelx::msg::testing {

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
    out.close();
    return LoadResModuleFile(file.c_str());
}

HWND createNoticeWindow(const char* className, WNDPROC procedure) {
    WNDCLASS wc{};
    wc.lpfnWndProc = procedure;
    wc.lpszClassName = className;
    RegisterClass(&wc);
    return CreateWindowEx(0, className, "", 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
}

VANTLEMSGREQUEST uploadErrorRequest(HINSTANCE module, HWND notify) {
    VANTLEMSGREQUEST r{};
    r.cbSize = sizeof r;
    r.dwKind = VMSG_KIND_ERROR;
    r.dwStyle = 0xB1022760;
    r.hResModule = module;
    r.text = 8758;
    r.caption = 8762;
    r.extra[0] = 8775;
    r.extra[1] = 8769;
    r.hwndNotify = notify;
    r.notifyMessage = 0x40E;
    return r;
}

}  // namespace pelx::msg::testing
