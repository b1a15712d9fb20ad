// Uploads from the SANE "test" backend, compared with what scanimage writes
// for the same options. The backend is set up in a configuration folder of
// the test's own (the system's dll.conf leaves it out).

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pelx/imaging/fileio.h"
#include "pelx/imaging/kitresult.h"
#include "pelx/process.h"
#include "pelx/testing/peerprocess.h"
#include "pelx/testing/printcase.h"
#include "pelx/vdi/devicecontrol.h"
#include "vdifixture.h"

namespace fs = std::filesystem;
using namespace pelx::vdi;
using namespace pelx::vdi::testing;
namespace img = pelx::imaging;

namespace {

// Runs scan uploads to their end and checks the resulting files, page counts, notices and status
// values. The fixture writes a SANE configuration and points the environment at it before a test
// selects its scanner, so that the library and the scanimage program work from the same backend
// settings. An upload sets up its session, triggers it and pumps messages until the end-of-data
// notice, while a row callback counts into a field of the fixture. For the comparison, scanimage
// writes a PNM file that is decoded to RGB and held against the uploaded page pixel by pixel.
constexpr UINT kNotice = 0x40A;

// A picture read from a PNM file (P4, P5, P6) as 0xRRGGBB pixels.
struct Pnm {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

// Fails on a size that is not positive, on samples wider than one byte and on a file that ends
// early. A type other than P4 or P6 is read as one grey byte per pixel.
bool readPnm(const fs::path& file, Pnm* out) {
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    in >> magic;
    auto number = [&] {
        int v = 0;
        // PNM headers may hold comment lines starting with #, so they are skipped before each
        // number.
        while (in >> std::ws && in.peek() == '#')
            in.ignore(1 << 20, '\n');
        in >> v;
        return v;
    };
    out->width = number();
    out->height = number();
    // A bitmap header has no maximum value. Asking for one would read into the pixel data.
    const int maxval = magic == "P4" ? 1 : number();
    // Exactly one whitespace byte ends the header. Skipping more would lose pixels whose bytes
    // happen to look like spaces or line ends.
    in.get();
    if (maxval > 255 || out->width <= 0 || out->height <= 0)
        return false;
    out->pixels.resize(size_t(out->width) * out->height);
    for (int y = 0; y < out->height; ++y) {
        if (magic == "P4") {
            // Bitmap rows are padded to whole bytes, leftmost pixel in the highest bit, and a set
            // bit is black. A width of 10 takes 2 bytes, and pixel 9 is bit 0x40 of the second.
            std::vector<unsigned char> row((out->width + 7) / 8);
            in.read(reinterpret_cast<char*>(row.data()), static_cast<std::streamsize>(row.size()));
            for (int x = 0; x < out->width; ++x)
                out->pixels[size_t(y) * out->width + x] =
                    (row[x >> 3] & (0x80 >> (x & 7))) ? 0 : 0xFFFFFF;
        } else {
            const int n = magic == "P6" ? 3 : 1;
            std::vector<unsigned char> row(size_t(out->width) * n);
            in.read(reinterpret_cast<char*>(row.data()), static_cast<std::streamsize>(row.size()));
            for (int x = 0; x < out->width; ++x) {
                const unsigned char* p = &row[size_t(x) * n];
                // Grey is repeated in all three channels, so 0x80 becomes 0x808080 and can be
                // compared with an RGB pixel.
                out->pixels[size_t(y) * out->width + x] =
                    n == 3 ? (uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2])
                           : (uint32_t(p[0]) * 0x010101u);
            }
        }
    }
    // A short read leaves the stream in a failed state, so a truncated picture is reported here.
    return bool(in);
}

class SaneUpload : public VdiTest {
protected:
    void SetUp() override {
        VdiTest::SetUp();
        const fs::path config = tempDir() / "sane.d";
        fs::create_directories(config);
        // The SANE loader takes its list of backends from this file. With only one named, scanners
        // attached to the machine stay out of the test.
        std::ofstream(config / "dll.conf") << "test\n";
        // A scan area large enough for a full page (the stock file stops at 200 mm).
        std::ofstream(config / "test.conf") << "number_of_devices 1\n"
                                               "mode Gray\ndepth 8\nhand-scanner false\n"
                                               "three-pass false\nthree-pass-order RGB\n"
                                               "resolution_min 1.0\nresolution_max 1200.0\n"
                                               "resolution_quant 1.0\nresolution 50.0\n"
                                               "test-picture \"Solid black\"\n"
                                               "invert-endianess false\nread-limit false\n"
                                               "read-limit-size 1\nread-delay false\n"
                                               "read-delay-duration 1000\n"
                                               "read-status-code \"Default\"\n"
                                               "fuzzy-parameters false\nppl-loss 0\n"
                                               "non-blocking false\nselect-fd false\n"
                                               "enable-test-options false\n"
                                               "geometry_min 0.0\ngeometry_max 400.0\n"
                                               "geometry_quant 1.0\n"
                                               "tl_x 0.0\ntl_y 0.0\nbr_x 80.0\nbr_y 100.0\n";
        // SANE searches this folder for its configuration in place of the default one, so it must
        // be set before the backend is first loaded.
        setEnv("SANE_CONFIG_DIR", config.string());
    }

