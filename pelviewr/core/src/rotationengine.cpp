/*
 * Rotates an 8-bit or 24-bit image by any angle inside its own buffer. The angle is normalised,
 * the size of the result follows from it, and Rotation then computes the output row by row by
 * mapping pixel centres back into the source. Because source and result share memory,
 * rotateInPlace first works out which source rows later output rows still read, and holds finished
 * rows in a ring until their place is free. Callers can ask rotatedSize and rotationCapacity
 * beforehand, so that the buffer is large enough.
 */
#include "pelx/viewer/rotationengine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define PELX_ROTATION_AVX2 1
#endif

namespace pelx::viewer {
namespace {

constexpr int32_t kMaxSide = 65535;
constexpr int64_t kOne = int64_t{1} << 30;  // one pixel in fixed point
constexpr double kPi = 3.14159265359;

// An angle brought into one turn, with the sine and cosine that the size, the mapping and the
// steps all use, so that they agree with each other.
struct Angle {
    double degrees = 0;    // 0 <= degrees < 360
    int quadrantCase = 4;  // 0-3 between the axes, 4-7 at 0, 90, 180 and 270
    double sin = 0;        // as 32-bit floats, widened
    double cos = 1;
};

Angle normalise(double angle) {
    Angle a;
    // fmod keeps the sign, so -90 becomes 270. A tiny negative value such as -1e-20 rounds to 360
    // when 360 is added, and the second test turns that into 0.
    double d = std::fmod(angle, 360.0);
    if (d < 0)
        d += 360.0;
    if (d >= 360.0)
        d = 0;
    a.degrees = d;
    // The exact comparisons give the four axis angles exact sines and cosines; computed, the
    // cosine of 90 degrees would not be exactly 0.
    if (d == 0)
        a.quadrantCase = 4, a.sin = 0, a.cos = 1;
    else if (d == 90)
        a.quadrantCase = 5, a.sin = 1, a.cos = 0;
    else if (d == 180)
        a.quadrantCase = 6, a.sin = 0, a.cos = -1;
    else if (d == 270)
        a.quadrantCase = 7, a.sin = -1, a.cos = 0;
    else {
        a.quadrantCase = d < 90 ? 0 : d < 180 ? 1 : d < 270 ? 2 : 3;
        const double radians = d * kPi * (1.0 / 180.0);
        a.sin = static_cast<float>(std::sin(radians));
        a.cos = static_cast<float>(std::cos(radians));
    }
    return a;
}

std::size_t strideFor(int64_t width, int32_t bytesPerPixel) {
    // Rows are padded to a multiple of 4 bytes: 5 colour pixels take 15 bytes and get 16.
    return static_cast<std::size_t>((width * bytesPerPixel + 3) / 4 * 4);
}

RotatedSize sizeFor(int32_t width, int32_t height, int32_t bytesPerPixel, const Angle& a,
                    bool interpolate) {
    RotatedSize r;
    if (width <= 0 || height <= 0)
        return r;
    int64_t w = width, h = height;
    if (a.quadrantCase == 5 || a.quadrantCase == 7) {
        w = height, h = width;
    } else if (a.quadrantCase < 4) {
        // The box around the turned picture. 100 by 50 at 30 degrees gives 111.6 by 93.3: rounded
        // up to 112 by 94 when interpolating, and to the nearest, 112 by 93, otherwise.
        const double c = std::fabs(a.cos), s = std::fabs(a.sin);
        const double fw = width * c + height * s, fh = width * s + height * c;
        if (interpolate) {
            w = static_cast<int64_t>(std::ceil(fw));
            h = static_cast<int64_t>(std::ceil(fh));
        } else {
            w = static_cast<int64_t>(fw + 0.5);
            h = static_cast<int64_t>(fh + 0.5);
        }
    }
    r.width = static_cast<int32_t>(std::min<int64_t>(w, std::numeric_limits<int32_t>::max()));
    r.height = static_cast<int32_t>(std::min<int64_t>(h, std::numeric_limits<int32_t>::max()));
    r.stride = strideFor(w, bytesPerPixel);
    r.valid = width <= kMaxSide && height <= kMaxSide && w <= kMaxSide && h <= kMaxSide;
    return r;
}

// The closed interval of u where lo <= k*u + k0 <= hi, intersected with
// [first, last].
void clampLinear(double k, double k0, double lo, double hi, double& first, double& last) {
    // Hardly any slope: the value is constant along the row, so either nothing is cut or the
    // interval becomes the empty 1 to 0, which a second call cannot widen.
    if (std::fabs(k) < 1e-12) {
        if (k0 < lo || k0 > hi)
            first = 1, last = 0;
        return;
    }
    double a = (lo - k0) / k, b = (hi - k0) / k;
    if (a > b)
        std::swap(a, b);
    first = std::max(first, a);
    last = std::min(last, b);
}

#if defined(PELX_ROTATION_AVX2)
bool haveAvx2() {
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}

// Two neighbouring colour pixels of an output row at once, one in each
// 128-bit half: each half holds the pixel's two source rows (the pixel and
// its right neighbour in 8 bytes each), spread to 16-bit lanes as
// [top 3 channels, 0, bottom 3 channels, 0] for the left and the right
// neighbours, blended across (x weight) and then down (y weight). Walks while
// both pixels of a pair lie inside the source, away from the right edge; the
// number of pixels done.
__attribute__((target("avx2"))) int32_t bilinearPairsAvx2(
    const uint8_t* src, const std::size_t* rows, std::size_t stride, uint8_t* out, int32_t count,
    int64_t& X, int64_t& Y, int64_t dx, int64_t dy, uint64_t loadW, uint64_t innerH) {
    constexpr int64_t kMask = (int64_t{1} << 30) - 1;
    const char z = char(0x80);
    // A shuffle index with the high bit set writes a zero, which widens bytes to 16 bits. Left
    // takes bytes 0 to 2 of each 8-byte load, right takes bytes 3 to 5.
    const __m256i left = _mm256_setr_epi8(0, z, 1, z, 2, z, z, z, 8, z, 9, z, 10, z, z, z,  //
                                          0, z, 1, z, 2, z, z, z, 8, z, 9, z, 10, z, z, z);
    const __m256i right = _mm256_setr_epi8(3, z, 4, z, 5, z, z, z, 11, z, 12, z, 13, z, z, z,  //
                                           3, z, 4, z, 5, z, z, z, 11, z, 12, z, 13, z, z, z);
    // Weights packed as [wx0, wx1, wy0, wy1] in one 64-bit lane.
    const __m256i spreadX = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1,  //
                                             2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3);
    const __m256i spreadY = _mm256_setr_epi8(4, 5, 4, 5, 4, 5, 4, 5, 4, 5, 4, 5, 4, 5, 4, 5,  //
                                             6, 7, 6, 7, 6, 7, 6, 7, 6, 7, 6, 7, 6, 7, 6, 7);
    const __m256i full = _mm256_set1_epi16(256);
    // Top rows weigh 256 - wy, bottom rows wy.
    const __m256i topBase = _mm256_setr_epi16(256, 256, 256, 256, 0, 0, 0, 0,  //
                                              256, 256, 256, 256, 0, 0, 0, 0);
    // The sign turns wy negative in the top lanes, so adding the base gives 256 - wy there and
    // plain wy in the bottom lanes.
    const __m256i topSign = _mm256_setr_epi16(-1, -1, -1, -1, 1, 1, 1, 1,  //
                                              -1, -1, -1, -1, 1, 1, 1, 1);
    int32_t n = 0;
    for (; n + 1 < count; n += 2, out += 6) {
        const int64_t X1 = X + dx, Y1 = Y + dy;
        const int64_t x0 = X >> 30, y0 = Y >> 30, x1 = X1 >> 30, y1 = Y1 >> 30;
        // A negative index becomes huge as an unsigned number, so one comparison checks both ends.
        // Both pixels must pass, or neither is done.
        if (!(uint64_t(x0) < loadW && uint64_t(y0) < innerH && uint64_t(x1) < loadW &&
              uint64_t(y1) < innerH))
            break;
        const uint8_t* p0 = src + rows[y0] + std::size_t(x0) * 3;
        const uint8_t* p1 = src + rows[y1] + std::size_t(x1) * 3;
        const __m128i c0 =
            _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p0)),
                               _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p0 + stride)));
        const __m128i c1 =
            _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p1)),
                               _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p1 + stride)));
        const __m256i v = _mm256_inserti128_si256(_mm256_castsi128_si256(c0), c1, 1);
        const __m256i a = _mm256_shuffle_epi8(v, left);
        const __m256i b = _mm256_shuffle_epi8(v, right);

        // The weight is the top 8 of the 30 fraction bits: half a pixel, 1 << 29, gives 128.
        const uint64_t packed = uint64_t((X & kMask) >> 22) | (uint64_t((X1 & kMask) >> 22) << 16) |
                                (uint64_t((Y & kMask) >> 22) << 32) |
                                (uint64_t((Y1 & kMask) >> 22) << 48);
        const __m256i w = _mm256_set1_epi64x(int64_t(packed));
        const __m256i wx = _mm256_shuffle_epi8(w, spreadX);
        const __m256i wy =
            _mm256_add_epi16(topBase, _mm256_sign_epi16(_mm256_shuffle_epi8(w, spreadY), topSign));
        // The two weights add up to 256, so a sum is at most 255 * 256 = 65280 and fits 16 bits
        // unsigned; the shift must therefore be the logical one.
        const __m256i across =
            _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(a, _mm256_sub_epi16(full, wx)),
                                               _mm256_mullo_epi16(b, wx)),
                              8);
        const __m256i weighted = _mm256_mullo_epi16(across, wy);
        // The byte shift moves the bottom row's products onto the top row's, so one addition
        // completes the blend down.
        const __m256i down =
            _mm256_srli_epi16(_mm256_add_epi16(weighted, _mm256_bsrli_epi128(weighted, 8)), 8);
        const __m256i bytes = _mm256_packus_epi16(down, down);
        const uint32_t q0 = uint32_t(_mm_cvtsi128_si32(_mm256_castsi256_si128(bytes)));
        const uint32_t q1 = uint32_t(_mm_cvtsi128_si32(_mm256_extracti128_si256(bytes, 1)));
        out[0] = uint8_t(q0), out[1] = uint8_t(q0 >> 8), out[2] = uint8_t(q0 >> 16);
        out[3] = uint8_t(q1), out[4] = uint8_t(q1 >> 8), out[5] = uint8_t(q1 >> 16);
        // X and Y are references: the caller goes on from the first pixel not done.
        X = X1 + dx, Y = Y1 + dy;
    }
    return n;
}
#endif

