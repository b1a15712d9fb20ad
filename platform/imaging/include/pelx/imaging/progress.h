#pragma once
// The kit's progress callback: long operations (loading, saving, converting
// and resizing large images) call it with a percentage 0..100. A negative
// result (the viewer returns kErrUserAbort, -29) stops the operation, which
// then returns that result; a save that stops leaves no file behind.

#include <functional>

namespace pelx::imaging {

using ProgressCallback = std::function<int(int percent)>;

// Registers the process's one callback; an empty callback removes it.
void setProgressCallback(ProgressCallback callback);
bool hasProgressCallback();

}  // namespace pelx::imaging
