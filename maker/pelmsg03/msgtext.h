#pragma once
// Turning the callers' text arguments (string numbers, text pointers, record
// tokens) into texts.

#include <string>

#include "boxdescription.h"

namespace pelx::msg {

// A `const char*` argument: null for none, below 0x10000 a string number.
Text textFromArgument(HINSTANCE module, const char* arg);
// A 32-bit record field: 0 for none, below 0x10000 a string number, else a
// token of VantleMsgText().
Text textFromField(HINSTANCE module, DWORD field);
// A string number (0 for none) of a module.
Text textFromId(HINSTANCE module, DWORD id);

// Runs the caller's macro expander over a text holding a '$'.
std::string expandMacros(const std::string& text);
void setExpander(VANTLEMSGEXPANDPROC proc);

DWORD tokenFor(const char* text);

}  // namespace pelx::msg
