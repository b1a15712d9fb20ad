#pragma once
// The TWAIN data source's window class and identity. The data source itself
// comes later; its class is registered now so that the hidden windows of a
// TWAIN client have a class to be made from.

#include "pelx/resmodule.h"

namespace pelx::scan {

constexpr const char* kTwainWindowClass = "TwainAPIWnd";

void registerTwainWindowClass(HINSTANCE module);
void unregisterTwainWindowClass(HINSTANCE module);
void fillTwainIdentity(HINSTANCE resourceModule);

}  // namespace pelx::scan
