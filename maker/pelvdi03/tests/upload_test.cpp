// Whole uploads on the simulated device: rows through the peek function,
// notices as messages to a window, and the page file as asked.

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "pelx/imaging/fileio.h"
#include "pelx/imaging/imagerecord.h"
#include "pelx/imaging/kitresult.h"
#include "pelx/testing/printcase.h"
#include "pelx/vdi/devicecontrol.h"
#include "vdifixture.h"

namespace fs = std::filesystem;
using namespace pelx::vdi;
using namespace pelx::vdi::testing;
namespace img = pelx::imaging;

namespace {

// The message number given to vdiUpDnCreate. The helpers below filter on it, so other window
// messages are not taken for notices.
constexpr UINT kNotice = 0x40A;
constexpr DWORD kMode = 6 | 0x1508;        // the scan library's word for a plain client
constexpr DWORD kModeMemory = 5 | 0x1598;  // a TWAIN client with its dialog shown

struct PeekLog {
    std::vector<DWORD> rowNumbers;
    std::vector<DWORD> pages;
    std::vector<std::vector<BYTE>> rows;
    DWORD width = 0;
    WORD bits = 0;
    DWORD value = 0;
    // A negative number means the peek function never interferes and accepts every row.
    int answerAfter = -1;  // answer `answer` once this many rows came
    LONG answer = 1;
};

// Records each row and answers 1 to carry on. The test for answerAfter comes before the recording,
// so with 40 the log ends with exactly 40 rows and the 41st call gives the other answer.
LONG peek(DWORD value, PEEKROWREC* row, void* data) {
    auto* log = static_cast<PeekLog*>(data);
    if (log->answerAfter >= 0 && static_cast<int>(log->rowNumbers.size()) == log->answerAfter)
        return log->answer;
    log->value = value;
    log->rowNumbers.push_back(row->dwRow);
    log->pages.push_back(row->dwPage);
    // The bytes are copied, so the log doesn't depend on the row buffer after the call returns.
    log->rows.emplace_back(row->pRowData, row->pRowData + row->dwLength);
    log->width = row->dwWidth;
    log->bits = row->wBitsPerPixel;
    return 1;
}

class Upload : public VdiTest {
protected:
    // Takes a session through the calls in order: create, scan parameters, file settings, peek
    // function, trigger. It returns as soon as the trigger has answered; the rows and notices
    // arrive while the test pumps messages. A caller that expects a refusal passes triggerResult,
    // otherwise anything but VDI_OK fails the test.
    HUPDNSESSION start(HVDICLIENT c, HWND w, const VDISCANPARMS& p, const fs::path& file,
                       WORD format, WORD pages = 1, PeekLog* log = nullptr, DWORD mode = kMode,
                       LONG* triggerResult = nullptr) {
        HUPDNSESSION s = 0;
        EXPECT_EQ(vdiUpDnCreate(c, VDI_SESSION_SCAN_UPLOAD, w, kNotice, mode, &s), VDI_OK);
        EXPECT_EQ(vdiUpDnSetScanParms(s, &p), VDI_OK);
        VDIUPLOADCFG cfg{};
        // The structure starts zeroed and one byte is held back, so the path is terminated even if
        // it had to be cut.
        std::strncpy(cfg.szPath, file.c_str(), sizeof cfg.szPath - 1);
        cfg.wPageCount = pages;
        cfg.wFormat = format;
        EXPECT_EQ(vdiUpDnCfgUpload(s, &cfg), VDI_OK);
        if (log) {
            EXPECT_EQ(vdiUpDnSetPeekFunc(s, peek, log, 77), VDI_OK);
        }
        const LONG r = vdiUpDnTrigger(s);
        if (triggerResult)
            *triggerResult = r;
        else
            EXPECT_EQ(r, VDI_OK);
        return s;
    }

