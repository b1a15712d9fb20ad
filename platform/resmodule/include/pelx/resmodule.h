#pragma once
// Modules and their numbered resources.
//
// A module handle (HINSTANCE) is a 32-bit number, never 0, valid in the
// process that made it; it fits the 32-bit fields of the records the product
// passes between its libraries. It names either
//  - a language resource module: one file of ours ("PELXRES" format, made by
//    the build from plain-text tables) holding numbered strings, menus,
//    bitmaps, icons, cursors and raw data, or
//  - a program's or library's own module, known by its file path only; it
//    holds no resources (lookups in it find nothing), so code that falls back
//    to its own module still gets well-defined empty answers.
//
// The handle table lives in this shared library, so a handle made by one
// deliverable can be used by every other library of the same process (the
// message-box library reads texts from its caller's resource module).
// All calls are thread-safe.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pelx/wintypes.h"
#include "pelx_resmod_export.h"

using HINSTANCE = uint32_t;

// Resource types (the numbers of the usual resource kinds).
constexpr WORD PELX_RT_CURSOR = 1;
constexpr WORD PELX_RT_BITMAP = 2;
constexpr WORD PELX_RT_ICON = 3;
constexpr WORD PELX_RT_MENU = 4;
constexpr WORD PELX_RT_DIALOG = 5;
constexpr WORD PELX_RT_STRING = 6;
constexpr WORD PELX_RT_RCDATA = 10;

// Loads a resource module file. 0 when the file is missing, unreadable or not
// a valid resource module. Loading the same file twice gives two handles.
PELX_RESMOD_EXPORT HINSTANCE LoadResModuleFile(const char* path);

// The handle of a program's or library's own module with the given file
// path (created on first use, the same handle afterwards).
PELX_RESMOD_EXPORT HINSTANCE GetModuleHandleForPath(const char* path);

// Frees a handle from LoadResModuleFile. Own-module handles stay valid for the
// life of the process (freeing them is a no-op that answers TRUE). FALSE for
// an unknown handle.
PELX_RESMOD_EXPORT BOOL FreeResModule(HINSTANCE module);

// TRUE when the handle names a live module (of either kind).
PELX_RESMOD_EXPORT BOOL IsModuleHandle(HINSTANCE module);

// The file path of the module; length copied (cut to size-1 and
// terminated), 0 for an unknown handle.
PELX_RESMOD_EXPORT DWORD GetModulePathOf(HINSTANCE module, char* buf, DWORD size);

// Copies string resource `id` into buf, cut to size-1 characters and
// terminated; the number of characters copied, 0 when there is no such
// string (buf then holds an empty text). UTF-8, as written in the tables.
PELX_RESMOD_EXPORT int LoadResString(HINSTANCE module, UINT id, char* buf, int size);

namespace pelx::res {

// Raw bytes of a resource, valid while the module stays loaded. Empty when
// missing. Named resources (bitmaps of a skin, raw data) are found by name,
// case-blind.
PELX_RESMOD_EXPORT std::span<const BYTE> findResource(HINSTANCE module, WORD type, UINT id);
PELX_RESMOD_EXPORT std::span<const BYTE> findResource(HINSTANCE module, WORD type,
                                                      const std::string& name);

PELX_RESMOD_EXPORT std::optional<std::string> loadString(HINSTANCE module, UINT id);

// Calls fn for every string resource in number order; stops when fn answers
// false.
PELX_RESMOD_EXPORT void forEachString(HINSTANCE module,
                                      const std::function<bool(UINT, const std::string&)>& fn);

// A menu: items with command numbers, separators and pop-ups (sub-menus).
struct MenuItem {
    enum class Kind : uint8_t { Command, Separator, Popup };
    Kind kind = Kind::Command;
    UINT id = 0;       // command number (0 for separators and pop-ups)
    std::string text;  // "&" marks the mnemonic; "\t" starts the accelerator text
    bool grayed = false;
    bool checked = false;
    std::vector<MenuItem> children;  // pop-ups only
};
struct Menu {
    std::vector<MenuItem> items;
};
PELX_RESMOD_EXPORT std::optional<Menu> loadMenu(HINSTANCE module, UINT id);

// A bitmap resource is stored as a device-independent bitmap: a 40-byte
// BITMAPINFOHEADER, its colour table and its bits (no file header).
PELX_RESMOD_EXPORT std::span<const BYTE> loadBitmapBits(HINSTANCE module, UINT id);

// A cursor resource: its image and hot spot.
struct CursorData {
    std::span<const BYTE> image;  // PNG bytes
    int hotX = 0;
    int hotY = 0;
};
PELX_RESMOD_EXPORT std::optional<CursorData> loadCursorData(HINSTANCE module, UINT id);

// An icon resource: PNG bytes.
PELX_RESMOD_EXPORT std::span<const BYTE> loadIconData(HINSTANCE module, UINT id);

}  // namespace pelx::res
