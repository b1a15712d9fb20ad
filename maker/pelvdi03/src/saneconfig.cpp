/*
 * Sets up a scanner for a scan and converts the lines it sends into output rows. configureScanner
 * works through the options in a fixed order and records in the ScanPlan what is left to do in
 * software, mainly the enlargement. That enlargement is then given to a LineConverter together
 * with the frame the scanner reports. The converter builds its contrast table once and keeps no
 * state between lines, so each line can be converted by itself.
 */
#include "saneconfig.h"

#include <sane/saneopts.h>

#include <strings.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "device.h"
#include "internal.h"
#include "pelvdi03.h"
#include "pelx/text.h"
#include "sheetrender.h"

namespace pelx::vdi {
namespace {

// Compares whole words without regard to case, so "gray" matches "Gray" but not "True Gray".
bool contains(const std::vector<std::string>& list, const char* word) {
    return std::any_of(list.begin(), list.end(),
                       [&](const std::string& s) { return strcasecmp(s.c_str(), word) == 0; });
}

std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}

// Width and length of the scan: the sensor's width and up to 14 inches, in
// what the scanner's range allows.
LONG setGeometry(Scanner& s, int resolution) {
    auto put = [&](const char* name, double inches) -> LONG {
        if (!s.has(name))
            return VDI_OK;
        double lo = 0, hi = 0;
        const bool pixels = s.unit(name) == OptionUnit::Pixel;
        // Scanners measure in pixels or millimetres: 14 inches are 4200 pixels at 300 dpi, or
        // 355.6 mm. A bed of 297 mm then clamps the length to 297 instead of failing.
        double v = pixels ? inches * resolution : inches * 25.4;
        if (s.range(name, &lo, &hi))
            v = std::clamp(v, lo, hi);
        return s.set(name, number(v));
    };
    // A refused origin does not end the setup; only the far corner's status counts.
    if (s.has(SANE_NAME_SCAN_TL_X))
        s.set(SANE_NAME_SCAN_TL_X, "0");
    if (s.has(SANE_NAME_SCAN_TL_Y))
        s.set(SANE_NAME_SCAN_TL_Y, "0");
    if (LONG r = put(SANE_NAME_SCAN_BR_X, kSensorWidthInches); r < 0)
        return r;
    return put(SANE_NAME_SCAN_BR_Y, kMaxSheetLengthInches);
}

}  // namespace

std::vector<std::pair<std::string, std::string>> parseOptionList(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> out;
    size_t at = 0;
    while (at <= text.size()) {
        // Without a further semicolon the entry runs to the end of the text. For "a=1;b=2" the
        // ends are 3 and 7, and the next start, 8, is past the size and stops the loop.
        const size_t end = std::min(text.find(';', at), text.size());
        const std::string_view item = std::string_view(text).substr(at, end - at);
        const size_t eq = item.find('=');
        // Only the first equals sign splits, so a value may contain more of them or be empty.
        // Entries without a name are dropped; repeated names are kept in order.
        if (eq != std::string::npos && !trim(item.substr(0, eq), " \t").empty())
            out.emplace_back(trim(item.substr(0, eq), " \t"), trim(item.substr(eq + 1), " \t"));
        at = end + 1;
    }
    return out;
}

LONG configureScanner(Scanner& s, const ScanSettings& settings, const std::string& extra,
                      ScanPlan* plan) {
    // Mode: the scanner's own words when it offers them.
    if (s.has(SANE_NAME_SCAN_MODE)) {
        const auto modes = s.choices(SANE_NAME_SCAN_MODE);
        std::string mode;
        if (settings.bitsPerPixel == 24)
            mode = contains(modes, SANE_VALUE_SCAN_MODE_COLOR) ? SANE_VALUE_SCAN_MODE_COLOR : "";
        else if (settings.bitsPerPixel == 1 && contains(modes, SANE_VALUE_SCAN_MODE_LINEART))
            mode = SANE_VALUE_SCAN_MODE_LINEART;
        else
            mode = contains(modes, SANE_VALUE_SCAN_MODE_GRAY) ? SANE_VALUE_SCAN_MODE_GRAY : "";
        if (!mode.empty()) {
            if (LONG r = s.set(SANE_NAME_SCAN_MODE, mode); r < 0)
                return r;
        } else if (settings.bitsPerPixel == 24) {
            return VDI_E_SCANNER_OPTION;  // a grey-only scanner cannot scan colour
        }
    }
    // Depth: line art where the scanner offers it as a depth of its grey mode.
    if (s.has(SANE_NAME_BIT_DEPTH)) {
        double lo = 8, hi = 8;
        const bool oneBit =
            settings.bitsPerPixel == 1 && s.range(SANE_NAME_BIT_DEPTH, &lo, &hi) && lo <= 1;
        // The result is not checked, since LineConverter goes by the depth the frame reports and
        // accepts 1, 8 and 16 bits.
        s.set(SANE_NAME_BIT_DEPTH, oneBit ? "1" : "8");
    }
    // Resolution: the enlarged resolution when the scanner has it, else the
    // asked one, enlarged here.
    plan->scanResolution = settings.resolution;
    plan->enlarge = settings.enlarge;
    if (s.has(SANE_NAME_SCAN_RESOLUTION)) {
        double lo = 0, hi = 0;
        const bool known = s.range(SANE_NAME_SCAN_RESOLUTION, &lo, &hi);
        const int full = settings.outputResolution();
        // At 300 dpi enlarged twice, a scanner reaching 600 scans at 600 and nothing is left to
        // enlarge; one reaching only 400 scans at 300 and the rows are doubled here.
        if (settings.enlarge > 1 && known && full >= lo && full <= hi) {
            plan->scanResolution = full;
            plan->enlarge = 1;
        }
        if (known && (plan->scanResolution < lo || plan->scanResolution > hi))
            return VDI_E_SCANNER_OPTION;
        if (LONG r = s.set(SANE_NAME_SCAN_RESOLUTION, std::to_string(plan->scanResolution)); r < 0)
            return r;
        // A scanner may accept the value but round it to one it supports. The page would then
        // carry the wrong resolution, so a different value read back is an error.
        if (const auto got = s.number(SANE_NAME_SCAN_RESOLUTION);
            got && std::lround(*got) != plan->scanResolution)
            return VDI_E_SCANNER_OPTION;
    }
    // Comes after the resolution because a geometry in pixels is computed from it.
    if (LONG r = setGeometry(s, plan->scanResolution); r < 0)
        return r;
    // Several pages come from the document feeder when the scanner has one.
    plan->feeder = false;
    if (settings.maxPages > 1 && s.has(SANE_NAME_SCAN_SOURCE)) {
        for (const auto& c : s.choices(SANE_NAME_SCAN_SOURCE)) {
            if (containsNoCase(c, "feeder") || containsNoCase(c, "adf")) {
                // Only the first source that looks like a feeder is tried. If it is refused, the
                // plan stays without a feeder and one page is scanned.
                if (s.set(SANE_NAME_SCAN_SOURCE, c) == VDI_OK)
                    plan->feeder = true;
                break;
            }
        }
    }
    // Set last, so the record's own options can override what was chosen above.
    for (const auto& [name, value] : parseOptionList(extra))
        if (LONG r = s.set(name, value); r < 0) {
            qCWarning(lcVdi) << "the device record's option" << name.c_str() << "was refused";
            return r;
        }
    return VDI_OK;
}