    // The status of the end notice, once it came.
    LONG waitForEnd() {
        EXPECT_TRUE(pumpUntil([&] { return endStatus().has_value(); }));
        return endStatus().value_or(1);
    }
    // Returns the first end notice recorded, so messages must be cleared before a second upload in
    // the same test.
    std::optional<LONG> endStatus() const {
        for (const auto& m : messages())
            if (m.message == kNotice && m.wParam == UDN_END_OF_DATA)
                return static_cast<LONG>(m.lParam);
        return std::nullopt;
    }
    // Gives the page numbers from the new-page notices in order of arrival, so comparing with {1,
    // 2, 3} checks both count and order.
    std::vector<LPARAM> pageNotices() const {
        std::vector<LPARAM> out;
        for (const auto& m : messages())
            if (m.message == kNotice && m.wParam == UDN_NEW_PAGE)
                out.push_back(m.lParam);
        return out;
    }
    fs::path imageDir() {
        const fs::path d = tempDir() / "images";
        fs::create_directories(d);
        return d;
    }
};

// An enlargement of 0 acts like 1, meaning the page keeps the scan resolution.
VDISCANPARMS parms(WORD bits, WORD res, WORD enlarge = 0, DWORD crop = 0) {
    return VDISCANPARMS{24, bits, res, 50, 0, enlarge, crop, 0, 0};
}

struct FormatCase {
    const char* name;
    WORD bits;
    WORD resolution;
    WORD enlarge;
    WORD format;
    const char* extension;
    int32_t kitFormat;  // what fileInfo reports
    int fileBits;
};

class UploadFormats : public Upload, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(UploadFormats, RowsArriveInOrderAndTheFileIsWhatWasAsked) {
    const FormatCase& fc = GetParam();
    // A letter-size sheet (8.5 x 11 in) at 100 dpi.
    loadFeeder({makeSheet("sheet.png", 850, 1100, 100)});
    const HVDICLIENT c = client();
    const HWND w = recorder();
    PeekLog log;
    const fs::path file = imageDir() / (std::string("pelx1.") + fc.extension);
    const HUPDNSESSION s =
        start(c, w, parms(fc.bits, fc.resolution, fc.enlarge), file, fc.format, 1, &log);
    EXPECT_EQ(waitForEnd(), 0);

    // The expected size follows from the enlarged resolution. For the JPEG case 300 x 2 = 600 dpi,
    // so 5184 x 6600 pixels; for the grey BMP 100 dpi gives 864 x 1100. The width is that of the
    // 8.64 inch sensor, not of the 8.5 inch sheet, as nothing is cropped.
    const int res = fc.resolution * (fc.enlarge ? fc.enlarge : 1);
    const int width = static_cast<int>(std::lround(8.64 * res));
    const int height = static_cast<int>(std::lround(11.0 * res));
    // The peek function sees rows after enlargement, so their number equals the height of the
    // file. The loop then rules out gaps, repeats and a wrong start.
    ASSERT_EQ(static_cast<int>(log.rowNumbers.size()), height);
    for (size_t i = 0; i < log.rowNumbers.size(); ++i)
        ASSERT_EQ(log.rowNumbers[i], i);
    EXPECT_EQ(log.width, static_cast<DWORD>(width));
    EXPECT_EQ(log.bits, fc.bits);
    EXPECT_EQ(log.value, 77u);
    // One new-page notice, before the end, and the end last.
    ASSERT_EQ(pageNotices(), std::vector<LPARAM>{1});
    EXPECT_EQ(messages().back().wParam, UDN_END_OF_DATA);

