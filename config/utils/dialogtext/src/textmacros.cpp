/*
 * Expands "$...$" macros in loaded strings, menus and window texts. The menu and window walkers
 * differ only in how they reach a text; they share expandResourceMacros, while string loading
 * expands straight in the destination buffer. Both routes end in ExpandMacros with the
 * resource-string resolver and the module handle as its context. Texts without a '$' skip the
 * expansion in the shared helper and keep their full length.
 */
#include "pelx/utils/textmacros.h"

#include <strings.h>
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include <cstring>

#include "pelx/config/prodconfig.h"
#include "pelx/utils/textbuffers.h"

namespace pelx::utils {

// A text holding a '$' passes through a buffer of kMacroStringSize bytes, which bounds both the
// input and the expanded result.
std::string expandResourceMacros(const std::string& text, HINSTANCE module) {
    if (text.find('$') == std::string::npos)
        return text;
    char buf[kMacroStringSize];
    CopyTextBounded(buf, text.c_str(), sizeof buf);
    // The resolver's context is a pointer to the handle, not the handle itself, so a local copy
    // supplies an address that stays valid during the call.
    HINSTANCE data = module;
    ExpandMacros(buf, sizeof buf, INI_EXPAND, ResStringResolver, &data);
    return buf;
}

}  // namespace pelx::utils

namespace {

QString expanded(const QString& text, HINSTANCE module) {
    if (!text.contains(QLatin1Char('$')))
        return text;
    return QString::fromStdString(pelx::utils::expandResourceMacros(text.toStdString(), module));
}

void expandItems(std::vector<pelx::res::MenuItem>& items, HINSTANCE module) {
    for (auto& item : items) {
        item.text = pelx::utils::expandResourceMacros(item.text, module);
        expandItems(item.children, module);
    }
}

// The depth limit ends the recursion even if a menu is reachable from itself. The starting widget
// counts as depth 0.
void expandActions(QWidget* menu, HINSTANCE module, int depth) {
    if (!menu || depth > 32)
        return;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator())
            action->setText(expanded(action->text(), module));
        if (QMenu* sub = action->menu())
            expandActions(sub, module, depth + 1);
    }
}

// The contents of these widgets are data rather than captions, so a '$' in them has to stay as it
// is. A null pointer gives false, because qobject_cast passes null through.
bool isEditBox(const QWidget* w) {
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w);
}

void expandWidgetText(QWidget* w, HINSTANCE module) {
    if (w->isWindow())
        w->setWindowTitle(expanded(w->windowTitle(), module));
    if (auto* label = qobject_cast<QLabel*>(w))
        label->setText(expanded(label->text(), module));
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        button->setText(expanded(button->text(), module));
    else if (auto* group = qobject_cast<QGroupBox*>(w))
        group->setTitle(expanded(group->title(), module));
}

struct WindowWalk {
    HINSTANCE module;
};

// Returns early on an empty or unreadable text, and sets the text only if it contained a '$',
// which spares other windows a needless change.
void expandHwndText(HWND hwnd, HINSTANCE module) {
    char text[pelx::utils::kMacroStringSize];
    if (GetWindowText(hwnd, text, sizeof text) <= 0 || !std::strchr(text, '$'))
        return;
    const std::string out = pelx::utils::expandResourceMacros(text, module);
    SetWindowText(hwnd, out.c_str());
}

// Callback for EnumChildWindows; data carries the address of the caller's WindowWalk. Class names
// are compared without regard to case, as Windows treats them. Returning TRUE keeps the
// enumeration going past skipped boxes.
BOOL expandChild(HWND child, LPARAM data) {
    char cls[64] = {};
    GetClassName(child, cls, sizeof cls);
    if (strcasecmp(cls, "Edit") != 0 && strcasecmp(cls, "ComboBox") != 0)
        expandHwndText(child, reinterpret_cast<const WindowWalk*>(data)->module);
    return TRUE;
}

}  // namespace

const char* LoadMacroString(HINSTANCE module, UINT id) {
    static char buffers[2][pelx::utils::kMacroStringSize];
    static int next = 0;
    char* buf = buffers[next];
    // Switches between 0 and 1: the first call returns buffers[0], the second buffers[1], and the
    // third overwrites the first text.
    next ^= 1;
    LoadMacroStringInto(module, id, buf, pelx::utils::kMacroStringSize);
    return buf;
}

int LoadMacroStringInto(HINSTANCE module, UINT id, char* buffer, int size) {
    if (!buffer || size <= 0)
        return 0;
    // Set before loading, so a missing string leaves an empty text instead of the buffer's old
    // contents.
    buffer[0] = '\0';
    if (LoadResString(module, id, buffer, size) <= 0)
        return 0;
    HINSTANCE data = module;
    return ExpandMacros(buffer, size, INI_EXPAND, ResStringResolver, &data);
}

void ExpandMenuMacros(pelx::res::Menu& menu, HINSTANCE module) {
    expandItems(menu.items, module);
}

void ExpandMenuMacros(QWidget* menuOrBar, HINSTANCE module) {
    expandActions(menuOrBar, module, 0);
}

void ExpandWindowMacros(QWidget* window, HINSTANCE module) {
    if (!window)
        return;
    expandWidgetText(window, module);
    for (QWidget* child : window->findChildren<QWidget*>()) {
        // The parent is tested too, because composite boxes hold inner widgets: the line edit of
        // an editable combo box, or the viewport of a text edit.
        if (isEditBox(child) || isEditBox(child->parentWidget()))
            continue;
        expandWidgetText(child, module);
    }
}

void ExpandWindowMacros(HWND window, HINSTANCE module) {
    if (!IsWindow(window))
        return;
    expandHwndText(window, module);
    // May live on the stack, since EnumChildWindows returns only after the last callback.
    WindowWalk walk{module};
    EnumChildWindows(window, expandChild, reinterpret_cast<LPARAM>(&walk));
}
