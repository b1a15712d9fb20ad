#pragma once
// Document type codes and the rules that turn a type into what is written:
// codes below 100 are the imaging kit's format numbers, 101-103 the viewer's.

#include <string_view>

namespace pelx::viewer {

inline constexpr int kTypeUnknown = -1;
inline constexpr int kTypePcx = 1;
inline constexpr int kTypeGif = 2;
inline constexpr int kTypeTiff = 3;
inline constexpr int kTypeBmp = 6;
inline constexpr int kTypeJpeg = 10;
inline constexpr int kTypePhotoCd = 57;
inline constexpr int kTypeFpx = 80;
inline constexpr int kTypeAnnotation = 101;
inline constexpr int kTypeCoverPage = 102;
inline constexpr int kTypeMultiPcx = 103;
// Our own type for PDF files (written page by page, beyond the kit's formats).
inline constexpr int kTypePdf = 104;

// The type of a file name by the text after its last "." (any case).
int typeFromExtension(std::string_view path);

// How a page is written in a format: the format number given to the kit, the
// bits per pixel, the quality, and whether the page is first reduced to 8 bits.
struct SaveChoice {
    bool supported = false;  // false: the kit refuses the format (-16)
    int writeFormat = 0;
    int bitsPerPixel = 0;
    int quality = 0;
    bool convertTo8 = false;
};
// `greyScale` is the kit's grey-scale test of the page (used for JPEG and FPX
// pages of 8 bits or fewer, which are written with 8 only when it holds).
SaveChoice saveChoiceFor(int formatCode, int imageBitsPerPixel, bool greyScale);

// True when a file of this format keeps several pages (TIFF, DCX); a
// document of several pages saved in another format keeps only one.
bool holdsSeveralPages(int formatCode);

// The Save As dialog's filter index proposed for a type.
int initialFilterIndex(int proposedType, int pageCount);
// The type chosen by a filter index; kTypeUnknown means "by the extension".
int typeFromFilterIndex(int index, int pageCount);

}  // namespace pelx::viewer
