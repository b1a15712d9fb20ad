#pragma once
// The library's state in one process: its module, its resource module, the
// shared area "PELXSAPI" with the two client lists, and the per-product ini.
//
// On Linux a library cannot refuse dlopen, and the environment (data root,
// session) is only settled once the program's main runs, so the work of
// "loading into a process" happens on the first call of any export. Without
// a data directory that work fails and every export fails with it, as if the
// library had not loaded.

#include <string>

#include "pelmem03.h"
#include "pelx/resmodule.h"

namespace pelx::scan {

// Initialises once per process; true when the library can be used.
bool attach();
// Undoes attach (the clients left unregistered, the list blocks freed, the
// area released, classes unregistered). A later call of an export
// initialises again. Nothing runs at process end: by then the libraries this
// one calls are partly torn down, and what a process leaves goes with it (the
// device library drops the clients of an ended process, the shared area goes
// with its last process).
void detach();

HINSTANCE moduleHandle();
HINSTANCE resourceModule();
HSHAREDAREA sharedArea();
HMEMBLOCK& scanClientList();
HMEMBLOCK& twainClientList();
// Data directory + "/PELX_910.INI".
std::string perProductIniPath();

}  // namespace pelx::scan
