// The utilities that work on widgets and windows: ini lists, fonts for other
// devices, dialog units, text macros and resource bitmaps.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QWidget>
#include <fstream>

#include "pelx/config/prodconfig.h"
#include "pelx/resimage.h"
#include "pelx/utils/compatfont.h"
#include "pelx/utils/dialogunits.h"
#include "pelx/utils/inilist.h"
#include "pelx/utils/resbitmap.h"
#include "pelx/utils/textmacros.h"
#include "pelx/win/pump.h"
#include "utilstest.h"

namespace {

using pelx::utils::testing::InstalledProductTest;

// The macro tests expect names of the installed product, such as "Pellora 910", so the fixture
// builds on the one that installs it.
class WidgetsTest : public InstalledProductTest {
protected:
    // Writes to the same file on each call, replacing the earlier text. The stream closes before
    // the path is returned, so the ini is complete when it is read.
    std::string writeIni(const std::string& text) {
        const auto path = tempDir() / "list.ini";
        std::ofstream(path) << text;
        return path.string();
    }
};

TEST_F(WidgetsTest, FillIniListPutsKeysInCombosAndKeysWithValuesInLists) {
    // One value with spaces and a comment, one with a macro, and one of 300 characters that is
    // longer than the list keeps.
    const std::string ini = writeIni(
        "[Phones]\nAlice = 555-1234 ; office\nBob=$ProdFullName$\nCarol=" + std::string(300, 'x') +
        "\n[Other]\nZed=1\n");
    QComboBox combo;
    combo.addItem("old");
    // The result is the number of keys. A count of 3 rather than 4 also shows that the old entry
    // was removed first.
    EXPECT_EQ(FillIniList(&combo, ini.c_str(), "Phones"), 3);
    ASSERT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.itemText(0), "Alice");
    EXPECT_EQ(combo.itemText(2), "Carol");

    QListWidget list;
    EXPECT_EQ(FillIniList(&list, ini.c_str(), "Phones"), 3);
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.item(0)->text(), "Alice");
    EXPECT_EQ(list.item(0)->data(Qt::UserRole).toString(), "555-1234") << "comment cut";
    EXPECT_EQ(list.item(1)->data(Qt::UserRole).toString(), "$ProdFullName$") << "not expanded";
    // Key, tab and value share 255 characters: "Carol" and the tab take 6, so 249 of the 300
    // remain.
    EXPECT_EQ(list.item(2)->data(Qt::UserRole).toString().size(), 255 - 6) << "key, tab, value";
    // A list left with updates off would no longer repaint.
    EXPECT_TRUE(list.updatesEnabled());

    // A missing section still clears the entries of the previous fill.
    EXPECT_EQ(FillIniList(&list, ini.c_str(), "Missing"), 0);
    EXPECT_EQ(list.count(), 0) << "cleared";
    // A widget that is neither a combo box nor a list is refused with 0.
    QLabel label;
    EXPECT_EQ(FillIniList(&label, ini.c_str(), "Phones"), 0);
}

TEST_F(WidgetsTest, CompatibleFontsKeepTheirSizeOnTheTarget) {
    const QSizeF screen = pelx::utils::screenDpi(nullptr);
    QImage printer(10, 10, QImage::Format_RGB32);
    // QImage keeps its resolution in dots per metre, so 600 dots per inch are divided by 0.0254
    // and become 23622.
    printer.setDotsPerMeterX(qRound(600 / 0.0254));
    printer.setDotsPerMeterY(qRound(600 / 0.0254));
    QFont font("Sans");
    font.setPixelSize(12);
    const QFont onPrinter = CreateCompatibleFont(&printer, nullptr, &font);
    // A pixel size grows with the ratio of the resolutions: on a 96 dpi screen, 12 pixels become
    // 12 * 600 / 96 = 75.
    EXPECT_NEAR(onPrinter.pixelSize(), 12 * 600 / screen.height(), 1);
    EXPECT_EQ(onPrinter.family(), font.family());

    // Setting a point size replaces the pixel size. Points are 1/72 inch, so the screen does not
    // enter: 9 * 600 / 72 = 75 pixels.
    font.setPointSize(9);
    EXPECT_NEAR(CreateCompatibleFont(&printer, nullptr, &font).pixelSize(), 9 * 600 / 72.0, 1);

    // The fax has 204 dots per inch across but 98 down, so letters need a stretch of about 208
    // percent to keep their shape.
    QImage fax(10, 10, QImage::Format_Mono);
    fax.setDotsPerMeterX(qRound(204 / 0.0254));
    fax.setDotsPerMeterY(qRound(98 / 0.0254));
    EXPECT_NEAR(CreateCompatibleFont(&fax, nullptr, &font).stretch(), 100 * 204 / 98.0, 1);
    // With no devices and no font, the application's font is the starting point.
    EXPECT_EQ(CreateCompatibleFont(nullptr, nullptr, nullptr).family(),
              QApplication::font().family());
}