// Maps output pixels of one rotation back to the source and computes single output rows. It
// borrows the source through a bare pointer into the caller's buffer, so a source row may be
// overwritten only when no row still to be computed reads it; lowestSourceRow tells the caller
// which rows those are. computeRow changes no member, so it keeps nothing from one row to the
// next.
class Rotation {
public:
    Rotation(const RotationBuffer& b, const Angle& a, bool interpolate, const uint8_t bg[3],
             const RotatedSize& out)
        : m_src(b.data),
          m_w(b.width),
          m_h(b.height),
          m_p(b.bytesPerPixel),
          m_stride(strideFor(b.width, b.bytesPerPixel)),
          m_a(a),
          m_interpolate(interpolate && a.quadrantCase < 4),
          m_out(out) {
#if defined(PELX_ROTATION_AVX2)
        // Setting the environment variable to any value, even an empty one, turns the AVX2 path
        // off for this object.
        m_avx2 = haveAvx2() && !std::getenv("PELX_ROTATION_NO_AVX2");
#endif
        std::memcpy(m_bg, bg, 3);
        // The picture is rotated about the origin, then moved so that its
        // smallest x and y are 0.
        const double c = a.cos, s = a.sin, W = m_w, H = m_h;
        // These are the four corners after the turn. 100 by 50 at 90 degrees: x runs from 0 to 50
        // and needs no move, y runs from -100 to 0 and is moved by 100.
        m_x0 = -std::min({0.0, W * c, H * s, W * c + H * s});
        m_y0 = -std::min({0.0, -W * s, H * c, -W * s + H * c});
        // One column to the right in the output moves the source position by (cos, sin), held here
        // in 30-bit fixed point.
        m_dx = static_cast<int64_t>(c * double(kOne));
        m_dy = static_cast<int64_t>(s * double(kOne));
        m_rowOffset.resize(std::size_t(m_h));
        for (int32_t r = 0; r < m_h; ++r)
            m_rowOffset[std::size_t(r)] = std::size_t(r) * m_stride;
    }

