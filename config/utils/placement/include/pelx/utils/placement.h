#pragma once
// Placing windows on the screen's work area, by flags or by a saved text.

#include <QPoint>
#include <QRect>
#include <optional>
#include <string_view>

#include "pelx/wintypes.h"

class QWidget;

namespace pelx::utils {

constexpr UINT kPlaceTop = 0x01;
constexpr UINT kPlaceMiddle = 0x02;
constexpr UINT kPlaceBottom = 0x04;
constexpr UINT kPlaceLeft = 0x10;
constexpr UINT kPlaceCentre = 0x20;
constexpr UINT kPlaceRight = 0x40;
constexpr UINT kPlaceOnParent = 0x100;
constexpr UINT kPlaceOnWorkArea = 0x200;

// Where `window` goes: aligned on `reference` as the flags ask, then moved
// (never resized) inside `workArea`. A window larger than the work area keeps
// its left or top edge on the work area's.
QRect placeRect(const QRect& window, const QRect& reference, const QRect& workArea, UINT flags);

// A saved placement "code,left,top,right,bottom": code 9 is the place left,
// top; codes 0-8 are top-left, top-centre, top-right, middle-left, centre,
// middle-right, bottom-left, bottom-centre, bottom-right of the work area.
struct PlacementText {
    int code = 0;
    QRect rect;  // left, top, right, bottom as given
};
std::optional<PlacementText> parsePlacementText(std::string_view text);
// The flags of a code 0-8 (on the work area); 0 for any other code.
UINT placementFlagsForCode(int code);
QRect placeFromText(const QRect& window, const QRect& workArea, const PlacementText& placement);

// The work area of the screen that holds most of `near` (the primary screen's
// when none does): the screen without task bars and panels.
QRect workAreaFor(const QRect& near);

// The same on a widget (its frame): the reference for kPlaceOnParent is its
// parent widget's frame.
void placeWidget(QWidget* widget, UINT flags);
void placeWidgetFromString(QWidget* widget, std::string_view text);

}  // namespace pelx::utils

// The product's calls, on the widget that is the window (windows of the
// window layer have no place on the screen; their widgets do).
void PlaceWindow(QWidget* window, UINT flags);
void PlaceWindowFromString(QWidget* window, const char* placement);
