#pragma once
// The Chinese recognition library: start it for simplified or traditional
// Chinese, recognise page images into a document (plain text, or RTF for an
// ".rtf" output), end it. Results: 0 success, negative on failure.

#include "tw_ocr32_export.h"

extern "C" {

// traditional 1 (and traditionalOutput 1): traditional Chinese; 0 and 0:
// simplified. The last two arguments are reserved (0).
TW_OCR32_EXPORT int TW_Start(int traditional, int traditionalOutput, int reserved1, int reserved2);
// mode 6 recognises the page into a new document; with TW_APPEND_PAGE the
// page is added after those the document holds.
TW_OCR32_EXPORT int TW_RecogFile(const char* image, const char* output, int mode);
TW_OCR32_EXPORT int TW_End();

}  // extern "C"

constexpr int TW_MODE_RECOGNISE = 6;
constexpr int TW_APPEND_PAGE = 0x100;
constexpr int TW_ERR_NOT_STARTED = -1;
constexpr int TW_ERR_NO_LANGUAGE = -2;
constexpr int TW_ERR_ARGUMENT = -3;
constexpr int TW_ERR_RECOGNITION = -4;
constexpr int TW_ERR_WRITE = -5;
