// pelscan: its command line, and whole runs against the simulated device.

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "failure.h"
#include "pelvdi03.h"
#include "pelx/atomicfile.h"
#include "pelx/config/firstrun.h"
#include "pelx/module.h"
#include "pelx/testing/isolatedtest.h"
#include "pelx/vdi/devicecontrol.h"
#include "scanoptions.h"

namespace fs = std::filesystem;

namespace pelx::pelscan {
namespace {

// Data type 5 and compression 0 have no option of their own; they follow from bw. The second
// parse, with no arguments, pins the defaults and shows that nothing is carried over from the
// first.
TEST(PelscanOptionsTest, OptionsBecomeParameters) {
    std::string error;
    const auto o = parseOptions({"--resolution", "600", "--mode", "bw", "--contrast", "75",
                                 "--crop", "1", "--ocr", "--device", "sane:test", "--timeout", "9"},
                                &error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->parameters.XResolution, 600);
    EXPECT_EQ(o->parameters.YResolution, 600);
    EXPECT_EQ(o->parameters.BitsPerPixel, 1);
    EXPECT_EQ(o->parameters.DataType, 5);
    EXPECT_EQ(o->parameters.Compression, 0);
    EXPECT_EQ(o->parameters.Contrast, 75);
    EXPECT_EQ(o->parameters.CropMode, 1);
    EXPECT_EQ(o->parameters.OcrScan, 1);
    EXPECT_EQ(o->parameters.Scale, 100);
    EXPECT_EQ(o->device, "sane:test");
    EXPECT_EQ(o->timeoutSeconds, 9);

    const auto d = parseOptions({}, &error);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->parameters.XResolution, 300);
    EXPECT_EQ(d->parameters.BitsPerPixel, 24);
    EXPECT_EQ(d->parameters.DataType, 6);
    EXPECT_EQ(d->parameters.CropMode, 2);
    EXPECT_EQ(d->device, "");
}

// Covers values just outside each range (101, -1, 3, 0), a missing value, a number with a tail, a
// bare "sane:" prefix and a word that is no option. The error text is new for each case, so a
// message from an earlier one cannot satisfy the check.
TEST(PelscanOptionsTest, WrongCommandLines) {
    const std::vector<std::vector<std::string>> wrong = {
        {"--resolution", "301"},
        {"--resolution"},
        {"--mode", "sepia"},
        {"--contrast", "101"},
        {"--contrast", "-1"},
        {"--crop", "3"},
        {"--device", "usb"},
        {"--device", "sane:"},
        {"--timeout", "0"},
        {"--resolution", "3x"},
        {"scan"},
    };
    for (const auto& args : wrong) {
        std::string error;
        EXPECT_FALSE(parseOptions(args, &error)) << args[0];
        EXPECT_FALSE(error.empty());
    }
}

// Whole runs of the program in a private data root and session.
class PelscanRunTest : public pelx::testing::IsolatedTest {
protected:
    void SetUp() override {
        IsolatedTest::SetUp();
        // The program under test and its samples folder are looked up beside the test's own
        // executable.
        bin_ = pelx::executablePath()->parent_path();
        std::ofstream(tempDir() / "boxes.script") << "default OK\n";
    }

    // Not part of SetUp, because one test needs a run before the product is installed.
    void install() {
        pelx::config::InstallOptions options;
        options.root = rootPath();
        options.programDir = bin_;
        options.language = "ENU";
        const auto report = pelx::config::installProduct(options);
        ASSERT_TRUE(report.ok) << report.error;
        std::string error;
        pelx::vdi::DeviceControl device;
        ASSERT_TRUE(device.setPageTime(50, &error)) << error;
    }

    // Each call adds one sheet to the feeder, so two calls make a two-page scan.
    void loadSample() {
        std::string error;
        ASSERT_TRUE(pelx::vdi::DeviceControl().loadSample("letter", &error)) << error;
    }

