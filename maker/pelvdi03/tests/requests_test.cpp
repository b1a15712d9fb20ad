// Copy sessions, command requests (programs, documents, fax scans).

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pdftools.h"
#include "pelx/imaging/fileio.h"
#include "pelx/imaging/kitresult.h"
#include "pelx/module.h"
#include "pelx/testing/peerprocess.h"
#include "pelx/vdi/devicecontrol.h"
#include "vdifixture.h"

namespace fs = std::filesystem;
using namespace pelx::vdi::testing;
namespace img = pelx::imaging;
namespace pdftest = pelx::imaging::pdftest;
using pelx::vdi::DeviceControl;

namespace {

// Drives copy sessions and command requests through the client library and judges them by two
// traces: the messages that reach a recorder window and the files left on disk. A test makes its
// call, pumps messages until the answer is recorded, and then reads status values out of it. The
// two halves of a copy are separate sessions, so the scan has to end before the printing that uses
// its pages begins. Where a program or an export is started, it finishes in its own time, and the
// tests poll the file it writes with readLines, which gives an empty list while the file is
// missing.
std::vector<std::string> readLines(const fs::path& f) {
    std::ifstream in(f);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

class Requests : public VdiTest {
protected:
    fs::path script(const std::string& name, const std::string& body) {
        const fs::path dir = tempDir() / "bin";
        fs::create_directories(dir);
        const fs::path p = dir / name;
        // The stream is a temporary, so the script is written out and closed by the end of this
        // statement. A file still open for writing could not be executed.
        std::ofstream(p) << "#!/bin/sh\n" << body;
        fs::permissions(p, fs::perms::owner_all);
        return p;
    }
    // Gives the first message with this number, not the latest, and nullopt if none has come.
    // Callers dereference the result only after waitFor has succeeded.
    std::optional<Message> reply(UINT message) const {
        for (const auto& m : messages())
            if (m.message == message)
                return m;
        return std::nullopt;
    }
    // Looks through everything recorded so far, so an answer from earlier in the test also counts.
    // Use a different message number for each call to be waited for, as the copy tests do with
    // 2030 and 2031.
    bool waitFor(UINT message) {
        return pumpUntil([&] { return reply(message).has_value(); });
    }
    // What the device printed into its output tray (no partial files).
    std::vector<fs::path> printedFiles() const {
        std::vector<fs::path> out;
        // The folder named output may sit at any depth under the root, but a file counts only if
        // it lies directly inside it.
        for (const auto& e : fs::recursive_directory_iterator(rootPath()))
            if (e.is_regular_file() && e.path().parent_path().filename() == "output")
                out.push_back(e.path());
        return out;
    }
    static VDIRUNPROGRAMREQUEST run(const std::string& file, const std::string& params,
                                    HWND answer) {
        VDIRUNPROGRAMREQUEST r{};
        std::strcpy(r.szVerb, "open");
        // Copying one byte less than the field holds keeps the final zero from the initialisation
        // above, so the text is terminated even when a long path is cut.
        std::strncpy(r.szFile, file.c_str(), sizeof r.szFile - 1);
        std::strncpy(r.szParameters, params.c_str(), sizeof r.szParameters - 1);
        r.wValue1 = 1;
        r.wValue2 = 1;
        r.wShow = 30;
        r.hwndAnswer = answer;
        r.msgAnswer = 0x40F;
        return r;
    }
};

TEST_F(Requests, CopyScansTheFeederThenPrintsTheCopies) {
    // 425 by 550 pixels at 50 per inch make a sheet of 8.5 by 11 inches, from which the page
    // height expected below follows.
    loadFeeder({makeSheet("a.png", 425, 550, 50), makeSheet("b.png", 425, 550, 50)});
    const HVDICLIENT c = client();
    const HWND w = recorder();
    HUPDNSESSION up = 0;
    // The 1024 comes back as wParam of the answer. The first 2 is the number of copies and the
    // second 50 the size in percent, as the printed pages show.
    ASSERT_EQ(vdiUpDnUploadCopy(c, w, 2030, 1024, 2, 2, 50, 50, 0, 2, 0, 0, &up), VDI_OK);
    ASSERT_TRUE(waitFor(2030));
    EXPECT_EQ(reply(2030)->wParam, 1024u);
    EXPECT_EQ(reply(2030)->lParam, 0);
    // The scanned pages outlast their session: the download below is given no handle to it and
    // still prints them.
    EXPECT_EQ(vdiUpDnDestroy(up), VDI_OK);

    HUPDNSESSION down = 0;
    ASSERT_EQ(vdiUpDnDownloadCopy(c, w, 2031, 1024, 2, 2, 50, 50, 0, 2, 0, &down), VDI_OK);
    ASSERT_TRUE(waitFor(2031));
    EXPECT_EQ(reply(2031)->lParam, 0);
    EXPECT_EQ(vdiUpDnDestroy(down), VDI_OK);

    // Two copies of two pages at half size in one PDF in the device's output tray.
    const auto printed = printedFiles();
    ASSERT_EQ(printed.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(printed[0].filename().string().rfind("copy", 0), 0u);
    EXPECT_EQ(printed[0].extension(), ".pdf");
    // Two sheets times two copies give four pages, all in the one file.
    ASSERT_EQ(pdftest::pdfPageCount(printed[0]), 4);
    for (const auto& page : pdftest::pdfPageSizes(printed[0])) {
        EXPECT_NEAR(page.width, 8.64 * 72 / 2, 1);  // the sensor's width, halved
        EXPECT_NEAR(page.height, 11 * 72 / 2, 1);
    }
    EXPECT_NE(DeviceControl().report().find("pages printed: 4"), std::string::npos);
}

// A scan stopped early keeps the rows received as the last page of the copy,
// so the printing that follows has them to print.
TEST_F(Requests, ACopyStoppedEarlyPrintsThePartOfThePageReceived) {
    loadFeeder({makeSheet("a.png", 425, 550, 50)});
    std::string error;
    // The fault has to be in place before the scan starts, and it is cleared before the download
    // so that it bears on the scan alone.
    ASSERT_TRUE(DeviceControl().faultUploadError(VDI_E_SHORT_PAGE, &error)) << error;
    const HVDICLIENT c = client();
    const HWND w = recorder();
    HUPDNSESSION up = 0;
    ASSERT_EQ(vdiUpDnUploadCopy(c, w, 2030, 1024, 1, 2, 50, 100, 0, 2, 0, 0, &up), VDI_OK);
    ASSERT_TRUE(waitFor(2030));
    EXPECT_EQ(reply(2030)->lParam, VDI_E_SHORT_PAGE);
    EXPECT_EQ(vdiUpDnDestroy(up), VDI_OK);
    ASSERT_TRUE(DeviceControl().clearFaults(&error)) << error;

    HUPDNSESSION down = 0;
    ASSERT_EQ(vdiUpDnDownloadCopy(c, w, 2031, 1024, 1, 2, 50, 100, 0, 2, 0, &down), VDI_OK);
    ASSERT_TRUE(waitFor(2031));
    EXPECT_EQ(reply(2031)->lParam, 0);
    EXPECT_EQ(vdiUpDnDestroy(down), VDI_OK);
    const auto printed = printedFiles();
    ASSERT_EQ(printed.size(), 1u);
    const auto pages = pdftest::pdfPageSizes(printed[0]);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NEAR(pages[0].width, 8.64 * 72, 1);
    EXPECT_GT(pages[0].height, 0);
    // At full size the whole page would be 792 points high and a third of it 264, well under the
    // limit of 396. The width stays that of a full row.
    EXPECT_LT(pages[0].height, 11 * 72 / 2) << "a third of the page came through";
}

TEST_F(Requests, CopyWithAnEmptyFeederEndsWithNoDocument) {
    const HVDICLIENT c = client();
    const HWND w = recorder();
    HUPDNSESSION up = 0;
    ASSERT_EQ(vdiUpDnUploadCopy(c, w, 2030, 1024, 1, 2, 50, 100, 0, 2, 0, 0, &up), VDI_OK);
    ASSERT_TRUE(waitFor(2030));
    EXPECT_EQ(reply(2030)->lParam, VDI_E_NO_DOCUMENT);
    // Values out of range are refused by the call itself, here 0 copies and then 300 percent, and
    // the handle stays 0 because no session was made.
    HUPDNSESSION bad = 0;
    EXPECT_EQ(vdiUpDnUploadCopy(c, w, 2030, 1024, 0, 2, 50, 100, 0, 2, 0, 0, &bad),
              VDI_E_BAD_VALUE);
    EXPECT_EQ(vdiUpDnDownloadCopy(c, w, 2031, 1024, 1, 2, 50, 300, 0, 2, 0, &bad), VDI_E_BAD_VALUE);
    EXPECT_EQ(bad, 0u);
}

TEST_F(Requests, AProgramGetsItsParametersSplitAsWindowsDoesWithoutAShell) {
    const fs::path out = tempDir() / "args.txt";
    const fs::path program =
        script("recorder", "for a in \"$@\"; do echo \"$a\"; done > " + out.string() + "\n");
    const HWND w = recorder();
    // Quotes group words, and a backslash before a quote makes it literal, so three\"quote arrives
    // as three"quote. The semicolon, $HOME and the backticks would change or vanish if a shell saw
    // the line.
    const auto r = run(program.string(), R"(one "two words" three\"quote ;rm $HOME `x`)", w);
    EXPECT_EQ(vdiCommandRequest(VDI_REQUEST_RUN_PROGRAM, &r, sizeof r), 1);
    ASSERT_TRUE(waitFor(0x40F));
    EXPECT_GE(reply(0x40F)->lParam, 32);
    // The answer tells only that the program was started. Its output file exists, still empty,
    // before the loop writes to it, so the test waits for all six lines.
    ASSERT_TRUE(pumpUntil([&] { return readLines(out).size() == 6; }));
    EXPECT_EQ(readLines(out), (std::vector<std::string>{"one", "two words", "three\"quote", ";rm",
                                                        "$HOME", "`x`"}));
}

TEST_F(Requests, ADocumentOpensWithTheDesktopsHandler) {
    const fs::path out = tempDir() / "opened.txt";
    script("xdg-open", "echo \"$1\" > " + out.string() + "\n");
    // The script's folder goes in front of the old search path, so this xdg-open is found before
    // an installed one.
    setEnv("PATH", (tempDir() / "bin").string() + ":" + std::getenv("PATH"));
    // The space in the name shows that the path is passed as one argument: if it were split, $1
    // would end at "page".
    const fs::path doc = tempDir() / "page one.txt";
    std::ofstream(doc) << "text";
    const HWND w = recorder();
    const auto r = run(doc.string(), "", w);
    EXPECT_EQ(vdiCommandRequest(VDI_REQUEST_RUN_PROGRAM, &r, sizeof r), 1);
    ASSERT_TRUE(waitFor(0x40F));
    EXPECT_GE(reply(0x40F)->lParam, 32);
    ASSERT_TRUE(pumpUntil([&] { return !readLines(out).empty(); }));
    EXPECT_EQ(readLines(out), std::vector<std::string>{doc.string()});
}

TEST_F(Requests, AMissingProgramIsAFailureAnsweredBelow32) {
    const HWND w = recorder();
    const auto r = run((tempDir() / "no-such-program").string(), "", w);
    // The failure is reported twice, by the return value and by a message to the answer window.
    EXPECT_EQ(vdiCommandRequest(VDI_REQUEST_RUN_PROGRAM, &r, sizeof r), VDI_E_LAUNCH_FAILED);
    ASSERT_TRUE(waitFor(0x40F));
    EXPECT_LT(reply(0x40F)->lParam, 32);
    VDIRUNPROGRAMREQUEST unterminated = r;
    // Overwrites the whole field, terminator included. The program is still missing, so the
    // different status shows that the text is checked before a launch is tried.
    std::memset(unterminated.szParameters, 'x', sizeof unterminated.szParameters);
    EXPECT_EQ(vdiCommandRequest(VDI_REQUEST_RUN_PROGRAM, &unterminated, sizeof unterminated),
              VDI_E_PATH_TOO_LONG);
}

TEST_F(Requests, AFaxScanWritesTheFeederIntoTheFaxFileAndCallsTheNamedExport) {
    loadFeeder({makeSheet("a.png", 425, 550, 50), makeSheet("b.png", 425, 550, 50)});
    const fs::path record = tempDir() / "done.txt";
    setEnv("PELX_FAXDONE_RECORD", record.string());
    VDIFAXSCANREQUEST r{};
    const char* text = "Quarterly report";
    r.dwText = vdiTextToken(text);
    // The length counts the terminating zero: 16 characters give 17.
    r.wTextLength = static_cast<WORD>(std::strlen(text) + 1);
    const fs::path module = pelx::testing::testBinaryDir() / "libpelvdi03_faxdone.so";
    std::strncpy(r.szModule, module.c_str(), sizeof r.szModule - 1);
    // This is the decorated form of a 32-bit stdcall export, where the number after @ is the size
    // of the arguments in bytes.
    std::strcpy(r.szExport, "_PROP_FinishFaxScan@20");
    const fs::path fax = tempDir() / "SFF1.tmp";
    std::strncpy(r.szFile, fax.c_str(), sizeof r.szFile - 1);
    r.wFormat = VDI_FORMAT_DCX;
    r.wValue634 = 24;
    r.wBitsPerPixel = 1;
    r.wResolution = 200;
    r.wContrast = 50;
    // The requester's own module: loaded by this process before it asks.
    std::string error;
    // The handle is held to the end of the test, so the module stays loaded while the scan runs
    // and its export is called.
    const auto requester = pelx::Module::load(module, &error);
    ASSERT_TRUE(requester) << error;
    EXPECT_EQ(vdiCommandRequest(VDI_REQUEST_FAX_SCAN, &r, sizeof r), 1);
    // The export is called after the request has returned, so its four lines are awaited. The
    // third, 2, agrees with the page count of the fax file.
    ASSERT_TRUE(pumpUntil([&] { return readLines(record).size() == 4; }));
    EXPECT_EQ(readLines(record), (std::vector<std::string>{text, "0", "2", fax.string()}));
    int32_t pages = 0;
    ASSERT_EQ(img::pageCount(fax, pages), img::kSuccess);
    EXPECT_EQ(pages, 2);
    img::FileInfo info;
    ASSERT_EQ(img::fileInfo(fax, info), img::kSuccess);
    EXPECT_EQ(info.bitsPerPixel, 1);
    EXPECT_EQ(info.xResolution, 200);
    // A record two bytes short is refused because of its length, although its contents were
    // accepted just before.
    EXPECT_EQ(vdiCommandRequest(VDI_REQUEST_FAX_SCAN, &r, sizeof r - 2), VDI_E_RECORD_LENGTH);

    // A module nobody here loaded is never loaded to be called.
    fs::remove(record);
    const fs::path stranger = tempDir() / "stranger.so";
    fs::copy_file(module, stranger);
    std::memset(r.szModule, 0, sizeof r.szModule);
    std::strncpy(r.szModule, stranger.c_str(), sizeof r.szModule - 1);
    const fs::path fax2 = tempDir() / "SFF2.tmp";
    std::memset(r.szFile, 0, sizeof r.szFile);
    std::strncpy(r.szFile, fax2.c_str(), sizeof r.szFile - 1);
    loadFeeder({makeSheet("c.png", 425, 550, 50)});
    EXPECT_EQ(vdiCommandRequest(VDI_REQUEST_FAX_SCAN, &r, sizeof r), 1);
    // The request is still accepted and the page still reaches the fax file; only the call to the
    // export is left out.
    ASSERT_TRUE(pumpUntil([&] {
        int32_t n = 0;
        return img::pageCount(fax2, n) == img::kSuccess && n == 1;
    }));
    // The condition is never true, so this pumps for the full half second and gives a late call
    // time to happen before its absence is checked.
    pumpUntil([] { return false; }, std::chrono::milliseconds(500));
    EXPECT_FALSE(fs::exists(record));
}

}  // namespace
