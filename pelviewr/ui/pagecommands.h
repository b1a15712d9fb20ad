#pragma once
// Page commands of the page view beyond the image commands: removing the
// blank pages of a document (the backs of one-sided sheets, separator
// sheets) and putting them back.

#include <memory>

class CCmdTarget;
class CViewrView;

namespace pelx::viewer {

constexpr unsigned ID_REMOVE_BLANK_PAGES = 36500;
constexpr unsigned ID_RESTORE_BLANK_PAGES = 36501;
// Texts of the resource module.
constexpr unsigned IDS_BLANK_PAGES_FOUND = 36502;  // %1 pages, %2 their numbers
constexpr unsigned IDS_NO_BLANK_PAGES = 36503;
constexpr unsigned IDS_ALL_PAGES_BLANK = 36504;
constexpr unsigned IDS_BLANK_PAGES_CAPTION = 36505;

// The ink share below which a page counts as blank, in millionths of the
// inner page: "Viewer" setting "Blank Page Ink" (100 when missing, 1 to
// 100000 taken).
int blankPageInkSetting();

// The page commands' target for a page view (registered at start-up).
std::unique_ptr<CCmdTarget> MakePageCommands(CViewrView& view);
void RegisterPageCommands();

}  // namespace pelx::viewer
