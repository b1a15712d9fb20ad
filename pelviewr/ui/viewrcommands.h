#pragma once
// Extra command tables of the page view. Areas (effects, printing, delivery,
// drawing tools) keep their command handlers in a CCmdTarget of their own;
// the page view offers each command (and update-UI request) to its own table
// first, then to these, in the order they were registered. Each area
// registers its factory once at start-up, in CViewrApp::InitInstance.

#include <memory>
#include <vector>

class CCmdTarget;
class CViewrView;

using ViewCommandFactory = std::unique_ptr<CCmdTarget> (*)(CViewrView& view);

// A factory registered twice is kept once.
void RegisterViewCommands(ViewCommandFactory factory);
const std::vector<ViewCommandFactory>& RegisteredViewCommands();
