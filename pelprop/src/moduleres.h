#pragma once
// The library's resource module and the switch to it around every export.

#include <string>

#include "pelx/resmodule.h"
#include "pelx/win/winapi.h"

namespace pelx::prop {

// The module of key "PropertyPages" (loaded on first use, released when the
// library is unloaded); the library's own module when it cannot be loaded.
HINSTANCE resourceModule();
// The device's phone book (command 34574).
void showPhoneBook(HWND window, DWORD deviceId);
// A string of it, the product's macros expanded.
std::string resourceString(UINT id);
// A string as it stands (file patterns hold ";", which expansion would cut).
std::string resourceText(UINT id);
// The product ini named by the registry ("ProdIniFile" of the environment key).
std::string productIni();

// For the life of an export: the application's resources are the library's.
class ModuleState {
public:
    ModuleState();
    ~ModuleState();
    ModuleState(const ModuleState&) = delete;
    ModuleState& operator=(const ModuleState&) = delete;

private:
    HINSTANCE saved_ = 0;
    bool switched_ = false;
};

}  // namespace pelx::prop