    // The output columns of row v whose pixel centre maps inside the source.
    bool span(int32_t v, int32_t& first, int32_t& last) const {
        const double c = m_a.cos, s = m_a.sin;
        const double b = v + 0.5 - m_y0;
        const double base = 0.5 - m_x0;
        // sx = (u + base) c - b s ; sy = (u + base) s + b c
        double lo = 0, hi = m_out.width - 1;
        clampLinear(c, base * c - b * s, 0, m_w, lo, hi);
        clampLinear(s, base * s + b * c, 0, m_h, lo, hi);
        if (lo > hi)
            return false;
        // The small tolerance keeps a column that lies exactly on the edge but was rounded just
        // past it; the limits below undo any step outside the row.
        first = static_cast<int32_t>(std::ceil(lo - 1e-9));
        last = static_cast<int32_t>(std::floor(hi + 1e-9));
        first = std::max(first, 0);
        last = std::min(last, m_out.width - 1);
        return first <= last;
    }

    // The lowest source row output row v reads; m_h when it reads none.
    int32_t lowestSourceRow(int32_t v) const {
        int32_t first = 0, last = 0;
        if (!span(v, first, last))
            return m_h;
        double lowest = std::numeric_limits<double>::max();
        // The source row is linear along the output row, so its minimum lies at one of the two
        // ends.
        for (int32_t u : {first, last}) {
            const double a = u + 0.5 - m_x0, b = v + 0.5 - m_y0;
            lowest = std::min(lowest, a * m_a.sin + b * m_a.cos);
        }
        // A neighbour one row lower is read when interpolating; one more for
        // rounding at the edge.
        const double row = std::floor(lowest - (m_interpolate ? 0.5 : 0.0)) - 1;
        // A lowest position of 20.3 with interpolation gives floor(19.8) - 1 = 18. A value too low
        // only delays writing; one too high would let a source row be overwritten before it is
        // read.
        return static_cast<int32_t>(std::clamp(row, 0.0, double(m_h)));
    }

