// The application side of a TWAIN session.

#include "twainapp.h"

#include <dlfcn.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

namespace pelx::twainapp {
namespace {

Session* gSession = nullptr;

TW_UINT16 callback(TW_IDENTITY*, TW_IDENTITY*, TW_UINT32, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF) {
    // A Linux application only notes the message; its main code acts on it.
    if (gSession && dat == DAT_NULL)
        gSession->noteNotification(msg);
    return TWRC_SUCCESS;
}

void copyName(TW_STR32& field, const std::string& text) {
    std::memset(field, 0, sizeof(TW_STR32));
    std::memcpy(field, text.data(), std::min(text.size(), sizeof(TW_STR32) - 1));
}

template <typename T>
T at(const unsigned char* p, std::size_t offset) {
    T v;
    std::memcpy(&v, p + offset, sizeof v);
    return v;
}

TW_UINT32 readItem(const unsigned char* p, TW_UINT16 type) {
    switch (twItemSize(type)) {
        case 1:
            return *p;
        case 2:
            return at<TW_UINT16>(p, 0);
        default: {
            if (type != TWTY_FIX32)
                return at<TW_UINT32>(p, 0);
            const auto f = at<TW_FIX32>(p, 0);
            return static_cast<TW_UINT32>(static_cast<TW_UINT16>(f.Whole)) << 16 | f.Frac;
        }
    }
}

void writeItem(unsigned char* p, TW_UINT16 type, TW_UINT32 value) {
    if (twItemSize(type) == 2) {
        const auto v = static_cast<TW_UINT16>(value);
        std::memcpy(p, &v, 2);
    } else if (type == TWTY_FIX32) {
        TW_FIX32 f{static_cast<TW_INT16>(value >> 16), static_cast<TW_UINT16>(value & 0xffff)};
        std::memcpy(p, &f, 4);
    } else {
        std::memcpy(p, &value, 4);
    }
}

}  // namespace

double fix32Value(TW_UINT32 bits) {
    return static_cast<TW_INT16>(bits >> 16) + (bits & 0xffff) / 65536.0;
}

TW_UINT32 fix32Bits(double value) {
    return static_cast<TW_UINT32>(static_cast<int32_t>(std::lround(value * 65536.0)));
}

Session::Session() {
    gSession = this;
}

Session::~Session() {
    close();
    if (gSession == this)
        gSession = nullptr;
}

bool Session::openManager(const std::string& library, const std::string& productName,
                          std::string* error) {
    // A bare name is looked for beside the program first, where the build
    // and the installation put the stand-in (the loader's own search does not
    // always know the caller's folder, under a sanitizer for one).
    std::string path = library;
    if (library.find('/') == std::string::npos) {
        std::error_code ec;
        const auto beside =
            std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / library;
        if (!ec && std::filesystem::exists(beside, ec))
            path = beside.string();
    }
    library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library_) {
        if (error)
            *error = dlerror();
        return false;
    }
    entry_ = reinterpret_cast<DSMENTRYPROC>(dlsym(library_, "DSM_Entry"));
    if (!entry_) {
        if (error)
            *error = library + ": no DSM_Entry";
        return false;
    }
    app_ = TW_IDENTITY{};
    app_.Version.MajorNum = 1;
    app_.Version.Language = TWLG_ENGLISH_USA;
    app_.Version.Country = TWCY_USA;
    copyName(app_.Version.Info, "1.0");
    app_.ProtocolMajor = 2;
    app_.ProtocolMinor = 1;
    app_.SupportedGroups = DG_CONTROL | DG_IMAGE | DF_APP2;
    copyName(app_.Manufacturer, "Test");
    copyName(app_.ProductFamily, "Test");
    // The name may fill all 34 bytes: a source must cope with no terminator.
    std::memset(app_.ProductName, 0, sizeof app_.ProductName);
    std::memcpy(app_.ProductName, productName.data(),
                std::min(productName.size(), sizeof app_.ProductName));
    if (manager(DG_CONTROL, DAT_PARENT, MSG_OPENDSM, nullptr) != TWRC_SUCCESS) {
        if (error)
            *error = "MSG_OPENDSM failed";
        return false;
    }
    managerOpen_ = true;
    if (app_.SupportedGroups & DF_DSM2) {
        memory_.Size = sizeof memory_;
        if (manager(DG_CONTROL, DAT_ENTRYPOINT, MSG_GET, &memory_) != TWRC_SUCCESS)
            memory_ = TW_ENTRYPOINT{};
    }
    return true;
}

