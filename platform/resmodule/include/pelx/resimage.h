#pragma once
// Qt images of the bitmap, icon and cursor resources of a module.

#include <QCursor>
#include <QIcon>
#include <QImage>

#include "pelx/resmodule.h"

namespace pelx::res {

// Null image / icon when the resource is missing or cannot be decoded.
QImage loadBitmap(HINSTANCE module, UINT id);
QImage loadBitmap(HINSTANCE module, const std::string& name);
QIcon loadIcon(HINSTANCE module, UINT id);
// The arrow cursor when the resource is missing.
QCursor loadCursor(HINSTANCE module, UINT id);

}  // namespace pelx::res
