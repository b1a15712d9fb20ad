#pragma once
// Bitmaps and palettes from the bitmap resources of a resource module.

#include <QImage>

#include "pelx/resmodule.h"
#include "pelx/utils/dibitmap.h"

// `name` is a resource name, or a number given as MAKEINTRESOURCE (a value
// below 0x10000 in the pointer).
QImage LoadResourceDIBitmap(HINSTANCE module, const char* name, const QPaintDevice* device,
                            pelx::utils::LogicalPalette* palette, BOOL makePalette);
QImage LoadResourceDIBitmap(HINSTANCE module, UINT id, const QPaintDevice* device,
                            pelx::utils::LogicalPalette* palette, BOOL makePalette);
// The palette of the bitmap's colour table; empty when it has none.
pelx::utils::LogicalPalette LoadResourcePalette(HINSTANCE module, const char* name);
pelx::utils::LogicalPalette LoadResourcePalette(HINSTANCE module, UINT id);

#ifndef MAKEINTRESOURCE
#define MAKEINTRESOURCE(i) \
    (reinterpret_cast<const char*>(static_cast<uintptr_t>(static_cast<WORD>(i))))
#endif
