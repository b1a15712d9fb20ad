// Docking and the shaped window on a real X server: a private Xvfb display
// with openbox as window manager, started here; the prompt runs in the probe
// program (autoprompt_x11probe) on that display.

#include <unistd.h>

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "scanfixture.h"

namespace pelx::autoprompt {
namespace {

using namespace std::chrono_literals;

// Starts a private X server and window manager, runs the probe program on that display and
// compares the lines it prints with the expected ones. SetUp has to go in order: the server must
// own its display number before the environment can name it, and the window manager must answer
// before a probe docks anything. The probe is a separate process because the Qt platform and scale
// factor are fixed when an application starts. The suite runs at scale 1 and 2; the screen doubles
// along with the scale, so the tests reason in 1280 by 800 units throughout.
struct Display {
    QProcess xvfb, wm;
    int number = -1;
};

class X11Test : public pelx::scan::testing::ScanTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        ScanTest::SetUp();
        // Skipping leaves SetUp here, but TearDown still runs; stop() copes with processes that
        // were never started.
        if (QStandardPaths::findExecutable("Xvfb").isEmpty() ||
            QStandardPaths::findExecutable("openbox").isEmpty())
            GTEST_SKIP() << "Xvfb or openbox is not installed: the docking tests need a real X "
                            "server with a window manager";
        const int scale = GetParam();
        // Starting from the process id keeps parallel test runs apart. Process 1234 gives 34, so
        // it tries 174, then 181, 188 and so on, below 540.
        for (int n = 140 + getpid() % 200; n < 540 && display_.number < 0; n += 7) {
            // A socket or lock file means the number is taken or was left behind, so it is passed
            // over without starting a server.
            if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)) ||
                std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock"))
                continue;
            const QString size = scale == 2 ? "2560x1600x24" : "1280x800x24";
            display_.xvfb.start(
                "Xvfb", {":" + QString::number(n), "-screen", "0", size, "-nolisten", "tcp"});
            // The number is recorded only once the server is known to be ours; otherwise that
            // server is stopped and the loop moves on.
            if (ownsDisplay(n))
                display_.number = n;
            else
                stop(display_.xvfb);
        }
        ASSERT_GE(display_.number, 0) << "no free display for Xvfb";
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert("DISPLAY", ":" + QString::number(display_.number));
        env_.insert("QT_QPA_PLATFORM", "xcb");
        // A fresh home keeps the user's own openbox and Qt settings from changing the result.
        env_.insert("HOME", QString::fromStdString(tempDir().string()));
        const auto runtime = tempDir() / "runtime";
        std::filesystem::create_directories(runtime);
        // The runtime directory has to be accessible to its owner alone, or Qt complains about its
        // permissions.
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        env_.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.string()));
        if (scale == 2)
            env_.insert("QT_SCALE_FACTOR", "2");
        display_.wm.setProcessEnvironment(env_);
        display_.wm.start("openbox", {"--sm-disable"});
        ASSERT_TRUE(waitForWindowManager()) << "openbox did not start";
    }
    // The window manager goes first, while the server it is connected to still runs; the base
    // fixture comes last.
    void TearDown() override {
        stop(display_.wm);
        stop(display_.xvfb);
        ScanTest::TearDown();
    }
    static void stop(QProcess& p) {
        if (p.state() == QProcess::NotRunning)
            return;
        p.terminate();
        // The process gets three seconds to end by itself before it is killed. The final wait
        // collects it, so the QProcess is not destroyed while still running.
        if (!p.waitForFinished(3000))
            p.kill();
        p.waitForFinished(1000);
    }
    // The display is ours when its lock file names our server (another test
    // may have taken the number a moment before).
    bool ownsDisplay(int n) {
        const auto lock = "/tmp/.X" + std::to_string(n) + "-lock";
        const auto socket = "/tmp/.X11-unix/X" + std::to_string(n);
        // Up to 200 rounds of 50 ms, about ten seconds. A server that has exited ends the wait
        // early.
        for (int i = 0; i < 200; ++i) {
            if (display_.xvfb.state() == QProcess::NotRunning)
                return false;
            std::ifstream in(lock);
            long pid = 0;
            // The lock file holds the server's process id, padded with blanks that >> skips. The
            // socket must exist too, since the lock alone does not show that clients can connect.
            if (in >> pid && pid == display_.xvfb.processId() && std::filesystem::exists(socket))
                return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }
    // A window manager following the EWMH convention sets this root property when it is ready. The
    // text "window id" appears in xprop's output only if the property exists, so an early try
    // simply repeats after 100 ms.
    bool waitForWindowManager() {
        for (int i = 0; i < 300; ++i) {
            QProcess xprop;
            xprop.setProcessEnvironment(env_);
            xprop.start("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"});
            xprop.waitForFinished(3000);
            if (xprop.readAllStandardOutput().contains("window id"))
                return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }
    // Runs the steps in one probe process and returns its output line by line. A non-zero exit is
    // recorded as a failure along with the error output, yet the lines are still returned for the
    // caller's messages.
    std::vector<std::string> probe(const QStringList& steps) {
        QProcess p;
        p.setProcessEnvironment(env_);
        p.start(AUTOPROMPT_PROBE, steps);
        EXPECT_TRUE(p.waitForFinished(60000));
        std::vector<std::string> lines;
        std::istringstream in(p.readAllStandardOutput().toStdString());
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        if (p.exitCode() != 0)
            ADD_FAILURE() << "probe failed: " << p.readAllStandardError().toStdString();
        return lines;
    }
    static std::vector<std::string> starting(const std::vector<std::string>& lines,
                                             const std::string& prefix) {
        std::vector<std::string> out;
        for (const auto& l : lines)
            if (l.rfind(prefix, 0) == 0)
                out.push_back(l);
        return out;
    }
    // The X property counts device pixels, so the units are multiplied by the scale. At scale 2,
    // area(0, 52, 1280, 748) becomes "workarea 0 104 2560 1496".
    std::string area(int x, int y, int w, int h) const {
        const int s = GetParam();
        return "workarea " + std::to_string(x * s) + " " + std::to_string(y * s) + " " +
               std::to_string(w * s) + " " + std::to_string(h * s);
    }

    Display display_;
    QProcessEnvironment env_;
};

