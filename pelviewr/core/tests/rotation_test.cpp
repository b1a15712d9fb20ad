// The rotation engine: sizes, direction, depths it refuses, padding, and its
// in-place output against a plain bilinear rotation computed beside it.

#include <gtest/gtest.h>

#include <QFont>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstring>
#include <vector>

#include "pelx/imaging/imagerecord.h"
#include "pelx/viewer/rotationengine.h"

using pelx::imaging::ImageRecord;
using pelx::imaging::RowOrder;
using namespace pelx::viewer;

namespace {

// Passed to rotateInPlace as the fill for uncovered output. It matches the 255 that reference()
// gives to everything outside the source, so the two results can be compared.
const uint8_t kWhite[3] = {255, 255, 255};

// The fill covers the whole buffer, row padding included.
ImageRecord colourImage(int w, int h, RowOrder order, uint8_t value = 0) {
    ImageRecord image;
    image.orientation = order;
    // EXPECT rather than ASSERT, because the ASSERT macros return without a value and cannot be
    // used in a function that returns an image.
    EXPECT_EQ(pelx::imaging::allocateImage(image, w, h, 24), 1);
    std::memset(image.pixels.data(), value, image.pixels.size());
    return image;
}

// Rows are counted in memory order, so in a bottom-up image y0 = 0 is the bottom of the picture.
// Bytes are stored blue, green, red. Nothing is clipped: the rectangle must lie inside the image.
void paint(ImageRecord& image, int x0, int y0, int w, int h, uint8_t b, uint8_t g, uint8_t r) {
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            uint8_t* p = image.memoryRow(y) + x * 3;
            p[0] = b, p[1] = g, p[2] = r;
        }
}

// Works only for depths of whole bytes; below 8 bits the division gives 0 and x would have no
// effect.
const uint8_t* at(const ImageRecord& image, int x, int memoryRow) {
    return image.memoryRow(memoryRow) + x * (image.bitsPerPixel / 8);
}

// Sine and cosine of the angle, and the shift that brings the rotated bounding box back to start
// at (0, 0).
struct Geometry {
    double s, c, x0, y0;
};
// A source point (x, y) maps to (x*c + y*s + x0, -x*s + y*c + y0). The shifts are the negated
// minimum over the four rotated corners. For 100 x 50 at 30 degrees the corner (100, 0) goes to y
// = -50, so y0 = 50, while no corner has a negative x and x0 is 0.
Geometry geometry(int w, int h, double angle) {
    // fmod keeps the sign of its argument, so -330 stays -330 here and becomes 30 only by the
    // addition below.
    double d = std::fmod(angle, 360.0);
    if (d < 0)
        d += 360;
    const double rad = d * 3.14159265359 / 180.0;
    Geometry g{static_cast<float>(std::sin(rad)), static_cast<float>(std::cos(rad)), 0, 0};
    g.x0 = -std::min({0.0, w * g.c, h * g.s, w * g.c + h * g.s});
    g.y0 = -std::min({0.0, -w * g.s, h * g.c, -w * g.s + h * g.c});
    return g;
}

// A plain bilinear rotation in floating point, outside neighbours white.
std::vector<uint8_t> reference(const std::vector<uint8_t>& src, int w, int h, int p, double angle,
                               int outW, int outH, size_t outStride) {
    // Source rows are padded to a multiple of 4 bytes: 150 pixels take 152 bytes in grey and 452
    // in colour.
    const size_t stride = size_t((w * p + 3) / 4 * 4);
    const Geometry g = geometry(w, h, angle);
    std::vector<uint8_t> out(outStride * size_t(outH), 0);
    auto px = [&](int x, int y, int k) -> double {
        if (x < 0 || y < 0 || x >= w || y >= h)
            return 255;
        return src[size_t(y) * stride + size_t(x * p + k)];
    };
    for (int v = 0; v < outH; ++v)
        for (int u = 0; u < outW; ++u) {
            // Works backwards from the centre of each output pixel: undo the shift, then apply the
            // inverse rotation to find the source position.
            const double a = u + 0.5 - g.x0, b = v + 0.5 - g.y0;
            const double sx = a * g.c - b * g.s, sy = a * g.s + b * g.c;
            for (int k = 0; k < p; ++k) {
                double value = 255;
                // The test is on the continuous position, so a pixel whose centre falls outside
                // the source stays pure white, while one within half a pixel of the edge is
                // blended with white through px.
                if (sx >= 0 && sx <= w && sy >= 0 && sy <= h) {
                    const double tx = sx - 0.5, ty = sy - 0.5;
                    // floor, not a plain cast, because tx can be negative. With sx = 0.25, tx is
                    // -0.25, ix is -1 and fx is 0.75: a quarter white and three quarters column 0.
                    // A cast would give ix = 0 and a negative weight.
                    const int ix = int(std::floor(tx)), iy = int(std::floor(ty));
                    const double fx = tx - ix, fy = ty - iy;
                    const double top = px(ix, iy, k) * (1 - fx) + px(ix + 1, iy, k) * fx;
                    const double bottom = px(ix, iy + 1, k) * (1 - fx) + px(ix + 1, iy + 1, k) * fx;
                    value = top * (1 - fy) + bottom * fy;
                }
                out[size_t(v) * outStride + size_t(u * p + k)] = uint8_t(std::lround(value));
            }
        }
    return out;
}