    void computeRow(int32_t v, uint8_t* dst) const {
        int32_t first = 0, last = -1;
        // No column hits the source: with these values the first fill covers the whole row and the
        // second none.
        if (!span(v, first, last))
            first = m_out.width, last = m_out.width - 1;
        fillBackground(dst, 0, first);
        fillBackground(dst, last + 1, m_out.width);
        if (first > last)
            return;

        // Pixel centres lie at .5. Source position 7.25 is in pixel 7 when copying; when
        // interpolating, 6.75 remains, which means pixels 6 and 7 with weight 0.75 on the latter.
        const double half = m_interpolate ? 0.5 : 0.0;
        const double a = first + 0.5 - m_x0, b = v + 0.5 - m_y0;
        const double tx = a * m_a.cos - b * m_a.sin - half;
        const double ty = a * m_a.sin + b * m_a.cos - half;
        // Floor and not a bare cast: -0.3 must become index -1 with fraction 0.7, and a cast would
        // give 0.
        int64_t ix = static_cast<int64_t>(std::floor(tx)),
                iy = static_cast<int64_t>(std::floor(ty));
        int64_t fx = static_cast<int64_t>((tx - double(ix)) * double(kOne));
        int64_t fy = static_cast<int64_t>((ty - double(iy)) * double(kOne));
        // A tiny negative position can leave a fraction that rounds to a full 1, one past the
        // range that the steps and weights expect.
        fx = std::clamp<int64_t>(fx, 0, kOne - 1);
        fy = std::clamp<int64_t>(fy, 0, kOne - 1);

        uint8_t* out = dst + std::size_t(first) * std::size_t(m_p);
        const int32_t count = last - first + 1;
        if (m_interpolate) {
            if (m_p == 3)
                walkBilinear<3>(out, count, ix, iy, fx, fy);
            else
                walkBilinear<1>(out, count, ix, iy, fx, fy);
        } else {
            walkNearest(out, count, ix, iy, fx, fy);
        }
    }

