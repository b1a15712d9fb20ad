/*
 * Builds a private manager folder for each test and runs an application session against the data
 * source in it. Opening replaces the session before it, and the scan client that the source
 * registered is found by searching the client list. While a transfer runs, a hook copies the
 * device's page file, and the comparison later reads that copy against the transferred rows.
 * Programs can also be started as child processes with a changed environment and their output
 * collected.
 */
#include "twainfixture.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QColor>
#include <QImage>
#include <fstream>
#include <sstream>

#include "pelx/module.h"
#include "pelx/scanlibrary.h"

extern char** environ;

namespace fs = std::filesystem;

namespace pelx::twain::testing {

// The base class goes first, because the temporary folder and the environment helper come from it.
// A failed copy throws and so fails the test.
void TwainTest::SetUp() {
    ScanTest::SetUp();
    const fs::path folder = twainDir() / "pelx";
    fs::create_directories(folder);
    fs::copy_file(programDir() / "pelx.ds", folder / "pelx.ds");
    setEnv("PELX_TWAIN_DIR", twainDir().string());
    setEnv("PELX_SCAN_LIBRARY", (programDir() / "libpelsci03.so").string());
}

// The session goes first, while the folders and the scan library's environment still exist.
void TwainTest::TearDown() {
    closeSession();
    ScanTest::TearDown();
}

// At most one session lives at a time, so a reference from an earlier call dangles after this one.
// Failures are only recorded, since a reference must be returned.
twainapp::Session& TwainTest::open(const std::string& productName) {
    closeSession();
    session_ = std::make_unique<twainapp::Session>();
    std::string error;
    EXPECT_TRUE(session_->openManager("libtwaindsm.so.2", productName, &error)) << error;
    EXPECT_TRUE(session_->openSource("Scanner", &error)) << error;
    return *session_;
}

void TwainTest::closeSession() {
    session_.reset();
}

// Tells the source's client from others by the TWAIN client in its record. The cast is needed
// because record() is not const.
HSCANCLIENT TwainTest::sourceScanClient() const {
    const auto info = scan::scanClientListInfo();
    for (DWORD client : info.clients)
        if (const_cast<TwainTest*>(this)->record(client).twainClient)
            return client;
    return 0;
}

// The value is the raw 32-bit item, so a FIX32 must arrive as its packed bits and not as a number.
void TwainTest::set(TW_UINT16 cap, TW_UINT16 type, TW_UINT32 value) {
    const auto a = session().setOne(cap, type, value);
    EXPECT_EQ(a.rc, TWRC_SUCCESS) << "capability " << cap << " condition " << a.condition;
}

// The hook holds this fixture's pointer and must not outlive it. Each call copies the first BMP it
// finds and stops, so one call keeps one page.
twainapp::Session::InfoHook TwainTest::keepPages() {
    return [this](const TW_IMAGEINFO&) {
        for (const std::string& name : imageFiles()) {
            if (fs::path(name).extension() != ".bmp")
                continue;
            // Numbered by the pages kept so far, kept0.bmp, kept1.bmp and so on, because copy_file
            // fails when the target exists.
            const fs::path copy = tempDir() / ("kept" + std::to_string(kept_.size()) + ".bmp");
            fs::copy_file(imageDir() / name, copy);
            kept_.push_back(copy);
            return;
        }
    };
}

int TwainTest::run(const std::vector<std::string>& argv, std::string* output,
                   const std::vector<std::string>& env) {
    // Copied because the child's argument list needs writable strings. The pointers taken below
    // stay valid only while this vector is unchanged.
    std::vector<std::string> args = argv;
    // posix_spawn does not search PATH, so a bare name is placed in the build's program folder.
    if (fs::path(args[0]).is_relative())
        args[0] = (programDir() / args[0]).string();
    std::vector<char*> cargv;
    for (auto& a : args)
        cargv.push_back(a.data());
    cargv.push_back(nullptr);
    // The given variables replace the test's own.
    auto overridden = [&](const std::string& entry) {
        // Compares up to and including the equals sign, so PATH= does not match PATHEXT=. Entries
        // must have the form NAME=value.
        for (const std::string& e : env)
            if (entry.compare(0, e.find('=') + 1, e, 0, e.find('=') + 1) == 0)
                return true;
        return false;
    };
    std::vector<std::string> envs;
    for (char** e = environ; *e; ++e)
        if (!overridden(*e))
            envs.emplace_back(*e);
    envs.insert(envs.end(), env.begin(), env.end());
    // Filled only once envs is complete, because growing that vector could move its strings.
    std::vector<char*> cenv;
    for (auto& e : envs)
        cenv.push_back(e.data());
    cenv.push_back(nullptr);
    const fs::path log = tempDir() / "run.log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the order added: standard output is opened onto the log first, then
    // standard error joins it.
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, cargv[0], &actions, nullptr, cargv.data(), cenv.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    // Waits for the end of the child, so the log is complete when it is read.
    waitpid(pid, &status, 0);
    if (output) {
        std::ifstream in(log);
        std::stringstream ss;
        ss << in.rdbuf();
        *output = ss.str();
    }
    // A child ended by a signal gives -1, the same as one that could not be started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string comparePage(const fs::path& file, const twainapp::Page& page, bool vanilla,
                        bool invertGrey) {
    const QImage image(QString::fromStdString(file.string()));
    if (image.isNull())
        return "the kept page cannot be read";
    const int bits = page.info.BitsPerPixel;
    if (image.width() != page.info.ImageWidth || image.height() != page.info.ImageLength)
        return "size differs";
    // Checked before the loop, which indexes the rows without further tests.
    if (page.rows.size() < std::size_t(image.height()) * page.bytesPerRow)
        return "rows missing";
    std::ostringstream why;
    for (int y = 0; y < image.height(); ++y) {
        const unsigned char* row = page.rows.data() + std::size_t(y) * page.bytesPerRow;
        for (int x = 0; x < image.width(); ++x) {
            const QRgb want = image.pixel(x, y);
            bool same = true;
            if (bits == 24) {
                const unsigned char* p = row + 3 * x;
                // A native page stores blue, green, red; a memory page red, green, blue.
                const int r = page.native ? p[2] : p[0];
                const int b = page.native ? p[0] : p[2];
                same = r == qRed(want) && p[1] == qGreen(want) && b == qBlue(want);
            } else if (bits == 8) {
                int v = row[x];
                // Palette entries take 4 bytes, so grey 100 is looked up at byte 400.
                if (page.native)
                    v = page.palette.at(4 * v);  // a grey palette: B = G = R
                else if (invertGrey)
                    v = 255 - v;
                same = v == qGray(want);
            } else {
                // The leftmost pixel is the highest bit: x = 10 is byte 1, shifted by 5.
                const int bit = (row[x / 8] >> (7 - x % 8)) & 1;
                bool dark;
                if (page.native)
                    dark = page.palette.at(4 * bit) < 128;
                else
                    dark = vanilla ? bit == 1 : bit == 0;
                same = dark == (qGray(want) < 128);
            }
            if (!same) {
                why << "pixel " << x << "," << y << " differs";
                return why.str();
            }
        }
    }
    return {};
}

}  // namespace pelx::twain::testing
