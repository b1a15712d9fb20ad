/*
 * Finds a text by its id, first through the running application, then in a built-in table, and
 * gives an empty string when neither has it.
 */
#include <string>

#include "pelvwr/drawui/drawdialogs.h"
#include "pelx/afx/app.h"

namespace {

struct BuiltIn {
    UINT id;
    const char* text;
};
constexpr BuiltIn kBuiltIn[] = {
#include "pelx/resid/pelvwr03_texts.inc"
};

}  // namespace

std::string DrawUiText(UINT id) {
    if (CWinApp* app = AfxGetApp()) {
        std::string text = app->LoadString(id);
        if (!text.empty())
            return text;
    }
    for (const BuiltIn& b : kBuiltIn)
        if (b.id == id)
            return b.text;
    return {};
}
