// Writes a seed corpus into the folder given: small valid inputs of every kind
// the targets take.

#include <filesystem>
#include <fstream>
#include <string>

#include "pefixture.h"

namespace fs = std::filesystem;

namespace {

void write(const fs::path& file, const void* data, std::size_t size) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path root = argc > 1 ? argv[1] : "seeds";
    const auto image =
        pelx::utils::testing::programImage(pelx::utils::testing::versionInfo(0x409, 0x4B0));
    write(root / "version" / "program.exe", image.data(), image.size());

    using namespace std::string_literals;
    // The first byte picks the operation (0 parse, 1 formats, 2 placement, 3 copy).
    const std::string texts[] = {"\0Tue Mar 13 10:30:15 2001"s,
                                 "\0"
                                 "13 Mar 2001 10:30 P"s,
                                 "\x01"
                                 "dddd, d. MMMM yyyy"s,
                                 "\x01"
                                 "dd.MM.yyyy"s,
                                 "\x02"
                                 "4,10,20,300,400"s,
                                 "\x03M\xC3\xA4rz \xE4\xB8\xAD"s};
    int n = 0;
    for (const std::string& t : texts)
        write(root / "texts" / ("t" + std::to_string(n++)), t.data(), t.size());
    return 0;
}
