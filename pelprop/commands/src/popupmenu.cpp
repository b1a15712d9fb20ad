/*
 * Shows the first pop-up of a menu resource and returns the chosen command number. Normally the
 * resource is turned into a QMenu whose actions carry their numbers as data, and the number is
 * read back from the action picked. With a script set, no Qt menu is built: the items are written
 * to a transcript and the answer comes from the file.
 */
#include "pelx/prop/popupmenu.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <cstdlib>
#include <fstream>
#include <string>

namespace pelx::prop {
namespace {

QString itemText(const std::string& text) {
    // "&File\tCtrl+F": Qt shows the accelerator text after a tab as well.
    return QString::fromStdString(text);
}

// Calls itself for nested pop-ups. A pop-up entry gets no number, so only commands can yield one.
void addItems(QMenu* menu, const std::vector<pelx::res::MenuItem>& items) {
    for (const auto& item : items) {
        switch (item.kind) {
            case pelx::res::MenuItem::Kind::Separator:
                menu->addSeparator();
                break;
            case pelx::res::MenuItem::Kind::Popup:
                addItems(menu->addMenu(itemText(item.text)), item.children);
                break;
            case pelx::res::MenuItem::Kind::Command: {
                QAction* a = menu->addAction(itemText(item.text));
                a->setData(static_cast<uint>(item.id));
                a->setEnabled(!item.grayed);
                // Must come before setChecked, which Qt ignores on an action that is not
                // checkable. Unchecked items stay uncheckable.
                a->setCheckable(item.checked);
                a->setChecked(item.checked);
                break;
            }
        }
    }
}

// Two spaces per level: at depth 1 a command 34581 named Help is written as "  34581 Help", and
// the items of a pop-up beside it are indented by four.
void writeItems(std::ofstream& out, const std::vector<pelx::res::MenuItem>& items, int depth) {
    for (const auto& item : items) {
        out << std::string(static_cast<size_t>(depth) * 2, ' ');
        if (item.kind == pelx::res::MenuItem::Kind::Separator)
            out << "-\n";
        else if (item.kind == pelx::res::MenuItem::Kind::Popup) {
            out << item.text << " >\n";
            writeItems(out, item.children, depth + 1);
        } else
            out << item.id << ' ' << item.text << '\n';
    }
}

}  // namespace

std::unique_ptr<QMenu> buildPopupMenu(const pelx::res::Menu& menu, QWidget* parent) {
    auto popup = std::make_unique<QMenu>(parent);
    // Top-level entries that are not pop-ups are skipped, and so is everything after the first
    // pop-up. If there is none, the menu comes back empty, not null.
    for (const auto& top : menu.items)
        if (top.kind == pelx::res::MenuItem::Kind::Popup) {
            addItems(popup.get(), top.children);
            break;
        }
    return popup;
}

UINT trackPopupMenu(HINSTANCE module, UINT id, const pelx::res::Menu* expanded) {
    // Declared out here because expanded may point into it until the function ends.
    std::optional<pelx::res::Menu> loaded;
    if (!expanded) {
        loaded = pelx::res::loadMenu(module, id);
        if (!loaded)
            return 0;
        expanded = &*loaded;
    }
    // A variable set to nothing counts as unset. The transcript is opened for appending, so
    // several menus in one run are listed one after another.
    if (const char* script = std::getenv("PELX_POPUP_MENU_SCRIPT"); script && *script) {
        std::ofstream transcript(std::string(script) + ".transcript", std::ios::app);
        transcript << "menu " << id << '\n';
        for (const auto& top : expanded->items)
            if (top.kind == pelx::res::MenuItem::Kind::Popup) {
                writeItems(transcript, top.children, 1);
                break;
            }
        std::ifstream in(script);
        // A file that is missing or does not start with a number leaves 0, which reads as
        // dismissed; negative numbers are turned into 0 as well.
        long chosen = 0;
        in >> chosen;
        return chosen > 0 ? static_cast<UINT>(chosen) : 0;
    }
    const auto popup = buildPopupMenu(*expanded);
    // Blocks until the menu closes and gives null when it was dismissed. The action belongs to
    // popup, which must therefore live until its data is read.
    QAction* chosen = popup->exec(QCursor::pos());
    return chosen ? chosen->data().toUInt() : 0;
}

}  // namespace pelx::prop
