#pragma once
// The application side of a TWAIN session, as a Linux TWAIN application
// drives it: it opens the source manager by name, lists and opens a source,
// negotiates capabilities (with DAT_STATUS after each failure), enables the
// source and waits for its callback, transfers pages natively or in memory
// strips, and closes everything again. No Qt: a console host stays free of it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pelx/twain/twaintypes.h"

namespace pelx::twainapp {

// A capability's answer, its container read out (FIX32 items as their
// Whole << 16 | Frac bits).
struct CapAnswer {
    TW_UINT16 cap = 0;
    TW_UINT16 rc = TWRC_FAILURE;
    TW_UINT16 condition = TWCC_SUCCESS;  // from DAT_STATUS after a failure
    TW_UINT16 conType = 0;
    TW_UINT16 itemType = 0;
    std::vector<TW_UINT32> items;
    TW_UINT32 current = 0;  // index (enumeration)
    TW_UINT32 defaultIndex = 0;
    TW_UINT32 value() const {
        return conType == TWON_ENUMERATION ? items.at(current) : items.at(0);
    }
};

double fix32Value(TW_UINT32 bits);
TW_UINT32 fix32Bits(double value);

// One transferred page, rows top-down as the application got them.
struct Page {
    TW_IMAGEINFO info{};
    TW_UINT16 rc = TWRC_FAILURE;         // of the transfer
    TW_UINT16 condition = TWCC_SUCCESS;  // after a failed transfer
    std::uint32_t bytesPerRow = 0;
    std::vector<unsigned char> rows;     // memory: as delivered; native: from the DIB
    std::vector<unsigned char> palette;  // native, 4 bytes an entry (B, G, R, 0)
    bool native = false;
    int strips = 0;
    TW_UINT16 countAfter = 0;  // DAT_PENDINGXFERS after MSG_ENDXFER
};

class Session {
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Opens the manager library (a name the loader finds, or a path) and
    // MSG_OPENDSM with this application's identity (its ProductName given).
    bool openManager(const std::string& library, const std::string& productName,
                     std::string* error);
    std::vector<TW_IDENTITY> sources();
    // Opens the first source whose ProductName contains `name` ("" any).
    bool openSource(const std::string& name, std::string* error);
    const TW_IDENTITY& source() const { return source_; }
    const TW_IDENTITY& application() const { return app_; }

    // A triplet to the source, and its condition code.
    TW_UINT16 call(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data);
    TW_UINT16 condition();

    CapAnswer capability(TW_UINT16 cap, TW_UINT16 msg = MSG_GET);
    CapAnswer setOne(TW_UINT16 cap, TW_UINT16 itemType, TW_UINT32 value);
    CapAnswer setEnumeration(TW_UINT16 cap, TW_UINT16 itemType, const std::vector<TW_UINT32>& items,
                             TW_UINT32 current);
    // The capabilities a Linux application asks for first, in its order.
    std::vector<CapAnswer> askUsualCapabilities();

    // MSG_ENABLEDS (ModalUI as given, TRUE by default; no parent), then waits for the source's
    // MSG_XFERREADY or MSG_CLOSEDSREQ, running `idle` meanwhile (a Qt host
    // runs its loop there). The message that came, MSG_NULL on time-out or
    // failure.
    TW_UINT16 enable(bool showUI, const std::function<void()>& idle = {}, int timeoutMs = 60000,
                     bool modalUI = true);
    const std::vector<TW_UINT16>& notifications() const { return notifications_; }

    // Transfers pages until DAT_PENDINGXFERS gives 0 (or a transfer fails),
    // calling `afterInfo` between DAT_IMAGEINFO and the transfer. Memory
    // buffers are of the preferred size, or `bufferSize` when not 0.
    using InfoHook = std::function<void(const TW_IMAGEINFO&)>;
    std::vector<Page> transferNative(const InfoHook& afterInfo = {});
    std::vector<Page> transferMemory(const InfoHook& afterInfo = {}, std::uint32_t bufferSize = 0);

    // MSG_DISABLEDS, MSG_CLOSEDS, MSG_CLOSEDSM, as far as opened.
    void close();

    void noteNotification(TW_UINT16 msg) { notifications_.push_back(msg); }

private:
    TW_UINT16 manager(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data);
    TW_UINT16 endTransfer(Page& page);

    void* library_ = nullptr;
    DSMENTRYPROC entry_ = nullptr;
    TW_ENTRYPOINT memory_{};
    TW_IDENTITY app_{};
    TW_IDENTITY source_{};
    bool managerOpen_ = false;
    bool sourceOpen_ = false;
    bool enabled_ = false;
    std::vector<TW_UINT16> notifications_;
};

// Pages as files: a BMP of the page's rows (any transfer), or a TIFF.
bool writeBmp(const Page& page, const std::string& path, std::string* error);
bool writeTiff(const Page& page, const std::string& path, std::string* error);

}  // namespace pelx::twainapp
