/*
 * Works out where a window should go and moves it there, either from alignment flags or from a
 * text of five numbers. The rectangle functions are pure arithmetic: placeRect aligns a window to
 * a reference and then pushes it back into the work area, and placeFromText reduces a parsed text
 * to a placeRect call. The widget functions around them read the current frame in global
 * coordinates, choose the screen, and apply just the top left corner of the result, so sizes do
 * not change.
 */
#include "pelx/utils/placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <charconv>
#include <vector>

namespace pelx::utils {

namespace {

// Handles one axis, so the same code serves x and y. If several flags of an axis are set, the
// first one tested wins; with none the start is kept. Centring a length of 300 in 0 to 1000 gives
// 0 + 700 / 2 = 350.
int alignedStart(int start, int length, int refStart, int refLength, UINT flags, UINT first,
                 UINT centre, UINT last) {
    if (flags & first)
        return refStart;
    if (flags & centre)
        return refStart + (refLength - length) / 2;
    if (flags & last)
        return refStart + refLength - length;
    return start;
}

// The far edge is corrected first and the near edge last, so a window larger than the area keeps
// its left or top side visible. Length 1200 at 100 in an area of 0 to 1000 goes to -200 and then
// to 0.
int keptInside(int start, int length, int areaStart, int areaLength) {
    if (start + length > areaStart + areaLength)
        start = areaStart + areaLength - length;
    if (start < areaStart)
        start = areaStart;
    return start;
}

}  // namespace

QRect placeRect(const QRect& window, const QRect& reference, const QRect& workArea, UINT flags) {
    int x = alignedStart(window.x(), window.width(), reference.x(), reference.width(), flags,
                         kPlaceLeft, kPlaceCentre, kPlaceRight);
    int y = alignedStart(window.y(), window.height(), reference.y(), reference.height(), flags,
                         kPlaceTop, kPlaceMiddle, kPlaceBottom);
    x = keptInside(x, window.width(), workArea.x(), workArea.width());
    y = keptInside(y, window.height(), workArea.y(), workArea.height());
    return QRect(x, y, window.width(), window.height());
}

// Expects a code, left, top, right and bottom, separated by commas with optional blanks. A missing
// number, one too large for int or a code outside 0 to 9 gives nullopt; text after the fifth
// number is ignored.
std::optional<PlacementText> parsePlacementText(std::string_view text) {
    std::vector<int> numbers;
    std::size_t i = 0;
    while (numbers.size() < 5) {
        while (i < text.size() && text[i] == ' ')
            ++i;
        int value = 0;
        const auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), value);
        if (ec != std::errc())
            return std::nullopt;
        numbers.push_back(value);
        i = static_cast<std::size_t>(end - text.data());
        while (i < text.size() && text[i] == ' ')
            ++i;
        if (numbers.size() < 5) {
            if (i >= text.size() || text[i] != ',')
                return std::nullopt;
            ++i;
        }
    }
    if (numbers[0] < 0 || numbers[0] > 9)
        return std::nullopt;
    PlacementText p;
    p.code = numbers[0];
    // QRect's two-point constructor counts the second corner as inside, while the text gives the
    // edge just past it. "9,10,20,110,70" thus becomes 100 wide and 50 high.
    p.rect = QRect(QPoint(numbers[1], numbers[2]), QPoint(numbers[3] - 1, numbers[4] - 1));
    return p;
}

UINT placementFlagsForCode(int code) {
    if (code < 0 || code > 8)
        return 0;
    static constexpr UINT kHorizontal[] = {kPlaceLeft, kPlaceCentre, kPlaceRight};
    static constexpr UINT kVertical[] = {kPlaceTop, kPlaceMiddle, kPlaceBottom};
    // Codes 0 to 8 number a three by three grid row by row: 5 has column 5 % 3 = 2 and row 5 / 3 =
    // 1, so right and middle.
    return kPlaceOnWorkArea | kHorizontal[code % 3] | kVertical[code / 3];
}

QRect placeFromText(const QRect& window, const QRect& workArea, const PlacementText& placement) {
    if (placement.code == 9) {
        // Code 9 uses the position from the text but keeps the window's own size. With no flags
        // placeRect does not align, it just keeps the window inside the work area.
        const QRect moved(placement.rect.topLeft(), window.size());
        return placeRect(moved, moved, workArea, 0);
    }
    return placeRect(window, workArea, workArea, placementFlagsForCode(placement.code));
}

// Picks the screen sharing the largest area with the rectangle, the earlier one on a tie. A
// rectangle off all screens goes to the primary screen, and without any screen a fixed size stands
// in.
QRect workAreaFor(const QRect& near) {
    QScreen* best = nullptr;
    long long bestArea = 0;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect common = screen->geometry().intersected(near);
        const long long area = common.isEmpty() ? 0 : 1LL * common.width() * common.height();
        if (area > bestArea) {
            bestArea = area;
            best = screen;
        }
    }
    if (!best)
        best = QGuiApplication::primaryScreen();
    return best ? best->availableGeometry() : QRect(0, 0, 640, 480);
}

namespace {

QRect globalFrame(const QWidget* w) {
    return w->isWindow() ? w->frameGeometry() : QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

void moveFrameTo(QWidget* w, const QPoint& globalTopLeft) {
    // QWidget::move takes screen coordinates for a window but parent coordinates for a child. The
    // parent is not null here, since a widget without one is a window.
    w->move(w->isWindow() ? globalTopLeft : w->parentWidget()->mapFromGlobal(globalTopLeft));
}

}  // namespace

void placeWidget(QWidget* widget, UINT flags) {
    if (!widget)
        return;
    const QRect frame = globalFrame(widget);
    const QRect area = workAreaFor(frame);
    QRect reference = frame;
    if (flags & kPlaceOnWorkArea)
        reference = area;
    else if ((flags & kPlaceOnParent) && widget->parentWidget())
        reference = globalFrame(widget->parentWidget());
    moveFrameTo(widget, placeRect(frame, reference, area, flags).topLeft());
}

void placeWidgetFromString(QWidget* widget, std::string_view text) {
    if (!widget)
        return;
    const auto placement = parsePlacementText(text);
    if (!placement)
        return;
    const QRect frame = globalFrame(widget);
    // For code 9 the screen is chosen by the target position, so the text can move a window to
    // another monitor; other codes stay on the current one.
    const QRect area =
        workAreaFor(placement->code == 9 ? QRect(placement->rect.topLeft(), frame.size()) : frame);
    moveFrameTo(widget, placeFromText(frame, area, *placement).topLeft());
}

}  // namespace pelx::utils

void PlaceWindow(QWidget* window, UINT flags) {
    pelx::utils::placeWidget(window, flags);
}

void PlaceWindowFromString(QWidget* window, const char* placement) {
    // A string_view must not be built from a null pointer, so null ends here.
    if (placement)
        pelx::utils::placeWidgetFromString(window, placement);
}
