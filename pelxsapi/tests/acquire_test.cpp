// Scans on the simulated device: page files and formats, notifications,
// OCR scans of several pages, cancelled and failed uploads, a busy device,
// aborting, and what a client leaves behind.

#include <gtest/gtest.h>

#include <QImage>
#include <fstream>
#include <regex>

#include "pelvdi03.h"
#include "pelx/dde.h"
#include "pelx/registry.h"
#include "pelx/resid/pelsci03.h"
#include "pelx/scanlibrary.h"
#include "pelx/vdi/devicecontrol.h"
#include "scanfixture.h"

namespace fs = std::filesystem;

namespace pelx::scan::testing {
namespace {

using AcquireTest = ScanTest;
namespace text = pelx::resid::pelsci03;

// "text=8765" and the like: a field of a transcript line by its number.
std::string field(const char* name, DWORD id) {
    return std::string(name) + "=" + std::to_string(id);
}

// The whole file name must match: "pelx12.tif" gives 12, while a name with anything before "pelx"
// or without an extension gives -1.
int pageNumber(const std::string& path) {
    std::smatch m;
    const std::string name = fs::path(path).filename().string();
    return std::regex_match(name, m, std::regex(R"(pelx(\d+)\.\w+)")) ? std::stoi(m[1]) : -1;
}

// Counts lines, not occurrences: a line that holds the part twice adds 1.
int boxesWith(const std::vector<std::string>& lines, const std::string& part) {
    int n = 0;
    for (const auto& l : lines)
        n += l.find(part) != std::string::npos;
    return n;
}

// One row of the format table: who scans with which parameters, and the extension the page must
// get.
struct FormatCase {
    const char* what;
    const char* clientName;
    LONG dpi, bits, ocr;
    const char* extension;
};

void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.what;
}

// TEST_P needs a fixture with a parameter interface, so the shared ScanTest is extended here
// instead of being used directly.
class AcquireFormatTest : public ScanTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(AcquireFormatTest, PageFileHasTheFormatsExtension) {
    const FormatCase& c = GetParam();
    // The name decides the client's kind: "TwainSession" makes a TWAIN client, "ScanView" an
    // ordinary one.
    const HSCANCLIENT client = registerClient(c.clientName);
    ASSERT_NE(client, 0u);
    setParameters(client, c.dpi, c.bits, c.ocr);
    loadFeeder(1);
    ASSERT_EQ(startScan(client), SCN_OK);
    // Notices are posted to a window, so they arrive only while the message loop is pumped.
    ASSERT_TRUE(pumpUntil([&] { return count(SCN_NOTIFY_DONE) > 0; }));
    EXPECT_EQ(count(SCN_NOTIFY_ERROR), 0);
    EXPECT_EQ(notifications().back().value, 0);  // the result is the file

    char path[300];
    ASSERT_EQ(ScnGetImageFileName(client, path, sizeof path), SCN_OK);
    EXPECT_EQ(fs::path(path).extension(), std::string(".") + c.extension);
    EXPECT_EQ(fs::path(path).parent_path(), imageDir());
    EXPECT_EQ(pageNumber(path), 1);
    EXPECT_GT(fs::file_size(path), 0u);
    // The list of pages and the single-name query must agree on the same path.
    EXPECT_EQ(scannedPageFiles(client), std::vector<std::string>{path});
    // Four bytes cannot hold the path; the call must refuse rather than cut it off.
    char tiny[4];
    EXPECT_EQ(ScnGetImageFileName(client, tiny, sizeof tiny), SCN_ERR_ARGUMENT);
    EXPECT_EQ(ScnGetImageFileName(client, nullptr, 10), SCN_ERR_ARGUMENT);

