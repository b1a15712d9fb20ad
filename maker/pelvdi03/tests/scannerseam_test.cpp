// The SANE device over a fake scanner (no libsane): how settings become
// options, how lines become rows, and uploads with scanner faults and pages
// of unknown length.

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <thread>

#include "paperwatch.h"
#include "pelelo03.h"
#include "pelx/imaging/fileio.h"
#include "pelx/imaging/kitresult.h"
#include "pelx/vdi/devicecontrol.h"
#include "saneconfig.h"
#include "scanner.h"
#include "vdifixture.h"

namespace fs = std::filesystem;
using namespace pelx::vdi;
using namespace pelx::vdi::testing;
namespace img = pelx::imaging;

namespace {

// A scanner with a few options and a frame of lines whose grey is the line number.
class FakeScanner : public Scanner {
public:
    std::vector<std::string> modes = {"Gray", "Color"};
    double maxResolution = 600;
    std::map<std::string, std::string> values;
    // The members are colour flag, bits per sample, bytes per line, pixels per line and lines, so
    // this is 30 lines of 40 grey pixels, one byte each.
    FrameParameters frame{false, 8, 40, 40, 30};
    // The value -1 switches the fault off, because lineAt counts up from 0 and can't match it.
    int failAtLine = -1;  // sane_read fails with a jam at this line
    LONG startStatus = VDI_OK;
    int lineAt = 0;

