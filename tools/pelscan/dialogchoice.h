#pragma once
// pelscan --dialog: the scan library's option dialog before the scan.

#include <iosfwd>

#include "pelsci03.h"

namespace pelx::pelscan {

enum class DialogChoice { Ok, Cancelled, Failed };

// Shows the scan dialog for the client and waits on this thread's event loop
// until the user closes it; after OK the client's parameters hold the choice.
// Needs a Qt application with widgets. The dialog is closed on return.
DialogChoice chooseInDialog(HSCANCLIENT client, std::ostream& err);

}  // namespace pelx::pelscan