LineConverter::LineConverter(const FrameParameters& f, const ScanSettings& s, int enlarge)
    : frame_(f), bits_(s.bitsPerPixel), contrast_(s.contrast), enlarge_(std::max(1, enlarge)) {
    // One table lookup per sample replaces the contrast calculation during conversion.
    for (int i = 0; i < 256; ++i)
        curve_[i] = applyContrast(static_cast<uint8_t>(i), contrast_);
}

int LineConverter::outputWidth() const {
    return frame_.pixelsPerLine * enlarge_;
}
size_t LineConverter::outputRowBytes() const {
    return rowBytesFor(outputWidth(), bits_);
}

void LineConverter::convert(const uint8_t* line, std::vector<uint8_t>* out) const {
    const int w = frame_.pixelsPerLine;
    const int samples = frame_.rgb ? 3 : 1;
    // One sample of pixel x, channel c, as 8 bits.
    auto sample = [&](int x, int c) -> uint8_t {
        const int i = x * samples + c;
        if (frame_.depth == 1)
            return (line[i >> 3] & (0x80 >> (i & 7))) ? 0 : 255;  // 1 is black
        if (frame_.depth == 16) {
            uint16_t v;
            // 16-bit samples arrive in the host's byte order; copying avoids an unaligned read,
            // and the high byte is kept.
            std::memcpy(&v, line + 2 * i, 2);
            return static_cast<uint8_t>(v >> 8);
        }
        return line[i];
    };
    const size_t rb = outputRowBytes();
    const size_t first = out->size();
    out->resize(first + rb, 0);
    uint8_t* row = out->data() + first;
    // Bits can be copied as they are only when nothing changes them: the same depth, no colour,
    // contrast at 50 and no enlargement.
    const bool plainBits =
        bits_ == 1 && frame_.depth == 1 && !frame_.rgb && contrast_ == 50 && enlarge_ == 1;
    if (plainBits) {
        // The scanner's line may be longer or shorter than the output row, so the smaller length
        // is copied; missing bytes stay 0, which is white.
        std::memcpy(row, line, std::min(rb, static_cast<size_t>(frame_.bytesPerLine)));
    } else {
        for (int x = 0; x < w; ++x) {
            uint8_t r = curve_[sample(x, 0)];
            uint8_t g = frame_.rgb ? curve_[sample(x, 1)] : r;
            uint8_t b = frame_.rgb ? curve_[sample(x, 2)] : r;
            // Each pixel is repeated enlarge_ times across: at 2, pixel 5 fills columns 10 and 11.
            for (int k = 0; k < enlarge_; ++k) {
                const int ox = x * enlarge_ + k;
                if (bits_ == 24) {
                    row[3 * ox] = b;
                    row[3 * ox + 1] = g;
                    row[3 * ox + 2] = r;
                } else {
                    // Weighted brightness, rounded: pure red (255, 0, 0) gives 76, which at 1 bit
                    // is below 128 and becomes black.
                    const uint8_t grey =
                        frame_.rgb
                            ? static_cast<uint8_t>((299 * r + 587 * g + 114 * b + 500) / 1000)
                            : r;
                    if (bits_ == 8)
                        row[ox] = grey;
                    else if (grey < 128)
                        row[ox >> 3] |= static_cast<uint8_t>(0x80 >> (ox & 7));
                }
            }
        }
    }
    // The finished row is repeated downwards. Growing the vector can move its memory, so both
    // addresses are taken afresh after each resize.
    for (int k = 1; k < enlarge_; ++k) {
        const size_t at = out->size();
        out->resize(at + rb);
        std::memcpy(out->data() + at, out->data() + first, rb);
    }
}

}  // namespace pelx::vdi
