/*
 * Finds a bitmap resource by name or number and passes its bytes to decodeDib, which accepts them
 * without a file header. The overloads taking a number wrap it as a pointer and go through the
 * name versions.
 */
#include "pelx/utils/resbitmap.h"

#include <cstdint>

namespace {

// A null name gives an empty span, which decodeDib refuses as truncated.
std::span<const BYTE> bitmapBytes(HINSTANCE module, const char* name) {
    const auto value = reinterpret_cast<std::uintptr_t>(name);
    if (value == 0)
        return {};
    // Such a value is a number and not an address, so it must be sorted out before the string is
    // built from the pointer.
    if (value < 0x10000)
        return pelx::res::loadBitmapBits(module, static_cast<UINT>(value));
    return pelx::res::findResource(module, PELX_RT_BITMAP, std::string(name));
}

}  // namespace

QImage LoadResourceDIBitmap(HINSTANCE module, const char* name, const QPaintDevice* device,
                            pelx::utils::LogicalPalette* palette, BOOL /*makePalette*/) {
    const auto dib = pelx::utils::decodeDib(bitmapBytes(module, name));
    if (palette)
        *palette = dib ? pelx::utils::paletteForDib(*dib, device) : pelx::utils::LogicalPalette{};
    return dib ? dib->image : QImage();
}

QImage LoadResourceDIBitmap(HINSTANCE module, UINT id, const QPaintDevice* device,
                            pelx::utils::LogicalPalette* palette, BOOL makePalette) {
    // The macro keeps the low 16 bits of id.
    return LoadResourceDIBitmap(module, MAKEINTRESOURCE(id), device, palette, makePalette);
}

pelx::utils::LogicalPalette LoadResourcePalette(HINSTANCE module, const char* name) {
    const auto dib = pelx::utils::decodeDib(bitmapBytes(module, name));
    return dib ? pelx::utils::paletteFromColours(dib->colours) : pelx::utils::LogicalPalette{};
}

pelx::utils::LogicalPalette LoadResourcePalette(HINSTANCE module, UINT id) {
    return LoadResourcePalette(module, MAKEINTRESOURCE(id));
}