    // Every accepted option lands in the map, where a test can look it up and number() can read it
    // back. The name "refused" stands for an option the scanner rejects.
    LONG set(const std::string& name, const std::string& value) override {
        if (name == "refused")
            return VDI_E_SCANNER_OPTION;
        values[name] = value;
        return VDI_OK;
    }
    bool has(const std::string& name) override {
        return name == "mode" || name == "resolution" || name == "depth" || name == "br-x" ||
               name == "br-y";
    }
    std::vector<std::string> choices(const std::string& name) override {
        return name == "mode" ? modes : std::vector<std::string>{};
    }
    // Any name other than the two handled here gets the range 0 to 215.9, which is what br-x and
    // br-y rely on.
    bool range(const std::string& name, double* lo, double* hi) override {
        if (name == "resolution") {
            *lo = 50;
            *hi = maxResolution;
            return true;
        }
        if (name == "depth") {
            *lo = 1;
            *hi = 16;
            return true;
        }
        *lo = 0;
        *hi = 215.9;
        return true;
    }
    OptionUnit unit(const std::string&) override { return OptionUnit::Millimetre; }
    // Reads back what set() stored and gives nothing for a name that was not set. std::stod throws
    // on text that doesn't start with a number, so this suits numeric options only, not "mode".
    std::optional<double> number(const std::string& name) override {
        auto it = values.find(name);
        if (it == values.end())
            return std::nullopt;
        return std::stod(it->second);
    }
    // Rewinds to the first line even when the status is a failure, so each start begins a fresh
    // page.
    LONG start() override {
        lineAt = 0;
        return startStatus;
    }
    LONG parameters(FrameParameters* out) override {
        *out = frame;
        return VDI_OK;
    }
    // Hands out one whole line per call. The return value 1 means the page is over, which is the
    // only way a caller learns the length when frame.lines is not positive; 25 lines are then
    // given. The fault is tested before the end of the page, so a jam set at the line just past
    // the last one still shows.
    LONG read(uint8_t* buffer, int size, int* got) override {
        *got = 0;
        const int total = frame.lines > 0 ? frame.lines : 25;
        if (lineAt == failAtLine)
            return VDI_E_FEEDER_JAM;
        if (lineAt >= total)
            return 1;
        if (size < frame.bytesPerLine)
            return VDI_E_SCANNER_IO;
        std::memset(buffer, lineAt * 8, static_cast<size_t>(frame.bytesPerLine));
        *got = frame.bytesPerLine;
        ++lineAt;
        return VDI_OK;
    }
    void cancel() override {}
};

class FakeBackend : public ScannerBackend {
public:
    FakeScanner model;
    std::unique_ptr<Scanner> open(const std::string& device, LONG* status) override {
        if (device != "fake") {
            *status = VDI_E_SCANNER_OPEN;
            return nullptr;
        }
        *status = VDI_OK;
        // The scanner is a copy of the model, so a change to the model takes effect at the next
        // open, and lines read from one scanner don't move the model's position.
        return std::make_unique<FakeScanner>(model);
    }
};

ScanSettings settings(int bits, int res, int enlarge = 1) {
    ScanSettings s;
    s.bitsPerPixel = bits;
    s.resolution = res;
    s.enlarge = enlarge;
    return s;
}

// One scanner is configured several times, and its values map is not cleared between the calls.
// Each step therefore checks options that the latest call must have written again.
TEST(ScannerOptions, SettingsBecomeTheScannersOwnOptions) {
    FakeScanner s;
    ScanPlan plan;
    ASSERT_EQ(configureScanner(s, settings(8, 300, 2), "", &plan), VDI_OK);
    EXPECT_EQ(s.values["mode"], "Gray");
    EXPECT_EQ(s.values["depth"], "8");
    // 300 dpi enlarged twice needs 600, which is within maxResolution, so no enlargement is left
    // for later. With the limit at 300 below, 300 times 4 is out of reach and the whole factor
    // stays in the plan.
    EXPECT_EQ(plan.scanResolution, 600);  // the scanner reaches 600 itself
    EXPECT_EQ(plan.enlarge, 1);
    EXPECT_EQ(s.values["br-x"], "215.900");  // the sensor's width, within the range

    s.maxResolution = 300;
    ASSERT_EQ(configureScanner(s, settings(24, 300, 4), "", &plan), VDI_OK);
    EXPECT_EQ(s.values["mode"], "Color");
    EXPECT_EQ(plan.scanResolution, 300);  // enlarged afterwards
    EXPECT_EQ(plan.enlarge, 4);

    ASSERT_EQ(configureScanner(s, settings(1, 200), "", &plan), VDI_OK);
    EXPECT_EQ(s.values["mode"], "Gray");
    EXPECT_EQ(s.values["depth"], "1");  // line art as a one-bit grey
    s.modes = {"Lineart", "Gray"};
    // The third argument holds extra options as name=value pairs split by semicolons. Blanks
    // around a name or value are dropped and the empty entry is skipped. An extra replaces the
    // value worked out from the settings, and "x" is set although has() doesn't know it.
    ASSERT_EQ(configureScanner(s, settings(1, 200), "br-y = 100 ; ;x=1", &plan), VDI_OK);
    EXPECT_EQ(s.values["mode"], "Lineart");
    EXPECT_EQ(s.values["br-y"], "100");
    EXPECT_EQ(s.values["x"], "1");

    // Colour can't be made from a scanner that offers only grey, so this is an error and not a
    // silent change of mode.
    s.modes = {"Gray"};
    EXPECT_EQ(configureScanner(s, settings(24, 300), "", &plan), VDI_E_SCANNER_OPTION);
    EXPECT_EQ(configureScanner(s, settings(8, 300), "refused=1", &plan), VDI_E_SCANNER_OPTION);
}

TEST(ScannerLines, BecomeRowsOfTheAskedDepth) {
    // Two RGB pixels of 16 bits per sample.
    const uint16_t rgb16[6] = {0xFF00, 0x0000, 0x0000, 0x0000, 0x0000, 0xFF00};
    FrameParameters f{true, 16, 12, 2, 1};
    std::vector<uint8_t> out;
    // The first pixel is pure red and the second pure blue. Samples are 16-bit words in the
    // machine's own byte order, and 0xFF00 comes down to 255.
    LineConverter(f, settings(24, 300), 1).convert(reinterpret_cast<const uint8_t*>(rgb16), &out);
    EXPECT_EQ(out, (std::vector<uint8_t>{0, 0, 255, 255, 0, 0}));  // blue, green, red
    out.clear();
    LineConverter(f, settings(8, 300), 1).convert(reinterpret_cast<const uint8_t*>(rgb16), &out);
    // The usual luminance weights give 0.299 x 255 = 76 for the red pixel and 0.114 x 255 = 29 for
    // the blue one.
    EXPECT_EQ(out, (std::vector<uint8_t>{76, 29}));  // the two greys

    const uint8_t grey[3] = {10, 200, 90};
    FrameParameters g{false, 8, 3, 3, 1};
    out.clear();
    // Enlarging by 2 doubles each pixel and then the whole row, so one line of 3 pixels gives two
    // rows of 6.
    LineConverter(g, settings(8, 300), 2).convert(grey, &out);
    EXPECT_EQ(out, (std::vector<uint8_t>{10, 10, 200, 200, 90, 90, 10, 10, 200, 200, 90, 90}));
    out.clear();
    LineConverter(g, settings(1, 300), 1).convert(grey, &out);
    // Dark, light, dark gives the bits 1, 0, 1, filled from the top of the byte: 1010 0000. The
    // unused bits stay 0.
    EXPECT_EQ(out, (std::vector<uint8_t>{0xA0}));  // dark pixels are the 1 bits
}

class FakeScannerUpload : public VdiTest {
protected:
    void SetUp() override {
        VdiTest::SetUp();
        // The fake has to be in place before useDevice selects "sane:fake". The earlier backend is
        // kept so that TearDown can put it back for the tests that follow.
        previous_ = setScannerBackend(&backend_);
        std::string error;
        ASSERT_TRUE(useDevice("sane:fake", &error)) << error;
    }
    void TearDown() override {
        setScannerBackend(previous_);
        VdiTest::TearDown();
    }
    // Runs a whole one-page upload and returns the status carried by its end notice, or 1 if no
    // notice came. The search covers all recorded messages, so a test that uploads twice must
    // clear them in between, or the first upload's notice would end the second wait at once.
    LONG upload(const fs::path& file) {
        const HVDICLIENT c = client();
        HUPDNSESSION s = 0;
        EXPECT_EQ(vdiUpDnCreate(c, VDI_SESSION_SCAN_UPLOAD, recorder(), 0x40A, 6 | 0x1508, &s),
                  VDI_OK);
        const VDISCANPARMS p{24, 8, 100, 50, 0, 0, 0, 0, 0};
        EXPECT_EQ(vdiUpDnSetScanParms(s, &p), VDI_OK);
        VDIUPLOADCFG cfg{};
        std::strncpy(cfg.szPath, file.c_str(), sizeof cfg.szPath - 1);
        cfg.wPageCount = 1;
        cfg.wFormat = VDI_FORMAT_BMP;
        EXPECT_EQ(vdiUpDnCfgUpload(s, &cfg), VDI_OK);
        EXPECT_EQ(vdiUpDnTrigger(s), VDI_OK);
        std::optional<LONG> end;
        EXPECT_TRUE(pumpUntil([&] {
            for (const auto& m : messages())
                if (m.wParam == UDN_END_OF_DATA)
                    end = static_cast<LONG>(m.lParam);
            return end.has_value();
        }));
        return end.value_or(1);
    }
    FakeBackend backend_;
    ScannerBackend* previous_ = nullptr;
};

TEST_F(FakeScannerUpload, APageOfUnknownLengthKeepsEveryLine) {
    backend_.model.frame.lines = -1;  // a hand scanner: 25 lines, told only at the end
    const fs::path file = tempDir() / "pelx1.bmp";
    ASSERT_EQ(upload(file), 0);
    img::ImageRecord page;
    ASSERT_EQ(img::loadFile(file, page), img::kSuccess);
    EXPECT_EQ(page.width, 40);
    EXPECT_EQ(page.height, 25);
    // The last line has its own grey, 192, so this shows that the final line was kept and not just
    // that the height is right.
    EXPECT_EQ(page.scanLine(24)[0], 24 * 8);
}

TEST_F(FakeScannerUpload, AScannerFaultAtStartOrMidPageEndsWithItsStatus) {
    backend_.model.failAtLine = 10;
    EXPECT_EQ(upload(tempDir() / "a.bmp"), VDI_E_FEEDER_JAM);
    clearMessages();
    backend_.model.failAtLine = -1;
    backend_.model.startStatus = VDI_E_NO_PAPER;
    EXPECT_EQ(upload(tempDir() / "b.bmp"), VDI_E_NO_PAPER);
}

// A scanner whose only option is a paper sensor the test moves.
class SensorBackend : public ScannerBackend {
public:
    // These are atomic because the sensor is polled on another thread while the test moves the
    // paper and reads the counters.
    std::atomic<int> paper{0};
    std::atomic<int> reads{0};
    std::atomic<int> opens{0};
    std::atomic<bool> hasSensor{true};

