/*
 * Loads a real test module, calls a function from it and maps code addresses back to the files
 * they came from, then checks that failed loads and lookups explain themselves. Error texts are
 * compared in part, by the path or symbol they must contain.
 */
#include "pelx/module.h"

#include <gtest/gtest.h>

#include <fstream>

#include "pelx/testing/isolatedtest.h"
#include "systemtest.h"

namespace fs = std::filesystem;

TEST(ModuleTest, LoadsAModuleAndCallsAnExport) {
    std::string error;
    auto module = pelx::Module::load(pelx::testing::testModulePath(), &error);
    ASSERT_TRUE(module) << error;
    auto answer = module->function<int (*)()>("pelxTestModuleAnswer", &error);
    ASSERT_TRUE(answer) << error;
    EXPECT_EQ(answer(), 42);
    // GetModuleFileName of the module's own code and of the program.
    EXPECT_EQ(pelx::modulePathOf(reinterpret_cast<const void*>(answer)),
              fs::canonical(pelx::testing::testModulePath()));
    // helperPath is linked into the test program, so its address must lead to the executable and
    // not to the module.
    EXPECT_EQ(pelx::modulePathOf(reinterpret_cast<const void*>(&pelx::testing::helperPath)),
              pelx::executablePath());

    EXPECT_FALSE(module->symbol("pelxNoSuchExport", &error));
    EXPECT_NE(error.find("pelxNoSuchExport"), std::string::npos) << error;
}

TEST(ModuleTest, FailuresSayWhatCouldNotBeLoaded) {
    std::string error;
    const fs::path missing = "/nonexistent/libpelx-missing.so";
    EXPECT_FALSE(pelx::Module::load(missing, &error));
    EXPECT_NE(error.find(missing.string()), std::string::npos) << error;

    // A file that is there but is no module at all.
    const fs::path dir = pelx::testing::makeTempDir();
    // The temporary stream closes here, so the loader sees the full text. With no fixture in use,
    // the test makes and removes its own directory.
    std::ofstream(dir / "libnotes.so") << "not a module\n";
    EXPECT_FALSE(pelx::Module::load(dir / "libnotes.so", &error));
    EXPECT_NE(error.find("cannot load " + (dir / "libnotes.so").string()), std::string::npos)
        << error;
    fs::remove_all(dir);
}
