/*
 * Calculates on points, rectangles and regions alone, with no state kept between calls. During a
 * drag snapZone() picks the edge and dockRect() gives the strip to occupy there. The two
 * PromptState functions translate edges to and from their stored numbers.
 */
#include "geometry.h"

namespace pelx::autoprompt {

QRegion windingRegion(const std::vector<QPoint>& points) {
    return QRegion(QPolygon(QList<QPoint>(points.begin(), points.end())), Qt::WindingFill);
}

int hitTest(const std::vector<QRegion>& regions, QPoint point) {
    for (std::size_t i = 0; i < regions.size(); ++i)
        if (regions[i].contains(point))
            return static_cast<int>(i);
    return -1;
}

// An index out of range counts as none and gives 0, backward too. With six spots, 5 goes forward
// to 0 and 0 goes backward to 5.
int nextHotSpot(int count, int current, bool backward) {
    if (count <= 0)
        return -1;
    if (current < 0 || current >= count)
        return 0;
    if (backward)
        return current == 0 ? count - 1 : current - 1;
    return current == count - 1 ? 0 : current + 1;
}

Edge snapZone(QPoint p, QRect work, SkinThickness t, Edge startEdge, QRect start) {
    // Edges as Windows rectangles: right and bottom lie outside.
    int left = work.left(), top = work.top();
    // Computed from the width because QRect::right() is one less than left + width.
    int right = work.left() + work.width(), bottom = work.top() + work.height();
    const int startRight = start.left() + start.width();
    const int startBottom = start.top() + start.height();
    // The work area leaves out the strip the bar held at the start, so that side is moved back. A
    // 136 wide bar on the left at x 0 makes the work area start at 136; left becomes 0 + 136 - 136
    // = 0, and the zone ends at 68 instead of 204.
    switch (startEdge) {
        case kEdgeLeft:
            left = startRight - t.verticalWidth;
            break;
        case kEdgeTop:
            top = startBottom - t.horizontalHeight;
            break;
        case kEdgeRight:
            right = start.left() + t.verticalWidth;
            break;
        case kEdgeBottom:
            bottom = start.top() + t.horizontalHeight;
            break;
        default:
            break;
    }
    // A zone is half a bar deep. Top and bottom are tested first, so they win in the corners.
    if (p.y() <= top + t.horizontalHeight / 2)
        return kEdgeTop;
    if (p.y() >= bottom - t.horizontalHeight / 2)
        return kEdgeBottom;
    if (p.x() <= left + t.verticalWidth / 2)
        return kEdgeLeft;
    if (p.x() >= right - t.verticalWidth / 2)
        return kEdgeRight;
    return kEdgeFloat;
}

QRect dockRect(QRect s, Edge edge, SkinThickness t) {
    switch (edge) {
        case kEdgeLeft:
            return QRect(s.left(), s.top(), t.verticalWidth, s.height());
        case kEdgeTop:
            return QRect(s.left(), s.top(), s.width(), t.horizontalHeight);
        case kEdgeRight:
            return QRect(s.left() + s.width() - t.verticalWidth, s.top(), t.verticalWidth,
                         s.height());
        case kEdgeBottom:
            return QRect(s.left(), s.top() + s.height() - t.horizontalHeight, s.width(),
                         t.horizontalHeight);
        default:
            return s;
    }
}

// Zero size in all cases; left and right keep just the x of the edge, bottom just its y.
QRect collapsedRect(QRect r, Edge edge) {
    switch (edge) {
        case kEdgeLeft:
            return QRect(r.left(), 0, 0, 0);
        case kEdgeTop:
            return QRect(r.left(), r.top(), 0, 0);
        case kEdgeRight:
            return QRect(r.left() + r.width(), 0, 0, 0);
        case kEdgeBottom:
            return QRect(0, r.top() + r.height(), 0, 0);
        default:
            return QRect();
    }
}

// The stored numbers run top, bottom, left, right and differ from the Edge values: kEdgeLeft is 0
// but is stored as 3. Unknown numbers float.
Edge edgeFromPromptState(int state) {
    switch (state) {
        case 1:
            return kEdgeTop;
        case 2:
            return kEdgeBottom;
        case 3:
            return kEdgeLeft;
        case 4:
            return kEdgeRight;
        default:
            return kEdgeFloat;
    }
}

int promptStateFromEdge(Edge edge) {
    switch (edge) {
        case kEdgeTop:
            return 1;
        case kEdgeBottom:
            return 2;
        case kEdgeLeft:
            return 3;
        case kEdgeRight:
            return 4;
        default:
            return 0;
    }
}

}  // namespace pelx::autoprompt