    std::size_t sourceStride() const {
        return m_stride;
    }

private:
    void fillBackground(uint8_t* row, int32_t from, int32_t to) const {
        for (int32_t u = from; u < to; ++u)
            std::memcpy(row + std::size_t(u) * std::size_t(m_p), m_bg, std::size_t(m_p));
    }

    static void step(int64_t& i, int64_t& f, int64_t d) {
        // A step is at most one pixel either way, since sine and cosine lie within -1 and 1, so
        // one correction brings the fraction back into range.
        f += d;
        if (f >= kOne)
            f -= kOne, ++i;
        else if (f < 0)
            f += kOne, --i;
    }

    void walkNearest(uint8_t* out, int32_t count, int64_t ix, int64_t iy, int64_t fx,
                     int64_t fy) const {
        for (int32_t n = 0; n < count; ++n, out += m_p) {
            // The run can include positions right on the far edge, and rounding can add up along
            // the row, so the index is held inside the source.
            const int64_t cx = std::clamp<int64_t>(ix, 0, m_w - 1);
            const int64_t cy = std::clamp<int64_t>(iy, 0, m_h - 1);
            std::memcpy(out,
                        m_src + m_rowOffset[std::size_t(cy)] + std::size_t(cx) * std::size_t(m_p),
                        std::size_t(m_p));
            step(ix, fx, m_dx);
            step(iy, fy, m_dy);
        }
    }

    // (d * i) >> 8 with an arithmetic shift, i the 8-bit weight.
    static int blend(int d, int i) {
        // Rounds down for negative differences too: from 10 to 5 at weight 128, -640 >> 8 is -3
        // and the result 7, the same as (10 * 128 + 5 * 128) >> 8 on the vector paths.
        return (d * i) >> 8;
    }

    // The source position as one 64-bit fixed-point number per axis (pixel
    // index above bit 30, fraction below), so a step is one addition.
    template <int P>
    void walkBilinear(uint8_t* out, int32_t count, int64_t ix, int64_t iy, int64_t fx,
                      int64_t fy) const {
        // innerW leaves room for the right neighbour; loadW stops one column earlier, since a load
        // takes 8 bytes where two colour pixels need 6. From column width - 3 it leaves one byte
        // of the row's pixels unread.
        const uint64_t innerW = uint64_t(m_w - 1), innerH = uint64_t(m_h - 1);
        // Columns whose 8-byte load of two colour pixels stays inside the row.
        const uint64_t loadW = m_w >= 3 ? uint64_t(m_w - 2) : 0;
        const std::size_t stride = m_stride;
        const std::size_t* rows = m_rowOffset.data();
        // The index can be -1 at the border; the fraction is added on top, and shifting right by
        // 30 later gives -1 back.
        int64_t X = ix * kOne + fx, Y = iy * kOne + fy;
        const int64_t dx = m_dx, dy = m_dy;
        for (int32_t n = 0; n < count; ++n, out += P, X += dx, Y += dy) {
#if defined(PELX_ROTATION_AVX2)
            if (P == 3 && m_avx2) {
                const int32_t done = bilinearPairsAvx2(m_src, rows, stride, out, count - n, X, Y,
                                                       dx, dy, loadW, innerH);
                // The pixel that stopped the pairs, or an odd last one, is done singly below; then
                // the loop tries pairs again.
                n += done, out += std::ptrdiff_t(done) * 3;
                if (n >= count)
                    break;
            }
#endif
            const int64_t x = X >> 30, y = Y >> 30;
            const int wx = int((X & (kOne - 1)) >> 22), wy = int((Y & (kOne - 1)) >> 22);
#if defined(__SSE2__)
            // Colour away from the right edge: both pixels of a row in one
            // 8-byte load, blended as p0 (256 - w) + p1 w, which equals
            // p0 + ((p1 - p0) w >> 8) and fits 16 bits.
            if (P == 3 && uint64_t(x) < loadW && uint64_t(y) < innerH) [[likely]] {
                const uint8_t* p00 = m_src + rows[y] + std::size_t(x) * 3;
                const __m128i zero = _mm_setzero_si128();
                const __m128i r0 =
                    _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p00)), zero);
                const __m128i r1 = _mm_unpacklo_epi8(
                    _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p00 + stride)), zero);
                const __m128i wxv = _mm_set1_epi16(short(wx)),
                              wxc = _mm_set1_epi16(short(256 - wx));
                const __m128i top =
                    _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(r0, wxc),
                                                 _mm_mullo_epi16(_mm_srli_si128(r0, 6), wxv)),
                                   8);
                const __m128i bottom =
                    _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(r1, wxc),
                                                 _mm_mullo_epi16(_mm_srli_si128(r1, 6), wxv)),
                                   8);
                const __m128i wyv = _mm_set1_epi16(short(wy)),
                              wyc = _mm_set1_epi16(short(256 - wy));
                const __m128i v = _mm_srli_epi16(
                    _mm_add_epi16(_mm_mullo_epi16(top, wyc), _mm_mullo_epi16(bottom, wyv)), 8);
                const uint32_t packed = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(v, zero)));
                // Three bytes are stored one by one, as a 4-byte store would run into the next
                // pixel.
                out[0] = uint8_t(packed), out[1] = uint8_t(packed >> 8),
                out[2] = uint8_t(packed >> 16);
                continue;
            }
