// Sketch Pad as a program. With "--shots DIR" it grabs its windows into PNG
// files instead of running (run it with QT_SCALE_FACTOR=2 for 200 %).

#include <QApplication>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTimer>
#include <filesystem>
#include <string>

#include "pelx/afx/doctemplate.h"
#include "pelx/afx/ids.h"
#include "pelx/afx/prompts.h"
#include "sketch.h"

namespace {

void save(QWidget* w, const std::string& dir, const std::string& name) {
    w->grab().save(QString::fromStdString(dir + "/" + name + ".png"));
}

// Grabs three windows: the main frame with a rectangle and an ellipse, then the shape dialog and
// the settings sheet. The last two are modal, so a hook stands in for their event loop. Returns 1
// only when InitInstance fails.
int shots(sketch::CSketchApp& app, const std::string& dir, const std::string& suffix) {
    if (!app.InitInstance())
        return 1;
    QWidget* main = app.mainFrame->GetWidget();
    main->show();
    auto* doc = static_cast<sketch::CSketchDoc*>(app.OpenDocumentFile(nullptr));
    doc->OnShapeRect();
    doc->AddShape({sketch::Shape::Ellipse, {170, 40, 330, 150}, true});
    auto* child = static_cast<CMDIChildWnd*>(doc->GetViews().front()->GetParentFrame());
    child->GetSubWindow()->resize(380, 260);
    child->GetSubWindow()->move(20, 20);
    app.DoIdle();
    app.mainFrame->progress.SetPos(60);
    // Qt posts layout and paint events, so a few rounds let them settle before the grab.
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    save(main, dir, "main" + suffix);

    // The dialog and the sheet, grabbed while they are up.
    pelx::afx::SetModalHook([&](QDialog& d) {
        d.adjustSize();
        d.show();
        for (int i = 0; i < 10; ++i)
            QApplication::processEvents();
        // A QTabWidget inside marks the settings sheet.
        save(&d, dir, (d.findChild<QTabWidget*>() ? "sheet" : "dialog") + suffix);
        return 0;
    });
    app.mainFrame->OnCommand(sketch::ID_SHAPE_SIZE);
    app.mainFrame->OnCommand(sketch::ID_SHAPE_SETTINGS);
    // The hook refers to dir and suffix by reference, so it must not outlive this function.
    pelx::afx::SetModalHook({});
    // AddShape set the flag; clear it before the app's destructor closes the documents.
    doc->SetModifiedFlag(false);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication qt(argc, argv);
    const auto dir = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    const std::string ini = (std::filesystem::temp_directory_path() / "sketchpad.ini").string();
    // Declared after qt so that it is destroyed first, while Qt can still delete widgets.
    sketch::CSketchApp app((dir / "sketchpad.ENU").string(), ini);
    if (argc >= 3 && std::string(argv[1]) == "--shots") {
        // For example, "--shots out -200" writes out/main-200.png.
        const std::string suffix = argc >= 4 ? argv[3] : "";
        return shots(app, argv[2], suffix);
    }
    return app.Run();
}
