// The test main of every test executable: the Qt application on the offscreen
// platform, a private session directory and data root for the whole run so
// that even a test without the fixture never reaches the user's own files, and
// scripted message-box answers.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "pelx/testing/isolatedtest.h"

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::filesystem::path runDir = pelx::testing::makeTempDir("pelx-run");
    ::setenv("PELX_SESSION_DIR", (runDir / "session").c_str(), 1);
    ::setenv("PELX_ROOT", (runDir / "root").c_str(), 1);
    // No test ever waits on a message box: every box is answered from a
    // script (OK unless a test says otherwise) and recorded in a transcript.
    // A test that wants real windows sets PELX_MSGBOX_SCRIPT to empty.
    {
        const std::filesystem::path script = runDir / "msgbox-script.txt";
        std::ofstream(script) << "default OK\n";
        ::setenv("PELX_MSGBOX_SCRIPT", script.c_str(), 1);
        ::setenv("PELX_MSGBOX_TRANSCRIPT", (runDir / "msgbox-transcript.txt").c_str(), 1);
    }

    ::testing::InitGoogleTest(&argc, argv);
    int result;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    std::error_code ec;
    std::filesystem::remove_all(runDir, ec);
    return result;
}