// Both buffers must use the same stride. Only the w * p picture bytes of each row count; padding
// is ignored.
double psnr(const uint8_t* a, const uint8_t* b, int w, int h, int p, size_t stride) {
    double sum = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * p; ++x) {
            const double d =
                double(a[size_t(y) * stride + size_t(x)]) - b[size_t(y) * stride + size_t(x)];
            sum += d * d;
        }
    const double mse = sum / (double(w) * h * p);
    // Identical pictures would divide by zero, so they score 99. A score of 40 dB means a mean
    // square error of about 6.5, or roughly 2.5 levels per byte.
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// A smooth picture with some texture, and a page of text.
std::vector<uint8_t> testPicture(bool text, int w, int h, int p) {
    QImage image(w, h, p == 3 ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
    if (text) {
        image.fill(Qt::white);
        // The painter lives only inside this branch, so it has finished with the image before the
        // rows are copied out below.
        QPainter painter(&image);
        QFont font("DejaVu Sans");
        font.setPixelSize(14);
        painter.setFont(font);
        for (int line = 0; line < h / 18; ++line)
            painter.drawText(4, 16 + line * 18,
                             "The quick brown fox jumps over the lazy dog 0123456789");
    } else {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int v =
                    int(127 + 60 * std::sin(x / 9.0) * std::cos(y / 13.0) + 0.2 * (x - y));
                // Red and green run smoothly against each other; blue wraps at 256 and supplies
                // the hard edges.
                const QColor c(std::clamp(v, 0, 255), std::clamp(255 - v, 0, 255), (x * y) % 256);
                image.setPixelColor(x, y, c);
            }
    }
    const size_t stride = size_t((w * p + 3) / 4 * 4);
    std::vector<uint8_t> bytes(stride * size_t(h));
    // Copied row by row without QImage's own padding, so the padding bytes keep the vector's
    // zeros.
    for (int y = 0; y < h; ++y)
        std::memcpy(&bytes[size_t(y) * stride], image.constScanLine(y), size_t(w * p));
    return bytes;
}

TEST(RotationSize, FollowsTheBoundingBox) {
    struct Case {
        int w, h;
        double angle;
        bool interpolate;
        int outW, outH;
    };
    // The exact box of 100 x 50 at 30 degrees is 111.6 x 93.3. The interpolated size is rounded up
    // to 112 x 94, the other to the nearest, 112 x 93. Likewise 14.14 gives 15 or 14. The angles
    // -330 and 390 must behave as 30.
    const Case cases[] = {
        {100, 50, 30, true, 112, 94},   {100, 50, 30, false, 112, 93},
        {100, 50, -330, true, 112, 94}, {100, 50, 0, true, 100, 50},
        {100, 50, 90, true, 50, 100},   {100, 50, 180, true, 100, 50},
        {100, 50, 270, true, 50, 100},  {100, 50, 390, true, 112, 94},
        {10, 10, 45, true, 15, 15},     {10, 10, 45, false, 14, 14},
    };
    for (const Case& c : cases) {
        const RotatedSize s = rotatedSize(c.w, c.h, 3, c.angle, c.interpolate);
        EXPECT_EQ(s.width, c.outW) << c.angle << (c.interpolate ? " interpolated" : "");
        EXPECT_EQ(s.height, c.outH) << c.angle;
        EXPECT_EQ(s.stride % 4, 0u);
    }
    // The width would be 60000 * 0.866 + 40000 * 0.5, about 71961, although both source sides fit
    // in 16 bits.
    EXPECT_FALSE(rotatedSize(60000, 40000, 3, 30, true).valid) << "output beyond 16 bits";
    EXPECT_FALSE(rotatedSize(70000, 10, 3, 1, true).valid) << "source beyond 16 bits";
    // An A4 page at 600 dpi turns; its byte sizes are counted in 64 bits.
    EXPECT_TRUE(rotatedSize(4960, 7016, 3, 7, true).valid);
    // 10.8 billion bytes, which no 32-bit count could hold.
    EXPECT_EQ(rotationCapacity(60000, 60000, 3, 0, true), std::size_t(60000) * 180000u);
}

