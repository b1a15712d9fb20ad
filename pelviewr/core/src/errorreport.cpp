/*
 * Turns an error code into the text, caption and flags of a message box, or into nothing when the
 * code is not to be shown. The sign is dropped first, the magnitude picks a class from a fixed
 * table, and the class supplies the message string, the caption choice and the help topic. The
 * string lookup comes from the caller, so no resource is loaded here.
 */
#include "pelx/viewer/errorreport.h"

#include <array>
#include <cstdio>
#include <vector>

namespace pelx::viewer {
namespace {

struct Span {
    int first;
    int last;
};
struct ClassRow {
    ErrorClass cls;
    std::vector<Span> magnitudes;
};

// The spans are closed at both ends and do not overlap, so the order of the rows does not change a
// result; a new span must keep that. Magnitude 110 lies in 109 to 113 and gives the fifth row.
const std::array<ClassRow, 12>& classTable() {
    static const std::array<ClassRow, 12> table = {{
        {{1, 7572, 10100}, {{1, 1}, {3, 3}, {81, 81}, {107, 108}, {124, 125}}},
        {{2, 7573, 10102}, {{4, 4}, {7, 7}}},
        {{3, 7575, 10104}, {{6, 6}, {10, 10}}},
        {{4, 7576, 10106}, {{8, 8}}},
        {{5, 7577, 10108},
         {{9, 9},
          {11, 12},
          {15, 15},
          {23, 23},
          {27, 27},
          {70, 72},
          {101, 101},
          {109, 113},
          {115, 119},
          {121, 123},
          {129, 129},
          {140, 142},
          {144, 144}}},
        {{6, 7578, 10102}, {{130, 130}}},
        {{7, 7579, 7004}, {{29, 29}, {100, 100}}},
        {{8, 7580, 7004}, {{79, 80}, {82, 90}}},
        {{9, 7583, 7004},
         {{2, 2},
          {13, 13},
          {16, 19},
          {21, 22},
          {24, 26},
          {28, 28},
          {30, 65},
          {73, 78},
          {105, 106},
          {120, 120},
          {126, 128},
          {143, 143},
          {145, 146}}},
        {{10, 7581, 7004}, {{14, 14}, {103, 104}}},
        {{11, 7582, 7004}, {{20, 20}}},
        {{12, 7574, 10102}, {{5, 5}, {102, 102}, {114, 114}}},
    }};
    return table;
}

constexpr ErrorClass kOther{0, 7584, 7004};
constexpr size_t kMessageMax = 1023;

}  // namespace

int64_t codeMagnitude(int32_t code) {
    // Widened before the sign is dropped: -2147483648 has no positive 32-bit counterpart.
    const int64_t wide = code;
    return wide < 0 ? -wide : wide;
}

ErrorClass errorClassFor(int64_t magnitude) {
    for (const auto& row : classTable())
        for (const auto& span : row.magnitudes)
            if (magnitude >= span.first && magnitude <= span.last)
                return row.cls;
    return kOther;
}

std::optional<ErrorBox> composeErrorBox(int32_t code, int32_t context,
                                        const StringLookup& strings) {
    // Only plain 1 is dropped here; -1 has magnitude 1 and goes on to the first table row.
    if (code == 1)
        return std::nullopt;
    const int64_t magnitude = codeMagnitude(code);
    if (magnitude > kMaxReportedMagnitude)
        return std::nullopt;
    const ErrorClass cls = errorClassFor(magnitude);
    ErrorBox box;
    box.text = strings(cls.message).substr(0, kMessageMax);
    // The code line holds two integers: the code, then the context number.
    const std::string format = strings(kStringCodeLine);
    // Each of the two %d grows from 2 characters to at most 11, so 64 spare bytes cover both and
    // the terminator.
    std::vector<char> line(format.size() + 64);
    std::string safe;
    int ints = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        // Only %d conversions are ours to fill; any other '%' is shown as is.
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 'd' && ints < 2) {
            safe += "%d";
            ++ints;
            ++i;
        } else if (format[i] == '%') {
            // Doubled so that snprintf prints it and reads no argument: "%s" becomes "%%s" and
            // shows as "%s".
            safe += "%%";
        } else {
            safe += format[i];
        }
    }
    std::snprintf(line.data(), line.size(), safe.c_str(), code, context);
    box.text += line.data();
    box.caption = cls.number == 7 ? kCaptionClass7 : kCaptionDefault;
    box.flags = kErrorBoxFlags | (cls.helpTopic & 0xFFFF);
    return box;
}

}  // namespace pelx::viewer
