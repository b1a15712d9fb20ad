/*
 * Decides the name, format, counters and e-mail program for a send, without touching a window. The
 * send command asks anyMailClient first, builds the target with emailScanFile for a scan, counts
 * the use after saving and then lets chooseRoute pick the program. Apart from countUse and
 * currentMailClients, which call the device and client libraries, the results depend on the
 * arguments alone.
 */
#include "pelx/viewer/mail/mailrules.h"

#include "pelvdi03.h"
#include "pelx/utils/emailclient.h"
#include "pelx/viewer/doctypes.h"

namespace pelx::viewer::mail {
namespace {

std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

// Picture formats a scanned page can be sent in.
bool isPictureType(int type) {
    switch (type) {
        case kTypePcx:
        case kTypeGif:
        case kTypeTiff:
        case kTypeBmp:
        case kTypeJpeg:
        case kTypeFpx:
        case kTypeMultiPcx:
            return true;
        default:
            return false;
    }
}

}  // namespace

// A code not listed gives ".jpg", so the result is never null or empty.
const char* extensionForFormat(int formatCode) {
    switch (formatCode) {
        case kTypePcx:
            return ".pcx";
        case kTypeGif:
            return ".gif";
        case kTypeTiff:
            return ".tif";
        case kTypeBmp:
            return ".bmp";
        case kTypeFpx:
            return ".fpx";
        case kTypeMultiPcx:
            return ".dcx";
        default:
            return ".jpg";
    }
}

// Example: "sub/page.tif." loses its folder and final dot and becomes "page.tif"; if that is
// taken, "page (2).tif" is tried next. The file is only named here, not created.
MailFile emailScanFile(const EmailScanChoice& choice,
                       const std::function<bool(const std::filesystem::path&)>& taken,
                       const std::filesystem::path& ownFile) {
    std::filesystem::path folder = choice.documentFolder;
    // A folder box holding only blanks counts as empty, and the document's folder stays in use.
    if (choice.keepCopy && !trimmed(choice.keepFolder).empty())
        folder = trimmed(choice.keepFolder);

    // Only the name's last part: the file stays in the folder the bar shows.
    std::string name = trimmed(choice.fileName);
    if (const auto slash = name.find_last_of('/'); slash != std::string::npos)
        name = name.substr(slash + 1);
    while (!name.empty() && name.back() == '.')
        name.pop_back();
    if (name.empty() || name == "." || name == "..")
        name = choice.fallbackName.empty() ? std::string("Scan") : choice.fallbackName;

    std::string stem = name;
    std::string ext;
    // A dot in first place does not start an extension: ".scan" is all stem and gets the chosen
    // format's extension.
    if (const auto dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) {
        stem = name.substr(0, dot);
        ext = name.substr(dot);
    }
    if (ext.empty())
        ext = extensionForFormat(choice.chosenFormat);
    MailFile out;
    out.type = typeFromExtension(ext);
    if (!isPictureType(out.type)) {
        ext = ".jpg";  // no picture format of its own: sent as JPEG
        out.type = kTypeJpeg;
    }

    out.path = folder / (stem + ext);
    // Normalising makes "a/./x.jpg" and "a/x.jpg" equal without reading the disk. With no own file
    // this stays empty and matches no target.
    const auto own = ownFile.empty() ? std::filesystem::path() : ownFile.lexically_normal();
    for (int n = 2; taken && taken(out.path) && out.path.lexically_normal() != own && n < 10000;
         ++n)
        out.path = folder / (stem + " (" + std::to_string(n) + ")" + ext);
    return out;
}

// A black and white e-mail scan gives 35, 39, 37; a colour send from the viewer gives 36, 39, 38.
std::array<DWORD, 3> useCounters(bool emailScanMode, bool blackWhite) {
    return {emailScanMode ? kCounterEmailScanSend : kCounterViewerSend, kCounterAnySend,
            blackWhite ? kCounterBlackWhite : kCounterColour};
}

void countUse(DWORD deviceId, bool emailScanMode, bool blackWhite) {
    for (DWORD counter : useCounters(emailScanMode, blackWhite))
        vdiDevUpdatePCCounter(deviceId, counter, 1);
}

MailClients currentMailClients() {
    MailClients c;
    c.mapiAvailable = IsMapiAvailable() != 0;
    c.aolEnabled = IsAolEnabled() != 0;
    c.aolInstalled = IsAolInstalled() != 0;
    c.clientKind = GetEmailClient();
    char dir[260] = {};
    DWORD size = sizeof dir;
    // The directory is taken only when the call succeeds; otherwise it stays empty.
    if (GetAolAppPath(dir, &size))
        c.aolDirectory = dir;
    return c;
}

bool anyMailClient(const MailClients& c) {
    return c.mapiAvailable || (c.aolEnabled && c.aolInstalled);
}

// The mail hand-off needs both its flag and kind 1, and is tried before AOL. With mapiAvailable
// set, kind 0 and no AOL, the result is Nothing although anyMailClient says true, so callers must
// handle it.
MailRoute chooseRoute(const MailClients& c, bool haveFile, int fileType) {
    if (!haveFile)
        return MailRoute::Nothing;
    if (c.mapiAvailable && c.clientKind == 1)
        return MailRoute::MailProgram;
    if (c.aolEnabled && c.aolInstalled) {
        if (fileType == kTypeGif || fileType == kTypeBmp || fileType == kTypeJpeg)
            return MailRoute::Aol;
        return MailRoute::AolFormat;
    }
    return MailRoute::Nothing;
}

}  // namespace pelx::viewer::mail
