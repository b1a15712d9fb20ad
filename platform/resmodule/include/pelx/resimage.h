#pragma once
// Qt images of the bitmap, icon and cursor resources of a module.

#include <QCursor>
#include <QIcon>
#include <QImage>

#include "pelx/resmodule.h"
#include "pelx_resmod_export.h"

namespace pelx::res {

// Null image / icon when the resource is missing or cannot be decoded.
PELX_RESMOD_EXPORT QImage loadBitmap(HINSTANCE module, UINT id);
PELX_RESMOD_EXPORT QImage loadBitmap(HINSTANCE module, const std::string& name);
PELX_RESMOD_EXPORT QIcon loadIcon(HINSTANCE module, UINT id);
// The arrow cursor when the resource is missing.
PELX_RESMOD_EXPORT QCursor loadCursor(HINSTANCE module, UINT id);

}  // namespace pelx::res