TW_UINT16 Session::manager(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data) {
    // MSG_OPENDSM's data is the parent window: none here.
    return entry_ ? entry_(&app_, nullptr, dg, dat, msg, data) : TWRC_FAILURE;
}

std::vector<TW_IDENTITY> Session::sources() {
    std::vector<TW_IDENTITY> list;
    TW_IDENTITY id{};
    for (TW_UINT16 rc = manager(DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &id); rc == TWRC_SUCCESS;
         rc = manager(DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &id))
        list.push_back(id);
    return list;
}

bool Session::openSource(const std::string& name, std::string* error) {
    for (const TW_IDENTITY& id : sources()) {
        if (std::string(id.ProductName, strnlen(id.ProductName, 34)).find(name) ==
            std::string::npos)
            continue;
        source_ = id;
        if (manager(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source_) != TWRC_SUCCESS) {
            if (error)
                *error = "MSG_OPENDS failed, condition " + std::to_string(condition());
            return false;
        }
        sourceOpen_ = true;
        TW_CALLBACK cb{reinterpret_cast<TW_MEMREF>(&callback), 0, 0};
        call(DG_CONTROL, DAT_CALLBACK, MSG_REGISTER_CALLBACK, &cb);
        return true;
    }
    if (error)
        *error = "no source named like \"" + name + "\"";
    return false;
}

TW_UINT16 Session::call(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data) {
    return entry_ ? entry_(&app_, &source_, dg, dat, msg, data) : TWRC_FAILURE;
}

TW_UINT16 Session::condition() {
    TW_STATUS s{};
    const TW_UINT16 rc = sourceOpen_ ? call(DG_CONTROL, DAT_STATUS, MSG_GET, &s)
                                     : manager(DG_CONTROL, DAT_STATUS, MSG_GET, &s);
    return rc == TWRC_SUCCESS ? s.ConditionCode : TWCC_BUMMER;
}

namespace {

CapAnswer readAnswer(TW_CAPABILITY& c, const TW_ENTRYPOINT& memory) {
    CapAnswer a;
    a.cap = c.Cap;
    a.conType = c.ConType;
    auto* p = static_cast<unsigned char*>(memory.DSM_MemLock ? memory.DSM_MemLock(c.hContainer)
                                                             : c.hContainer);
    if (!p)
        return a;
    a.itemType = at<TW_UINT16>(p, 0);
    const unsigned size = twItemSize(a.itemType);
    if (c.ConType == TWON_ONEVALUE) {
        a.items.push_back(readItem(p + 2, a.itemType));
    } else if (c.ConType == TWON_ENUMERATION || c.ConType == TWON_ARRAY) {
        const auto n = at<TW_UINT32>(p, 2);
        const unsigned header = c.ConType == TWON_ENUMERATION ? kEnumerationHeader : kArrayHeader;
        if (c.ConType == TWON_ENUMERATION) {
            a.current = at<TW_UINT32>(p, 6);
            a.defaultIndex = at<TW_UINT32>(p, 10);
        }
        for (TW_UINT32 i = 0; i < n && size; ++i)
            a.items.push_back(readItem(p + header + i * size, a.itemType));
    }
    if (memory.DSM_MemUnlock)
        memory.DSM_MemUnlock(c.hContainer);
    return a;
}

}  // namespace

