/*
 * Checks the hand-off to the recognition server command by command. Most tests create the DDE
 * server in their own process, where a handler records the commands and writes a small document,
 * so the order and the failure paths can be tested without real recognition. Opening the document
 * goes to a recording function set as the device service, which posts the answer to the scan
 * window; OpenAnswerTest varies that answer. The globals behind it outlive a test, so
 * ReadirisTest::SetUp resets those it uses.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <fstream>

#include "ocrfixture.h"
#include "pelx/dde.h"
#include "pelx/ocr/ocrhandoff.h"
#include "pelx/ocr/ocrtables.h"
#include "pelx/process.h"
#include "pelx/win/pump.h"

namespace {

using namespace pelx::ocr;
using namespace std::chrono_literals;
using pelx::ocr::testing::field;
namespace text = pelx::resid::pelsci03;
namespace fs = std::filesystem;

// The requests the hand-off made of the device-interface library.
std::vector<CommandRequestRecord> gRequests;
// Posted as lParam, this is the launch result: 32 and above count as opened, 31 does not.
LPARAM gAnswer = 33;
bool gAnswerPosted = true;

LONG recordRequest(DWORD type, const void* record, DWORD length) {
    // A request of another type or size is refused before the record is read, so the cast below
    // sees a full record.
    if (type != kRequestRunProgram || length != sizeof(CommandRequestRecord))
        return -1016;
    const auto& r = *static_cast<const CommandRequestRecord*>(record);
    gRequests.push_back(r);
    // Posted, not sent: the answer waits in the queue until the caller handles messages, so it
    // arrives after this function has returned its own result.
    if (gAnswerPosted)
        PostMessage(r.answerWindow, r.answerMessage, 0, gAnswer);
    return 1;
}

class ReadirisTest : public pelx::ocr::testing::OcrTest {
protected:
    void SetUp() override {
        // The base set-up clears the device services, so the recording function can be set only
        // after it.
        OcrTest::SetUp();
        install("ENU");
        gRequests.clear();
        gAnswer = 33;
        gAnswerPosted = true;
        DeviceServices s;
        s.commandRequest = recordRequest;
        setDeviceServices(s);
    }

    // A server that records every command and writes a line per "[SCAN]" to
    // the last "[OUTPUT]" file (before it answers, as a page half done);
    // `refuse` is acknowledged negatively.
    void startRecordingServer(const std::string& refuse = {}) {
        // The handler runs while doOcr handles messages, and it fills this fixture's fields. An
        // empty `refuse` matches no real command, so each is acknowledged.
        server =
            pelx::dde::Server::create("IRIS", "IOCR", [this, refuse](HWND, std::string_view c) {
                commands.emplace_back(c);
                // "[OUTPUT](" is 9 characters long. In "[OUTPUT](/d/ocr1.rtf,NEW)" the last comma
                // is at 20, and the 11 characters between are the path. Searching from the end
                // keeps a comma inside the path.
                if (c.starts_with("[OUTPUT]("))
                    output = c.substr(9, c.rfind(',') - 9);
                if (c == "[SCAN]")
                    std::ofstream(output, std::ios::app) << "page\n";
                return c != refuse;
            });
        ASSERT_TRUE(server);
    }

    void writePages(const fs::path& dir, int first, int last) {
        fs::create_directories(dir);
        // One byte is enough, since the recording server does not read the pages.
        for (int n = first; n <= last; ++n)
            std::ofstream(dir / ("pelx" + std::to_string(n) + ".tif")) << "x";
    }

    int boxesWith(const std::string& what) {
        // Counts transcript lines, that is boxes, not occurrences within a line.
        int n = 0;
        for (const auto& line : boxes())
            n += line.find(what) != std::string::npos;
        return n;
    }

    std::unique_ptr<pelx::dde::Server> server;
    std::vector<std::string> commands;
    std::string output;
};

TEST_F(ReadirisTest, ThreePageScanSendsOneNewAndTwoAppendsThenOpensTheDocument) {
    startRecordingServer();
    writePages(imageDir(), 4, 6);
    std::string made;
    EXPECT_EQ(doOcr(view(4, 6, "28"), 0, {}, &made), kOk);

    const std::string img = imageDir().string() + "/";
    const std::string out = (documentDir() / "ocr1.rtf").string();
    EXPECT_EQ(made, out);
    // The settings are sent once, before the first scan. Pages 5 and 6 need just their input, the
    // same output with APPEND, and a scan; NEW there would replace the earlier pages.
    EXPECT_EQ(commands, (std::vector<std::string>{
                            "[MINIMIZE]",
                            "[INPUT](" + img + "pelx4.tif)",
                            "[LANGUAGE_OCR](1)",
                            "[FMTTEXT](28,1,0)",
                            "[OUTPUT](" + out + ",NEW)",
                            "[VIEWAFTERSCAN](OFF)",
                            "[PAGEANALYSIS](ON)",
                            "[INTERLEARN](OFF)",
                            "[DISABLEWNGNOWINDOW](ON)",
                            "[STATUSFILELOG](c:\\ocr.log)",
                            "[SCAN]",
                            "[INPUT](" + img + "pelx5.tif)",
                            "[OUTPUT](" + out + ",APPEND)",
                            "[SCAN]",
                            "[INPUT](" + img + "pelx6.tif)",
                            "[OUTPUT](" + out + ",APPEND)",
                            "[SCAN]",
                            "[ENDAPPLICATION]",
                        }));
    EXPECT_TRUE(boxes().empty());
    ASSERT_EQ(gRequests.size(), 1u);
    const auto& r = gRequests[0];
    EXPECT_STREQ(r.verb, "open");
    EXPECT_STREQ(r.file, "ocr1.rtf");
    EXPECT_STREQ(r.parameters, "");
    EXPECT_EQ(fs::path(r.directory), documentDir());
    EXPECT_EQ(r.answerWindow, scanWindow);
    EXPECT_EQ(r.answerMessage, 0x40Fu);
    // The conversation was ended.
    EXPECT_EQ(pelx::win::pumpUntil([&] { return server->conversationCount() == 0; }, 10s),
              pelx::win::PumpResult::Done);
}

TEST_F(ReadirisTest, PathsThatWouldChangeACommandAreRefused) {
    startRecordingServer();
    // A command's arguments stand in parentheses, so the ")" of this folder would end the path
    // early. The refusal has to come before the first command, "[MINIMIZE]" included.
    const fs::path dir = tempDir() / "scans (old)";
    writePages(dir, 1, 1);
    auto v = view(1, 0);
    v.imageDirectory = dir.string();
    v.pageFiles = {(dir / "pelx1.tif").string()};
    EXPECT_EQ(doOcr(v, 0), kComponentFailed);
    EXPECT_TRUE(commands.empty()) << commands.front();
    EXPECT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxesWith("code=0xC1022766"), 1);
    EXPECT_EQ(boxesWith(field("text", text::OcrFailed)), 1);
    EXPECT_EQ(boxesWith(field("caption", text::OcrCaption)), 1);
}

TEST_F(ReadirisTest, AFailedCommandEndsTheServerAndTheHalfDocumentWithOneBox) {
    startRecordingServer("[SCAN]");
    writePages(imageDir(), 1, 2);
    EXPECT_EQ(doOcr(view(1, 2), 0), kComponentFailed);
    // The next line subtracts 2 from an unsigned size, which would wrap round on a shorter list.
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(commands[commands.size() - 2], "[SCAN]");
    EXPECT_EQ(commands.back(), "[ENDAPPLICATION]") << "the server is told to end";
    // Shows that an output path was sent; with an empty one the check that the file is gone would
    // pass by itself.
    EXPECT_FALSE(output.empty());
    EXPECT_FALSE(fs::exists(output)) << "the half-made document is removed";
    EXPECT_TRUE(fs::is_empty(documentDir()));
    EXPECT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxesWith(field("text", text::OcrFailed)), 1);
    EXPECT_TRUE(gRequests.empty());
    EXPECT_EQ(pelx::win::pumpUntil([&] { return server->conversationCount() == 0; }, 10s),
              pelx::win::PumpResult::Done);
}

TEST_F(ReadirisTest, NoDocumentMeansFailure) {
    // Every command succeeds, but nothing is written.
    server = pelx::dde::Server::create("IRIS", "IOCR", [](HWND, std::string_view) { return true; });
    writePages(imageDir(), 1, 1);
    EXPECT_EQ(doOcr(view(1, 0), 0), kComponentFailed);
    EXPECT_EQ(boxesWith(field("text", text::OcrFailed)), 1);
    EXPECT_TRUE(gRequests.empty());
}

// A server started here that never serves is ended with the failure: its
// process does not outlive the recognition.
TEST_F(ReadirisTest, AServerStartedHereThatDoesNotServeIsEnded) {
    const fs::path pidFile = tempDir() / "server.pid";
    // exec keeps the shell's process id, so the number written is that of the process which then
    // sleeps. The blank in the name checks that the path is not split when it is started.
    registerServer(
        writeScript("silent server", "echo $$ > \"" + pidFile.string() + "\"\nexec sleep 120\n"));
    writePages(imageDir(), 1, 1);
    OcrOptions options;
    options.serverEndWait = 200ms;
    EXPECT_EQ(doOcr(view(1, 0), 0, options), kComponentFailed);
    std::ifstream in(pidFile);
    pid_t pid = 0;
    ASSERT_TRUE(in >> pid);
    EXPECT_EQ(pelx::win::pumpUntil([pid] { return !pelx::isProcessRunning(pid); }, 10s),
              pelx::win::PumpResult::Done)
        << "process " << pid << " still runs";
    EXPECT_EQ(boxes().size(), 1u);
}

TEST_F(ReadirisTest, AServerNotRunningIsStartedByItsAppPathOnce) {
    const fs::path args = tempDir() / "server-args.txt";
    // Appending makes a second start visible: it would add another "-nologo" line.
    registerServer(
        writeScript("server with blanks", "printf '%s\\n' \"$@\" >> \"" + args.string() + "\""));
    writePages(imageDir(), 1, 1);
    // The stand-in starts but serves nothing: one start, then failure.
    EXPECT_EQ(doOcr(view(1, 0), 0), kComponentFailed);
    std::ifstream in(args);
    std::vector<std::string> got;
    for (std::string line; std::getline(in, line);)
        got.push_back(line);
    EXPECT_EQ(got, std::vector<std::string>{"-nologo"});
    EXPECT_EQ(boxes().size(), 1u);
}

// The request's own result and the later answer are separate: a request can be accepted and still
// fail to open, or get no answer at all.
struct OpenCase {
    const char* what;
    LONG requestResult;  // what the command request returns (1 accepted)
    bool answered;
    LPARAM answer;
    bool staleFlag;  // a result flag left set before the request
    bool box;
};

// Lets the test framework print a case by its description instead of its raw bytes.
std::ostream& operator<<(std::ostream& os, const OpenCase& k) {
    return os << k.what;
}

class OpenAnswerTest : public ReadirisTest, public ::testing::WithParamInterface<OpenCase> {};

LONG gRequestResult = 1;
LONG answerRequest(DWORD type, const void* record, DWORD length) {
    const LONG r = recordRequest(type, record, length);
    // A malformed request keeps its error code; just an accepted one gets the result of the case.
    return r > 0 ? gRequestResult : r;
}

TEST_P(OpenAnswerTest, AFailedOpenShowsItsBoxButTheDocumentStands) {
    const auto& k = GetParam();
    startRecordingServer();
    writePages(imageDir(), 1, 1);
    gRequestResult = k.requestResult;
    // A refused request posts no answer, whatever the case says.
    gAnswerPosted = k.answered && k.requestResult > 0;
    gAnswer = k.answer;
    DeviceServices s;
    s.commandRequest = answerRequest;
    setDeviceServices(s);
    // 42 would count as opened. The box expected here shows that the old result is cleared before
    // the request is made.
    if (k.staleFlag) {
        resultFlag = 1;
        resultValue = 42;
    }
    OcrOptions options;
    options.openAnswerTimeout = 300ms;
    // The document is already made, so a failed opening shows a box but does not turn the
    // recognition into a failure.
    EXPECT_EQ(doOcr(view(1, 0), 0, options), kOk) << k.what;
    EXPECT_EQ(gRequests.size(), 1u);
    EXPECT_EQ(boxesWith("code=0xA1022764"), k.box ? 1 : 0) << k.what;
    if (k.box) {
        EXPECT_EQ(boxesWith((documentDir() / "ocr1.rtf").string()), 1)
            << "the path under the text of text::OcrOpenFailed";
        EXPECT_EQ(boxesWith(field("caption", text::OcrOpenCaption)), 1);
    }
    EXPECT_EQ(boxesWith(field("text", text::OcrFailed)), 0);
}

// 32 and 31 are the two sides of the limit between opened and failed. The last two cases both run
// into the 300 ms timeout and differ only in the flag left set beforehand.
INSTANTIATE_TEST_SUITE_P(
    Answers, OpenAnswerTest,
    ::testing::Values(OpenCase{"opened", 1, true, 42, false, false},
                      OpenCase{"launch result 32 is success", 1, true, 32, false, false},
                      OpenCase{"no program for it", 1, true, 31, false, true},
                      OpenCase{"request refused", -1017, false, 0, false, true},
                      OpenCase{"no answer in time", 1, false, 0, false, true},
                      OpenCase{"stale result of an earlier request", 1, false, 0, true, true}));

}  // namespace
