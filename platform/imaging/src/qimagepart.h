#pragma once
#include <QImage>
#include <QRect>

#include "pelx/imaging/imagerecord.h"

namespace pelx::imaging::detail {

// QImage of a part of the picture (coordinates from the top).
QImage toQImagePart(const ImageRecord& image, const QRect& part);

// Qt's default 72 dpi (2835 dots per metre) counts as "none given".
inline int32_t dpiFromDpm(int dpm) {
    if (dpm <= 0 || dpm == 2835)
        return 0;
    return int32_t((int64_t(dpm) * 254 + 5000) / 10000);
}

}  // namespace pelx::imaging::detail