CapAnswer Session::capability(TW_UINT16 cap, TW_UINT16 msg) {
    TW_CAPABILITY c{cap, TWON_DONTCARE16, nullptr};
    const TW_UINT16 rc = call(DG_CONTROL, DAT_CAPABILITY, msg, &c);
    CapAnswer a;
    if (rc == TWRC_SUCCESS && c.hContainer)
        a = readAnswer(c, memory_);
    a.cap = cap;
    a.rc = rc;
    if (rc == TWRC_FAILURE)
        a.condition = condition();
    // The application owns the container: freed as the manager says.
    if (c.hContainer)
        memory_.DSM_MemFree ? memory_.DSM_MemFree(c.hContainer) : std::free(c.hContainer);
    return a;
}

namespace {
CapAnswer sendSet(Session& s, TW_CAPABILITY& c, const TW_ENTRYPOINT& memory) {
    const TW_UINT16 rc = s.call(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &c);
    CapAnswer a;
    a.cap = c.Cap;
    a.rc = rc;
    if (rc == TWRC_FAILURE)
        a.condition = s.condition();
    memory.DSM_MemFree ? memory.DSM_MemFree(c.hContainer) : std::free(c.hContainer);
    return a;
}
}  // namespace

CapAnswer Session::setOne(TW_UINT16 cap, TW_UINT16 itemType, TW_UINT32 value) {
    TW_CAPABILITY c{cap, TWON_ONEVALUE, std::calloc(1, sizeof(TW_ONEVALUE) + 4)};
    auto* p = static_cast<unsigned char*>(c.hContainer);
    std::memcpy(p, &itemType, 2);
    writeItem(p + 2, itemType, value);
    return sendSet(*this, c, TW_ENTRYPOINT{});
}

CapAnswer Session::setEnumeration(TW_UINT16 cap, TW_UINT16 itemType,
                                  const std::vector<TW_UINT32>& items, TW_UINT32 current) {
    const unsigned size = twItemSize(itemType);
    TW_CAPABILITY c{cap, TWON_ENUMERATION,
                    std::calloc(1, kEnumerationHeader + items.size() * size)};
    auto* p = static_cast<unsigned char*>(c.hContainer);
    const auto n = static_cast<TW_UINT32>(items.size());
    const TW_UINT32 def = 0;
    std::memcpy(p, &itemType, 2);
    std::memcpy(p + 2, &n, 4);
    std::memcpy(p + 6, &current, 4);
    std::memcpy(p + 10, &def, 4);
    for (std::size_t i = 0; i < items.size(); ++i)
        writeItem(p + kEnumerationHeader + i * size, itemType, items[i]);
    return sendSet(*this, c, TW_ENTRYPOINT{});
}

std::vector<CapAnswer> Session::askUsualCapabilities() {
    std::vector<CapAnswer> answers;
    for (TW_UINT16 cap :
         {CAP_XFERCOUNT, ICAP_PIXELTYPE, ICAP_XFERMECH, ICAP_IMAGEFILEFORMAT, ICAP_COMPRESSION,
          ICAP_UNITS, ICAP_BITDEPTH, ICAP_XRESOLUTION, ICAP_YRESOLUTION, ICAP_FRAMES})
        answers.push_back(capability(cap));
    return answers;
}

TW_UINT16 Session::enable(bool showUI, const std::function<void()>& idle, int timeoutMs,
                          bool modalUI) {
    notifications_.clear();
    TW_USERINTERFACE ui{static_cast<TW_BOOL>(showUI ? 1 : 0), static_cast<TW_BOOL>(modalUI ? 1 : 0),
                        nullptr};
    if (call(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui) != TWRC_SUCCESS)
        return MSG_NULL;
    enabled_ = true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (notifications_.empty() && std::chrono::steady_clock::now() < until) {
        if (idle)
            idle();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return notifications_.empty() ? MSG_NULL : notifications_.front();
}

TW_UINT16 Session::endTransfer(Page& page) {
    TW_PENDINGXFERS p{};
    const TW_UINT16 rc = call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &p);
    page.countAfter = rc == TWRC_SUCCESS ? p.Count : 0;
    return page.countAfter;
}

