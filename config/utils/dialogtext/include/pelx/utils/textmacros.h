#pragma once
// Text macros ("$ProdFullName$") in resource strings, menus and window texts,
// expanded with the resource-string resolver: the global strings, then the
// resource module's strings of the form "name=value".

#include <string>

#include "pelx/resmodule.h"
#include "pelx/win/winapi.h"

class QWidget;

namespace pelx::utils {

// Size of each of the two buffers LoadMacroString alternates between.
constexpr int kMacroStringSize = 512;

std::string expandResourceMacros(const std::string& text, HINSTANCE module);

}  // namespace pelx::utils

// String resource `id` of the module with its macros expanded. The text lives
// in one of two buffers used in turn: it stays valid until the second call
// after this one. An empty text when the string is missing.
const char* LoadMacroString(HINSTANCE module, UINT id);
// The same into the caller's buffer; the length.
int LoadMacroStringInto(HINSTANCE module, UINT id, char* buffer, int size);

// Every item text of a menu, through its sub-menus.
void ExpandMenuMacros(pelx::res::Menu& menu, HINSTANCE module);
// A Qt menu or menu bar: every action's text, through its sub-menus.
void ExpandMenuMacros(QWidget* menuOrBar, HINSTANCE module);
// The window's text and those of its children, except edit and combo boxes.
void ExpandWindowMacros(QWidget* window, HINSTANCE module);
void ExpandWindowMacros(HWND window, HINSTANCE module);
