#pragma once
// The dialogs' texts by string number: from the resource module set with
// SifSetResourceModule when it holds the number, else the built-in English.

#include <QString>

#include "pelx/resmodule.h"

namespace pelx::sif {

enum TextId : UINT {
    IDS_TITLE = 8800,
    IDS_HEADING = 8801,
    IDS_PRESET0 = 8802,
    IDS_PRESET0_ABOUT = 8803,
    IDS_PRESET1 = 8804,
    IDS_PRESET1_ABOUT = 8805,
    IDS_PRESET2 = 8806,
    IDS_PRESET2_ABOUT = 8807,
    IDS_CUSTOM = 8808,
    IDS_CUSTOM_ABOUT = 8809,
    IDS_CONTRAST = 8810,
    IDS_CONTRAST0 = 8811,  // .. 8815, lowest to highest
    IDS_COLOR = 8816,
    IDS_COLOR_BW = 8817,
    IDS_COLOR_GREY = 8818,
    IDS_COLOR_COLOR = 8819,
    IDS_RESOLUTION = 8820,
    IDS_DPI = 8821,           // %1: the number
    IDS_DPI_ENLARGED = 8822,  // %1: the number
    IDS_COMPRESSION = 8823,
    IDS_COMPRESS_HIGH = 8824,
    IDS_COMPRESS_MEDIUM = 8825,
    IDS_COMPRESS_LOW = 8826,
    IDS_COMPRESS_NONE = 8827,
    IDS_CROP = 8828,
    IDS_CROP_BOTH = 8829,
    IDS_CROP_ONLY = 8830,
    IDS_CROP_NONE = 8831,
    IDS_OCR = 8832,
    IDS_SCAN_BUTTON = 8833,
    IDS_CANCEL_BUTTON = 8834,
    IDS_DONT_SHOW = 8835,
    IDS_HINT_ENLARGED = 8836,
    IDS_HINT_OCR = 8837,
    IDS_HINT_300 = 8838,
    IDS_HINT_600 = 8839,
    IDS_HINT_1200 = 8840,
    IDS_HINT_CAPTION = 8841,
    IDS_HINT_CLOSE = 8842,
    IDS_COMPRESS_BW = 8843,
    IDS_PRESET_USES = 8844,
};

QString text(UINT id);
void setTextModule(HINSTANCE module);

}  // namespace pelx::sif