std::vector<Page> Session::transferNative(const InfoHook& afterInfo) {
    std::vector<Page> pages;
    for (;;) {
        Page page;
        page.native = true;
        if (call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &page.info) != TWRC_SUCCESS) {
            page.condition = condition();
            pages.push_back(page);
            break;
        }
        if (afterInfo)
            afterInfo(page.info);
        TW_HANDLE dib = nullptr;
        page.rc = call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &dib);
        if (page.rc == TWRC_XFERDONE && dib) {
            auto* p =
                static_cast<unsigned char*>(memory_.DSM_MemLock ? memory_.DSM_MemLock(dib) : dib);
            const auto width = at<int32_t>(p, 4);
            const auto height = at<int32_t>(p, 8);
            const auto bits = at<uint16_t>(p, 14);
            auto entries = at<uint32_t>(p, 32);
            if (entries == 0 && bits <= 8)
                entries = 1u << bits;
            page.palette.assign(p + 40, p + 40 + entries * 4);
            page.bytesPerRow = ((bits * static_cast<uint32_t>(width) + 31) / 32) * 4;
            const unsigned char* bitsStart = p + 40 + entries * 4;
            for (int32_t y = height - 1; y >= 0; --y)
                page.rows.insert(page.rows.end(), bitsStart + std::size_t(y) * page.bytesPerRow,
                                 bitsStart + std::size_t(y + 1) * page.bytesPerRow);
            if (memory_.DSM_MemUnlock)
                memory_.DSM_MemUnlock(dib);
            memory_.DSM_MemFree ? memory_.DSM_MemFree(dib) : std::free(dib);
        } else if (page.rc == TWRC_FAILURE) {
            page.condition = condition();
        }
        unsigned char ext[64] = {};
        if (call(DG_IMAGE, DAT_EXTIMAGEINFO, MSG_GET, ext) == TWRC_FAILURE)
            condition();  // not offered: the application reads the status and goes on
        const TW_UINT16 count = endTransfer(page);
        const bool ok = page.rc == TWRC_XFERDONE;
        pages.push_back(std::move(page));
        if (count == 0 || !ok)
            break;
    }
    return pages;
}

std::vector<Page> Session::transferMemory(const InfoHook& afterInfo, std::uint32_t bufferSize) {
    std::vector<Page> pages;
    for (;;) {
        Page page;
        if (call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &page.info) != TWRC_SUCCESS) {
            page.condition = condition();
            pages.push_back(page);
            break;
        }
        if (afterInfo)
            afterInfo(page.info);
        TW_SETUPMEMXFER setup{};
        call(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup);
        const std::uint32_t size = bufferSize ? bufferSize : setup.Preferred;
        std::vector<unsigned char> buffer(size);
        for (;;) {
            TW_IMAGEMEMXFER x{};
            x.Compression = TWON_DONTCARE16;
            x.Memory = {TWMF_APPOWNS | TWMF_POINTER, size, buffer.data()};
            page.rc = call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &x);
            if (page.rc != TWRC_SUCCESS && page.rc != TWRC_XFERDONE) {
                if (page.rc == TWRC_FAILURE)
                    page.condition = condition();
                break;
            }
            ++page.strips;
            page.bytesPerRow = x.BytesPerRow;
            page.rows.insert(page.rows.end(), buffer.begin(), buffer.begin() + x.BytesWritten);
            if (page.rc == TWRC_XFERDONE)
                break;
        }
        unsigned char ext[64] = {};
        if (call(DG_IMAGE, DAT_EXTIMAGEINFO, MSG_GET, ext) == TWRC_FAILURE)
            condition();
        const TW_UINT16 count = endTransfer(page);
        const bool ok = page.rc == TWRC_XFERDONE;
        pages.push_back(std::move(page));
        if (count == 0 || !ok)
            break;
    }
    return pages;
}

void Session::close() {
    if (enabled_) {
        // Whatever transfer is under way ends first, as an application
        // quitting in the middle does.
        TW_PENDINGXFERS p{};
        call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &p);
        call(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &p);
        TW_USERINTERFACE ui{0, 1, nullptr};
        call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
        enabled_ = false;
    }
    if (sourceOpen_) {
        manager(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source_);
        sourceOpen_ = false;
    }
    if (managerOpen_) {
        manager(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, nullptr);
        managerOpen_ = false;
    }
}

}  // namespace pelx::twainapp