TEST(RotationEngine, TurnsABottomUpPictureClockwiseWithWhiteCorners) {
    ImageRecord image = colourImage(100, 50, RowOrder::BottomUp, 0);
    paint(image, 0, 0, 4, 4, 0, 0, 255);   // bottom-left corner: red
    paint(image, 96, 0, 4, 4, 255, 0, 0);  // bottom-right corner: blue
    ASSERT_TRUE(rotatePageImage(image, 30));
    ASSERT_EQ(image.width, 112);
    ASSERT_EQ(image.height, 94);
    // Bottom-left lands on the left edge 50 rows above the bottom.
    EXPECT_GT(at(image, 2, 50)[2], 200);
    // Output pixel (2, 50) maps back to about (1.9, 1.7), well inside the 4 x 4 red patch. Index 2
    // is red and index 0 is blue.
    EXPECT_LT(at(image, 2, 50)[0], 60);
    // Bottom-right lands on the bottom edge near column 86.6.
    EXPECT_GT(at(image, 85, 2)[0], 200);
    // This one maps back to about (97.8, 1.6), inside the blue patch that starts at column 96.
    EXPECT_LT(at(image, 85, 2)[2], 60);
    // The four corners are white.
    for (auto [x, y] : {std::pair{0, 0}, {111, 0}, {0, 93}, {111, 93}})
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(at(image, x, y)[k], 255) << x << "," << y;
    // The middle is the black picture.
    EXPECT_EQ(at(image, 56, 47)[0], 0);
}

TEST(RotationEngine, OnlyGreyAndColourImagesAreServed) {
    for (int bpp : {1, 4, 8, 16, 32}) {
        ImageRecord image;
        ASSERT_EQ(pelx::imaging::allocateImage(image, 20, 10, bpp), 1);
        // The refusal at 8 bits depends on the palette, not on the depth: the same kind of image
        // with its initial palette is accepted at the end of this test.
        if (bpp == 8)  // a colour palette in place of the grey ramp
            for (auto& e : image.palette)
                e.red = 200, e.green = 10, e.blue = 10;
        const auto before = image.pixels;
        EXPECT_FALSE(rotatePageImage(image, 30)) << bpp;
        EXPECT_EQ(image.width, 20);
        EXPECT_EQ(image.pixels, before);
    }
    ImageRecord grey;
    ASSERT_EQ(pelx::imaging::allocateImage(grey, 20, 10, 8), 1);  // grey ramp palette
    EXPECT_TRUE(rotatePageImage(grey, 30));
}

// The second turn takes the whole first result, white corners included, as its source. 80 x 60
// becomes 99 x 99 and then about 140 on each side, so turning back does not restore the size.
TEST(RotationEngine, EachRotationEnlarges) {
    ImageRecord image = colourImage(80, 60, RowOrder::TopDown, 0);
    ASSERT_TRUE(rotatePageImage(image, 45));
    ASSERT_TRUE(rotatePageImage(image, -45));
    EXPECT_GT(image.width, 80);
    EXPECT_GT(image.height, 60);
}

