/*
 * Makes the pictures the imaging tests start from, compares pictures by colour, and wraps the file
 * bytes and outside programs some tests need. Both generators write through scanLine and depend
 * only on position and size, so the same arguments give the same picture. Comparison goes through
 * pixelRgb, which lets images of different depth or palette order be matched. The functions share
 * no state.
 */
#include "testimages.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace pelx::imaging::test {

// Gives a busy picture with sharp steps, meant for exact comparison. The grey flag matters only at
// 8 bits.
ImageRecord makePattern(int32_t width, int32_t height, int bpp, bool grey) {
    ImageRecord image;
    EXPECT_EQ(allocateImage(image, width, height, bpp), kSuccess);
    image.xResolution = 200;
    image.yResolution = 100;
    if (bpp == 8 && !grey) {
        for (int i = 0; i < 256; ++i)
            image.palette[size_t(i)] = {uint8_t(i), uint8_t(255 - i), uint8_t((i * 7) & 0xFF), 0};
    }
    // White comes first here, so a set bit is black.
    if (bpp == 1)
        image.palette[0] = {255, 255, 255, 0}, image.palette[1] = {0, 0, 0, 0};
    const int colors = bpp <= 8 ? 1 << bpp : 0;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = image.scanLine(y);
        for (int32_t x = 0; x < width; ++x) {
            if (bpp <= 8) {
                // At 4 bits, (5, 3) gives 15 + 15 + 1 = 31, which modulo 16 is 15. At 1 bit the
                // value is replaced by cells 3 wide and 2 high, a third of them black.
                int v = (x * 3 + y * 5 + (x * y) % 7) % colors;
                if (bpp == 1)
                    v = ((x / 3 + y / 2) % 3 == 0) ? 1 : 0;
                if (bpp == 1)
                    row[x / 8] = uint8_t(v ? row[x / 8] | (0x80 >> (x % 8))
                                           : row[x / 8] & ~(0x80 >> (x % 8)));
                else if (bpp == 4)
                    row[x / 2] =
                        uint8_t((x & 1) ? (row[x / 2] & 0xF0) | v : (row[x / 2] & 0x0F) | (v << 4));
                else
                    row[x] = uint8_t(v);
            } else {
                // The max keeps an image one pixel wide or high from dividing by zero.
                uint8_t r = uint8_t(x * 255 / std::max(width - 1, 1));
                uint8_t g = uint8_t(y * 255 / std::max(height - 1, 1));
                uint8_t b = uint8_t((x * 13 + y * 29) & 0xFF);
                if (bpp == 16) {
                    // Packs 5 bits per channel with red on top, low byte first: pure red is
                    // 0x7C00, stored as 00 7C.
                    unsigned v = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
                    row[x * 2] = uint8_t(v);
                    row[x * 2 + 1] = uint8_t(v >> 8);
                } else {
                    int n = bpp / 8;
                    row[x * n] = b;
                    row[x * n + 1] = g;
                    row[x * n + 2] = r;
                }
            }
        }
    }
    return image;
}

// Gives a smooth picture that lossy formats can hold closely. The depth must be 8 or 24, and both
// sides at least 2 because of the division by width - 1 and height - 1.
ImageRecord makeGradient(int32_t width, int32_t height, int bpp) {
    ImageRecord image;
    EXPECT_EQ(allocateImage(image, width, height, bpp), kSuccess);
    image.xResolution = image.yResolution = 150;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = image.scanLine(y);
        for (int32_t x = 0; x < width; ++x) {
            auto r = uint8_t(x * 255 / (width - 1)), g = uint8_t(y * 255 / (height - 1));
            if (bpp == 8) {
                row[x] = uint8_t((r + g) / 2);
            } else {
                row[x * 3] = uint8_t(255 - r);
                row[x * 3 + 1] = g;
                row[x * 3 + 2] = r;
            }
        }
    }
    return image;
}

// Counts pixels whose worst channel is off by more than the tolerance. Channel errors of 3, 12 and
// 5 pass at tolerance 12, yet all 20 go into the mean. Different sizes give -1 and leave mean
// unset.
int64_t countDifferences(const ImageRecord& a, const ImageRecord& b, int tolerance, double* mean) {
    if (a.width != b.width || a.height != b.height)
        return -1;
    int64_t differ = 0;
    double sum = 0;
    for (int32_t y = 0; y < a.height; ++y)
        for (int32_t x = 0; x < a.width; ++x) {
            uint32_t p = pixelRgb(a, x, y), q = pixelRgb(b, x, y);
            int worst = 0;
            for (int s = 0; s < 24; s += 8) {
                int d = std::abs(int((p >> s) & 0xFF) - int((q >> s) & 0xFF));
                worst = std::max(worst, d);
                sum += d;
            }
            if (worst > tolerance)
                ++differ;
        }
    if (mean)
        *mean = sum / (3.0 * a.width * a.height);
    return differ;
}

// A file that cannot be opened gives an empty vector.
std::vector<uint8_t> readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Starts the program without a shell, so spaces and brackets in arguments arrive unchanged. Error
// output is merged into the returned text, the wait ends after 60 seconds, and a crash sets the
// status to -1.
std::string runTool(const std::string& program, const std::vector<std::string>& args, int* status) {
    QProcess process;
    QStringList list;
    for (const auto& a : args)
        list << QString::fromStdString(a);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QString::fromStdString(program), list);
    process.waitForFinished(60000);
    if (status)
        *status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return process.readAll().toStdString();
}

bool haveTool(const std::string& program) {
    return !QStandardPaths::findExecutable(QString::fromStdString(program)).isEmpty();
}

// Both readers expect the whole value to lie inside the vector. Bytes 34 12 read as 0x1234.
uint16_t le16(const std::vector<uint8_t>& b, size_t at) {
    return uint16_t(b[at] | (b[at + 1] << 8));
}
// Widening before the shift keeps a top byte of 0x80 or more out of the sign bit of an int.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) |
           (uint32_t(b[at + 3]) << 24);
}

}  // namespace pelx::imaging::test
