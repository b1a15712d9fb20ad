// The test main of every test executable: the Qt application on the offscreen
// platform, and a private session directory and data root for the whole run so
// that even a test without the fixture never reaches the user's own files.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "pelx/testing/isolatedtest.h"

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::filesystem::path runDir = pelx::testing::makeTempDir("pelx-run");
    ::setenv("PELX_SESSION_DIR", (runDir / "session").c_str(), 1);
    ::setenv("PELX_ROOT", (runDir / "root").c_str(), 1);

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
