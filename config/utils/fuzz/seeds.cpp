// Writes a seed corpus into the folder given: small valid inputs of every kind
// the targets take.

#include <QBuffer>
#include <QImage>
#include <filesystem>
#include <fstream>
#include <string>

#include "pefixture.h"

namespace fs = std::filesystem;

namespace {

void write(const fs::path& file, const void* data, std::size_t size) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(static_cast<const char*>(data),
                                                static_cast<std::streamsize>(size));
}

void bitmap(const fs::path& dir, const char* name, QImage image) {
    QByteArray bytes;
    QBuffer out(&bytes);
    image.save(&out, "BMP");
    write(dir / name, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // The same without its file header, as bitmap resources are stored.
    write(dir / (std::string(name) + ".dib"), bytes.constData() + 14,
          static_cast<std::size_t>(bytes.size() - 14));
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path root = argc > 1 ? argv[1] : "seeds";
    QImage indexed(5, 3, QImage::Format_Indexed8);
    indexed.setColorCount(3);
    indexed.setColor(0, qRgb(255, 0, 0));
    indexed.setColor(1, qRgb(0, 255, 0));
    indexed.setColor(2, qRgb(0, 0, 255));
    indexed.fill(1);
    bitmap(root / "dib", "indexed.bmp", indexed);
    bitmap(root / "dib", "mono.bmp", QImage(9, 2, QImage::Format_Mono));
    QImage rgb(3, 3, QImage::Format_RGB888);
    rgb.fill(Qt::cyan);
    bitmap(root / "dib", "rgb.bmp", rgb);
    const unsigned char os2[] = {12, 0, 0, 0, 2, 0, 2, 0, 1, 0, 1, 0, 0, 0, 0, 255, 255, 255,
                                 0x40, 0, 0, 0, 0x80, 0, 0, 0};
    write(root / "dib" / "os2.dib", os2, sizeof os2);

    const auto image = pelx::utils::testing::programImage(
        pelx::utils::testing::versionInfo(0x409, 0x4B0));
    write(root / "version" / "program.exe", image.data(), image.size());

    using namespace std::string_literals;
    // The first byte picks the operation (0 parse, 1 formats, 2 placement, 3 copy).
    const std::string texts[] = {"\0Tue Mar 13 10:30:15 2001"s, "\0" "13 Mar 2001 10:30 P"s,
                                 "\x01" "dddd, d. MMMM yyyy"s, "\x01" "dd.MM.yyyy"s,
                                 "\x02" "4,10,20,300,400"s, "\x03M\xC3\xA4rz \xE4\xB8\xAD"s};
    int n = 0;
    for (const std::string& t : texts)
        write(root / "texts" / ("t" + std::to_string(n++)), t.data(), t.size());
    return 0;
}
