// Date texts, regional formats, placement texts and single-byte copies: the
// first byte picks the operation, the rest is the text.

#include <ctime>
#include <string>
#include <vector>

#include "pelx/utils/datetime.h"
#include "pelx/utils/placement.h"
#include "pelx/utils/textbuffers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An empty input has no byte to pick an operation, and the size - 1 below would wrap round.
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    pelx::utils::IntlSettings intl;
    std::tm t{};
    switch (data[0] % 4) {
        case 0:
            if (pelx::utils::parseDateTime(text, &t, intl)) {
                (void)pelx::utils::formatDate(t, 0, intl);
                (void)pelx::utils::formatTime(t, 0, intl);
            }
            break;
        case 1:
            intl.sShortDate = intl.sLongDate = text;
            // The fields follow from the selector byte and are left outside the calendar's ranges
            // on purpose of the test: 253 gives weekday 253, month 84 and year 9361, so the
            // formatter meets indexes beyond its name tables.
            t.tm_wday = data[0];
            t.tm_mon = data[0] / 3;
            t.tm_year = data[0] * 37;
            (void)pelx::utils::formatDate(t, 0, intl);
            (void)pelx::utils::formatDate(t, pelx::utils::kDateShort, intl);
            break;
        case 2:
            if (const auto p = pelx::utils::parsePlacementText(text))
                (void)pelx::utils::placeFromText(QRect(0, 0, 50, 40), QRect(0, 0, 800, 600), *p);
            break;
        default: {
            // The extra byte gives even an empty text a real buffer, though the count passed is
            // then 0.
            std::vector<char> out(text.size() + 1);
            ToSingleByteText(text.c_str(), out.data(), text.size());
            break;
        }
    }
    return 0;
}
