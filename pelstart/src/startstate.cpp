/*
 * Keeps the process's single state object, built on first use, and resets it in place, so
 * references to it stay valid.
 */
#include "startstate.h"

namespace pelx::start {

StartState& startState() {
    static StartState state;
    return state;
}

void resetStartState() {
    StartState& s = startState();
    StartHooks hooks = std::move(s.hooks);
    const LONG limit = s.waitLimit;
    s = StartState{};
    s.hooks = std::move(hooks);
    s.waitLimit = limit;
}

}  // namespace pelx::start
