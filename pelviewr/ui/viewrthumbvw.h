#pragma once
// The strip of page thumbnails: one small window per page at fixed places,
// each drawing its page fitted into it. The picture of a page is made only
// when its window is first painted (as it scrolls into view) and kept small;
// the page's image is asked of the document by page number every time, never
// kept, so a page that crop, rotate or save replaced is shown as it is now.

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>
#include <vector>

#include "pelx/afx/view.h"

class CViewrDoc;
class CViewrThumbVw;

class CPageThumbWnd : public QWidget {
public:
    CPageThumbWnd(CViewrThumbVw* strip, int page, QWidget* parent);
    int m_nPage;

protected:
    void paintEvent(class QPaintEvent* e) override;
    void mousePressEvent(class QMouseEvent* e) override;
    void mouseDoubleClickEvent(class QMouseEvent* e) override;

private:
    CViewrThumbVw* strip_;
};

class CViewrThumbVw : public CScrollView {
public:
    explicit CViewrThumbVw(bool horizontal);
    CViewrThumbVw();
    ~CViewrThumbVw() override;
    CViewrDoc* GetDocument() const;
    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, LPARAM hint, void* object) override;
    void OnDraw(CDC* dc) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    // The thumbnails' pictures are made again (after a save under a new name).
    void ForgetThumbnailImages();
    // The small picture of a page, made on first use; null when the page has
    // no pixels to show.
    const QImage* Thumbnail(int page, QSize size, qreal ratio);
    // The picture when it is made and still the page's; null otherwise.
    const QImage* ReadyThumbnail(int page);
    // Asks for the picture to be made soon, outside painting (reading a page
    // keeps the window responsive, which must not happen inside a paint).
    void RequestThumbnail(int page, QSize size, qreal ratio);
    bool MakingThumbnails() const { return making_; }
    // A click on a thumbnail: the document goes to the page.
    void GoToPage(int page);
    void EnableStrip(bool enable);

    bool m_bHorizontal = true;
    int m_nCount = 0;
    std::vector<QPointer<CPageThumbWnd>> m_thumbs;  // [0] unused; children of the strip
    int m_nMade = 0;                                // pictures made (for tests and benchmarks)

protected:
    QAbstractScrollArea* MakeWidget(QWidget* parent) override;

private:
    void layoutThumbs();
    void backToPageView();
    struct Picture {
        QImage image;
        const void* pixels = nullptr;  // of the loaded page it was made from
        int width = 0, height = 0;
    };
    std::map<int, Picture> pictures_;
    struct Request {
        QSize size;
        qreal ratio = 1;
    };
    std::map<int, Request> requests_;
    bool making_ = false;
    void makeRequested();
    bool current(const Picture& pic, int page) const;
};
