#pragma once
// The auto-prompt's geometry without a window: hot-spot hits, keyboard
// order, where a drag snaps to, and the strips docked on the screen edges.

#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QRegion>

#include <vector>

namespace pelx::autoprompt {

// Screen edges as the placement keys store them, and floating.
enum Edge { kEdgeLeft = 0, kEdgeTop = 1, kEdgeRight = 2, kEdgeBottom = 3, kEdgeFloat = 6 };

// A polygon filled with the winding rule (a self-crossing outline has no hole).
QRegion windingRegion(const std::vector<QPoint>& points);

// The first region (lowest index) holding the point, or -1.
int hitTest(const std::vector<QRegion>& regions, QPoint point);

// Tab order: from none to 0, forward wrapping last -> first, backward
// (Shift) wrapping first -> last. -1 when there are no hot spots.
int nextHotSpot(int count, int current, bool backward);

struct SkinThickness {
    int horizontalHeight = 0;  // height of the bar docked on top or bottom
    int verticalWidth = 0;     // width of the bar docked left or right
};

// Where a drag at `point` lands. `startEdge`/`startRect`: where the bar was
// docked when the drag began (kEdgeFloat when it floated); a docked start
// widens the work area back over its own strip.
Edge snapZone(QPoint point, QRect workArea, SkinThickness t, Edge startEdge, QRect startRect);

// The strip of the skin's thickness on that edge of the screen.
QRect dockRect(QRect screen, Edge edge, SkinThickness t);

// A strip collapsed onto its edge: what is handed back when the bar leaves.
QRect collapsedRect(QRect rect, Edge edge);

// "PromptState" values <-> edges.
Edge edgeFromPromptState(int state);
int promptStateFromEdge(Edge edge);

}  // namespace pelx::autoprompt
