// Without libFuzzer: runs the target once over each file or folder given.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// Supplied by the target linked in; as each target defines this same function, a program holds
// just one.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    std::size_t count = 0;
    auto replay = [&count](const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        ++count;
    };
    for (int i = 1; i < argc; ++i) {
        // Arguments starting with a dash are skipped, so libFuzzer options are not taken for
        // files.
        if (argv[i][0] == '-')
            continue;
        const std::filesystem::path path(argv[i]);
        // Folders are walked with their sub-folders. A path that does not exist is passed over and
        // not counted, so the printed total shows whether the inputs were found.
        if (std::filesystem::is_directory(path)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
                if (entry.is_regular_file())
                    replay(entry.path());
        } else if (std::filesystem::exists(path)) {
            replay(path);
        }
    }
    std::printf("replayed %zu inputs\n", count);
    return 0;
}
