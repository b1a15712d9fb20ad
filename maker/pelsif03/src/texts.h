#pragma once
// The dialogs' texts by string number: from the resource module set with
// SifSetResourceModule when it holds the number, else the built-in English,
// made at build time from the scan library's table so the two cannot differ.

#include <QString>

#include "pelx/resid/pelsci03.h"
#include "pelx/resmodule.h"

namespace pelx::sif {

// The dialogs' string numbers, by the names the table gives them.
namespace ids = pelx::resid::pelsci03;

QString text(UINT id);
void setTextModule(HINSTANCE module);

// The built-in English of a number, empty when there is none.
const char* builtInText(UINT id);

}  // namespace pelx::sif