    // Options are name=value pairs separated by semicolons. A failed assertion leaves only this
    // helper, and the calling test goes on.
    void useScanner(const std::string& options) {
        std::string error;
        ASSERT_TRUE(useDevice("sane:test", &error, options)) << error;
    }

    // Runs an upload and waits for its end. The end status.
    LONG upload(WORD bits, WORD res, const fs::path& file, WORD format, WORD pages = 1) {
        const HVDICLIENT c = client();
        HUPDNSESSION s = 0;
        EXPECT_EQ(vdiUpDnCreate(c, VDI_SESSION_SCAN_UPLOAD, recorder(), kNotice, 6 | 0x1508, &s),
                  VDI_OK);
        const VDISCANPARMS p{24, bits, res, 50, 0, 0, 0, 0, 0};
        EXPECT_EQ(vdiUpDnSetScanParms(s, &p), VDI_OK);
        VDIUPLOADCFG cfg{};
        std::strncpy(cfg.szPath, file.c_str(), sizeof cfg.szPath - 1);
        cfg.wPageCount = pages;
        cfg.wFormat = format;
        EXPECT_EQ(vdiUpDnCfgUpload(s, &cfg), VDI_OK);
        // The count belongs to one upload, so it is reset before the trigger lets rows arrive.
        rows_ = 0;
        // The callback is a plain function without access to the fixture, so it gets the address
        // of the counter as its data.
        EXPECT_EQ(vdiUpDnSetPeekFunc(s, &SaneUpload::countRow, &rows_, 0), VDI_OK);
        EXPECT_EQ(vdiUpDnTrigger(s), VDI_OK);
        std::optional<LONG> end;
        EXPECT_TRUE(pumpUntil([&] {
            // The whole list is searched on each pass, so an end notice from an earlier upload
            // would be taken for this one. Each test therefore uploads once.
            for (const auto& m : messages())
                if (m.message == kNotice && m.wParam == UDN_END_OF_DATA)
                    end = static_cast<LONG>(m.lParam);
            return end.has_value();
        }));
        vdiUpDnDestroy(s);
        // Without an end notice the result is 1, which a test expecting 0 cannot mistake for
        // success.
        return end.value_or(1);
    }

    // It answers 1 for each row, and with that answer the scan runs on to the last row, as the
    // comparison with the picture height shows.
    static LONG countRow(DWORD, PEEKROWREC*, void* data) {
        ++*static_cast<int*>(data);
        return 1;
    }