    struct Run {
        int exitCode;
        QStringList out;
        QString err;
    };
    // Scripted boxes without a display, or (offscreen) the boxes as a run on
    // a platform that shows nothing meets them; `meanwhile` acts on the device
    // while the scan runs.
    enum class Boxes { Scripted, Offscreen };
    Run pelscan(const QStringList& args, Boxes boxes = Boxes::Scripted,
                const std::function<void()>& meanwhile = {}) {
        // The program runs as a process of its own and inherits this one's environment, including
        // what the fixture set for the private root. Display and box variables are taken out
        // first, so that the developer's desktop cannot change the result; each mode then puts
        // back only what it needs.
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("PELX_MSGBOX_SCRIPT");
        env.remove("PELX_MSGBOX_SHOW_OFFSCREEN");
        if (boxes == Boxes::Scripted) {
            env.insert("PELX_MSGBOX_SCRIPT",
                       QString::fromStdString((tempDir() / "boxes.script").string()));
            env.remove("QT_QPA_PLATFORM");
        } else {
            env.insert("QT_QPA_PLATFORM", "offscreen");
        }
        p.setProcessEnvironment(env);
        p.start(QString::fromStdString((bin_ / "pelscan").string()), args);
        // Runs on this thread between the start and the wait, so it has to return by itself; the
        // two minutes below begin only after it.
        if (meanwhile)
            meanwhile();
        // Two minutes are longer than any --timeout the tests pass but shorter than the program's
        // default of 300 seconds. A run that hangs until its default time-out therefore fails
        // here.
        EXPECT_TRUE(p.waitForFinished(120000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        // The empty part after the last line break is dropped, so the size of out is the number of
        // paths printed.
        return {p.exitCode(), out.split('\n', Qt::SkipEmptyParts),
                QString::fromUtf8(p.readAllStandardError())};
    }

    fs::path bin_;
};

TEST_F(PelscanRunTest, ScansTheFeederAndPrintsThePage) {
    install();
    loadSample();
    const Run run = pelscan({"--resolution", "150", "--mode", "grey"});
    ASSERT_EQ(run.exitCode, kExitOk) << run.err.toStdString();
    ASSERT_EQ(run.out.size(), 1) << run.err.toStdString();
    const fs::path page = run.out[0].toStdString();
    EXPECT_EQ(page.parent_path(), rootPath() / "Images");
    const QImage image(run.out[0]);
    ASSERT_FALSE(image.isNull()) << page;
    EXPECT_TRUE(image.isGrayscale());
    // Qt keeps the resolution as whole dots per metre: 150 dpi is about 5905.5, and the tolerance
    // of 2 takes up the rounding. The default of 300 dpi would give about 11811.
    EXPECT_NEAR(image.dotsPerMeterX(), 150 / 0.0254, 2);
    // Only the kept page is left: the library's own file went with its client.
    int files = 0;
    for (const auto& e : fs::directory_iterator(rootPath() / "Images"))
        files += e.is_regular_file();
    EXPECT_EQ(files, 1);
    // The one sheet loaded has been drawn in, unlike after a cancelled dialog.
    EXPECT_EQ(pelx::vdi::DeviceControl().feederCount(), 0);
}

TEST_F(PelscanRunTest, TextScanKeepsEveryPageAndRecognisesTheText) {
    install();
    loadSample();
    loadSample();
    const fs::path out = tempDir() / "out";
    const Run run = pelscan(
        {"--ocr", "--no-open", "--mode", "bw", "--output", QString::fromStdString(out.string())});
    ASSERT_EQ(run.exitCode, kExitOk) << run.err.toStdString();
    // Two sheets give two page paths, and the document's path makes the third line.
    ASSERT_EQ(run.out.size(), 3) << run.err.toStdString();
    for (int i = 0; i < 2; ++i) {
        const QString& line = run.out[i];
        EXPECT_EQ(fs::path(line.toStdString()).parent_path(), out);
        EXPECT_TRUE(line.endsWith(".tif")) << line.toStdString();
        EXPECT_FALSE(QImage(line).isNull()) << line.toStdString();
    }
    // The recognised document comes last, with the letter's words in it.
    const fs::path document = run.out[2].toStdString();
    // --output moves the page files only; the document still goes to the Documents folder of the
    // data root.
    EXPECT_EQ(document.parent_path(), rootPath() / "Documents");
    std::string text;
    ASSERT_TRUE(pelx::readWholeFile(document, &text)) << document;
    EXPECT_NE(text.find("Harbour"), std::string::npos) << text.substr(0, 400);
    // The words of the letter, as its sample lists them beside the page.
    std::string letter;
    ASSERT_TRUE(pelx::readWholeFile(bin_ / "samples" / "letter.txt", &letter));
    const QString recognised = QString::fromStdString(text);
    int words = 0, found = 0;
    for (const QString& w :
         QString::fromStdString(letter).split(QRegularExpression("[^A-Za-z]+"))) {
        // Short words and the empty pieces that split leaves are passed over, since a few letters
        // are easily found inside some other word and would prove nothing.
        if (w.size() < 4)
            continue;
        ++words;
        found += recognised.contains(w) ? 1 : 0;
    }
    // Without this bound an empty word list would pass the next check as 0 >= 0.
    ASSERT_GT(words, 20);
    // At least nine words in ten must be found, in whole numbers: of 50 words, 45 are enough (450
    // >= 450) and 44 are not. A word that occurs twice in the letter counts twice.
    EXPECT_GE(found * 10, words * 9) << found << " of " << words << " words\n" << text;
}

TEST_F(PelscanRunTest, FailuresHaveTheirOwnExitCodes) {
    // Has to come before install(), as it needs the empty root.
    EXPECT_EQ(pelscan({}).exitCode, kExitNotInstalled);
    install();
    EXPECT_EQ(pelscan({"--mode"}).exitCode, kExitUsage);

    std::string error;
    loadSample();
    // The fault is set through a temporary object and still meets the program in its own process,
    // so the device's state lives outside both. That is also why it must be cleared before the
    // next case.
    ASSERT_TRUE(pelx::vdi::DeviceControl().faultCancel(&error)) << error;
    const Run cancelled = pelscan({"--resolution", "75"});
    EXPECT_EQ(cancelled.exitCode, kExitCancelled) << cancelled.err.toStdString();
    EXPECT_TRUE(cancelled.out.isEmpty());
    EXPECT_TRUE(cancelled.err.contains("cancelled")) << cancelled.err.toStdString();

    ASSERT_TRUE(pelx::vdi::DeviceControl().clearFaults(&error)) << error;
    // Off-line before the run starts means the device cannot be reached; going off-line in the
    // middle of a page has a different code, kExitOffline, tested further down.
    ASSERT_TRUE(pelx::vdi::DeviceControl().setOnline(false, &error)) << error;
    EXPECT_EQ(pelscan({}).exitCode, kExitNoDevice);
}

// A failure at the device ends the scan at once, on a platform that shows
// no boxes too: each with its own exit code and words, never the time-out.
struct DeviceFailure {
    const char* name;
    bool paper;  // a sheet in the feeder
    // May be empty, in which case no fault is set before the run.
    std::function<bool(pelx::vdi::DeviceControl&, std::string*)> fault;
    // 0 leaves the device alone during the run.
    int duringPage;  // 1: the device goes off-line during the page, 2: it loses its cable
    QStringList args;
    int exitCode;
    // Matched with its case, while boxSays is matched without.
    const char* says;
    const char* boxSays;  // a word of the box text on standard error
};
// Found by GoogleTest through the argument's type; failure messages then show the case's name
// instead of the bytes of the struct.
void PrintTo(const DeviceFailure& c, std::ostream* os) {
    *os << c.name;
}

class PelscanFailureTest : public PelscanRunTest,
                           public ::testing::WithParamInterface<DeviceFailure> {};

// Sets up the device first, then starts the program, because paper and faults must be there when
// the scan begins. Cases with duringPage also act while the program runs. Nothing may be printed
// on standard output in any case, and standard error must hold both the program's own words and
// those of the box.
TEST_P(PelscanFailureTest, EndsAtOnceWithItsOwnExitCode) {
    const DeviceFailure& c = GetParam();
    install();
    std::string error;
    pelx::vdi::DeviceControl device;
    if (c.paper)
        loadSample();
    if (c.fault) {
        ASSERT_TRUE(c.fault(device, &error)) << error;
    }
    std::function<void()> meanwhile;
    if (c.duringPage) {
        // A long page time keeps the page in progress while the helper below notices it and acts;
        // with the short time from install() the page could be over first.
        ASSERT_TRUE(device.setPageTime(20000, &error)) << error;
        meanwhile = [unplug = c.duringPage == 2] {
            pelx::vdi::DeviceControl d;
            // Waits until the device reports that it is in use, so the break falls into the scan
            // and not before it. It gives up after 2000 rounds of 10 ms, about 20 seconds, and
            // then changes the device all the same, so a program that never starts scanning cannot
            // hang the test.
            for (int i = 0; i < 2000; ++i) {
                if (d.report().find("scanner: in use") != std::string::npos)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            std::string e;
            EXPECT_TRUE(unplug ? d.setConnected(false, &e) : d.setOnline(false, &e)) << e;
        };
    }
    QStringList args = {"--resolution", "75"};
    // Appended last, so a case could also replace the resolution, as the last value of an option
    // counts.
    args += c.args;
    const Run run = pelscan(args, Boxes::Offscreen, meanwhile);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.contains(c.says)) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(c.boxSays, Qt::CaseInsensitive)) << run.err.toStdString();
}

// An empty feeder and a no-paper status during a page must look the same to the caller, though one
// case has no sheet and the other has. The two busy cases share one fault and differ only in the
// time allowed: with 60 seconds the library gives up first and the code is kExitBusy, with 2
// seconds the time-out comes first. The names become part of the test names, so they must be
// unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Device, PelscanFailureTest,
    ::testing::Values(
        DeviceFailure{
            "EmptyFeeder", 0, {}, 0, {}, kExitNoPaper, "feeder is empty", "feeder is empty"},
        DeviceFailure{"NoPaperStatus",
                      true,
                      [](pelx::vdi::DeviceControl& d, std::string* e) {
                          return d.faultUploadError(VDI_E_NO_PAPER, e);
                      },
                      0,
                      {},
                      kExitNoPaper,
                      "feeder is empty",
                      "feeder is empty"},
        DeviceFailure{
            "UploadError",
            true,
            [](pelx::vdi::DeviceControl& d, std::string* e) { return d.faultUploadError(-5, e); },
            0,
            {},
            kExitDeviceFailed,
            "could not scan the page: ",
            "could not be scanned"},
        DeviceFailure{"OfflineDuringPage",
                      true,
                      {},
                      1,
                      {},
                      kExitOffline,
                      "went off-line",
                      "could not be scanned"},
        DeviceFailure{"UnpluggedDuringPage",
                      true,
                      {},
                      2,
                      {},
                      kExitOffline,
                      "connection to the device broke",
                      "could not be scanned"},
        DeviceFailure{
            "BusyPastTheLibrarysWait",
            true,
            [](pelx::vdi::DeviceControl& d, std::string* e) { return d.faultBusy(40, e); },
            0,
            {"--timeout", "60"},
            kExitBusy,
            "stayed busy",
            "busy"},
        DeviceFailure{
            "BusyPastTheTimeOut",
            true,
            [](pelx::vdi::DeviceControl& d, std::string* e) { return d.faultBusy(40, e); },
            0,
            {"--timeout", "2"},
            kExitTimeout,
            "time allowed",
            "busy"}),
    [](const ::testing::TestParamInfo<DeviceFailure>& i) { return std::string(i.param.name); });

// Calls the mapping directly, without a device or a process, which also reaches statuses that the
// runs above do not produce, such as a jam or a failed lamp.
TEST(PelscanFailureReportTest, StatusesOfTheSameKindShareAnExitCode) {
    EXPECT_EQ(reportFailure(VDI_E_NO_DOCUMENT, "").exitCode, kExitNoPaper);
    const FailureReport lost = reportFailure(VDI_E_CONNECTION_LOST, "");
    EXPECT_EQ(lost.exitCode, kExitOffline);
    // A lost connection shares its exit code with going off-line, so only the message tells the
    // two apart.
    EXPECT_NE(lost.message.find("connection"), std::string::npos) << lost.message;
    EXPECT_EQ(reportFailure(VDI_E_NOT_CONNECTED, "").exitCode, kExitOffline);
    EXPECT_EQ(reportFailure(VDI_E_FEEDER_JAM, "").exitCode, kExitJammed);
    EXPECT_EQ(reportFailure(VDI_E_CANCELLED_AT_DEVICE, "").exitCode, kExitCancelled);
    const FailureReport other = reportFailure(VDI_E_SCAN_LAMP, "The lamp failed.");
    EXPECT_EQ(other.exitCode, kExitDeviceFailed);
    // A status without a code of its own keeps its details in the message: the text passed in,
    // followed by the status number in brackets.
    EXPECT_NE(other.message.find("The lamp failed. (-1913)"), std::string::npos) << other.message;
}

}  // namespace
}  // namespace pelx::pelscan
