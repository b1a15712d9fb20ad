/*
 * Shows a document's pages as a scrolling strip of thumbnails, one child widget for each page, and
 * turns a click into a page change. Painting does not make pictures: a widget without a current
 * picture files a request and draws only its frame. A zero timer then makes the requested pictures
 * one by one and repaints each widget, which now finds its picture in pictures_. Each cached
 * picture remembers the pixels and size it came from, and this is checked at every lookup.
 * OnInitialUpdate creates the widgets and must run again when the page count changes, which
 * OnUpdate takes care of.
 */
#include "viewrthumbvw.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include "childframes.h"
#include "pelx/afx/dc.h"
#include "pelx/imaging/kitresult.h"
#include "pelx/imaging/paint.h"
#include "pelx/viewer/greyreduction.h"
#include "pelx/viewer/viewzoom.h"
#include "viewrapp.h"
#include "viewrdoc.h"
#include "viewrids.h"
#include "viewrview.h"

using namespace pelx::viewer;
using pelx::imaging::ImageRecord;

// --- one thumbnail ---------------------------------------------------------------

CPageThumbWnd::CPageThumbWnd(CViewrThumbVw* strip, int page, QWidget* parent)
    : QWidget(parent), m_nPage(page), strip_(strip) {
    // Qt will not erase the background for this widget, so paintEvent must cover the whole
    // rectangle itself; its first fill does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CPageThumbWnd::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect all = rect();
    // A dialog-style frame around a white client.
    p.fillRect(all, QColor(0xF4, 0xF4, 0xF4));
    p.setPen(QColor(0x70, 0x70, 0x70));
    // One less in width and height, because Qt draws an outline one pixel beyond the rectangle's
    // size.
    p.drawRect(all.adjusted(0, 0, -1, -1));
    p.setPen(Qt::white);
    p.drawLine(1, 1, all.width() - 2, 1);
    p.drawLine(1, 1, 1, all.height() - 2);
    const QRect client = all.adjusted(3, 3, -3, -3);
    const QImage* picture = strip_->ReadyThumbnail(m_nPage);
    if (!picture) {
        // Only the size inside the frame is requested. makeRequested calls update() when the
        // picture is there, and that brings control back here to draw it.
        strip_->RequestThumbnail(m_nPage, client.size(), devicePixelRatioF());
        return;
    }
    // Turns device pixels into widget units: a picture 200 pixels wide with ratio 2 is shown 100
    // wide. The target centres that size in the client area, so the picture is not stretched.
    const QSizeF shown = picture->size() / picture->devicePixelRatio();
    const QRectF target(client.left() + (client.width() - shown.width()) / 2,
                        client.top() + (client.height() - shown.height()) / 2, shown.width(),
                        shown.height());
    p.drawImage(target, *picture);
}

void CPageThumbWnd::mousePressEvent(QMouseEvent*) {
    strip_->GoToPage(m_nPage);
}

// Qt sends this event in place of the second press, so a fast second click is handled like the
// first.
void CPageThumbWnd::mouseDoubleClickEvent(QMouseEvent*) {
    strip_->GoToPage(m_nPage);
}

// --- the strip ------------------------------------------------------------------

CViewrThumbVw::CViewrThumbVw(bool horizontal) : m_bHorizontal(horizontal) {}

CViewrThumbVw::CViewrThumbVw() {
    auto* app = ViewrApp();
    // The strip is horizontal when there is no application object, and otherwise only for the
    // setting 1.
    m_bHorizontal = !app || app->m_settings.thumbnailOrientation == 1;
}

CViewrThumbVw::~CViewrThumbVw() = default;

CViewrDoc* CViewrThumbVw::GetDocument() const {
    return static_cast<CViewrDoc*>(m_pDocument);
}

QAbstractScrollArea* CViewrThumbVw::MakeWidget(QWidget* parent) {
    QAbstractScrollArea* area = CScrollView::MakeWidget(parent);
    area->setFrameShape(QFrame::NoFrame);
    // The thumbnails move with the scroll bars; then the page view is the
    // active pane again.
    for (QScrollBar* bar : {area->horizontalScrollBar(), area->verticalScrollBar()})
        QObject::connect(bar, &QScrollBar::valueChanged, area, [this] {
            layoutThumbs();
            backToPageView();
        });
    return area;
}

// Can run more than once: it sets the scroll size for the present page count, deletes the old
// thumbnail widgets and creates new ones.
void CViewrThumbVw::OnInitialUpdate() {
    CViewrDoc* doc = GetDocument();
    m_nCount = doc ? doc->GetPageCount() : 0;
    const ScaledSize size = thumbnailStripSize(m_nCount, m_bHorizontal);
    SetScrollSizes(MM_TEXT, CSize(int(size.width), int(size.height)));
    // The strip scrolls one way only.
    if (auto* area = static_cast<QAbstractScrollArea*>(GetWidget())) {
        area->setVerticalScrollBarPolicy(m_bHorizontal ? Qt::ScrollBarAlwaysOff
                                                       : Qt::ScrollBarAsNeeded);
        area->setHorizontalScrollBarPolicy(m_bHorizontal ? Qt::ScrollBarAsNeeded
                                                         : Qt::ScrollBarAlwaysOff);
    }
    for (auto& t : m_thumbs)
        delete t.data();
    m_thumbs.clear();
    // One slot more than there are pages, so that the index is the page number; slot 0 stays
    // empty.
    m_thumbs.resize(std::size_t(m_nCount) + 1);
    QWidget* viewport = GetPaintWidget();
    for (int i = 1; i <= m_nCount; ++i) {
        m_thumbs[std::size_t(i)] = new CPageThumbWnd(this, i, viewport);
        // Qt does not show a child that is added to an already visible parent, so each one is
        // shown explicitly.
        m_thumbs[std::size_t(i)]->show();
    }
    layoutThumbs();
}

