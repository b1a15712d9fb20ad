#pragma once
// The viewer's send-mail rules that need no window: which file is sent, which
// usage counters a send counts, and which e-mail program takes the file.

#include <array>
#include <filesystem>
#include <functional>
#include <string>

#include "pelx/wintypes.h"

namespace pelx::viewer::mail {

// Texts of the mail texts module (module key "MailTexts").
constexpr UINT IDS_MAIL_NO_CLIENT = 7612;   // no usable e-mail program, and how to set one
constexpr UINT IDS_MAIL_AOL_FORMAT = 7613;  // the AOL client takes GIF, BMP and JPEG only
constexpr UINT IDS_MAIL_CAPTION = 3400;
constexpr DWORD kStyleNoClient = 0x910F26EC;  // style word of the first, 0 for the second

// Usage counters of the device.
constexpr DWORD kCounterEmailScanSend = 35;
constexpr DWORD kCounterViewerSend = 36;
constexpr DWORD kCounterAnySend = 39;
constexpr DWORD kCounterBlackWhite = 37;
constexpr DWORD kCounterColour = 38;

// The extension a format is written with when the name has none.
const char* extensionForFormat(int formatCode);

// What the e-mail bar says about the file of an e-mail scan.
struct EmailScanChoice {
    bool keepCopy = false;   // check box "keep a copy"
    std::string keepFolder;  // its folder box
    std::filesystem::path documentFolder;
    std::string fileName;      // as typed in the bar
    int chosenFormat = 10;     // the bar's format (0: none known)
    std::string fallbackName;  // used when fileName holds no name
};

struct MailFile {
    std::filesystem::path path;
    int type = 0;  // document type code of the file's format
};

// The file an e-mail scan is saved to and sent as. The name is kept in the
// folder the bar shows (a path typed into the name keeps only its last part);
// a name without extension, or ending in a dot, gets the chosen format's; an
// extension that names no picture format becomes ".jpg". When `taken` says a
// file of that name is there already (and it is not `ownFile`), " (2)",
// " (3)" ... is added before the extension, so an earlier copy is never
// overwritten.
MailFile emailScanFile(const EmailScanChoice& choice,
                       const std::function<bool(const std::filesystem::path&)>& taken,
                       const std::filesystem::path& ownFile = {});

// The counters one send counts, in order.
std::array<DWORD, 3> useCounters(bool emailScanMode, bool blackWhite);
// Counts them on the device (vdiDevUpdatePCCounter with 1 each).
void countUse(DWORD deviceId, bool emailScanMode, bool blackWhite);

// The e-mail programs the detection found.
struct MailClients {
    bool mapiAvailable = false;  // the desktop's mail hand-off
    bool aolEnabled = false;
    bool aolInstalled = false;
    int clientKind = 0;  // 0 none, 1 mail hand-off, 2-5 AOL 3.0-6.0
    std::string aolDirectory;
};
MailClients currentMailClients();

// Whether any e-mail program can take a file (else text 7612).
bool anyMailClient(const MailClients& clients);

enum class MailRoute {
    MailProgram,  // the desktop's mail program
    Aol,          // the AOL automation
    AolFormat,    // AOL cannot attach this format: text 7613
    Nothing,
};
MailRoute chooseRoute(const MailClients& clients, bool haveFile, int fileType);

}  // namespace pelx::viewer::mail