#endif
            if (uint64_t(x) < innerW && uint64_t(y) < innerH) [[likely]] {
                const uint8_t* p00 = m_src + rows[y] + std::size_t(x) * P;
                const uint8_t* p10 = p00 + stride;
                for (int k = 0; k < P; ++k) {
                    const int top = p00[k] + blend(p00[k + P] - p00[k], wx);
                    const int bottom = p10[k] + blend(p10[k + P] - p10[k], wx);
                    out[k] = uint8_t(top + blend(bottom - top, wy));
                }
            } else {
                // At the border some of the four neighbours can lie outside and give the
                // background, so the edge fades into it.
                const uint8_t* q[4] = {pixel(x, y), pixel(x + 1, y), pixel(x, y + 1),
                                       pixel(x + 1, y + 1)};
                for (int k = 0; k < P; ++k) {
                    const int top = q[0][k] + blend(q[1][k] - q[0][k], wx);
                    const int bottom = q[2][k] + blend(q[3][k] - q[2][k], wx);
                    out[k] = uint8_t(top + blend(bottom - top, wy));
                }
            }
        }
    }

    // A source pixel, or the background outside the source.
    const uint8_t* pixel(int64_t x, int64_t y) const {
        if (x < 0 || y < 0 || x >= m_w || y >= m_h)
            return m_bg;
        return m_src + m_rowOffset[std::size_t(y)] + std::size_t(x) * std::size_t(m_p);
    }

    const uint8_t* m_src;
    int32_t m_w, m_h, m_p;
    std::size_t m_stride;
    Angle m_a;
    bool m_interpolate;
    RotatedSize m_out;
    uint8_t m_bg[3]{};
    double m_x0 = 0, m_y0 = 0;
    int64_t m_dx = 0, m_dy = 0;
    std::vector<std::size_t> m_rowOffset;
    bool m_avx2 = false;
};

}  // namespace

RotatedSize rotatedSize(int32_t width, int32_t height, int32_t bytesPerPixel, double angle,
                        bool interpolate) {
    const Angle a = normalise(angle);
    return sizeFor(width, height, bytesPerPixel, a, interpolate && a.quadrantCase < 4);
}

std::size_t rotationCapacity(int32_t width, int32_t height, int32_t bytesPerPixel, double angle,
                             bool interpolate) {
    const RotatedSize out = rotatedSize(width, height, bytesPerPixel, angle, interpolate);
    // Both pictures occupy the same memory, so the larger one counts.
    const std::size_t source = strideFor(width, bytesPerPixel) * std::size_t(std::max(height, 0));
    return std::max(source, out.stride * std::size_t(std::max(out.height, 0)));
}