    // The client's pages go with it.
    EXPECT_EQ(ScnUnregisterClient(client), SCN_OK);
    // Unregistering deletes the page, although no abort was called.
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(boxes().empty());
}

// The rows walk through chooseFileFormat. At 600 dpi an ordinary client gets jpg because the page
// is enlarged, a TWAIN client bmp because its kind is tested first. A 150 dpi colour page is not
// enlarged and stays bmp. One bit gives dcx, or tif when the text is to be read.
INSTANTIATE_TEST_SUITE_P(
    Formats, AcquireFormatTest,
    ::testing::Values(FormatCase{"Grey600", "ScanView", 600, 8, 0, "jpg"},
                      FormatCase{"TwainGrey600", "TwainSession", 600, 8, 0, "bmp"},
                      FormatCase{"Colour150", "ScanView", 150, 24, 0, "bmp"},
                      FormatCase{"BlackAndWhite", "ScanView", 150, 1, 0, "dcx"},
                      FormatCase{"BlackAndWhiteOcr", "ScanView", 150, 1, 1, "tif"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(AcquireTest, PageFileIsThePictureAskedFor) {
    const HSCANCLIENT client = registerClient();
    setParameters(client, 600, 8);
    loadFeeder(1);
    long rows = 0;
    // Captures nothing, so that it converts to a plain callback pointer; the counter reaches it
    // through the data argument instead.
    auto peek = [](DWORD, PEEKROWREC* row, void* data) -> LONG {
        if (row && row->dwLength > 0)
            ++*static_cast<long*>(data);
        return 0;
    };
    ASSERT_EQ(
        ScnStartImageAcquire(client, notifyWindow(), kViewerMask, kNotifyMessage, 0, peek, &rows),
        SCN_OK);
    ASSERT_TRUE(pumpUntil([&] { return count(SCN_NOTIFY_DONE) > 0; }));
    char path[300];
    ASSERT_EQ(ScnGetImageFileName(client, path, sizeof path), SCN_OK);
    const QImage page(QString::fromUtf8(path));
    ASSERT_FALSE(page.isNull()) << path;
    EXPECT_TRUE(page.isGrayscale());
    // 600 dpi is about 23622 dots per metre. The device is asked for 300 dpi with a factor of 2,
    // so a file that missed the enlargement would show about 11811 and fail.
    EXPECT_NEAR(page.dotsPerMeterX(), 600 / 0.0254, 2);
    EXPECT_GT(rows, 0);
    EXPECT_GE(count(SCN_NOTIFY_NEW_PAGE), 1);
}

TEST_F(AcquireTest, ColourSettingIsWrittenBeforeTheUpload) {
    const HSCANCLIENT client = registerClient();
    // A second device client reads the setting back independently of the scanning client.
    const HVDICLIENT probe = vdiRegisterClient("probe", 0);
    ASSERT_NE(vdiDOXRegister(probe, 0, 0), 0);
    const BYTE zeros[18] = {};
    // Overwrites whatever an earlier scan may have left, so the expected bytes can only come from
    // the scan below.
    ASSERT_GT(vdiDOXSetObjectValue(probe, VDI_OBJ_COLOUR_SETTING, zeros, VDI_TYPE_BYTES,
                                   sizeof zeros, nullptr, 0, nullptr),
              0);
    setParameters(client, 150, 24);
    loadFeeder(1);
    ASSERT_EQ(startScan(client), SCN_OK);
    // Read straight after the start, without pumping any messages, so the setting must have been
    // written by the time startScan returned.
    BYTE value[18] = {};
    WORD type = 0;
    DWORD length = 0;
    ASSERT_GE(
        vdiDOXGetObjectValue(probe, VDI_OBJ_COLOUR_SETTING, value, sizeof value, &type, &length),
        0);
    // The nine values of colourSettingBytes, two bytes each with the high byte first: 320 is 01
    // 40, -28 is FF E4, and the last, 351, is 01 5F.
    const BYTE expected[18] = {0x01, 0x40, 0xFF, 0xE4, 0xFF, 0xCE, 0xFF, 0xD6, 0x01,
                               0x65, 0xFF, 0xD8, 0x00, 0x02, 0xFF, 0x96, 0x01, 0x5F};
    EXPECT_EQ(length, 18u);
    EXPECT_EQ(std::memcmp(value, expected, sizeof expected), 0);
    vdiUnregisterClient(probe);
}

TEST_F(AcquireTest, AllNamesTakenFailsWithOneBox) {
    fs::create_directories(imageDir());
    // The stream is a temporary that closes at once and leaves an empty file behind. bmp is the
    // format of a 24-bit page at 150 dpi.
    for (int n = 1; n <= 999; ++n)
        std::ofstream(imageDir() / ("pelx" + std::to_string(n) + ".bmp"));
    const HSCANCLIENT client = registerClient();
    setParameters(client, 150, 24);
    loadFeeder(1);
    EXPECT_EQ(startScan(client), SCN_ERR_NOT_STARTED);
    const auto lines = boxes();
    ASSERT_EQ(lines.size(), 1u);
    // Boxes are recognised by the number of their text, so the check does not depend on the
    // wording.
    EXPECT_NE(lines[0].find(field("text", text::ScanNotStarted)), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("Pellora Series 910 Scan"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(R"(source="\\pelxsapi\\scanapi")"), std::string::npos) << lines[0];
    // A failed start must leave the record as if no scan had been tried: no session, no file name
    // and no activity bits.
    EXPECT_EQ(record(client).uploadSession, 0u);
    EXPECT_EQ(record(client).imageFilePath[0], '\0');
    // One bit in each shared value is looked at, so other activity recorded there does not disturb
    // the check.
    EXPECT_EQ(sharedValue("ActiveUI") & 0x08, 0);
    EXPECT_EQ(sharedValue("ActiveTask") & 0x02, 0);
    // Agrees with the cleared session: there is nothing to abort.
    EXPECT_EQ(ScnAbortImageAcquire(client), SCN_ERR_NO_SESSION);
}

TEST_F(AcquireTest, ImagePathThatDoesNotFitFailsWithOneBox) {
    // The directory name alone is one a usual file system accepts, at most 255 characters; the
    // full path with tempDir() and the file name is what becomes too long.
    const fs::path deep = tempDir() / std::string(250, 'i');
    // Must be written before the scan starts, since the image directory is looked up from this
    // value.
    ASSERT_TRUE(pelx::registry::writeString("SOFTWARE\\Marivane\\Pellora Series 910\\Env",
                                            "ImageDir", deep.string()));
    const HSCANCLIENT client = registerClient();
    setParameters(client, 150, 24);
    loadFeeder(1);
    EXPECT_EQ(startScan(client), SCN_ERR_NOT_STARTED);
    EXPECT_EQ(boxes().size(), 1u);
}

TEST_F(AcquireTest, ThreePageTextScanGivesThreeFilesAndOneDone) {
    const HSCANCLIENT client = registerClient();
    setParameters(client, 150, 1, /*ocr=*/1);
    loadFeeder(3);
    ASSERT_EQ(startScan(client), SCN_OK);
    ASSERT_TRUE(pumpUntil([&] { return count(SCN_NOTIFY_DONE) > 0; }));
    // Lets further messages arrive, so that a second done notice would be counted by the check
    // below.
    settle();
    EXPECT_EQ(count(SCN_NOTIFY_DONE), 1);
    EXPECT_EQ(count(SCN_NOTIFY_ERROR), 0);

    const std::vector<std::string> files = scannedPageFiles(client);
    ASSERT_EQ(files.size(), 3u);
    // Page numbers start at 1, so index 0 must be pelx1.tif and index 2 pelx3.tif.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pageNumber(files[i]), i + 1) << files[i];
        EXPECT_EQ(fs::path(files[i]).extension(), ".tif");
        EXPECT_TRUE(fs::exists(files[i]));
    }
    const ScanClientRecord r = record(client);
    // The record keeps the range of page numbers, here 1 to 3, to match the three files.
    EXPECT_EQ(r.firstPage, 1);
    EXPECT_EQ(r.lastPage, 3);
    EXPECT_EQ(sharedValue("ActiveTask") & 0x02, 0);

    // The pages can still be dropped after the scan is done. The abort then answers SCN_OK,
    // whereas it gives SCN_ERR_NO_SESSION when there was no scan.
    EXPECT_EQ(ScnAbortImageAcquire(client), SCN_OK);
    for (const auto& f : files)
        EXPECT_FALSE(fs::exists(f)) << f;
}

TEST_F(AcquireTest, AnotherClientsFileInTheGapIsNeitherRecognisedNorDeleted) {
    fs::create_directories(imageDir());
    // Takes the number 2 before the scan starts, so the client's two pages must become 1 and 3.
    const fs::path other = imageDir() / "pelx2.tif";
    std::ofstream(other) << "another client's page";
    const HSCANCLIENT client = registerClient();
    setParameters(client, 150, 1, /*ocr=*/1);
    loadFeeder(2);
    ASSERT_EQ(startScan(client), SCN_OK);
    ASSERT_TRUE(pumpUntil([&] { return count(SCN_NOTIFY_DONE) > 0; }));
    const auto files = scannedPageFiles(client);
    // The range from the first to the last page is 1 to 3 and covers the foreign file. The list
    // must therefore hold the client's own files and not everything within the range.
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(pageNumber(files[0]), 1);
    EXPECT_EQ(pageNumber(files[1]), 3);

    // Recognition gets the client's two pages, never the one between them.
    std::vector<std::string> inputs;
    // Plays the recognition program: it notes each input file it is given and accepts all
    // commands.
    auto server = pelx::dde::Server::create("IRIS", "IOCR", [&](HWND, std::string_view c) {
        if (c.starts_with("[INPUT]("))
            inputs.emplace_back(c);
        return true;
    });
    ASSERT_TRUE(server);
    std::string document;
    doOcr(client, 0, false, &document);
    // Compares the whole list, so an extra file, a missing one or a changed order fails.
    EXPECT_EQ(inputs,
              (std::vector<std::string>{"[INPUT](" + files[0] + ")", "[INPUT](" + files[1] + ")"}));

    // The abort deletes by ownership too: the foreign page survives although its number lies
    // between the two deleted ones.
    EXPECT_EQ(ScnAbortImageAcquire(client), SCN_OK);
    EXPECT_TRUE(fs::exists(other));
    EXPECT_FALSE(fs::exists(files[0]));
    EXPECT_FALSE(fs::exists(files[1]));
}

TEST_F(AcquireTest, CancelledUploadGivesOneErrorAndNoDone) {
    const HSCANCLIENT client = registerClient();
    setParameters(client, 150, 24);
    loadFeeder(1);
    std::string error;
    // Set before the start, so that the upload meets the fault; the message is shown if the
    // simulated device refuses it.
    ASSERT_TRUE(pelx::vdi::DeviceControl().faultCancel(&error)) << error;
    ASSERT_EQ(startScan(client), SCN_OK);
    ASSERT_TRUE(pumpUntil([&] { return count(SCN_NOTIFY_ERROR) > 0; }));
    // Gives a wrongly sent done notice or a second error the time to arrive before they are
    // counted.
    settle();
    EXPECT_EQ(count(SCN_NOTIFY_ERROR), 1);
    EXPECT_EQ(count(SCN_NOTIFY_DONE), 0);
    // The error notice carries the device's own code, by which a client can tell a cancel from a
    // failure.
    EXPECT_EQ(notifications().back().value, VDI_E_CANCELLED_AT_DEVICE);
    EXPECT_TRUE(boxes().empty());
    EXPECT_TRUE(scannedPageFiles(client).empty());
    // The partly received page must be removed from the directory, not merely dropped from the
    // client's list.
    EXPECT_EQ(imageFiles(), std::vector<std::string>{});
}

TEST_F(AcquireTest, NoPaperShowsItsBoxAndEndsWithoutAResult) {
    const HSCANCLIENT client = registerClient();
    setParameters(client, 150, 24);
    std::string error;
    ASSERT_TRUE(pelx::vdi::DeviceControl().faultUploadError(VDI_E_NO_PAPER, &error)) << error;
    loadFeeder(1);
    ASSERT_EQ(startScan(client), SCN_OK);
    ASSERT_TRUE(pumpUntil([&] { return count(SCN_NOTIFY_DONE) > 0; }));
    settle();
    EXPECT_EQ(count(SCN_NOTIFY_DONE), 1);
    // Done with 1 means the scan has ended without a page; a page file is reported with 0.
    EXPECT_EQ(notifications().back().value, 1);
    const auto lines = boxes();
    // Exactly one box: the failure must not be announced a second time by another part of the
    // library.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(field("text", text::NoPaper)), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("code=0xA1022762"), std::string::npos) << lines[0];
}

TEST_F(AcquireTest, FailedUploadOpensTheStatusDialogAndEndsWhenItCloses) {
    // Answers the status dialog in the user's place. Without it the dialog would stay open and the
    // done notice would not come.
    setBoxScript("status " + std::to_string(text::PageNotScanned) + " button 11");
    const HSCANCLIENT client = registerClient();
    setParameters(client, 150, 24);
    std::string error;
    ASSERT_TRUE(pelx::vdi::DeviceControl().faultUploadError(VDI_E_SCAN_FAILED, &error)) << error;
    loadFeeder(1);
    ASSERT_EQ(startScan(client), SCN_OK);
    ASSERT_TRUE(pumpUntil([&] { return count(SCN_NOTIFY_DONE) > 0; }));
    settle();
    EXPECT_EQ(count(SCN_NOTIFY_DONE), 1);
    // The button leads through onStatusDialog, which destroys the dialog, clears its field and
    // then sends done with 1.
    EXPECT_EQ(notifications().back().value, 1);
    EXPECT_EQ(record(client).statusDialog, 0u);
    // The text outlives the dialog, as closing clears only the dialog's handle.
    EXPECT_NE(record(client).errorText[0], '\0');
    const auto lines = boxes();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("status-open"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(field("text", text::PageNotScanned)), std::string::npos) << lines[0];
    // The same opening line carries the main text and the extra texts, so all three are looked for
    // in lines[0].
    EXPECT_NE(lines[0].find(field("extra", text::WhatHappened)), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(field("extra", text::DetailsLabel)), std::string::npos) << lines[0];
    EXPECT_EQ(imageFiles(), std::vector<std::string>{});
}

TEST_F(AcquireTest, BusyDeviceIsWaitedFor) {
    const HSCANCLIENT client = registerClient();
    setParameters(client, 150, 24);
    loadFeeder(1);
    std::string error;
    // The device frees itself after a short time, so the wait must end in a normal scan.
    ASSERT_TRUE(pelx::vdi::DeviceControl().faultBusy(2, &error)) << error;
    ASSERT_EQ(startScan(client), SCN_OK);
    ASSERT_TRUE(pumpUntil([&] { return count(SCN_NOTIFY_DONE) > 0; }));
    const auto lines = boxes();
    ASSERT_GE(lines.size(), 1u);
    EXPECT_NE(lines[0].find("status-open"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(field("caption", text::BusyCaption)), std::string::npos) << lines[0];
    // The countdown's starting value, shown as soon as the dialog opens.
    EXPECT_NE(lines[0].find("21"), std::string::npos) << lines[0];
    // The wait was worth it: no failure box may follow the countdown.
    EXPECT_EQ(boxesWith(lines, field("text", text::ScanNotStarted)), 0);
}

TEST_F(AcquireTest, BusyWaitEndsWhenTheUserCancelsIt) {
    // Presses a button of the countdown dialog, which reaches the client's scan window as
    // WM_BUSYDLG_NOTIFY and ends the wait.
    setBoxScript("status \"busy\" button 11");
    const HSCANCLIENT client = registerClient();
    setParameters(client, 150, 24);
    loadFeeder(1);
    std::string error;
    // Far longer than in BusyDeviceIsWaitedFor, so that the device does not become free before the
    // button is pressed.
    ASSERT_TRUE(pelx::vdi::DeviceControl().faultBusy(120, &error)) << error;
    EXPECT_EQ(startScan(client), SCN_ERR_NOT_STARTED);
    const auto lines = boxes();
    // A cancelled wait counts as a failed start and is announced like one, with a single box.
    EXPECT_EQ(boxesWith(lines, field("text", text::ScanNotStarted)), 1);
    EXPECT_EQ(record(client).uploadSession, 0u);
    EXPECT_EQ(imageFiles(), std::vector<std::string>{});
}

TEST_F(AcquireTest, DiscardedEmptyPageEndsWithOneErrorOnly) {
    setBoxScript("text " + std::to_string(text::EmptyPageQuestion) + " Cancel");
    // The question must work the same for a colour page and for a 1-bit page that is to be read as
    // text.
    for (const auto& [bits, ocr] : {std::pair{24, 0}, {1, 1}}) {
        const HSCANCLIENT client = registerClient();
        setParameters(client, 150, bits, ocr, /*crop=*/0);
        loadFeeder(1, /*blank=*/true);
        // Notices of both rounds collect in the same list, so the second round has to count from
        // where the first one ended.
        const int errors = count(SCN_NOTIFY_ERROR);
        ASSERT_EQ(startScan(client), SCN_OK);
        // Given more time than usual, since the page has to arrive and be examined before the
        // question is put.
        ASSERT_TRUE(
            pumpUntil([&] { return count(SCN_NOTIFY_ERROR) > errors; }, std::chrono::seconds(40)));
        settle();
        EXPECT_EQ(count(SCN_NOTIFY_ERROR), errors + 1) << ocr;
        // Counted from the beginning, so it also catches a done notice that arrives late from the
        // first round.
        EXPECT_EQ(count(SCN_NOTIFY_DONE), 0) << ocr;
        EXPECT_EQ(imageFiles(), std::vector<std::string>{}) << ocr;
        EXPECT_EQ(sharedValue("ActiveTask") & 0x02, 0) << ocr;
        // Ends the first client before the second round starts, so its state cannot affect the
        // next scan.
        ScnUnregisterClient(client);
    }
    // One question for each of the two rounds.
    EXPECT_EQ(boxesWith(boxes(), field("text", text::EmptyPageQuestion)), 2);
    EXPECT_EQ(boxesWith(boxes(), field("text", text::SecondsLeft)), 0)
        << "the countdown's words are not the question";
}

TEST_F(AcquireTest, BusyWaitEndsWhenTheCountdownHasRunOut) {
    const HSCANCLIENT client = registerClient();
    setParameters(client, 150, 24);
    loadFeeder(1);
    std::string error;
    // No script answers the dialog and the device stays busy beyond the countdown, so the
    // countdown itself has to end the wait.
    ASSERT_TRUE(pelx::vdi::DeviceControl().faultBusy(600, &error)) << error;
    EXPECT_EQ(startScan(client), SCN_ERR_NOT_STARTED);
    const auto lines = boxes();
    ASSERT_EQ(lines.size(), 2u);  // the countdown, then the one failure box
    EXPECT_NE(lines[0].find(field("caption", text::BusyCaption)), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find(field("text", text::ScanNotStarted)), std::string::npos) << lines[1];
    EXPECT_EQ(record(client).uploadSession, 0u);
}

TEST_F(AcquireTest, AbortWithoutAScan) {
    const HSCANCLIENT client = registerClient();
    // Both calls reach a registered client that has never scanned, and each names its own reason:
    // no session to abort, and no file to name.
    EXPECT_EQ(ScnAbortImageAcquire(client), SCN_ERR_NO_SESSION);
    char path[300];
    EXPECT_EQ(ScnGetImageFileName(client, path, sizeof path), SCN_ERR_COMPONENT);
}

TEST_F(AcquireTest, UnregisteringMidScanClearsTheClientsBits) {
    // Slows the page down so that the scan is surely still running when the client is
    // unregistered.
    setPageTime(3000);
    const HSCANCLIENT client = registerClient();
    setParameters(client, 150, 24);
    loadFeeder(1);
    ASSERT_EQ(startScan(client), SCN_OK);
    // Shows that the bit really was set; otherwise its absence further down would prove nothing.
    EXPECT_EQ(sharedValue("ActiveTask") & 0x02, 0x02);
    EXPECT_EQ(record(client).sessionState, 2);
    EXPECT_EQ(ScnUnregisterClient(client), SCN_OK);
    EXPECT_EQ(sharedValue("ActiveTask") & 0x02, 0);
    EXPECT_EQ(sharedValue("ActiveUI") & 0x08, 0);
    settle();
    // The notify window still exists, so a notice sent after unregistering would be seen here.
    EXPECT_TRUE(notifications().empty());
    EXPECT_EQ(imageFiles(), std::vector<std::string>{});
}

TEST_F(AcquireTest, GoneNotifyWindowEndsTheScanQuietly) {
    const HSCANCLIENT client = registerClient();
    setParameters(client, 150, 24);
    loadFeeder(1);
    ASSERT_EQ(startScan(client), SCN_OK);
    DestroyWindow(notifyWindow());
    // The end of the upload still comes; posting to the gone window stops.
    ASSERT_TRUE(pumpUntil([&] { return sharedValue("ActiveTask") == 0; }));
    settle();
    // The client stays usable after its notify window has gone, and can be ended in the normal
    // way.
    EXPECT_EQ(ScnUnregisterClient(client), SCN_OK);
}

TEST_F(AcquireTest, MemoryImageReplacesThePageFile) {
    const HSCANCLIENT client = registerClient();
    setParameters(client, 150, 24);
    loadFeeder(1);
    // The 1 in fifth place asks for the page in memory; the other tests here pass 0 or go through
    // startScan.
    ASSERT_EQ(ScnStartImageAcquire(client, notifyWindow(), kViewerMask, kNotifyMessage, 1, nullptr,
                                   nullptr),
              SCN_OK);
    ASSERT_TRUE(pumpUntil([&] { return count(SCN_NOTIFY_DONE) > 0; }));
    const LPARAM image = notifications().back().value;
    // Neither of the plain result codes: 0 would mean a page file, and 1 an end without a page.
    EXPECT_NE(image, 0);
    EXPECT_NE(image, 1);
    // The picture is handed over in memory instead, so no file may be left in the list or in the
    // directory.
    EXPECT_TRUE(scannedPageFiles(client).empty());
    EXPECT_EQ(imageFiles(), std::vector<std::string>{});
    // The image is a packed bitmap: its header's size field comes first.
    DWORD headerSize = 0;
    // Copied out byte by byte, so nothing is assumed about the alignment of the address.
    std::memcpy(&headerSize, reinterpret_cast<const void*>(image), 4);
    // 40 is the size of a BITMAPINFOHEADER, the header a packed bitmap starts with.
    EXPECT_EQ(headerSize, 40u);
    // Only this address is the client's image; any other number is not.
    EXPECT_TRUE(ScnIsMemoryImage(client, reinterpret_cast<const void*>(image)));
    EXPECT_FALSE(ScnIsMemoryImage(client, reinterpret_cast<const void*>(image + 4)));
    EXPECT_FALSE(ScnIsMemoryImage(client, nullptr));
    // The right address with another handle: an image belongs to one client.
    EXPECT_FALSE(ScnIsMemoryImage(client + 1, reinterpret_cast<const void*>(image)));
}

// The boxes a user meets most say what happened and what to do: their words,
// not only their numbers, are checked.
struct BoxWords {
    // Also becomes the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    std::string script;             // extra answer rules
    std::function<void()> arrange;  // the device, before the start
    bool blankPage;
    // May be empty. It runs after a successful start, before the test begins to wait.
    std::function<void()> duringPage;  // while the page arrives
    // With 0 here the box is found by captionId instead, because such a text has no number of its
    // own.
    DWORD textId;                      // the box's text, or 0 for a text of the library's own
    DWORD captionId;                   // ... then found by its caption
    std::vector<const char*> words;    // each in its text
};
void PrintTo(const BoxWords& c, std::ostream* os) {
    *os << c.name;
}

// A fixture of its own, so that its table is kept apart from that of AcquireFormatTest.
class BoxWordsTest : public ScanTest, public ::testing::WithParamInterface<BoxWords> {};

TEST_P(BoxWordsTest, TheBoxSaysWhatHappened) {
    const BoxWords& c = GetParam();
    // Set before the scan, because a box may already appear while startScan is running.
    setBoxScript(c.script);
    const HSCANCLIENT client = registerClient();
    setParameters(client, 150, 24, 0, c.blankPage ? 0 : 2);
    loadFeeder(1, c.blankPage);
    if (c.arrange)
        c.arrange();
    // A failed start is allowed: the box in question may belong to the start itself, and then
    // there is nothing to wait for.
    if (startScan(client) == SCN_OK) {
        if (c.duringPage)
            c.duringPage();
        // Some of these failures end in done and others in an error, so either one ends the wait.
        ASSERT_TRUE(pumpUntil([&] { return count(SCN_NOTIFY_DONE) + count(SCN_NOTIFY_ERROR) > 0; },
                              std::chrono::seconds(60)));
    }
    std::string said;
    for (const std::string& line : boxes()) {
        DWORD id = 0, caption = 0;
        const std::string t = boxField(line, "text", &id);
        boxField(line, "caption", &caption);
        // The first matching box counts. Later ones, such as the failure box after a cancelled
        // question, do not replace it.
        if (said.empty() && (c.textId ? id == c.textId : caption == c.captionId))
            said = t;
    }
    ASSERT_FALSE(said.empty()) << "no box with text " << c.textId;
    // Looks for fragments, so the sentence around them can be reworded without breaking the test.
    for (const char* w : c.words)
        EXPECT_NE(said.find(w), std::string::npos) << "\"" << w << "\" not in: " << said;
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, BoxWordsTest,
    ::testing::Values(BoxWords{"NoPaper",
                               "",
                               [] {
                                   std::string e;
                                   pelx::vdi::DeviceControl().faultUploadError(VDI_E_NO_PAPER, &e);
                               },
                               false,
                               {},
                               text::NoPaper,
                               0,
                               {"feeder is empty", "Put the pages in"}},
                      BoxWords{"BusyCountdown",
                               "",
                               [] {
                                   std::string e;
                                   // Busy just long enough for the countdown to open; the scan
                                   // then goes on and ends the test.
                                   pelx::vdi::DeviceControl().faultBusy(2, &e);
                               },
                               false,
                               {},
                               0,
                               text::BusyCaption,
                               {"busy", "21 seconds remaining."}},
                      BoxWords{"OffLineAtTheStart",
                               "text " + std::to_string(text::DeviceNotReady) + " Cancel",
                               [] {
                                   std::string e;
                                   // Already off-line when the scan is asked for. The scripted
                                   // Cancel ends the question about it, and the start fails.
                                   pelx::vdi::DeviceControl().setOnline(false, &e);
                               },
                               false,
                               {},
                               text::DeviceNotReady,
                               0,
                               {"not ready", "switched on and connected"}},
                      BoxWords{"OffLineDuringThePage",
                               "status " + std::to_string(text::PageNotScanned) + " button 11",
                               [] {
                                   std::string e;
                                   // A long page time, so that the device goes off-line while the
                                   // page is still arriving and not after it.
                                   pelx::vdi::DeviceControl().setPageTime(20000, &e);
                               },
                               false,
                               [] {
                                   std::string e;
                                   // Called after the start has succeeded, which makes this a
                                   // failed page instead of a device that is not ready.
                                   pelx::vdi::DeviceControl().setOnline(false, &e);
                               },
                               text::PageNotScanned,
                               0,
                               {"page could not be scanned"}},
                      BoxWords{"EmptyPage",
                               "text " + std::to_string(text::EmptyPageQuestion) + " OK",
                               {},
                               true,
                               {},
                               text::EmptyPageQuestion,
                               0,
                               {"No picture was found", "keep the page", "discard"}}),
    [](const ::testing::TestParamInfo<BoxWords>& i) { return std::string(i.param.name); });

// The details of a failed page are the device's words for it.
TEST_F(AcquireTest, FailedPageDetailsNameTheDevicesFailure) {
    setBoxScript("status " + std::to_string(text::PageNotScanned) + " button 11");
    const HSCANCLIENT client = registerClient();
    setParameters(client, 150, 24);
    loadFeeder(1);
    // Keeps the page on its way while the device is switched off below.
    setPageTime(20000);
    ASSERT_EQ(startScan(client), SCN_OK);
    std::string error;
    ASSERT_TRUE(pelx::vdi::DeviceControl().setOnline(false, &error)) << error;
    ASSERT_TRUE(pumpUntil([&] { return count(SCN_NOTIFY_DONE) > 0; }));
    // The text is read after the dialog has closed, from the record, where the Details button
    // takes it from as well.
    EXPECT_NE(std::string(record(client).errorText).find("off-line"), std::string::npos)
        << record(client).errorText;
    // The code is kept beside the text, so a caller can tell the failure without reading words.
    EXPECT_EQ(scanFailure(client), VDI_E_OFFLINE);
}

}  // namespace
}  // namespace pelx::scan::testing
