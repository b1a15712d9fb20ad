// Reading keys of a product-sized ini file: through the parse cache, and with
// the cache flushed before every read (parse each time), for the ratio.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "pelx/atomicfile.h"
#include "pelx/profile.h"

namespace fs = std::filesystem;

namespace {

const std::string& iniFile() {
    static const std::string path = [] {
        std::string dir = (fs::temp_directory_path() / "pelx-bench-XXXXXX").string();
        ::mkdtemp(dir.data());
        ::setenv("PELX_SESSION_DIR", (dir + "/session").c_str(), 1);
        std::string text;
        for (int s = 0; s < 20; ++s) {
            text += "[Section" + std::to_string(s) + "]\n";
            for (int k = 0; k < 25; ++k)
                text += "Key" + std::to_string(k) + " = value of key " + std::to_string(k) + "\n";
        }
        std::string file = dir + "/product.ini";
        pelx::writeFileAtomically(file, text);
        // A file changed in the last two seconds is always compared by content;
        // wait so that the cached case measures the settled path.
        std::this_thread::sleep_for(std::chrono::milliseconds(2100));
        return file;
    }();
    return path;
}

void readKey(benchmark::State& state, bool flush) {
    const std::string& file = iniFile();
    char buf[256];
    for (auto _ : state) {
        if (flush)
            WritePrivateProfileString(nullptr, nullptr, nullptr, file.c_str());
        benchmark::DoNotOptimize(
            GetPrivateProfileString("section17", "KEY20", "", buf, sizeof buf, file.c_str()));
    }
}

void BM_ReadKeyCached(benchmark::State& state) {
    readKey(state, false);
}
void BM_ReadKeyParsedEachTime(benchmark::State& state) {
    readKey(state, true);
}

BENCHMARK(BM_ReadKeyCached);
BENCHMARK(BM_ReadKeyParsedEachTime);

}  // namespace

BENCHMARK_MAIN();