    std::unique_ptr<Scanner> open(const std::string&, LONG* status) override {
        ++opens;
        *status = VDI_OK;
        return std::make_unique<SensorScanner>(this);
    }

private:
    // Holds a pointer to the backend, not a copy of its state, so a scanner that is already open
    // sees the paper move. The backend must therefore outlive every scanner it opened.
    class SensorScanner : public FakeScanner {
    public:
        explicit SensorScanner(SensorBackend* b) : backend_(b) {}
        // No value means there is no such sensor. Only answered readings are counted in reads, so
        // that counter stays at 0 for a scanner without one.
        std::optional<double> number(const std::string& name) override {
            if (name != "page-loaded" || !backend_->hasSensor)
                return std::nullopt;
            ++backend_->reads;
            return backend_->paper.load();
        }

    private:
        SensorBackend* backend_;
    };
};

class PaperSensor : public VdiTest {
protected:
    void SetUp() override {
        VdiTest::SetUp();
        // Polling every 20 ms lets settle(), at 150 ms, span about seven polls.
        setPaperPollInterval(std::chrono::milliseconds(20));
        previous_ = setScannerBackend(&backend_);
        std::string error;
        ASSERT_TRUE(useDevice("sane:fake", &error)) << error;
    }
    void TearDown() override {
        // The order matters: the triggers are released first, then the clients and their watch go,
        // and only then is the backend swapped, since the watch may still use scanners that point
        // into backend_.
        for (HOBJECT h : held_)
            ObjUnregisterObject(h);
        VdiTest::TearDown();  // the clients go, and with them the watch
        setScannerBackend(previous_);
        setPaperPollInterval(std::chrono::seconds(1));
    }
    HOBJECT holdTrigger(DWORD device) {
        const HOBJECT h = ObjRegisterObject("UITrigger", device);
        held_.push_back(h);
        return h;
    }
    // Starts from -1, which is none of the values the tests look for: 0 for no news, 1 for paper
    // present and 2 for an emptied feeder.
    static LONG value(HOBJECT h) {
        LONG v = -1;
        WORD type = 0;
        ObjGetValue(h, &type, &v, sizeof v);
        return v;
    }
    static void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(150)); }
    SensorBackend backend_;
    ScannerBackend* previous_ = nullptr;
    std::vector<HOBJECT> held_;
};