    img::FileInfo info;
    ASSERT_EQ(img::fileInfo(file, info), img::kSuccess);
    EXPECT_EQ(info.format, fc.kitFormat);
    EXPECT_EQ(info.width, width);
    EXPECT_EQ(info.height, height);
    EXPECT_EQ(info.bitsPerPixel, fc.fileBits);
    EXPECT_EQ(info.xResolution, res);
    EXPECT_EQ(info.yResolution, res);
    EXPECT_EQ(DeviceControl().feederCount(), 0);
    vdiUpDnDestroy(s);
}

// A DCX file is reported as PCX, since DCX is a container of PCX pages. The cases also cover all
// three depths and one enlarged page.
INSTANTIATE_TEST_SUITE_P(
    Formats, UploadFormats,
    ::testing::Values(
        FormatCase{"GreyBmp", 8, 100, 0, VDI_FORMAT_BMP, "bmp", img::kFormatBmp, 8},
        FormatCase{"BlackWhiteDcx", 1, 200, 0, VDI_FORMAT_DCX, "dcx", img::kFormatPcx, 1},
        FormatCase{"BlackWhiteTif", 1, 150, 0, VDI_FORMAT_TIFF, "tif", img::kFormatTiff, 1},
        FormatCase{"ColourBmp", 24, 75, 0, VDI_FORMAT_BMP, "bmp", img::kFormatBmp, 24},
        FormatCase{"EnlargedGreyJpeg", 8, 300, 2, VDI_FORMAT_JPEG, "jpg", img::kFormatJpeg, 8}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Upload, RowsGivenToThePeekFunctionAreTheRowsOfTheFile) {
    loadFeeder({makeSheet("sheet.png", 425, 550, 50)});
    const HVDICLIENT c = client();
    PeekLog log;
    const fs::path file = imageDir() / "pelx1.bmp";
    start(c, recorder(), parms(8, 100), file, VDI_FORMAT_BMP, 1, &log);
    ASSERT_EQ(waitForEnd(), 0);
    img::ImageRecord page;
    ASSERT_EQ(img::loadFile(file, page), img::kSuccess);
    ASSERT_EQ(page.height, static_cast<int>(log.rows.size()));
    int darkRows = 0;
    for (int y = 0; y < page.height; ++y) {
        ASSERT_EQ(0, std::memcmp(page.scanLine(y), log.rows[y].data(), log.rows[y].size()))
            << "row " << y;
        // Counts rows that are dark a quarter of the way across. The sheet is 11 inches long, so
        // 1100 rows at 100 dpi, and a twentieth of that is the 55 expected below; the margin of 2
        // allows for blurred edges from scaling.
        darkRows += log.rows[y][page.width / 4] < 64;
    }
    // The black bar of the sheet (a twentieth of its length) is where it was.
    EXPECT_NEAR(darkRows, 55, 2);
}

TEST_F(Upload, CancelFromThePeekFunctionEndsTheUploadAndKeepsNoFile) {
    loadFeeder({makeSheet("sheet.png", 850, 1100, 100)});
    PeekLog log;
    log.answerAfter = 40;
    log.answer = VDI_E_CANCELLED_BY_RECEIVER;
    const fs::path file = imageDir() / "pelx1.dcx";
    // Here 500 is an upper limit on the pages, not the number expected, so a multi-page file can
    // take whatever the feeder holds.
    start(client(), recorder(), parms(1, 100), file, VDI_FORMAT_DCX, 500, &log);
    EXPECT_EQ(waitForEnd(), VDI_E_CANCELLED_BY_RECEIVER);
    EXPECT_EQ(log.rows.size(), 40u);
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(Upload, AnyOtherFailureOfThePeekFunctionCountsAsCancel) {
    loadFeeder({makeSheet("sheet.png", 850, 1100, 100)});
    PeekLog log;
    log.answerAfter = 5;
    // An error code from the imaging side means nothing special to the upload. The session reports
    // its own cancel status, not the value returned.
    log.answer = img::kErrNoMemory;
    start(client(), recorder(), parms(8, 100), imageDir() / "pelx1.bmp", VDI_FORMAT_BMP, 1, &log);
    EXPECT_EQ(waitForEnd(), VDI_E_CANCELLED_BY_RECEIVER);
}

// Unlike a cancel, a short page keeps the file: 300 accepted rows become a valid image 300 high at
// the full width of 864, although the end status is not 0.
TEST_F(Upload, ShortPageFromThePeekFunctionKeepsTheRowsThatArrived) {
    loadFeeder({makeSheet("sheet.png", 850, 1100, 100)});
    PeekLog log;
    log.answerAfter = 300;
    log.answer = VDI_E_SHORT_PAGE;
    const fs::path file = imageDir() / "pelx1.bmp";
    const HUPDNSESSION s =
        start(client(), recorder(), parms(8, 100), file, VDI_FORMAT_BMP, 1, &log);
    EXPECT_EQ(waitForEnd(), VDI_E_SHORT_PAGE);
    img::FileInfo info;
    ASSERT_EQ(img::fileInfo(file, info), img::kSuccess);
    EXPECT_EQ(info.height, 300);
    EXPECT_EQ(info.width, 864);
    // The pointer starts out non-null on purpose, so the check below proves that the call itself
    // set it to null. No cropping was asked for, and no memory image is given.
    void* memory = reinterpret_cast<void*>(1);
    EXPECT_EQ(vdiUpDnPostProcess(s, 0, 0, &memory, 0), VDI_OK);
    EXPECT_EQ(memory, nullptr);
}

TEST_F(Upload, FeederPagesGoIntoOneDcxFileWithANoticeForEachPage) {
    const auto sheet = makeSheet("sheet.png", 425, 550, 50);
    loadFeeder({sheet, sheet, sheet});
    PeekLog log;
    const fs::path file = imageDir() / "pelx1.dcx";
    start(client(), recorder(), parms(1, 100), file, VDI_FORMAT_DCX, 500, &log);
    EXPECT_EQ(waitForEnd(), 0);
    EXPECT_EQ(pageNotices(), (std::vector<LPARAM>{1, 2, 3}));
    int32_t pages = 0;
    ASSERT_EQ(img::pageCount(file, pages), img::kSuccess);
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(log.pages.back(), 3u);
    // Each sheet is 550 pixels at 50 dpi, 11 inches, which makes 1100 rows at 100 dpi. The log
    // runs on across pages, so it holds all three.
    EXPECT_EQ(log.rows.size(), 3u * 1100u);
    EXPECT_EQ(DeviceControl().feederCount(), 0);
}

TEST_F(Upload, AMultiPageFileGivesOneSheetPerPageInOrder) {
    // Two pages of a TIFF file: 5.5 and 3 inches long at 50 dpi.
    const fs::path tiff = tempDir() / "two.tif";
    for (int page = 1; page <= 2; ++page) {
        img::ImageRecord image;
        ASSERT_EQ(img::allocateImage(image, 425, page == 1 ? 275 : 150, 8), img::kSuccess);
        img::fillImage(image, 0x808080);
        image.xResolution = image.yResolution = 50;
        img::SaveOptions o;
        o.format = img::kFormatTiffLzw;
        // Saving to the same path with a page number builds up one file; the feeder then counts
        // its two pages as two sheets.
        o.page = page;
        ASSERT_EQ(img::saveFile(tiff, image, o), img::kSuccess);
    }
    loadFeeder({tiff});
    EXPECT_EQ(DeviceControl().feederCount(), 2);
    const fs::path file = imageDir() / "pelx1.dcx";
    start(client(), recorder(), parms(1, 100), file, VDI_FORMAT_DCX, 500);
    ASSERT_EQ(waitForEnd(), 0);
    img::FileInfo info;
    ASSERT_EQ(img::fileInfo(file, info, 1), img::kSuccess);
    // 275 pixels at 50 dpi are 5.5 inches, or 550 rows at 100 dpi, and 150 pixels make 300 rows.
    // The different lengths show that the pages kept their order.
    EXPECT_EQ(info.height, 550);
    ASSERT_EQ(img::fileInfo(file, info, 2), img::kSuccess);
    EXPECT_EQ(info.height, 300);
}

TEST_F(Upload, ASinglePageFormatTakesOneSheetAndLeavesTheRest) {
    const auto sheet = makeSheet("sheet.png", 425, 550, 50);
    loadFeeder({sheet, sheet});
    const HVDICLIENT c = client();
    WORD type = 0;
    BYTE feeder = 0;
    start(c, recorder(), parms(1, 100), imageDir() / "pelx1.tif", VDI_FORMAT_TIFF, 1);
    EXPECT_EQ(waitForEnd(), 0);
    EXPECT_EQ(DeviceControl().feederCount(), 1);
    EXPECT_GE(vdiDOXGetObjectValue(c, VDI_OBJ_FEEDER_STATUS, &feeder, 1, &type, nullptr), 0);
    // With one sheet left, neither the empty nor the jammed bit may be set. Other bits of the
    // status are not looked at.
    EXPECT_EQ(feeder & (VDI_FEEDER_EMPTY | VDI_FEEDER_JAMMED), 0);
    EXPECT_EQ(vdiUIMIsDocumentAvailable(c), 1);
}

TEST_F(Upload, AnEmptyFeederEndsWithNoPaper) {
    const fs::path file = imageDir() / "pelx1.bmp";
    // No sheet was loaded. The trigger itself still succeeds, and the lack of paper is told only
    // through the end notice.
    start(client(), recorder(), parms(8, 100), file, VDI_FORMAT_BMP);
    EXPECT_EQ(waitForEnd(), VDI_E_NO_PAPER);
    EXPECT_TRUE(pageNotices().empty());
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(Upload, ABusyDeviceRefusesTheTriggerAndSaysSoInObject158) {
    loadFeeder({makeSheet("sheet.png", 425, 550, 50)});
    std::string error;
    ASSERT_TRUE(DeviceControl().faultBusy(30, &error)) << error;
    const HVDICLIENT c = client();
    LONG owner = -1, busy = -1;
    // The question whether scanning is allowed still gets a yes here. A device that is busy by
    // itself shows up only at the trigger and in the busy state object.
    EXPECT_NE(vdiUIMOkayToScan(c, &owner, &busy), 0);
    LONG r = 0;
    const HUPDNSESSION s = start(c, recorder(), parms(8, 100), imageDir() / "pelx1.bmp",
                                 VDI_FORMAT_BMP, 1, nullptr, kMode, &r);
    EXPECT_EQ(r, VDI_E_BUSY);
    DWORD state = 0;
    WORD type = 0;
    EXPECT_EQ(vdiDOXGetObjectValue(c, VDI_OBJ_BUSY_STATE, &state, 4, &type, nullptr), 4);
    EXPECT_EQ(state, VDI_BUSY_DEVICE);
    ASSERT_TRUE(DeviceControl().clearFaults(&error)) << error;
    // A refused trigger doesn't use up the session: the same handle, with its settings, works once
    // the device is free.
    EXPECT_EQ(vdiUpDnTrigger(s), VDI_OK);
    EXPECT_EQ(waitForEnd(), 0);
}

// The kind decides how the fault is brought about. Kinds 0 and 1 are armed before the upload
// starts, while kind 2 has to strike during it.
struct FaultCase {
    const char* name;
    int kind;  // 0 cancel, 1 upload error, 2 lost connection
    LONG status;
};
using pelx::testing::PrintTo;

class UploadFaults : public Upload, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(UploadFaults, EndTheUploadPartWayWithTheirStatus) {
    loadFeeder({makeSheet("sheet.png", 850, 1100, 100)});
    std::string error;
    DeviceControl control;
    PeekLog log;
    const FaultCase& fc = GetParam();
    if (fc.kind == 0) {
        ASSERT_TRUE(control.faultCancel(&error)) << error;
    }
    if (fc.kind == 1) {
        ASSERT_TRUE(control.faultUploadError(fc.status, &error)) << error;
    }
    const fs::path file = imageDir() / "pelx1.bmp";
    // Slows the page down so that a lost connection can still hit it part way.
    setPageTime(400);
    start(client(), recorder(), parms(8, 100), file, VDI_FORMAT_BMP, 1, &log);
    if (fc.kind == 2) {
        // Waits until rows are really flowing; breaking the connection earlier would test a failed
        // start instead of a broken page.
        ASSERT_TRUE(pumpUntil([&] { return log.rows.size() > 10; }));
        ASSERT_TRUE(control.faultLoseConnection(&error)) << error;
    }
    EXPECT_EQ(waitForEnd(), fc.status);
    // A full page would be 1100 rows, so fewer proves that the upload stopped early. The partial
    // file must be gone as well.
    EXPECT_LT(log.rows.size(), 1100u);
    EXPECT_FALSE(fs::exists(file));
    char text[256];
    EXPECT_GT(vdiGetErrorString(fc.status, text, sizeof text), 0);
}

INSTANTIATE_TEST_SUITE_P(Faults, UploadFaults,
                         ::testing::Values(FaultCase{"Cancel", 0, VDI_E_CANCELLED_AT_DEVICE},
                                           FaultCase{"FeederJam", 1, VDI_E_FEEDER_JAM},
                                           FaultCase{"NoPaper", 1, VDI_E_NO_PAPER},
                                           FaultCase{"LostConnection", 2, VDI_E_CONNECTION_LOST}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Upload, AbortEndsWithANoticeAndDestroyEndsWithout) {
    // Two sheets, because two uploads are started here. The long page time keeps each of them
    // running when it is stopped.
    loadFeeder({makeSheet("a.png", 850, 1100, 100), makeSheet("b.png", 850, 1100, 100)});
    setPageTime(2000);
    PeekLog log;
    const HVDICLIENT c = client();
    const fs::path file = imageDir() / "pelx1.bmp";
    const HUPDNSESSION s = start(c, recorder(), parms(8, 100), file, VDI_FORMAT_BMP, 1, &log);
    ASSERT_TRUE(pumpUntil([&] { return !log.rows.empty(); }));
    EXPECT_EQ(vdiUpDnAbort(s), VDI_OK);
    EXPECT_EQ(waitForEnd(), VDI_E_ABORTED);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(vdiUpDnDestroy(s), VDI_OK);
    // A destroyed handle is recognised and refused with a status of its own.
    EXPECT_EQ(vdiUpDnTrigger(s), VDI_E_INVALID_SESSION);

    // The scanner is free again; destroying a running upload posts nothing.
    clearMessages();
    const HUPDNSESSION t = start(c, recorder(), parms(8, 100), file, VDI_FORMAT_BMP, 1, &log);
    // The same log serves both uploads, so its size is noted first and only rows beyond it count
    // as a sign that the second one is running.
    const size_t before = log.rows.size();
    ASSERT_TRUE(pumpUntil([&] { return log.rows.size() > before; }));
    EXPECT_EQ(vdiUpDnDestroy(t), VDI_OK);
    // The condition is never true, so this simply pumps messages for 100 ms and gives an unwanted
    // end notice the time to show up.
    pumpUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_FALSE(endStatus().has_value());
    LONG owner = -1, busy = -1;
    EXPECT_NE(vdiUIMOkayToScan(c, &owner, &busy), 0);
}

TEST_F(Upload, SecondUploadWhileOneRunsIsRefusedAsBusy) {
    loadFeeder({makeSheet("a.png", 850, 1100, 100), makeSheet("b.png", 850, 1100, 100)});
    // The first upload must still be running when the second client asks, hence the slow page.
    setPageTime(2000);
    const HVDICLIENT a = client("a");
    const HVDICLIENT b = client("b");
    start(a, recorder(), parms(8, 100), imageDir() / "pelx1.bmp", VDI_FORMAT_BMP);
    LONG owner = 0, busy = 0;
    EXPECT_EQ(vdiUIMOkayToScan(b, &owner, &busy), 0);
    // The refused client also learns that another client is the owner. Its own trigger then fails
    // with busy, without waiting for the first upload to end.
    EXPECT_EQ(owner, 1);
    LONG r = 0;
    start(b, recorder(), parms(8, 100), imageDir() / "pelx2.bmp", VDI_FORMAT_BMP, 1, nullptr, kMode,
          &r);
    EXPECT_EQ(r, VDI_E_BUSY);
}

TEST_F(Upload, CroppedPageComesBackInMemoryInTheLayoutTheModeAsks) {
    // 6 x 4 inches of paper, well inside the sensor's width.
    const auto sheet = makeSheet("photo.png", 600, 400, 100);
    for (DWORD mode : {kMode, kModeMemory}) {
        // Without this the second round would find the end notice of the first and go on before
        // its own upload was done.
        clearMessages();
        loadFeeder({sheet});
        const HVDICLIENT c = client();
        const fs::path file = imageDir() / "pelx1.bmp";
        const HUPDNSESSION s =
            start(c, recorder(), parms(24, 100, 0, 2), file, VDI_FORMAT_BMP, 1, nullptr, mode);
        ASSERT_EQ(waitForEnd(), 0);
        void* memory = nullptr;
        ASSERT_EQ(vdiUpDnPostProcess(s, 0, 0, &memory, 0), VDI_OK);
        ASSERT_NE(memory, nullptr);
        const auto* bytes = static_cast<const uint8_t*>(memory);
        const bool fileLayout = (mode & 0xF) == 5;
        EXPECT_EQ(bytes[0] == 'B' && bytes[1] == 'M', fileLayout);
        const uint8_t* header = bytes + (fileLayout ? 14 : 0);
        int32_t width = 0, height = 0;
        // In a Windows bitmap info header the width is at offset 4 and the height at offset 8.
        // Copying the bytes avoids reading through a pointer that may not be aligned.
        std::memcpy(&width, header + 4, 4);
        std::memcpy(&height, header + 8, 4);
        EXPECT_EQ(width, 600);
        // The sign of the height only tells the row order, bottom-up or top-down, so it is left
        // out of the comparison.
        EXPECT_EQ(std::abs(height), 400);
        img::FileInfo info;
        ASSERT_EQ(img::fileInfo(file, info), img::kSuccess);
        // Cropping applies to the file too: without it the page would be 864 pixels wide, the full
        // sensor at 100 dpi.
        EXPECT_EQ(info.width, 600);
        vdiUpDnDestroy(s);
    }
}

TEST_F(Upload, ABlankPageCroppedGivesNoMemoryImage) {
    // The last two arguments make the sheet plain white with no bar, so cropping finds no content
    // to keep.
    loadFeeder({makeSheet("blank.png", 600, 400, 100, 0xFFFFFF, false)});
    const HUPDNSESSION s = start(client(), recorder(), parms(8, 100, 0, 1),
                                 imageDir() / "pelx1.bmp", VDI_FORMAT_BMP, 1, nullptr, kModeMemory);
    // A blank page is not an error. The upload ends with 0 and post-processing succeeds, and only
    // the null pointer tells the caller that there is no image.
    ASSERT_EQ(waitForEnd(), 0);
    void* memory = reinterpret_cast<void*>(1);
    EXPECT_EQ(vdiUpDnPostProcess(s, 0, 0, &memory, 0), VDI_OK);
    EXPECT_EQ(memory, nullptr);
}

TEST_F(Upload, ClientWhoseWindowIsGoneLeavesTheScannerFree) {
    loadFeeder({makeSheet("a.png", 850, 1100, 100), makeSheet("b.png", 850, 1100, 100)});
    setPageTime(2000);
    const HVDICLIENT c = client("gone");
    const HVDICLIENT other = client("other");
    const HWND w = recorder();
    start(c, w, parms(8, 100), imageDir() / "pelx1.bmp", VDI_FORMAT_BMP);
    LONG owner = 0, busy = 0;
    // Confirms that the scanner is held before the window goes; otherwise the final check could
    // pass without anything being released.
    EXPECT_EQ(vdiUIMOkayToScan(other, &owner, &busy), 0);
    DestroyWindow(w);
    // The release is not immediate, so the question is repeated while messages are pumped. The
    // client itself is never closed here, which leaves the lost window as the only cause.
    EXPECT_TRUE(pumpUntil([&] { return vdiUIMOkayToScan(other, &owner, &busy) != 0; }));
}

}  // namespace