    // The arguments go as a list, so "Color pattern" stays one argument despite its space.
    // Failures are recorded but a path is still returned, and reading the picture then fails too.
    // A second call in one test would overwrite the first picture.
    fs::path scanimage(const std::vector<std::string>& options) {
        const fs::path out = tempDir() / "scanimage.pnm";
        std::vector<std::string> argv = {"scanimage",    "-d", "test",
                                         "--format=pnm", "-o", out.string()};
        argv.insert(argv.end(), options.begin(), options.end());
        const auto started = pelx::spawnProcess(argv);
        EXPECT_TRUE(started.started()) << started.message;
        const auto exit = pelx::waitForProcess(started.pid, std::chrono::seconds(60));
        EXPECT_EQ(exit.status, pelx::ProcessExit::Status::Exited);
        EXPECT_EQ(exit.code, 0);
        return out;
    }

    int rows_ = 0;
};

// One way of scanning, told twice: bits and resolution for the upload, and the mode options that
// make scanimage deliver the same pixels.
struct SaneCase {
    const char* name;
    WORD bits;
    WORD resolution;
    WORD format;
    std::vector<std::string> scanimageMode;
};
using pelx::testing::PrintTo;

class SaneCompare : public SaneUpload, public ::testing::WithParamInterface<SaneCase> {};

TEST_P(SaneCompare, ThePageIsWhatScanimageWritesForTheSameOptions) {
    const SaneCase& sc = GetParam();
    useScanner("test-picture=Color pattern;br-x=100;br-y=80");
    const fs::path file = tempDir() / "pelx1.page";
    ASSERT_EQ(upload(sc.bits, sc.resolution, file, sc.format), 0);

    std::vector<std::string> options = sc.scanimageMode;
    // scanimage takes a width and height where the device options above name the bottom right
    // corner. The two agree only because left and top are 0.
    const std::vector<std::string> common = {"--resolution",
                                             std::to_string(sc.resolution),
                                             "--test-picture",
                                             "Color pattern",
                                             "-l",
                                             "0",
                                             "-t",
                                             "0",
                                             "-x",
                                             "100",
                                             "-y",
                                             "80"};
    options.insert(options.end(), common.begin(), common.end());
    Pnm expected;
    ASSERT_TRUE(readPnm(scanimage(options), &expected));

    img::ImageRecord page;
    ASSERT_EQ(img::loadFile(file, page), img::kSuccess);
    EXPECT_EQ(page.bitsPerPixel, sc.bits);
    EXPECT_EQ(page.xResolution, sc.resolution);
    // The sizes must match before the loop below, which uses the page's width and height to index
    // the expected pixels.
    ASSERT_EQ(page.width, expected.width);
    ASSERT_EQ(page.height, expected.height);
    // The row callback came once for each line of the picture.
    EXPECT_EQ(rows_, expected.height);
    // Differences are counted and checked once, so a wrong page gives one failure instead of one
    // for each pixel.
    int differ = 0;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x)
            differ += img::pixelRgb(page, x, y) != expected.pixels[size_t(y) * page.width + x];
    EXPECT_EQ(differ, 0);
}