TEST_F(PaperSensor, PaperRaisesUITriggerWhileAProgramHoldsIt) {
    const HVDICLIENT c = client();
    const DWORD device = static_cast<DWORD>(vdiDevGetInfo(c, VDI_INFO_DEVICE_ID));
    backend_.paper = 1;
    settle();
    EXPECT_EQ(backend_.reads, 0) << "nobody holds UITrigger: the sensor is left alone";

    const HOBJECT trigger = holdTrigger(device);
    ASSERT_TRUE(pumpUntil([&] { return value(trigger) == 1; })) << "paper already waiting";
    // Writing 0 marks the notice as taken. If the watch reported the state at each poll and not
    // just its changes, the value would be back at 1 after settle().
    ObjSetValueInt(trigger, 0, 0);  // the prompt takes the notice
    settle();
    EXPECT_EQ(value(trigger), 0) << "paper that stays is told once";
    backend_.paper = 0;
    ASSERT_TRUE(pumpUntil([&] { return value(trigger) == 2; })) << "the feeder emptied";
    backend_.paper = 1;
    ASSERT_TRUE(pumpUntil([&] { return value(trigger) == 1; })) << "paper put in again";

    ObjUnregisterObject(trigger);
    // The handle is already unregistered, so it is dropped from the list to keep TearDown from
    // releasing it a second time.
    held_.clear();
    // The first pause lets a poll that was under way finish. The count is taken after it, so any
    // later increase would mean that polling goes on.
    settle();
    const int reads = backend_.reads;
    settle();
    EXPECT_EQ(backend_.reads, reads) << "polling stopped with the last holder";
}

TEST_F(PaperSensor, AScannerWithoutASensorIsNotReadAgain) {
    backend_.hasSensor = false;
    const HVDICLIENT c = client();
    const HOBJECT trigger = holdTrigger(static_cast<DWORD>(vdiDevGetInfo(c, VDI_INFO_DEVICE_ID)));
    backend_.paper = 1;
    ASSERT_TRUE(pumpUntil([&] { return backend_.opens > 0; }));
    // Several poll intervals pass here; had the watch tried again, the scanner would have been
    // opened more than once.
    settle();
    EXPECT_EQ(backend_.opens, 1) << "looked once, found no sensor";
    EXPECT_EQ(value(trigger), 0);
}

}  // namespace