TEST_F(WidgetsTest, DialogUnitsMakeControlsAndWindowSizes) {
    QFont font("Sans");
    font.setPixelSize(13);
    const auto base = pelx::utils::dialogBaseUnits(&font);
    ASSERT_GT(base.x, 0);
    // Four horizontal units make one base.x and eight vertical units one base.y, so a width of 40
    // is 10 * base.x and a height of 16 is 2 * base.y.
    EXPECT_EQ(pelx::utils::dialogRectToPixels(QRect(4, 8, 40, 16), base),
              QRect(base.x, base.y, 10 * base.x, 2 * base.y));
    // 2 * 7 / 4 is 3.5.
    EXPECT_EQ(pelx::utils::dialogXToPixels(2, {7, 16}), 4) << "3.5 rounds up";

    QWidget dialog;
    // The class names appear in mixed case on purpose. The two buttons differ in their last value,
    // which makes one a push button and the other a check box.
    const pelx::utils::DialogChild children[] = {
        {"BUTTON", "OK", 10, 80, 50, 14, 1, 0x00010001},
        {"button", "Copy both sides", 10, 10, 100, 10, 3005, 0x03},
        {"STATIC", "Name:", 10, 30, 40, 8, 0xFFFF, 0},
        {"EDIT", "", 55, 28, 80, 12, 3006, 0},
        {"SCROLLBAR", "", 0, 0, 1, 1, 9, 0},
        {"COMBOBOX", "", 10, 50, 80, 60, 3007, 0}};
    const auto made = pelx::utils::createDialogChildren(&dialog, children, &font);
    // A class without a widget leaves a null at its place, here index 4, so results and table
    // entries keep the same index.
    ASSERT_EQ(made.size(), 6u);
    // The 60 units given for a combo box include its dropped list; the closed box takes its
    // natural height instead.
    EXPECT_EQ(made[5]->height(), made[5]->sizeHint().height()) << "the list is not the box";
    EXPECT_TRUE(qobject_cast<QPushButton*>(made[0]));
    EXPECT_TRUE(qobject_cast<QCheckBox*>(made[1]));
    EXPECT_TRUE(qobject_cast<QLabel*>(made[2]));
    EXPECT_TRUE(qobject_cast<QLineEdit*>(made[3]));
    EXPECT_EQ(made[4], nullptr);
    EXPECT_EQ(made[3]->property("controlId").toUInt(), 3006u);
    EXPECT_EQ(made[0]->geometry(), pelx::utils::dialogRectToPixels(QRect(10, 80, 50, 14), base));
    EXPECT_EQ(made[1]->font().pixelSize(), 13);
    // The dialog itself is not shown, so isVisible would be false here; isHidden tells whether the
    // child will appear with it.
    EXPECT_FALSE(made[0]->isHidden());

    pelx::utils::sizeWindowToDialogUnits(&dialog, 160, 100, &font);
    // 160 units across are 160 / 4 = 40 times base.x.
    EXPECT_EQ(dialog.size(), QSize(40 * base.x, pelx::utils::dialogYToPixels(100, base)));
}