TEST_P(X11Test, DockingOnEachEdgeReservesTheStripAndFloatingGivesItBack) {
    const auto lines =
        probe({"workarea", "dock:top", "workarea", "dock:left", "workarea", "dock:right",
               "workarea", "dock:bottom", "workarea", "float:200,200", "wait", "workarea"});
    const auto areas = starting(lines, "workarea");
    ASSERT_EQ(areas.size(), 6u) << ::testing::PrintToString(lines);
    // The skins' thickness: 52 high docked on top or bottom, 84 wide on the sides.
    EXPECT_EQ(areas[0], area(0, 0, 1280, 800));
    // Top takes 52 from the height: 800 - 52 = 748, and the area starts lower. Left takes 84 from
    // the width: 1280 - 84 = 1196. Right and bottom shrink the area without moving its origin.
    // Each result also shows that the strip of the edge before was given back.
    EXPECT_EQ(areas[1], area(0, 52, 1280, 748));
    EXPECT_EQ(areas[2], area(84, 0, 1196, 800));
    EXPECT_EQ(areas[3], area(0, 0, 1196, 800));
    EXPECT_EQ(areas[4], area(0, 0, 1280, 748));
    EXPECT_EQ(areas[5], area(0, 0, 1280, 800));
}

TEST_P(X11Test, TheFloatingWindowIsShapedLikeItsOutline) {
    const auto lines = probe({"float:300,250", "wait", "maskcheck", "hover:1"});
    const auto mask = starting(lines, "mask ");
    // Mismatch reports begin with "mask " as well, so a single line already means that no point
    // disagreed.
    ASSERT_EQ(mask.size(), 1u) << ::testing::PrintToString(lines);
    EXPECT_EQ(mask[0].rfind("mask ok", 0), 0u) << ::testing::PrintToString(lines);
    EXPECT_EQ(starting(lines, "highlight"), std::vector<std::string>{"highlight 1"});
}

TEST_P(X11Test, DraggingSnapsToAnEdgeAndBackToFloating) {
    if (QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    // Grab the floating prompt by its title, drop it at the top; grab the bar
    // right of its buttons, drop it in the middle; then at the left edge.
    const auto lines = probe({"float:500,300", "drag:700,330,640,4", "geometry", "workarea",
                              "drag:1100,26,640,400", "geometry", "workarea", "drag:640,410,3,420",
                              "geometry", "workarea"});
    const auto geometry = starting(lines, "geometry");
    const auto areas = starting(lines, "workarea");
    ASSERT_EQ(geometry.size(), 3u) << ::testing::PrintToString(lines);
    ASSERT_EQ(areas.size(), 3u);
    // The probe prints the edge as a number: 1 after the drop at the top, 6 when floating and 0 at
    // the left. The work area beside it confirms that the strip was really reserved or released.
    EXPECT_NE(geometry[0].find("edge 1"), std::string::npos) << geometry[0];
    EXPECT_EQ(areas[0], area(0, 52, 1280, 748));
    EXPECT_NE(geometry[1].find("edge 6"), std::string::npos) << geometry[1];
    EXPECT_EQ(areas[1], area(0, 0, 1280, 800));
    EXPECT_NE(geometry[2].find("edge 0"), std::string::npos) << geometry[2];
    EXPECT_EQ(areas[2], area(84, 0, 1196, 800));
}

// The scale names the instances x1 and x2.
INSTANTIATE_TEST_SUITE_P(Scale, X11Test, ::testing::Values(1, 2),
                         [](const auto& info) { return "x" + std::to_string(info.param); });

}  // namespace
}  // namespace pelx::autoprompt