TEST(RotationEngine, PadsOutputRowsWithZeroBytes) {
    const int w = 101, h = 50;
    const RotatedSize size = rotatedSize(w, h, 1, 30, true);
    ASSERT_EQ(size.width, 113);
    ASSERT_EQ(size.stride, 116u);
    // Filled with 0xAA so that a padding byte the engine failed to write would show. The width of
    // 113 leaves three such bytes in each 116-byte row.
    std::vector<uint8_t> buffer(rotationCapacity(w, h, 1, 30, true), 0xAA);
    RotatedSize out;
    ASSERT_TRUE(rotateInPlace({buffer.data(), buffer.size(), w, h, 1}, 30, true, kWhite, &out));
    for (int y = 0; y < out.height; ++y)
        for (size_t x = size_t(out.width); x < out.stride; ++x)
            ASSERT_EQ(buffer[size_t(y) * out.stride + x], 0) << "row " << y;
}

TEST(RotationEngine, RefusesABufferTooSmallWithoutTouchingIt) {
    // 5200 bytes hold the 100 x 50 source but not the 112 x 94 result, which needs 10528.
    std::vector<uint8_t> buffer(100 * 52, 7);  // the source only
    RotatedSize out;
    EXPECT_FALSE(rotateInPlace({buffer.data(), buffer.size(), 100, 50, 1}, 30, true, kWhite, &out));
    EXPECT_EQ(buffer, std::vector<uint8_t>(100 * 52, 7));
}

// In place, with the first output rows reading source row 0 and the others
// overwriting the source as they go: the result must equal a rotation from an
// untouched copy, for every whole angle.
class RotationAgainstReference : public ::testing::TestWithParam<std::tuple<bool, int>> {};

TEST_P(RotationAgainstReference, EveryAngleMatchesWithin40dB) {
    const auto [text, p] = GetParam();
    const int w = 150, h = 100;
    const std::vector<uint8_t> source = testPicture(text, w, h, p);
    for (int angle = 1; angle < 360; ++angle) {
        // Right angles have their own test, which demands exact bytes instead of a close match.
        if (angle % 90 == 0)
            continue;
        const RotatedSize size = rotatedSize(w, h, p, angle, true);
        // A fresh buffer for each angle, since the rotation destroys its source. The copy below
        // relies on the capacity being at least the size of the source.
        std::vector<uint8_t> buffer(rotationCapacity(w, h, p, angle, true));
        std::memcpy(buffer.data(), source.data(), source.size());
        RotatedSize out;
        ASSERT_TRUE(
            rotateInPlace({buffer.data(), buffer.size(), w, h, p}, angle, true, kWhite, &out));
        const auto expected =
            reference(source, w, h, p, angle, size.width, size.height, size.stride);
        const double db =
            psnr(buffer.data(), expected.data(), out.width, out.height, p, out.stride);
        ASSERT_GE(db, 40.0) << "angle " << angle;
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, RotationAgainstReference,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(1, 3)),
                         [](const auto& info) {
                             // Test names may hold only letters and digits, hence joined words
                             // such as PhotoGrey or TextColour.
                             return std::string(std::get<0>(info.param) ? "Text" : "Photo") +
                                    (std::get<1>(info.param) == 3 ? "Colour" : "Grey");
                         });

TEST(RotationEngine, RightAnglesAreExact) {
    const int w = 7, h = 5;
    // Seven pixels padded to a stride of 8. The values y * 10 + x are all different, so a
    // misplaced pixel cannot go unnoticed; the 6 at the end of the first source row must come out
    // first.
    std::vector<uint8_t> src(size_t(8) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            src[size_t(y) * 8 + size_t(x)] = uint8_t(y * 10 + x);
    std::vector<uint8_t> buffer(rotationCapacity(w, h, 1, 90, true));
    std::memcpy(buffer.data(), src.data(), src.size());
    RotatedSize out;
    ASSERT_TRUE(rotateInPlace({buffer.data(), buffer.size(), w, h, 1}, 90, true, kWhite, &out));
    ASSERT_EQ(out.width, 5);
    ASSERT_EQ(out.height, 7);
    // (x, y) -> (y, W - 1 - x) in buffer coordinates.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            EXPECT_EQ(buffer[size_t(w - 1 - x) * out.stride + size_t(y)],
                      src[size_t(y) * 8 + size_t(x)]);
}

}  // namespace
