// Tool bars cut from a strip, status panes, a progress control in a pane,
// and the picture behind the child windows.
#include <QLabel>
#include <QMdiArea>
#include <QProgressBar>
#include <QPushButton>
#include <QToolBar>

#include "afxtest.h"
#include "pelx/afx/ids.h"

namespace afxtest {
namespace {

using namespace sketch;

class Bars : public AfxTest {};

TEST_F(Bars, ToolBarIsCutFromTheStripWithSeparatorsAndTips) {
    ASSERT_TRUE(startApp());
    CToolBar& bar = app->mainFrame->toolBar;
    const auto actions = bar.GetToolBar()->actions();
    ASSERT_EQ(actions.size(), 8);
    std::vector<bool> separators;
    for (QAction* a : actions)
        separators.push_back(a->isSeparator());
    EXPECT_EQ(separators,
              (std::vector<bool>{false, false, false, true, false, true, false, false}));
    // Images follow the buttons, skipping separators: the sixth image is
    // the ellipse's. The strip is drawn at twice the size.
    QAction* ellipse = bar.FindButton(ID_SHAPE_ELLIPSE);
    ASSERT_NE(ellipse, nullptr);
    const QPixmap px = ellipse->icon().pixmap(QSize(16, 15), 2.0);
    EXPECT_EQ(px.deviceIndependentSize().toSize(), QSize(16, 15));
    const QImage img = px.toImage();
    const QColor centre = img.pixelColor(img.width() / 2, img.height() / 2);
    EXPECT_GT(centre.red(), centre.blue());  // the coral ellipse, not the blue rectangle
    EXPECT_EQ(ellipse->toolTip(), "Ellipse");
    EXPECT_EQ(ellipse->statusTip(), "Add an ellipse");
    // Buttons keep their numbers as controls.
    EXPECT_NE(bar.GetDlgItem(ID_FILE_OPEN), nullptr);
}

TEST_F(Bars, StatusPanesAndAProgressControlInAPane) {
    ASSERT_TRUE(startApp());
    CStatusBar& status = app->mainFrame->statusBar;
    app->mainFrame->GetWidget()->resize(700, 400);
    pumpEvents();
    ASSERT_EQ(status.GetCount(), 5);
    EXPECT_EQ(status.CommandToIndex(ID_INDICATOR_NUM), 4);
    EXPECT_EQ(status.CommandToIndex(12345), -1);
    EXPECT_EQ(status.GetPaneText(3), "CAP");
    status.SetPaneTip(1, "Number of shapes");
    EXPECT_EQ(status.GetPane(1)->toolTip(), "Number of shapes");

    // The pane is at least as wide as its indicator's text.
    UINT id = 0, style = 0;
    int width = 0;
    status.GetPaneInfo(2, id, style, width);
    EXPECT_EQ(id, ID_INDICATOR_PROGRESS);
    EXPECT_GE(status.GetPane(2)->width(), width);

    CProgressCtrl& progress = app->mainFrame->progress;
    EXPECT_EQ(progress.GetWidget()->parentWidget(), status.GetPane(2));
    progress.SetRange(0, 4);
    progress.SetPos(3);
    EXPECT_EQ(progress.GetBar()->value(), 3);
    progress.SetStep(2);
    progress.StepIt();  // past the end wraps round
    EXPECT_EQ(progress.GetPos(), 1);

    app->mainFrame->SetMessageText("Working");
    EXPECT_EQ(status.GetPaneText(0), "Working");
}

TEST_F(Bars, BackgroundBitmapOnAColour) {
    ASSERT_TRUE(startApp());
    app->mainFrame->GetWidget()->resize(800, 600);
    pumpEvents();
    QWidget* client = app->mainFrame->GetMdiArea()->viewport();
    const QImage shot = client->grab().toImage();
    EXPECT_EQ(shot.pixelColor(2, 2), QColor(0xC0, 0xC0, 0xC0));  // the colour at the corner
    const QColor middle = shot.pixelColor(shot.width() / 2, shot.height() / 2);
    EXPECT_NE(middle, QColor(0xC0, 0xC0, 0xC0));  // the picture, centred
}

TEST_F(Bars, DialogBarControlsRaiseTheirCommands) {
    ASSERT_TRUE(startApp());
    CSketchDoc* doc = newDocument();
    CDialogBar bar;
    bar.Create(app->mainFrame, [](QWidget* w) {
        auto* b = new QPushButton("Rectangle", w);
        CWnd::SetDlgCtrlID(b, static_cast<int>(ID_SHAPE_RECT));
    });
    auto* button = qobject_cast<QPushButton*>(bar.GetDlgItem(static_cast<int>(ID_SHAPE_RECT)));
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_EQ(doc->shapes.size(), 1u);
    // Idle update-UI reaches its controls too.
    CDialogBar sizeBar;
    sizeBar.Create(app->mainFrame, [](QWidget* w) {
        CWnd::SetDlgCtrlID(new QPushButton("Size", w), static_cast<int>(ID_SHAPE_SIZE));
    });
    doc->shapes.clear();
    app->DoIdle();
    EXPECT_FALSE(sizeBar.GetDlgItem(static_cast<int>(ID_SHAPE_SIZE))->isEnabled());
}

}  // namespace
}  // namespace afxtest