// The widgets are children of the viewport and are placed by hand: the strip position minus the
// scroll position. A thumbnail at left 300 with the strip scrolled by 250 sits at 50. It must run
// after every scroll and after the widgets are created.
void CViewrThumbVw::layoutThumbs() {
    if (!GetWidget())
        return;
    const CPoint scroll = GetScrollPosition();
    for (int i = 1; i < int(m_thumbs.size()); ++i) {
        if (!m_thumbs[std::size_t(i)])
            continue;
        const ThumbRect r = thumbnailRect(i, m_bHorizontal);
        m_thumbs[std::size_t(i)]->setGeometry(r.left - scroll.x, r.top - scroll.y, r.right - r.left,
                                              r.bottom - r.top);
    }
}

void CViewrThumbVw::OnUpdate(CView*, LPARAM hint, void*) {
    // Other hints do not touch the thumbnails, so they leave the cache alone.
    if (hint != 0 && hint != HINT_REPAINT && hint != HINT_PAGE_REPLACED)
        return;
    CViewrDoc* doc = GetDocument();
    // With another page count the page numbers may mean other pages, so all pictures are dropped
    // and the widgets rebuilt.
    if (doc && doc->GetPageCount() != m_nCount) {
        pictures_.clear();
        OnInitialUpdate();
    }
    // The current page may have new pixels.
    if (doc)
        pictures_.erase(doc->GetCurrentPage());
    Invalidate();
    for (auto& t : m_thumbs)
        if (t)
            t->update();
}

void CViewrThumbVw::OnDraw(CDC* dc) {
    QPainter* p = dc->GetPainter();
    const CSize total = GetTotalSize();
    // The fill reaches 10000 beyond the viewport, so the grey also covers the area past the last
    // thumbnail.
    p->fillRect(QRect(0, 0, std::max(total.cx, GetPaintWidget()->width() + 10000),
                      std::max(total.cy, GetPaintWidget()->height() + 10000)),
                QColor(0x8E, 0x94, 0x99));
    CViewrDoc* doc = GetDocument();
    const int current = doc ? doc->GetCurrentPage() : 0;
    if (current < 1 || current > m_nCount)
        return;
    // The current page's mark: 7 pixels outside its thumbnail.
    const ThumbRect r = thumbnailRect(current, m_bHorizontal);
    QPen pen(Qt::black, 2);
    pen.setJoinStyle(Qt::MiterJoin);
    p->setPen(pen);
    p->setBrush(Qt::NoBrush);
    // The pen is 2 wide and centred on the outline, so the rectangle is drawn 1 pixel inside the
    // mark's outer edge. For a thumbnail from 100 to 200 the lines lie at 94 and 206 and cover 93
    // to 95 and 205 to 207, which ends 7 pixels outside on both sides.
    p->drawRect(
        QRect(r.left - 7 + 1, r.top - 7 + 1, r.right - r.left + 14 - 2, r.bottom - r.top + 14 - 2));
}

void CViewrThumbVw::OnLButtonDown(UINT, CPoint) {
    backToPageView();
}

void CViewrThumbVw::backToPageView() {
    // Does nothing when the parent frame is not a CSplitterFrame.
    if (auto* frame = dynamic_cast<CSplitterFrame*>(GetParentFrame()))
        frame->ActivatePageView();
}

bool CViewrThumbVw::current(const Picture& pic, int page) const {
    // The page's image is asked for by number each time.
    CViewrDoc* doc = GetDocument();
    const ImageRecord* loaded = doc ? doc->LoadedPageImage(page) : nullptr;
    // A picture made from a loaded page is current while that page still has the same pixel
    // address and size. One made from a temporary copy has a null address and is current only
    // while the page is not loaded. The address is compared, never read, so a change of pixels in
    // place goes unnoticed here; OnUpdate erases the entry for that case.
    return loaded ? pic.pixels == loaded->pixels.data() && pic.width == loaded->width &&
                        pic.height == loaded->height
                  : pic.pixels == nullptr;
}

// The result points into pictures_ and is valid only until that entry is erased.
const QImage* CViewrThumbVw::ReadyThumbnail(int page) {
    auto it = pictures_.find(page);
    if (it == pictures_.end() || !current(it->second, page))
        return nullptr;
    return &it->second.image;
}

