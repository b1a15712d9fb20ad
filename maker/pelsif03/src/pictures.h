#pragma once
// The pictures of the dialog's choices, drawn in vector form so that they
// stay sharp at every scale.

class QPainter;
class QRectF;

namespace pelx::sif {

enum class Picture { ColourPhoto, Document, GreyPhoto, Custom, HintMark };

// Paints into `r` (any size; pictures keep a 4:3 shape, centred).
void paintPicture(QPainter& p, const QRectF& r, Picture picture);

}  // namespace pelx::sif