// Rotates the picture within buffer.data and writes *result only on success. False leaves the
// pixels as they were: the checks and all allocations come before the first write. The caller must
// take width, height and stride from the result, as the buffer keeps its old description.
bool rotateInPlace(const RotationBuffer& buffer, double angle, bool interpolate,
                   const uint8_t background[3], RotatedSize* result) {
    if (!buffer.data || (buffer.bytesPerPixel != 1 && buffer.bytesPerPixel != 3) ||
        buffer.width <= 0 || buffer.height <= 0 || !background)
        return false;
    const Angle a = normalise(angle);
    // Angle 0 and the quarter turns hit pixel centres exactly, so they are copied even when
    // interpolation is asked for.
    const bool interp = interpolate && a.quadrantCase < 4;
    const RotatedSize out = sizeFor(buffer.width, buffer.height, buffer.bytesPerPixel, a, interp);
    if (!out.valid)
        return false;
    if (buffer.capacity <
        rotationCapacity(buffer.width, buffer.height, buffer.bytesPerPixel, angle, interpolate))
        return false;

    try {
        Rotation rotation(buffer, a, interp, background, out);
        const int32_t rows = out.height;
        const std::size_t srcStride = rotation.sourceStride();

        // Lowest source row still to be read once rows 0..v-1 are computed.
        std::vector<int32_t> stillNeeded(std::size_t(rows) + 1, buffer.height);
        // Runs backwards so that each entry is the minimum over its own row and the later ones;
        // the entry past the end stays at the height, meaning nothing is left to read.
        for (int32_t v = rows - 1; v >= 0; --v)
            stillNeeded[std::size_t(v)] =
                std::min(stillNeeded[std::size_t(v) + 1], rotation.lowestSourceRow(v));
        // A computed row may be written once it no longer covers a source row
        // that a later row reads; the ring holds the rows waiting for that.
        auto writable = [&](int32_t w, int32_t computed) {
            // With source row 10 needed next, a source stride of 300 and an output stride of 152,
            // 3000 bytes are free: output row 18 ends at 2888 and may go, row 19 ends at 3040 and
            // waits.
            const int32_t needed = stillNeeded[std::size_t(computed) + 1];
            return needed >= buffer.height ||
                   uint64_t(w + 1) * out.stride <= uint64_t(needed) * srcStride;
        };
        int32_t ringRows = 1;
        // A dry run of the loop below without pixels, to find the largest number of rows that wait
        // at once.
        for (int32_t c = 0, flushed = 0; c < rows; ++c) {
            ringRows = std::max(ringRows, c - flushed + 1);
            while (flushed <= c && writable(flushed, c))
                ++flushed;
        }

        // Zeroed, so the padding at the end of the ring's rows is 0; computeRow does not write it.
        std::unique_ptr<uint8_t[]> ring(new (std::nothrow)
                                            uint8_t[std::size_t(ringRows) * out.stride]());
        if (!ring)
            return false;
        int32_t flushed = 0;
        for (int32_t c = 0; c < rows; ++c) {
            // Once nothing waits and the row covers no source row still to be
            // read (its own reads included), it goes straight to its place.
            if (flushed == c && (stillNeeded[std::size_t(c)] >= buffer.height ||
                                 uint64_t(c + 1) * out.stride <=
                                     uint64_t(stillNeeded[std::size_t(c)]) * srcStride)) {
                rotation.computeRow(c, buffer.data + std::size_t(c) * out.stride);
                // The padding here can still hold old source bytes, unlike in the ring.
                std::memset(
                    buffer.data + std::size_t(c) * out.stride +
                        std::size_t(out.width) * std::size_t(buffer.bytesPerPixel),
                    0, out.stride - std::size_t(out.width) * std::size_t(buffer.bytesPerPixel));
                ++flushed;
                continue;
            }
            // At most ringRows rows wait at a time, so c % ringRows is a free slot.
            rotation.computeRow(c, ring.get() + std::size_t(c % ringRows) * out.stride);
            // Rows leave in order. After the last row nothing is needed any more, so this loop
            // empties the ring.
            while (flushed <= c && writable(flushed, c)) {
                std::memcpy(buffer.data + std::size_t(flushed) * out.stride,
                            ring.get() + std::size_t(flushed % ringRows) * out.stride, out.stride);
                ++flushed;
            }
        }
        if (result)
            *result = out;
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace pelx::viewer