void CViewrThumbVw::RequestThumbnail(int page, QSize size, qreal ratio) {
    // Requests are kept by page, so repeated paints of one page leave a single entry with the
    // newest size and ratio.
    requests_[page] = Request{size, ratio};
    // making_ means that a timer chain is already running and will reach the new entry, so a
    // second chain is not started.
    if (making_ || !GetWidget())
        return;
    making_ = true;
    // The widget is the timer's context, so Qt drops the call if the widget is destroyed first.
    QTimer::singleShot(0, GetWidget(), [this] { makeRequested(); });
}

void CViewrThumbVw::makeRequested() {
    // One picture a turn of the event loop: the window stays responsive.
    if (requests_.empty()) {
        making_ = false;
        return;
    }
    // The entry is copied out before it is erased.
    const auto [page, request] = *requests_.begin();
    requests_.erase(requests_.begin());
    // The strip may have been rebuilt with fewer pages since the request, so the index is checked
    // first. A thumbnail scrolled out of sight is skipped; its next paint asks again.
    const bool visible = page < int(m_thumbs.size()) && m_thumbs[std::size_t(page)] &&
                         !m_thumbs[std::size_t(page)]->visibleRegion().isEmpty();
    if (visible && Thumbnail(page, request.size, request.ratio))
        m_thumbs[std::size_t(page)]->update();
    if (requests_.empty()) {
        // Cleared only when no request is left, so that the next RequestThumbnail starts a new
        // timer.
        making_ = false;
        return;
    }
    QTimer::singleShot(0, GetWidget(), [this] { makeRequested(); });
}

// Returns the cached picture or makes it now. The result is null for a page out of range, an empty
// size, or a page image that cannot be had.
const QImage* CViewrThumbVw::Thumbnail(int page, QSize size, qreal ratio) {
    CViewrDoc* doc = GetDocument();
    if (!doc || page < 1 || page > doc->GetPageCount() || size.isEmpty())
        return nullptr;
    if (const QImage* ready = ReadyThumbnail(page))
        return ready;
    pictures_.erase(page);
    const ImageRecord* loaded = doc->LoadedPageImage(page);
    ImageRecord copy;
    const ImageRecord* source = loaded;
    // A loaded page is read directly. Otherwise the page image is fetched into copy, which lasts
    // only until this method returns.
    if (!source) {
        if (doc->PageImageCopy(page, copy) != pelx::imaging::kSuccess || !copy.allocated())
            return nullptr;
        source = &copy;
    }
    if (source->width <= 0 || source->height <= 0)
        return nullptr;
    // The fit is made in device pixels: an area of 100 by 140 at ratio 1.5 gives 150 by 210.
    const ScaledSize fit =
        thumbnailFit(source->width, source->height, int64_t(size.width() * ratio),
                     int64_t(size.height() * ratio));
    // A very long or narrow page could come out with a side of 0, so each side is at least 1.
    const QSize want(std::max<int>(1, int(fit.width)), std::max<int>(1, int(fit.height)));
    QImage image;
    // Black and white pages are first reduced to grey by a factor taken from the width, then
    // scaled to the wanted size.
    if (source->bitsPerPixel == 1) {
        const GreyImage grey = reduceToGrey(*source, reductionFactor(source->width, want.width()));
        const QImage small(grey.pixels.data(), grey.width, grey.height, grey.width,
                           QImage::Format_Grayscale8);
        image = small.scaled(want, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    } else {
        image = pelx::imaging::toQImage(*source).scaled(want, Qt::IgnoreAspectRatio,
                                                        Qt::SmoothTransformation);
    }
    // Records the ratio in the picture, which paintEvent needs to work out the shown size.
    image.setDevicePixelRatio(ratio);
    ++m_nMade;
    Picture& pic = pictures_[page];
    pic.image = std::move(image);
    // Null marks a picture made from the temporary copy, whose address would mean nothing later;
    // current() relies on this.
    pic.pixels = loaded ? loaded->pixels.data() : nullptr;
    pic.width = source->width;
    pic.height = source->height;
    return &pic.image;
}

void CViewrThumbVw::ForgetThumbnailImages() {
    pictures_.clear();
    // Each visible widget repaints, finds no picture and requests a new one.
    for (auto& t : m_thumbs)
        if (t)
            t->update();
}

void CViewrThumbVw::GoToPage(int page) {
    // While EnableStrip has switched the strip off, page changes through it are ignored.
    if (GetWidget() && !GetWidget()->isEnabled())
        return;
    auto* frame = dynamic_cast<CSplitterFrame*>(GetParentFrame());
    CViewrView* view = frame ? frame->GetPageView() : nullptr;
    // The page view is preferred when the frame has one; the document changes the page itself only
    // without it.
    if (view)
        view->ShowPage(page, 0);
    else if (CViewrDoc* doc = GetDocument())
        doc->GoToPage(page, 0);
    // Redraws the strip so that the mark moves to the new current page.
    Invalidate();
    backToPageView();
}

void CViewrThumbVw::EnableStrip(bool enable) {
    // Disabling the widget also disables its child thumbnails, so they get no mouse clicks.
    if (GetWidget())
        GetWidget()->setEnabled(enable);
}
