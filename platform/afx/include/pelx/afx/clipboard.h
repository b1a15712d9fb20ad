#pragma once
// The clipboard: images as a device-independent bitmap (the bytes of a BMP
// file without its 14-byte file header) and as PNG, and text.

#include <QImage>
#include <string>
#include <vector>

namespace pelx::afx {

// MIME types the image goes under.
inline constexpr const char* kDibMime = "application/x-qt-windows-mime;value=\"CF_DIB\"";
inline constexpr const char* kBmpMime = "image/bmp";
inline constexpr const char* kPngMime = "image/png";

bool SetClipboardImage(const QImage& image);
// The image on the clipboard (DIB, PNG or any image Qt reads); null when
// there is none.
QImage GetClipboardImage();
bool IsClipboardImageAvailable();
bool SetClipboardText(const std::string& text);
std::string GetClipboardText();

// A DIB of the image and back (BITMAPINFOHEADER, colour table, bottom-up
// rows padded to four bytes); empty or null for bad input.
std::vector<unsigned char> ImageToDib(const QImage& image);
QImage DibToImage(const unsigned char* data, size_t size);

}  // namespace pelx::afx
