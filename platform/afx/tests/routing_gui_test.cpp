// Commands from menus, accelerators and tool buttons travel active view ->
// document -> child frame -> main frame -> application; update-UI asks the
// same route, and the state is read back from the menu items and buttons.
#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "afxtest.h"
#include "pelx/afx/doctemplate.h"
#include "pelx/afx/ids.h"

namespace afxtest {
namespace {

using namespace sketch;

class RoutingGui : public AfxTest {};

QMenu* popup(CFrameWnd* frame, const QString& title) {
    for (QAction* a : frame->GetMainWindow()->menuBar()->actions())
        if (a->menu() && a->text().remove('&') == title)
            return a->menu();
    return nullptr;
}

TEST_F(RoutingGui, EachTargetOfTheRouteIsReached) {
    ASSERT_TRUE(startApp());
    CSketchDoc* doc = newDocument();
    ASSERT_NE(doc, nullptr);
    CMainFrame* main = app->mainFrame;

    main->OnCommand(ID_SHAPE_RECT);  // the document's
    EXPECT_EQ(doc->shapes.size(), 1u);
    main->OnCommand(ID_FILE_NEW);  // the application's
    EXPECT_EQ(app->GetTemplates().front()->GetDocuments().size(), 2u);
    // The new document's frame is active now: its document takes commands.
    auto* second = static_cast<CSketchDoc*>(main->GetActiveDocument());
    ASSERT_NE(second, doc);
    main->OnCommand(ID_SHAPE_ELLIPSE);
    EXPECT_EQ(second->shapes.size(), 1u);
    EXPECT_EQ(doc->shapes.size(), 1u);
}

TEST_F(RoutingGui, MenuItemsShowTheRoutesAnswers) {
    ASSERT_TRUE(startApp());
    // No document: the main frame's own menu; the recent-file entry is
    // disabled while the list is empty.
    QMenu* file = popup(app->mainFrame, "File");
    ASSERT_NE(file, nullptr);
    app->mainFrame->UpdateMenu(file);
    QAction* recent = app->mainFrame->FindMenuItem(ID_FILE_MRU_FILE1);
    ASSERT_NE(recent, nullptr);
    EXPECT_FALSE(recent->isEnabled());
    EXPECT_TRUE(app->mainFrame->FindMenuItem(ID_FILE_NEW)->isEnabled());

    CSketchDoc* doc = newDocument();
    ASSERT_NE(doc, nullptr);
    // The document's menu replaced the frame's.
    QMenu* shapes = popup(app->mainFrame, "Shapes");
    ASSERT_NE(shapes, nullptr);
    app->mainFrame->UpdateMenu(shapes);
    QAction* size = app->mainFrame->FindMenuItem(ID_SHAPE_SIZE);
    QAction* rect = app->mainFrame->FindMenuItem(ID_SHAPE_RECT);
    EXPECT_FALSE(size->isEnabled());  // the view: no shape yet
    EXPECT_TRUE(rect->isChecked());   // the document's radio mark
    EXPECT_TRUE(app->mainFrame->FindMenuItem(ID_SHAPE_SETTINGS)->isEnabled());  // main frame

    app->mainFrame->OnCommand(ID_SHAPE_ELLIPSE);
    app->mainFrame->UpdateMenu(shapes);
    EXPECT_TRUE(size->isEnabled());
    EXPECT_FALSE(rect->isChecked());
}

TEST_F(RoutingGui, IdleUpdatesToolButtonsAndStatusPanes) {
    ASSERT_TRUE(startApp());
    CSketchDoc* doc = newDocument();
    app->DoIdle();
    CToolBar& bar = app->mainFrame->toolBar;
    EXPECT_FALSE(bar.FindButton(ID_FILE_PRINT)->isEnabled());
    EXPECT_TRUE(bar.FindButton(ID_SHAPE_RECT)->isChecked());
    CStatusBar& status = app->mainFrame->statusBar;
    EXPECT_EQ(status.GetPaneText(status.CommandToIndex(ID_INDICATOR_SHAPES)), "Shapes: 000");

    doc->OnShapeEllipse();
    doc->OnShapeRect();
    app->DoIdle();
    EXPECT_TRUE(bar.FindButton(ID_FILE_PRINT)->isEnabled());
    EXPECT_EQ(status.GetPaneText(status.CommandToIndex(ID_INDICATOR_SHAPES)), "Shapes: 002");
}

TEST_F(RoutingGui, DisabledCommandDoesNotRunFromItsAccelerator) {
    ASSERT_TRUE(startApp());
    CSketchDoc* doc = newDocument();
    int dialogs = 0;
    onModal = [&](QDialog&) { return ++dialogs, 2; };
    // Shape Size is disabled without shapes, even when its item was last
    // drawn enabled.
    app->mainFrame->OnCommand(ID_SHAPE_SIZE);
    EXPECT_EQ(dialogs, 0);
    doc->OnShapeRect();
    app->mainFrame->OnCommand(ID_SHAPE_SIZE);
    EXPECT_EQ(dialogs, 1);
}

TEST_F(RoutingGui, MenuAcceleratorsComeFromTheItemText) {
    ASSERT_TRUE(startApp());
    newDocument();
    EXPECT_EQ(app->mainFrame->FindMenuItem(ID_SHAPE_RECT)->shortcut(), QKeySequence("Ctrl+R"));
    EXPECT_EQ(app->mainFrame->FindMenuItem(ID_SHAPE_RECT)->text(), "&Rectangle");
}

}  // namespace
}  // namespace afxtest
