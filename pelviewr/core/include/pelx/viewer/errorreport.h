#pragma once
// The viewer's one report of an imaging-kit failure: the code's magnitude
// picks a message class (text and help topic), and the box shows the text,
// the code and the place (context number) of the failed operation.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace pelx::viewer {

struct ErrorClass {
    int number;        // 1..12, 0 for "other"
    uint32_t message;  // string of the text
    uint32_t helpTopic;
};

inline constexpr int kMaxReportedMagnitude = 150;
inline constexpr uint32_t kStringCodeLine = 7586;  // "(code %d, place %d)" style
inline constexpr uint32_t kCaptionDefault = 7585;
inline constexpr uint32_t kCaptionClass7 = 7464;
inline constexpr uint32_t kErrorBoxFlags = 0x800F0000u | 0x01000000u;
inline constexpr const char* kErrorSource = "\\pelviewr\\Viewr";

// |code| in 64 bits: the most negative 32-bit code has no 32-bit magnitude.
int64_t codeMagnitude(int32_t code);
// The class of a magnitude 0..150.
ErrorClass errorClassFor(int64_t magnitude);

struct ErrorBox {
    std::string text;
    uint32_t caption = 0;  // string number
    uint32_t flags = 0;    // the message code / style word
};
// What is shown for a code, or nothing (success, or beyond 150). `strings`
// gives the resource module's texts.
using StringLookup = std::function<std::string(uint32_t id)>;
std::optional<ErrorBox> composeErrorBox(int32_t code, int32_t context, const StringLookup& strings);

}  // namespace pelx::viewer

#include "pelx/resmodule.h"
#include "pelx/wintypes.h"

namespace pelx::viewer {

// Shows the box through the message-box library over `owner`, texts from
// `module`. false when nothing is reported.
bool reportImagingError(HWND owner, int32_t code, int32_t context, HINSTANCE module, DWORD deviceId,
                        int line);

}  // namespace pelx::viewer
