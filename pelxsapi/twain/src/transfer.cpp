// Image information and transfers: a page is scanned when it is first
// needed, then handed over natively or in memory strips; DAT_PENDINGXFERS
// decides whether the feeder's next page follows.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "../../src/activity.h"
#include "../../src/clientstate.h"
#include "bmpsource.h"
#include "containers.h"
#include "datasource.h"
#include "dsmlink.h"
#include "pelx/win/pump.h"

namespace pelx::twain {
namespace {

// Scans pages and hands them to the application. needPage sees to it that the current page exists:
// acquire starts the scan and pumps messages until onScanNotify has put the outcome in the record.
// imageInfo describes the page, imageNativeXfer copies it whole, and imageMemXfer gives it out in
// strips that gCursor keeps track of. pendingXfers then releases it and chooses state 6 for a next
// page or 5 for the end of the run. The record must not be held while a scan is pumped, since
// onScanNotify locks it too.
constexpr SHORT kScanMask = 0x8C;
// The longest wait for one page; acquire() then aborts the scan and reports a failure.
constexpr auto kScanLimit = std::chrono::minutes(10);

// Per process: one memory transfer at a time, and the pages of the run.
struct Cursor {
    // The client whose page is being read, 0 for none. A strip request from another client closes
    // this transfer and starts its own.
    HTWAINCLIENT client = 0;
    std::unique_ptr<ByteSource> source;
    BmpLayout layout;
    // Rows handed out so far, which is also the YOffset of the next strip.
    std::uint32_t rowsDone = 0;
};
Cursor gCursor;
// The page's number within the run, starting at 1; MSG_ENDXFER holds it against xferCount.
int gPageCounter = 1;

void closeCursor() {
    gCursor = Cursor{};
}

// Cancelled is kept apart from Failed because a transfer answers it with TWRC_CANCEL instead of an
// operation error.
enum class Page { Ready, Failed, Cancelled };

// Scans one page and returns when its outcome is known. The result is true when onScanNotify
// recorded a success; the reason for a failure stays in r->cancelled for needPage to read.
bool acquire(HTWAINCLIENT client) {
    HSCANCLIENT scanClient = 0;
    HWND window = 0;
    int indicators = 0;
    {
        TwainLock r(client);
        if (!r)
            return false;
        // Cleared before the scan starts: a scanDone left from the page before would end the wait
        // below at once.
        r->scanDone = r->scanSuccess = r->cancelled = 0;
        scanClient = r->scanClient;
        window = r->hiddenWindow;
        indicators = r->sessionMode;
    }
    if (ScnStartImageAcquire(scanClient, window, kScanMask, WM_TWAIN_SCAN_NOTIFY, indicators,
                             nullptr, nullptr) != SCN_OK)
        return false;
    // The host runs no loop for us: the upload's messages are pumped here.
    const auto done = [client] {
        TwainLock r(client);
        // A record that can no longer be locked ends the wait as well; the last check below then
        // reports failure.
        return !r || r->scanDone != 0;
    };
    if (win::pumpUntil(done, kScanLimit) != win::PumpResult::Done) {
        // The wait ended without an outcome, for instance at the time limit, so the scan may still
        // be under way and is stopped here.
        ScnAbortImageAcquire(scanClient);
        ScnDestroyScanSession(scanClient);
        return false;
    }
    TwainLock r(client);
    return r && r->scanSuccess;
}

// The page of the current transfer, scanned now when it has not been.
Page needPage(HTWAINCLIENT client) {
    bool scan = false;
    {
        TwainLock r(client);
        if (!r)
            return Page::Failed;
        // pendingXfer is set while a scanned page waits, so asking for the information first and
        // the transfer afterwards scans once.
        if (r->pendingXfer)
            return Page::Ready;
        // A failed attempt is remembered until releasePage. imageInfo hides the failure from the
        // application, and the transfer call that follows gets the stored answer here without
        // feeding another sheet.
        if (r->pageAcquired)
            return r->cancelled ? Page::Cancelled : Page::Failed;
        scan = true;
    }
    if (scan && acquire(client))
        return Page::Ready;
    TwainLock r(client);
    if (!r)
        return Page::Failed;
    r->pageAcquired = 1;
    return r->cancelled ? Page::Cancelled : Page::Failed;
}

// The page's bytes: the memory image, else a BMP file.
std::unique_ptr<ByteSource> pageSource(HTWAINCLIENT client, const TwainClientRecord& r) {
    if (void* image = localTwain(client).memoryImage)
        return memoryBmpSource(image);
    const std::filesystem::path path(scan::fieldText(r.imageFile));
    std::string ext = path.extension().string();
    for (char& ch : ext)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // The extension is compared in lower case: page.BMP is opened, while page.jpg or an empty name
    // gives null, which the callers report as an operation error.
    if (ext != ".bmp")
        return nullptr;
    return openFileSource(path.string());
}

// Clearing the name makes a second call harmless: strip() deletes the file after the last row, and
// releasePage comes here again at MSG_ENDXFER.
void deletePageFile(TwainClientRecord& r) {
    if (r.imageFile[0])
        std::remove(r.imageFile);
    r.imageFile[0] = '\0';
}

TW_FIX32 dpiOf(std::int32_t pelsPerMeter) {
    double dpi = pelsPerMeter * 0.0254;
    // 600 dpi is stored as 23622 per metre: give back the whole number.
    if (std::fabs(dpi - std::round(dpi)) < 0.05)
        dpi = std::round(dpi);
    return toFix32(dpi);
}

// Works in place on one row. BMP stores a pixel as blue, green, red and TWAIN wants red first, so
// the outer two bytes change places. 24-bit rows are not inverted, whatever invertBits says.
void convertRow(unsigned char* row, const BmpLayout& l, bool invertBits) {
    if (l.bitsPerPixel == 24) {
        // The bound keeps a whole pixel inside the row: with 15 bytes the last x is 12, and its
        // third byte is at 14.
        for (std::uint32_t x = 0; x + 2 < l.rowBytes; x += 3)
            std::swap(row[x], row[x + 2]);
    } else if (invertBits) {
        for (std::uint32_t x = 0; x < l.rowBytes; ++x)
            row[x] = static_cast<unsigned char>(~row[x]);
    }
}

// Whether a strip's bytes are inverted. 1 bit: so that zero is the darkest
// shade for TWPF_CHOCOLATE and the lightest for TWPF_VANILLA, whatever the
// file's palette; 8 bits only with the application's InvertGrayscale.
bool invertFor(ByteSource& source, const BmpLayout& l, const TwainClientRecord& r) {
    const bool chocolate = r.pixelFlavor == TWPF_CHOCOLATE;
    if (l.bitsPerPixel == 8)
        return r.invertGrayscale && chocolate;
    if (l.bitsPerPixel != 1)
        return false;
    // Starts as white, which is what counts if the read leaves it untouched.
    unsigned char entry[4] = {255, 255, 255, 0};
    // The palette follows the 14-byte file header and the info header, so with a 40-byte info
    // header entry 0 is at offset 54.
    source.read(14 + l.infoSize, entry, sizeof entry);
    // The three colour bytes are summed and held against 381, half-way between black and white:
    // white gives 765 and is light, black gives 0.
    const bool zeroIsLight = entry[0] + entry[1] + entry[2] > 3 * 127;
    // Bytes are inverted when entry 0 is light and chocolate is wanted, or dark and vanilla is
    // wanted; in the other two cases the file already fits.
    return zeroIsLight == chocolate;
}

// Fills the application's buffer with as many whole rows as fit and moves gCursor on. imageMemXfer
// calls it with the record locked and the page ready. The first call opens the page, later ones
// carry on from rowsDone, and the one that delivers the last row closes it and returns
// TWRC_XFERDONE.
TW_UINT16 strip(HTWAINCLIENT client, TwainClientRecord& r, TW_IMAGEMEMXFER& x) {
    if (gCursor.client != client || !gCursor.source) {
        closeCursor();
        gCursor.source = pageSource(client, r);
        if (!gCursor.source)
            return fail(client, TWCC_OPERATIONERROR);
        const auto layout = readBmpLayout(*gCursor.source, nullptr);
        if (!layout) {
            closeCursor();
            return fail(client, TWCC_OPERATIONERROR);
        }
        gCursor.layout = *layout;
        gCursor.client = client;
        r.imageBitDepth = layout->bitsPerPixel;
    }
    const BmpLayout& l = gCursor.layout;
    unsigned char* buffer = nullptr;
    if (x.Memory.Flags & TWMF_POINTER)
        buffer = static_cast<unsigned char*>(x.Memory.TheMem);
    else if (x.Memory.Flags & TWMF_HANDLE)
        buffer = static_cast<unsigned char*>(lockHandle(x.Memory.TheMem));
    else
        return fail(client, TWCC_BADVALUE);
    if (!buffer)
        return fail(client, TWCC_BADVALUE);
    const std::uint32_t left = l.rows() - gCursor.rowsDone;
    // Only whole rows are given. A 1-bit page 2592 pixels wide has a stride of 324 bytes, so a
    // buffer of 65536 bytes takes 202 rows, or fewer when fewer are left.
    const std::uint32_t rows = std::min(x.Memory.Length / l.stride(), left);
    // Needed on every way out from here on, but only memory passed as a handle was locked above.
    auto unlock = [&] {
        if (!(x.Memory.Flags & TWMF_POINTER))
            unlockHandle(x.Memory.TheMem);
    };
    if (rows == 0) {  // a buffer smaller than one row would never finish
        unlock();
        return fail(client, TWCC_BADVALUE);
    }
    const bool invert = invertFor(*gCursor.source, l, r);
    for (std::uint32_t i = 0; i < rows; ++i) {
        unsigned char* row = buffer + std::size_t{i} * l.stride();
        if (!gCursor.source->read(l.rowOffset(gCursor.rowsDone + i), row, l.stride())) {
            unlock();
            // Closing the cursor resets rowsDone, so a repeated request begins again at the first
            // row instead of going on behind a half-filled strip.
            closeCursor();
            return fail(client, TWCC_OPERATIONERROR);
        }
        convertRow(row, l, invert);
    }
    unlock();
    x.Compression = TWCP_NONE;
    x.BytesPerRow = l.stride();
    x.Columns = static_cast<TW_UINT32>(l.width);
    x.XOffset = 0;
    // Taken before rowsDone moves on: strips of 202 rows report 0, 202, 404 and so on.
    x.YOffset = gCursor.rowsDone;
    x.Rows = rows;
    x.BytesWritten = rows * l.stride();
    gCursor.rowsDone += rows;
    // State 7 from the first strip on shuts out imageInfo and the native transfer, which need 6,
    // until MSG_ENDXFER.
    r.state = 7;
    if (gCursor.rowsDone < l.rows())
        return TWRC_SUCCESS;
    // Lets go of the page's source before its file is deleted. The reference l points into
    // gCursor, so it must not be used after this.
    closeCursor();
    r.lastStrip = 1;
    // Kept for an application that asks once more before MSG_ENDXFER: imageMemXfer repeats this
    // answer instead of opening a page whose file is gone.
    localTwain(client).lastStrip = x;
    deletePageFile(r);
    return TWRC_XFERDONE;
}

}  // namespace

// Forgets the page, and a failed attempt as well, so that the next needPage scans anew. The caller
// holds the record. The cursor goes first because its source may still be reading the image or
// file given up below.
void releasePage(HTWAINCLIENT client, TwainClientRecord& r) {
    if (gCursor.client == client)
        closeCursor();
    r.pendingXfer = 0;
    r.lastStrip = 0;
    r.pageAcquired = 0;
    localTwain(client).memoryImage = nullptr;
    deletePageFile(r);
}

// Delivers the outcome that acquire() is waiting for, while acquire() pumps messages. Codes other
// than done, error and 4 return without setting scanDone, so the wait goes on.
void onScanNotify(HTWAINCLIENT client, WPARAM code, LPARAM value) {
    HSCANCLIENT scanClient = 0;
    {
        TwainLock r(client);
        if (!r)
            return;
        scanClient = r->scanClient;
    }
    bool success = false;
    bool cancelled = false;
    void* memoryImage = nullptr;
    char path[kTwainPathChars] = {};
    if (code == SCN_NOTIFY_DONE) {
        // With the done code, value is 0 for a page in a file and otherwise the address of an
        // image in memory. A value of 1 is neither: it ends the wait as a failure that is not a
        // cancellation.
        if (value != 1 && value != 0) {
            memoryImage = reinterpret_cast<void*>(value);
            success = true;
        } else if (value == 0) {
            success = ScnGetImageFileName(scanClient, path, sizeof path) == SCN_OK;
        }
    } else if (code == SCN_NOTIFY_ERROR || code == 4) {
        ScnDestroyScanSession(scanClient);
        // Of the two codes handled here only SCN_NOTIFY_ERROR counts as cancelled; code 4 is a
        // plain failure.
        cancelled = code == SCN_NOTIFY_ERROR;
    } else {
        return;
    }
    TwainLock r(client);
    if (!r)
        return;
    // Written under the same lock as the results below, so whoever sees scanDone set also sees the
    // outcome that belongs to it.
    r->scanDone = 1;
    r->scanSuccess = success ? 1 : 0;
    r->cancelled = cancelled ? 1 : 0;
    if (success) {
        r->pendingXfer = 1;
        localTwain(client).memoryImage = memoryImage;
        // The field's full size is copied, so path must not be shorter than it. For a memory image
        // path is still all zeros, which leaves an empty name and no file to delete.
        std::memcpy(r->imageFile, path, sizeof r->imageFile);
    }
}

// Works in state 6 and scans the page if that has not happened yet, since its size is unknown
// before. The record is let go between the checks and needPage, then locked again to describe the
// page.
TW_UINT16 imageInfo(HTWAINCLIENT client, TW_UINT16 msg, TW_IMAGEINFO* info) {
    {
        TwainLock r(client);
        if (!r)
            return fail(client, TWCC_OPERATIONERROR);
        if (r->state != 6)
            return fail(client, TWCC_SEQERROR);
        if (msg != MSG_GET)
            return fail(client, TWCC_BADPROTOCOL);
    }
    if (!info)
        return fail(client, TWCC_BADVALUE);
    TW_IMAGEINFO out{};
    // The answer when no page could be had: black and white, 2592 by 3192 pixels at 300 dpi, or
    // 8.64 by 10.64 inches. A real 1-bit page keeps the sample and type fields and replaces the
    // resolution and size.
    out.XResolution = out.YResolution = toFix32(300);
    out.ImageWidth = 2592;
    out.ImageLength = 3192;
    out.SamplesPerPixel = 1;
    out.BitsPerSample[0] = 1;
    out.BitsPerPixel = 1;
    out.Planar = 0;
    out.PixelType = TWPT_BW;
    out.Compression = TWCP_NONE;
    if (needPage(client) != Page::Ready) {
        *info = out;  // the application learns of the failure at the transfer
        return TWRC_SUCCESS;
    }
    TwainLock r(client);
    if (!r)
        return fail(client, TWCC_OPERATIONERROR);
    auto source = pageSource(client, *r);
    const auto l = source ? readBmpLayout(*source, nullptr) : std::nullopt;
    if (!l) {
        r->conditionCode = TWCC_OPERATIONERROR;
        return TWRC_FAILURE;
    }
    r->imageBitDepth = l->bitsPerPixel;
    out.XResolution = dpiOf(l->xPelsPerMeter);
    out.YResolution = dpiOf(l->yPelsPerMeter);
    out.ImageWidth = l->width;
    out.ImageLength = static_cast<TW_INT32>(l->rows());
    out.BitsPerPixel = static_cast<TW_INT16>(l->bitsPerPixel);
    if (l->bitsPerPixel == 24) {
        out.PixelType = TWPT_RGB;
        out.SamplesPerPixel = 3;
        out.BitsPerSample[0] = out.BitsPerSample[1] = out.BitsPerSample[2] = 8;
    } else if (l->bitsPerPixel == 8) {
        out.PixelType = TWPT_GRAY;
        out.BitsPerSample[0] = 8;
    }
    const long bits = out.BitsPerSample[0] + out.BitsPerSample[1] + out.BitsPerSample[2];
    // The bytes of one row plus 100 to spare, which covers row padding. At 24 bits and 2550 pixels
    // that is 7650 + 100 = 7750. The minimum is this or kDefaultMemSize if larger, so that strip()
    // can fit a row; the preferred size is a hundred times it, here 775000, but no more than
    // kMaxMemSize.
    const long d = (bits * out.ImageWidth + 7) / 8 + 100;
    r->memMinSize = static_cast<LONG>(std::max<long>(d, kDefaultMemSize));
    r->memPreferredSize = static_cast<LONG>(std::min<long>(d * 100, kMaxMemSize));
    *info = out;
    return TWRC_SUCCESS;
}

// Reports what the record holds: the default sizes until imageInfo has measured a page, then sizes
// made for its row length. An application that sets up its buffers before asking for the
// information gets the defaults.
TW_UINT16 setupMemXfer(HTWAINCLIENT client, TW_UINT16 msg, TW_SETUPMEMXFER* setup) {
    TwainLock r(client);
    if (!r)
        return fail(client, TWCC_OPERATIONERROR);
    if (r->state < 4 || r->state > 6) {
        r->conditionCode = TWCC_SEQERROR;
        return TWRC_FAILURE;
    }
    if (msg != MSG_GET || !setup) {
        r->conditionCode = msg != MSG_GET ? TWCC_BADPROTOCOL : TWCC_BADVALUE;
        return TWRC_FAILURE;
    }
    setup->MinBufSize = static_cast<TW_UINT32>(r->memMinSize);
    setup->MaxBufSize = kMaxMemSize;
    setup->Preferred = static_cast<TW_UINT32>(r->memPreferredSize);
    return TWRC_SUCCESS;
}

// Reports one fixed frame in the current units. MSG_GET and MSG_GETDEFAULT work in states 4 to 6,
// MSG_RESET in state 4 alone.
TW_UINT16 imageLayout(HTWAINCLIENT client, TW_UINT16 msg, TW_IMAGELAYOUT* layout) {
    TwainLock r(client);
    if (!r)
        return fail(client, TWCC_OPERATIONERROR);
    auto failWith = [&](TW_UINT16 code) {
        r->conditionCode = static_cast<SHORT>(code);
        return TWRC_FAILURE;
    };
    if (r->state < 4 || r->state > 6)
        return failWith(TWCC_SEQERROR);
    // The frame passed in is not read or stored; TWRC_CHECKSTATUS tells the application to look at
    // what is really in force.
    if (msg == MSG_SET)
        return r->state == 4 ? TWRC_CHECKSTATUS : failWith(TWCC_SEQERROR);
    if (msg == MSG_RESET && r->state != 4)
        return failWith(TWCC_SEQERROR);
    if (msg != MSG_GET && msg != MSG_GETDEFAULT && msg != MSG_RESET)
        return failWith(TWCC_BADPROTOCOL);
    if (!layout)
        return failWith(TWCC_BADVALUE);
    // The frame starts as 8.5 by 11 inches: 21.59 by 27.94 in centimetres, 2550 by 3300 in pixels,
    // counted at a fixed 300 dpi whatever resolution was negotiated.
    double w = 8.5;
    double h = 11;
    if (r->units == TWUN_CENTIMETERS) {
        w *= 2.54;
        h *= 2.54;
    } else if (r->units == TWUN_PIXELS) {
        w *= 300;
        h *= 300;
    } else if (r->units != TWUN_INCHES) {
        return failWith(TWCC_OPERATIONERROR);
    }
    *layout = TW_IMAGELAYOUT{};
    layout->Frame.Right = toFix32(w);
    layout->Frame.Bottom = toFix32(h);
    layout->DocumentNumber = layout->PageNumber = layout->FrameNumber = 1;
    return TWRC_SUCCESS;
}

// State 6 brings the first strip and 7 those after it. The checks are made under a lock that is
// let go before needPage, which may scan, and the record is locked again for the copying.
TW_UINT16 imageMemXfer(HTWAINCLIENT client, TW_UINT16 msg, TW_IMAGEMEMXFER* xfer) {
    {
        TwainLock r(client);
        if (!r)
            return fail(client, TWCC_OPERATIONERROR);
        if (r->state != 6 && r->state != 7)
            return fail(client, TWCC_SEQERROR);
        if (msg != MSG_GET)
            return fail(client, TWCC_BADPROTOCOL);
        if (!xfer)
            return fail(client, TWCC_BADVALUE);
        if (r->lastStrip) {
            *xfer = localTwain(client).lastStrip;
            return TWRC_XFERDONE;
        }
    }
    // From the second strip on pendingXfer is set, so this returns at once.
    switch (needPage(client)) {
        case Page::Cancelled:
            return TWRC_CANCEL;
        case Page::Failed:
            return fail(client, TWCC_OPERATIONERROR);
        case Page::Ready:
            break;
    }
    TwainLock r(client);
    if (!r)
        return fail(client, TWCC_OPERATIONERROR);
    return strip(client, *r, *xfer);
}

// Hands over the whole page as one DIB in memory that the application frees. A failure after the
// scan leaves state 6 and the page as they are, so the application can ask again.
TW_UINT16 imageNativeXfer(HTWAINCLIENT client, TW_UINT16 msg, TW_HANDLE* handle) {
    {
        TwainLock r(client);
        if (!r)
            return fail(client, TWCC_OPERATIONERROR);
        if (r->state != 6)
            return fail(client, TWCC_SEQERROR);
        if (msg != MSG_GET)
            return fail(client, TWCC_BADPROTOCOL);
        if (!handle)
            return fail(client, TWCC_BADVALUE);
    }
    switch (needPage(client)) {
        case Page::Cancelled:
            return TWRC_CANCEL;
        case Page::Failed:
            return fail(client, TWCC_OPERATIONERROR);
        case Page::Ready:
            break;
    }
    TwainLock r(client);
    if (!r)
        return fail(client, TWCC_OPERATIONERROR);
    auto source = pageSource(client, *r);
    const auto l = source ? readBmpLayout(*source, nullptr) : std::nullopt;
    const std::vector<unsigned char> dib = l ? buildDib(*source, *l) : std::vector<unsigned char>{};
    // An empty result stands for each failure so far: no source, an unreadable layout, or a DIB
    // that could not be built.
    if (dib.empty()) {
        r->conditionCode = TWCC_OPERATIONERROR;
        return TWRC_FAILURE;
    }
    TW_HANDLE h = allocHandle(dib.size());
    void* p = lockHandle(h);
    // lockHandle gives null for a null handle and freeHandle ignores one, so this check covers a
    // failed allocation as well as a failed lock.
    if (!p) {
        freeHandle(h);
        r->conditionCode = TWCC_OPERATIONERROR;
        return TWRC_FAILURE;
    }
    std::memcpy(p, dib.data(), dib.size());
    unlockHandle(h);
    *handle = h;
    r->imageBitDepth = l->bitsPerPixel;
    r->state = 7;
    // The application has its own copy now, so the page's data is given up. pendingXfer stays set
    // until MSG_ENDXFER releases the page.
    localTwain(client).memoryImage = nullptr;
    deletePageFile(*r);
    return TWRC_XFERDONE;
}

// Ends the current transfer and decides how the run goes on. The decision is made with the record
// locked; the scan session is destroyed and the application called after that. MSG_GET and refused
// requests return early and leave the scan session alone.
TW_UINT16 pendingXfers(HTWAINCLIENT client, TW_UINT16 msg, TW_PENDINGXFERS* pending) {
    bool endOfRun = false;
    HSCANCLIENT scanClient = 0;
    TW_UINT16 result = TWRC_SUCCESS;
    {
        TwainLock r(client);
        if (!r)
            return fail(client, TWCC_OPERATIONERROR);
        auto failWith = [&](TW_UINT16 code) {
            r->conditionCode = static_cast<SHORT>(code);
            return TWRC_FAILURE;
        };
        scanClient = r->scanClient;
        LONG feeder = scan::kFeederUnknown;
        {
            scan::RecordLock s(scanClient);
            feeder = scan::readFeederState(s ? s.get() : nullptr);
        }
        // State 5 is accepted for MSG_RESET and MSG_ENDXFER only with the allow5InPxfer option.
        const bool in5 = r->state == 5 && r->allow5InPxfer;
        // Closes the run: the counter starts over and a new notification is allowed. endOfRun puts
        // off the close request until the record is no longer held.
        auto endRun = [&] {
            if (pending)
                pending->Count = 0;
            gPageCounter = 1;
            r->state = 5;
            r->mayNotify = 1;
            endOfRun = true;
        };
        switch (msg) {
            case MSG_GET:
                if (r->state < 4 || r->state > 7)
                    return failWith(TWCC_SEQERROR);
                // A page already scanned counts as 1. Without one, feeder state 2 gives 0xffff,
                // TWAIN's value for more pages of unknown number, and other states give 0.
                if (pending)
                    pending->Count = r->pendingXfer ? 1 : feeder == 2 ? 0xffff : 0;
                return TWRC_SUCCESS;
            case MSG_RESET:
                if (r->state != 6 && !in5)
                    return failWith(TWCC_SEQERROR);
                if (pending)
                    pending->Count = 0;
                gPageCounter = 1;
                // Unlike endRun this leaves endOfRun unset, so a reset goes back to state 5
                // without a close request to the application.
                r->state = 5;
                r->mayNotify = 1;
                releasePage(client, *r);
                break;
            case MSG_ENDXFER: {
                const bool more = feeder == 2 || feeder == 3;
                if (r->state == 7) {
                    // After a cancelled scan, a 24-bit page or a scan from the source's dialog the
                    // run ends with this page, even when the feeder has more.
                    const bool goOn =
                        more && !r->cancelled && !r->uiShown && r->imageBitDepth != 24;
                    // An xferCount of -1 sets no limit. With 3 the run goes on at counters 1 and 2
                    // and ends at 3, which makes three pages.
                    if (goOn && (r->xferCount == -1 || gPageCounter < r->xferCount)) {
                        ++gPageCounter;
                        if (pending)
                            pending->Count = 0xffff;
                        r->state = 6;
                        // The application goes on by itself from the count it was given, so
                        // onUiClosed must not announce this page with another MSG_XFERREADY.
                        r->mayNotify = 0;
                    } else {
                        endRun();
                    }
                } else if (r->state == 6 || in5) {
                    endRun();
                } else {
                    result = failWith(TWCC_SEQERROR);
                }
                releasePage(client, *r);  // also after a sequence error
                if (result != TWRC_SUCCESS)
                    return result;
                break;
            }
            default:
                return failWith(TWCC_BADPROTOCOL);
        }
        // The sizes imageInfo worked out belong to the released page; the next one may have other
        // rows.
        r->memMinSize = r->memPreferredSize = kDefaultMemSize;
    }
    ScnDestroyScanSession(scanClient);
    // Sent last and without the lock, because the application may answer from inside the callback,
    // for instance by disabling the source.
    if (endOfRun)
        onUiClosed(client, 2);
    return result;
}

}  // namespace pelx::twain