// 24 bits correspond to Color with three samples of 8 bits, and 1 bit to Gray at depth 1. The
// names become part of the test names, so they must be distinct and contain no spaces.
INSTANTIATE_TEST_SUITE_P(
    Modes, SaneCompare,
    ::testing::Values(
        SaneCase{"Grey", 8, 100, VDI_FORMAT_BMP, {"--mode", "Gray", "--depth", "8"}},
        SaneCase{"Colour", 24, 75, VDI_FORMAT_BMP, {"--mode", "Color", "--depth", "8"}},
        SaneCase{"LineArt", 1, 150, VDI_FORMAT_TIFF, {"--mode", "Gray", "--depth", "1"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaneUpload, TheDocumentFeederGivesEveryPageIntoOneFile) {
    useScanner("test-picture=Grid;br-x=50;br-y=50");
    const fs::path file = tempDir() / "pelx1.dcx";
    // 500 is only an upper limit. The feeder runs empty long before, and that ends the upload with
    // 0 and not with an error.
    ASSERT_EQ(upload(1, 75, file, VDI_FORMAT_DCX, 500), 0);
    int32_t pages = 0;
    ASSERT_EQ(img::pageCount(file, pages), img::kSuccess);
    EXPECT_EQ(pages, 10);  // the backend's feeder holds ten sheets
    int notices = 0;
    for (const auto& m : messages())
        notices += m.wParam == UDN_NEW_PAGE;
    EXPECT_EQ(notices, 10);
}

TEST_F(SaneUpload, ACopyIsAScanPrintedOnTheDesktopsPrinter) {
    useScanner("test-picture=Grid;br-x=50;br-y=50");
    const fs::path pdf = tempDir() / "copy.pdf";
    // The printed copy is written to this path, which has to be set before the download starts.
    setEnv("PELX_COPY_PDF", pdf.string());
    const HVDICLIENT c = client();
    const HWND w = recorder();
    HUPDNSESSION up = 0, down = 0;
    auto ended = [&](UINT message) {
        return pumpUntil([&] {
            for (const auto& m : messages())
                if (m.message == message)
                    return true;
            return false;
        });
    };
    ASSERT_EQ(vdiUpDnUploadCopy(c, w, 2030, 1024, 2, 2, 50, 100, 0, 2, 0, 0, &up), VDI_OK);
    ASSERT_TRUE(ended(2030));
    // The wait looks for the answer anywhere in the list, but this reads the last message, so it
    // relies on the answer being the latest one.
    EXPECT_EQ(messages().back().lParam, 0);
    vdiUpDnDestroy(up);
    ASSERT_EQ(vdiUpDnDownloadCopy(c, w, 2031, 1024, 2, 2, 50, 100, 0, 2, 0, &down), VDI_OK);
    ASSERT_TRUE(ended(2031));
    EXPECT_EQ(messages().back().lParam, 0);
    vdiUpDnDestroy(down);
    std::ifstream in(pdf, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    // A PDF file begins with this mark, so finding it at position 0 shows that a document was
    // written.
    EXPECT_EQ(bytes.str().rfind("%PDF", 0), 0u);
}

TEST_F(SaneUpload, AScannerFaultEndsTheUploadWithItsStatus) {
    // The option makes the backend's reads return a paper jam, which has to come out as the
    // library's own feeder status.
    useScanner("read-return-value=SANE_STATUS_JAMMED;br-x=50;br-y=50");
    const fs::path file = tempDir() / "pelx1.bmp";
    EXPECT_EQ(upload(8, 75, file, VDI_FORMAT_BMP), VDI_E_FEEDER_JAM);
    // A failed scan leaves no file behind, not even a partial one.
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(SaneUpload, AnUnknownScannerFailsTheUploadAndThePortTest) {
    std::string error;
    // Selecting the device succeeds even for a backend that does not exist. The error shows only
    // when the scanner is needed, with one status for the port test and another for the upload.
    ASSERT_TRUE(useDevice("sane:nosuchbackend", &error)) << error;
    const HVDICLIENT c = client();
    EXPECT_EQ(vdiDevTestPort(c, 0, 8, 0, 0), VDI_E_PORT_TEST);
    EXPECT_EQ(upload(8, 75, tempDir() / "pelx1.bmp", VDI_FORMAT_BMP), VDI_E_SCANNER_OPEN);
}

TEST_F(SaneUpload, DeviceObjectsAreKeptLocallyAndTheScannerGivesItsLimits) {
    useScanner("");
    const HVDICLIENT c = client();
    // The limit is the resolution_max of 1200 written to test.conf in SetUp, so the two must be
    // changed together.
    EXPECT_EQ(vdiDevGetInfo(c, VDI_INFO_MAX_RES), 1200);
    EXPECT_EQ(vdiDevTestPort(c, 0, 8, 0, 0), VDI_OK);
    // Volume means nothing to a scanner, so the 33 read back below comes from the library's own
    // store.
    EXPECT_GT(vdiUIMSetDOXInteger(c, VDI_OBJ_VOLUME, 33, "volume"), 0);
    LONG v = 0;
    EXPECT_GE(vdiDOXGetObjectValue(c, VDI_OBJ_VOLUME, &v, 4, nullptr, nullptr), 0);
    EXPECT_EQ(v, 33);
}

}  // namespace
