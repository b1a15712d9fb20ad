/*
 * Forwards Qt events to the owning CFrameWnd, whose answer decides whether a close is accepted.
 */
#pragma once
// The Qt side of a frame: close requests and dropped files go to the frame.

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMainWindow>
#include <QMimeData>
#include <QUrl>

#include "pelx/afx/app.h"
#include "pelx/afx/frame.h"

class FrameWidget : public QMainWindow {
public:
    FrameWidget(CFrameWnd* owner, QWidget* parent) : QMainWindow(parent), owner_(owner) {}

protected:
    void closeEvent(QCloseEvent* e) override {
        bool accept = true;
        owner_->OnClosing(accept);
        if (accept)
            e->accept();
        else
            e->ignore();
    }
    void dragEnterEvent(QDragEnterEvent* e) override {
        // Qt delivers no drop unless the drag was accepted on entry.
        if (e->mimeData()->hasUrls())
            e->acceptProposedAction();
    }
    void dropEvent(QDropEvent* e) override {
        std::vector<std::string> files;
        // URLs that are not local files are skipped, so the frame may receive an empty list.
        for (const QUrl& u : e->mimeData()->urls())
            if (u.isLocalFile())
                files.push_back(u.toLocalFile().toStdString());
        owner_->OnDropFiles(files);
        e->acceptProposedAction();
    }

private:
    // Used without a null check, so it must be valid whenever events arrive.
    CFrameWnd* owner_;
};
