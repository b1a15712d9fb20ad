#pragma once
// The transition painter's shapes: the part of the page shown at a progress
// (0..1) of transition `effect` (1..113; 0 is normal painting). Twelve
// families (wipes, horizontal and vertical blinds, box out and in,
// checkerboard, dissolve, iris, diagonal wipe, split, clock, strips), each
// in variants of direction or band count.

#include <QPainterPath>
#include <QRectF>

inline constexpr int kTransitionCount = 113;

QPainterPath TransitionShape(int effect, double progress, const QRectF& page);