TEST_F(WidgetsTest, MacrosInWindowsAndMenusButNotInEditBoxes) {
    QWidget window;
    window.setWindowTitle("$ViewerName$");
    auto* label = new QLabel("About $ProdFullName$", &window);
    auto* edit = new QLineEdit("$ProdFullName$", &window);
    auto* button = new QPushButton("$Unknown$ stays", &window);
    // One call covers the window's title and its children. The text of an edit box is left alone,
    // and a macro with no known name stays as written.
    ExpandWindowMacros(&window, 0);
    EXPECT_EQ(window.windowTitle(), "Pellora 910 Image Viewer");
    EXPECT_EQ(label->text(), "About Pellora Series 910");
    EXPECT_EQ(edit->text(), "$ProdFullName$");
    EXPECT_EQ(button->text(), "$Unknown$ stays");

    QMenu menu;
    menu.addAction("&About $ProdShortName$...");
    // The submenu has a macro in its title and another in its entry, so the expansion has to go
    // down a level.
    QMenu* sub = menu.addMenu("$MfgName$");
    sub->addAction("Visit $MfgFullName$");
    ExpandMenuMacros(&menu, 0);
    EXPECT_EQ(menu.actions()[0]->text(), "&About Pellora 910...");
    EXPECT_EQ(sub->title(), "Marivane");
    EXPECT_EQ(sub->actions()[0]->text(), "Visit Marivane Co.");

    // The same expansion on a menu table that is still plain data. The command is copied into the
    // popup, so the result has to be read from the table and not from `command`.
    pelx::res::MenuItem command;
    command.id = 1;
    command.text = "$ProdShortName$ help";
    pelx::res::MenuItem popup;
    popup.kind = pelx::res::MenuItem::Kind::Popup;
    popup.text = "$MfgName$";
    popup.children.push_back(command);
    pelx::res::Menu table;
    table.items.push_back(popup);
    ExpandMenuMacros(table, 0);
    EXPECT_EQ(table.items[0].text, "Marivane");
    EXPECT_EQ(table.items[0].children[0].text, "Pellora 910 help");
}

TEST_F(WidgetsTest, MacrosInWindowTextsOfTheWindowLayer) {
    pelx::win::resetSession();
    // Both classes use the same procedure, so the name "Edit" alone sets the edit box apart.
    for (const char* cls : {"MacroFrame", "Edit"}) {
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = cls;
        RegisterClass(&wc);
    }
    const HWND frame =
        CreateWindowEx(0, "MacroFrame", "$ProdShortName$", 0, 0, 0, 9, 9, 0, 0, 0, nullptr);
    const HWND label =
        CreateWindowEx(0, "MacroFrame", "$MfgName$", WS_CHILD, 0, 0, 9, 9, frame, 1, 0, nullptr);
    const HWND edit =
        CreateWindowEx(0, "Edit", "$MfgName$", WS_CHILD, 0, 0, 9, 9, frame, 2, 0, nullptr);
    // Called for the frame only; the label's new text shows that child windows are reached as
    // well.
    ExpandWindowMacros(frame, 0);
    char text[64];
    GetWindowText(frame, text, sizeof text);
    EXPECT_STREQ(text, "Pellora 910");
    GetWindowText(label, text, sizeof text);
    EXPECT_STREQ(text, "Marivane");
    GetWindowText(edit, text, sizeof text);
    EXPECT_STREQ(text, "$MfgName$");
    // Destroying the frame also destroys its two children.
    DestroyWindow(frame);
    pelx::win::resetSession();
}

TEST_F(WidgetsTest, ResourceStringsAndBitmaps) {
    const HINSTANCE module = LoadResModuleFile((bin() / "pelvwr03.ENU").c_str());
    ASSERT_NE(module, 0u);
    const char* first = LoadMacroString(module, 3403);
    const char* second = LoadMacroString(module, 3437);
    EXPECT_STREQ(first, "Image Viewer");
    EXPECT_STREQ(second,
                 "The viewer cannot start: the document services of the desktop are not "
                 "available.");
    // A third call reuses the buffer of the first. The unknown id writes an empty text there,
    // which is why `first` now reads "": a caller can hold two results at a time.
    EXPECT_EQ(LoadMacroString(module, 99999), first) << "the buffers alternate";
    EXPECT_STREQ(first, "");

    pelx::utils::LogicalPalette palette;
    const QImage bitmap = LoadResourceDIBitmap(module, 3527, nullptr, &palette, TRUE);
    // A second loader reads the same resource and gives the size and colours to compare with.
    const QImage reference = pelx::res::loadBitmap(module, 3527);
    ASSERT_FALSE(bitmap.isNull());
    EXPECT_EQ(bitmap.size(), reference.size());
    // The two images may use different pixel formats, so both are converted before a pixel is
    // compared.
    EXPECT_EQ(bitmap.convertToFormat(QImage::Format_RGB32).pixel(3, 3),
              reference.convertToFormat(QImage::Format_RGB32).pixel(3, 3));
    // A missing resource gives a null image and leaves the palette empty.
    EXPECT_TRUE(LoadResourceDIBitmap(module, 4242, nullptr, &palette, TRUE).isNull());
    EXPECT_TRUE(palette.empty());
    // Resources can also be asked for by name, and the palette may be null.
    EXPECT_TRUE(LoadResourceDIBitmap(module, "nosuch", nullptr, nullptr, TRUE).isNull());
    EXPECT_TRUE(LoadResourcePalette(module, 4242).empty());
    FreeResModule(module);
}

}  // namespace
